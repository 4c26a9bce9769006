// The whole conversion at scale: a sample set from the built mkdataset at --scale 250,
// 2500 and 10000. At 2500 the set holds 197,500 G/L transactions, 49,995 A/P and 49,990
// A/R transactions, 1,992 vendors, 1,995 customers and 1,000 employees with 50,001
// payroll transactions; the set at 250 is ten times smaller in every one of these; at
// 10000 the transactions are four times those at 2500, while vendors, customers and
// employees stay as many.
//
// BM_StreamRun times the built convert on a fresh copy of the set, in stream mode with
// the keys "ACME", Enter, "y", "y" on its standard input and its final screen going to
// /dev/null; its peak_rss_kb counter is the program's peak resident memory.
// BM_Converter/<name> times one converter in process, on a TestRun whose directory holds
// a fresh copy of the set and in which the converters it builds on have already run.
// BM_CopySet and BM_CopyFiles/<name> copy the same old files with copy_file: the floor
// for any pass over them; BM_DurableCopy and BM_DurableCopyFiles/<name> also flush the
// copies and their folder, the floor for a run that leaves its files on disk. Run with
// --benchmark_enable_random_interleaving=true and repetitions to alternate them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/converters.h"
#include "convert/safety/backup.h"
#include "convert/safety/set_files.h"
#include "support/test_run.h"

extern char** environ;

