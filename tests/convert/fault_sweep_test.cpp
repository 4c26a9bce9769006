// The fault sweep: whole conversions of the sample data set on the test machine, each
// with a file operation failing: every kind of fault meets every kind of operation,
// once and lasting (from that operation on, every one fails, as on a disk that died),
// and a stride of the run's operations gets them in turn. After each:
// - the run ended with status 1, or with 0 only if its files are exactly those of a
//   clean run (a failure is never reported as success);
// - `convert --restore` gives the old set back byte for byte;
// - the retry (the user runs convert again) ends with status 0 and every new file
//   exactly as a clean run makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "convert/driver.h"
#include "convert/safety/safe_run.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::RunIn;
using testing::ScratchDir;

using Files = std::map<std::string, Bytes>;

// The regular files at the top of a directory (the backup folder is not among them).
Files ReadTop(const fs::path& dir) {
  Files f;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    f[e.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return f;
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteAll(const fs::path& dir, const Files& files) {
  for (const auto& [name, bytes] : files) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
}

struct Outcome {
  int status = 0;
  std::string screen;
  long ops = 0;
  std::vector<DosOp> kinds;
};

// One whole run in `dir`: the name, then Enter for every question and every
// acknowledgement.
Outcome Convert(const fs::path& dir, const Fault* fault, bool log_ops = false) {
  RunIn t(dir);
  HostTrace trace;
  trace.skip_sync = true;  // the order of the steps is tested elsewhere; the disk is not
  t.dos.trace = &trace;
  t.con.esc_after_ms = 50;
  t.con.idle_key = key::kEnter;
  t.con.Type("ACME\n");
  Outcome o;
  if (log_ops) t.dos.op_log = &o.kinds;
  if (fault) t.dos.InjectFault(*fault);
  try {
    ConversionRun(t.run);
    o.status = t.m.exit_status;
  } catch (const ProgramEnd& end) {
    o.status = end.exit_code;
  }
  t.dos.CloseAll();
  o.ops = t.dos.OpCount();
  o.screen = t.m.screen.Text();
  return o;
}

struct FaultKind {
  const char* what;
  std::uint16_t code;
  int critical;
};
const FaultKind kFaultKinds[] = {
    {"file not found", doserr::kFileNotFound, -1},
    {"access denied", doserr::kAccessDenied, -1},
    {"disk full", doserr::kDiskWriteError, -1},
    {"write protected", doserr::kWriteProtect, critical::kWriteProtect},
    {"read fault", doserr::kDiskReadError, critical::kReadFault},
    {"read error without a critical error", doserr::kDiskReadError, -1},
};
constexpr int kKinds = sizeof kFaultKinds / sizeof kFaultKinds[0];
constexpr int kCombos = 2 * kKinds;  // each kind, once and lasting

const char* OpName(DosOp op) {
  static const char* kNames[] = {"open",  "create", "read",       "write", "seek", "close",
                                 "erase", "rename", "attributes", "mkdir", "chdir"};
  return kNames[static_cast<int>(op)];
}

// The cases are shared out over shards that run as tests of their own, so that the
// suite runs them on all the machine's processors; each shard makes the same list.
constexpr int kShards = 8;
class FaultSweep : public ::testing::TestWithParam<int> {};

TEST_P(FaultSweep, EveryFaultAtEveryKindOfOperationCanBeRestoredAndRetried) {
  const int shard = GetParam();
  ScratchDir tmpl;
  auto made = testing::RunBuilt(testing::BuiltProgram("mkdataset"), {tmpl.path().string()},
                                tmpl.path(), "");
  ASSERT_EQ(made.exit_code, 0) << made.out;
  const Files old = ReadTop(tmpl.path());

  ScratchDir clean_dir;
  WriteAll(clean_dir.path(), old);
  const Outcome clean = Convert(clean_dir.path(), nullptr, true);
  ASSERT_EQ(clean.status, 0) << clean.screen;
  const Files converted = ReadTop(clean_dir.path());
  ASSERT_GT(clean.ops, 0) << clean.screen;

  // The cases: for every kind of operation, each fault kind once and lasting at
  // operations spread over that kind's occurrences; and every third operation of the
  // run, the fault kinds in turn.
  std::map<DosOp, std::vector<long>> by_kind;
  for (std::size_t i = 0; i < clean.kinds.size(); ++i)
    by_kind[clean.kinds[i]].push_back(static_cast<long>(i) + 1);
  std::set<std::pair<long, int>> cases;
  for (const auto& [op, at] : by_kind)
    for (int c = 0; c < kCombos; ++c)
      cases.insert({at[(static_cast<std::size_t>(c) * at.size()) / kCombos], c});
  constexpr long kStride = 3;
  for (long n = 1; n <= clean.ops; n += kStride)
    cases.insert({n, static_cast<int>((n / kStride) % kCombos)});

  // Every kind of operation meets every fault kind, once and lasting.
  std::set<std::pair<DosOp, int>> met;
  for (const auto& [n, combo] : cases) met.insert({clean.kinds[static_cast<std::size_t>(n - 1)], combo});
  for (const auto& [op, at] : by_kind)
    for (int c = 0; c < kCombos; ++c) EXPECT_TRUE(met.count({op, c})) << OpName(op) << " " << c;

  long runs = 0, failures = 0, index = -1;
  for (const auto& [n, combo] : cases) {
    if (++index % kShards != shard) continue;
    const FaultKind& k = kFaultKinds[combo % kKinds];
    const bool lasting = combo >= kKinds;
    const Fault fault{
        .at_op = n, .file = "", .code = k.code, .critical = k.critical, .lasting = lasting};
    std::string what = std::string(k.what) + (lasting ? ", lasting," : "") + " at operation " +
                       std::to_string(n) + " (" +
                       OpName(clean.kinds[static_cast<std::size_t>(n - 1)]) + ")";
    SCOPED_TRACE(what);
    ScratchDir dir;
    WriteAll(dir.path(), old);
    const Outcome o = Convert(dir.path(), &fault);
    ++runs;
    bool ok = true;
    if (o.status == 0) {
      // Done must mean done.
      ok = ReadTop(dir.path()) == converted;
      EXPECT_TRUE(ok) << "status 0 over files that are not a clean run's\n" << o.screen;
    } else {
      ok = o.status == 1;
      EXPECT_EQ(o.status, 1) << o.screen;
    }

    // The old set back, byte for byte, from a copy of what the run left.
    ScratchDir restored;
    fs::copy(dir.path(), restored.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::FILE* sink = std::tmpfile();
    const int restore_status = RestoreSet(restored.path(), "ACME", sink, sink);
    std::fclose(sink);
    if (o.status != 0) {
      const bool back = restore_status == 0 && ReadTop(restored.path()) == old &&
                        Entries(restored.path()).size() == old.size();
      EXPECT_TRUE(back) << "the restore does not give back the old set (status " << restore_status
                        << ")";
      ok = ok && back;

      // The retry converts afresh from the backup, exactly as a clean run.
      const Outcome retry = Convert(dir.path(), nullptr);
      ++runs;
      const bool exact = retry.status == 0 && ReadTop(dir.path()) == converted;
      EXPECT_TRUE(exact) << "the retry ends with status " << retry.status << "\n" << retry.screen;
      ok = ok && exact;
    }
    if (!ok && ++failures > 10) break;
  }
  std::printf(
      "fault sweep, shard %d of %d: %ld runs of %zu cases; %ld operations in a clean run, %zu "
      "kinds of operation, %d kinds of fault, once and lasting\n",
      shard + 1, kShards, runs, cases.size(), clean.ops, by_kind.size(), kKinds);
}

INSTANTIATE_TEST_SUITE_P(Shards, FaultSweep, ::testing::Range(0, kShards));

}  // namespace
}  // namespace orv