namespace orv {
namespace {

namespace fs = std::filesystem;

constexpr int kScales[] = {250, 2500, 10000};

// Registers a benchmark at every scale.
void AtEveryScale(benchmark::internal::Benchmark* b) {
  b->ArgName("scale");
  for (int scale : kScales) b->Arg(scale);
}

// The directory of the running benchmark: the build directory, which also holds the
// built programs.
fs::path BuildDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Runs a program with its working directory, standard input from a file and standard
// output and error to /dev/null; returns its exit code and sets *peak_kb to its peak
// resident memory.
int RunProgram(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& input,
               long* peak_kb = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  if (peak_kb) *peak_kb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The sample set of a scale, made once per benchmark run.
const testing::ScratchDir& SampleSet(int scale) {
  static std::map<int, std::unique_ptr<testing::ScratchDir>> sets;
  auto& set = sets[scale];
  if (!set) {
    set = std::make_unique<testing::ScratchDir>();
    const int rc = RunProgram({(BuildDir() / "mkdataset").string(), set->path().string(), "--scale",
                               std::to_string(scale)},
                              set->path(), {});
    if (rc != 0) throw std::runtime_error("mkdataset failed");
  }
  return *set;
}

// Copies named files of the set into `to`; returns their bytes.
std::int64_t CopyFiles(const fs::path& from, const fs::path& to,
                       const std::vector<std::string>& names) {
  std::int64_t bytes = 0;
  for (const std::string& n : names) {
    fs::copy_file(from / n, to / n, fs::copy_options::overwrite_existing);
    bytes += static_cast<std::int64_t>(fs::file_size(from / n));
  }
  return bytes;
}

// The names of the files of a folder.
std::vector<std::string> FilesOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// Copies every file of the set into `to`; returns their bytes.
std::int64_t CopySet(const fs::path& from, const fs::path& to) {
  return CopyFiles(from, to, FilesOf(from));
}

// Copies named files into a new folder and flushes the copies and the folder; returns
// their bytes. The new folder is made and removed outside the timing.
std::int64_t TimedDurableCopy(benchmark::State& state, const fs::path& from,
                              const std::vector<std::string>& names) {
  state.PauseTiming();
  auto to = std::make_unique<testing::ScratchDir>();
  state.ResumeTiming();
  const std::int64_t bytes = CopyFiles(from, to->path(), names);
  for (const std::string& n : names) host::SyncFile(to->path() / n, nullptr);
  host::SyncDir(to->path(), nullptr);
  state.PauseTiming();
  to.reset();
  state.ResumeTiming();
  return bytes;
}

void BM_StreamRun(benchmark::State& state) {
  const testing::ScratchDir& set = SampleSet(static_cast<int>(state.range(0)));
  const testing::ScratchDir keys;
  const fs::path key_file = keys / "KEYS";
  {
    std::FILE* f = std::fopen(key_file.c_str(), "wb");
    std::fputs("ACME\nyy", f);
    std::fclose(f);
  }
  const std::string convert = (BuildDir() / "convert").string();
  std::int64_t bytes = 0;
  long peak_kb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto work = std::make_unique<testing::ScratchDir>();
    bytes = CopySet(set.path(), work->path());
    state.ResumeTiming();
    if (RunProgram({convert}, work->path(), key_file, &peak_kb) != 0)
      state.SkipWithError("convert failed");
    state.PauseTiming();
    work.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_rss_kb"] = static_cast<double>(peak_kb);
}
BENCHMARK(BM_StreamRun)->Apply(AtEveryScale)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopySet(benchmark::State& state) {
  const testing::ScratchDir& set = SampleSet(static_cast<int>(state.range(0)));
  const testing::ScratchDir to;
  std::int64_t bytes = 0;
  for (auto _ : state) bytes = CopySet(set.path(), to.path());
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_CopySet)->Apply(AtEveryScale)->Unit(benchmark::kMillisecond)->UseRealTime();

// The backup a run makes before its first change, on a fresh copy of the set: a copy of
// every file (shared blocks where the file system can), the SHA-256 of each copy, the
// manifest and the state, all flushed.
void BM_Backup(benchmark::State& state) {
  const testing::ScratchDir& set = SampleSet(static_cast<int>(state.range(0)));
  std::int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto work = std::make_unique<testing::ScratchDir>();
    bytes = CopySet(set.path(), work->path());
    const SetListing files = ListSetFiles(work->path(), "ACME");
    state.ResumeTiming();
    if (!MakeBackup(work->path(), "ACME", files.own, files.shared, "bench", nullptr).empty())
      state.SkipWithError("the backup failed");
    state.PauseTiming();
    work.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_Backup)->Apply(AtEveryScale)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick of the backup: the same files copied and flushed, file by file, and the
// folder flushed.
void BM_DurableCopy(benchmark::State& state) {
  const testing::ScratchDir& set = SampleSet(static_cast<int>(state.range(0)));
  const std::vector<std::string> names = FilesOf(set.path());
  std::int64_t bytes = 0;
  for (auto _ : state) bytes = TimedDurableCopy(state, set.path(), names);
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DurableCopy)->Apply(AtEveryScale)->Unit(benchmark::kMillisecond)->UseRealTime();

// One converter of the run: the old files it reads, the converters whose results it
// builds on (run first, untimed) and the old files that those read.
struct Converter {
  const char* name;
  Outcome (*convert)(Run&);
  std::vector<std::string> old_files;
  std::vector<Outcome (*)(Run&)> before = {};
  std::vector<std::string> before_files = {};
};

const std::vector<Converter>& Converters() {
  static const std::vector<Converter> all = {
      {"Configuration", ConvertConfiguration, {"ACME.CNF"}},
      {"Chart", ConvertChart, {"ACME.CHR", "ACME.BUD"}},
      {"GlTransactions", ConvertGlTransactions, {"ACME.GLT"}},
      {"Vendors", ConvertVendors, {"ACME.APV"}},
      {"ApConfig", ConvertApConfig, {"ACME.APC"}},
      {"ApTransactions",
       ConvertApTransactions,
       {"ACME.APT"},
       {ConvertVendors, ConvertApConfig},
       {"ACME.APV", "ACME.APC"}},
      {"ArConfig", ConvertArConfig, {"ACME.ARF"}},
      {"Customers", ConvertCustomers, {"ACME.CUS"}},
      {"ArTransactions", ConvertArTransactions, {"ACME.ART"}, {ConvertCustomers}, {"ACME.CUS"}},
      {"PayrollConfig", ConvertPayrollConfig, {"ACME.PRF", "ACME.PRK"}},
      {"TaxTables",
       ConvertTaxTables,
       {"ACME.TAX"},
       {ConvertPayrollConfig},
       {"ACME.PRF", "ACME.PRK"}},
      {"Employees",
       ConvertEmployees,
       {"ACME.EMP"},
       {ConvertPayrollConfig},
       {"ACME.PRF", "ACME.PRK"}},
      {"PayrollTransactions",
       ConvertPayrollTransactions,
       {"ACME.PRT"},
       {ConvertPayrollConfig, ConvertEmployees},
       {"ACME.PRF", "ACME.PRK", "ACME.EMP"}},
  };
  return all;
}

void BM_Converter(benchmark::State& state, const Converter& c) {
  const testing::ScratchDir& set = SampleSet(static_cast<int>(state.range(0)));
  std::int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto t = std::make_unique<testing::TestRun>();
    bytes = CopyFiles(set.path(), t->dir.path(), c.old_files);
    CopyFiles(set.path(), t->dir.path(), c.before_files);
    t->run.DataSetName = "ACME";
    t->run.AlphaNumbers = true;
    for (auto* b : c.before) b(t->run);
    state.ResumeTiming();
    const Outcome outcome = c.convert(t->run);
    state.PauseTiming();
    if (!outcome.Ok()) state.SkipWithError("the conversion failed");
    t.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_CopyFiles(benchmark::State& state, const Converter& c) {
  const testing::ScratchDir& set = SampleSet(static_cast<int>(state.range(0)));
  const testing::ScratchDir to;
  std::int64_t bytes = 0;
  for (auto _ : state) bytes = CopyFiles(set.path(), to.path(), c.old_files);
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_DurableCopyFiles(benchmark::State& state, const Converter& c) {
  const testing::ScratchDir& set = SampleSet(static_cast<int>(state.range(0)));
  std::int64_t bytes = 0;
  for (auto _ : state) bytes = TimedDurableCopy(state, set.path(), c.old_files);
  state.SetBytesProcessed(state.iterations() * bytes);
}

const bool kRegistered = [] {
  for (const Converter& c : Converters()) {
    // Each timed run needs a fresh set around it: a short minimum time keeps the small
    // converters from repeating that thousands of times.
    benchmark::RegisterBenchmark((std::string("BM_Converter/") + c.name).c_str(), BM_Converter, c)
        ->Apply(AtEveryScale)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.05)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("BM_CopyFiles/") + c.name).c_str(), BM_CopyFiles, c)
        ->Apply(AtEveryScale)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("BM_DurableCopyFiles/") + c.name).c_str(),
                                 BM_DurableCopyFiles, c)
        ->Apply(AtEveryScale)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.05)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
}  // namespace orv
