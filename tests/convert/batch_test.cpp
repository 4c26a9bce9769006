// The parts of convert --batch: which sets it finds under the paths, what it makes of
// each run's end, how many runs go at once, and a stop asked for by a signal. The runs
// here are small stand-in programs that do what each case needs.
#include "convert/batch/batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "convert/batch/find_sets.h"
#include "convert/batch/progress.h"
#include "platform/stop_signal.h"
#include "support/dir_snapshot.h"
#include "support/test_run.h"
#include "tools/json_reader.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;
using batch::Found;

void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

void WriteState(const fs::path& backup, const std::string& state) {
  WriteText(backup / "state", state + "\n2030-01-02 03:04:05\n");
}

// A stand-in for the program that converts each set: a shell script.
fs::path Script(const ScratchDir& d, const std::string& body) {
  const fs::path p = d / "stand-in.sh";
  WriteText(p, "#!/bin/sh\n" + body);
  ::chmod(p.c_str(), 0755);
  return p;
}

struct BatchRun {
  int status = -1;
  std::string out, err;
  Json summary;
};

BatchRun RunWith(batch::BatchOptions o, const fs::path& summary) {
  o.summary_json = summary;
  o.progress = batch::ProgressKind::kLines;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  BatchRun r;
  r.status = batch::RunBatch(o, out, err);
  for (auto [f, s] : {std::pair{out, &r.out}, std::pair{err, &r.err}}) {
    std::rewind(f);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s->append(buf, n);
    std::fclose(f);
  }
  if (fs::exists(summary)) r.summary = ParseJson(ReadText(summary));
  return r;
}

TEST(BatchFindSets, EverySetUnderThePathsOnceAndNothingElse) {
  ScratchDir d;
  const fs::path& r = d.path();
  WriteText(r / "ACME.GLT", "old");
  WriteText(r / "acme.chr", "old");  // the same set, another spelling
  // The new version's shared tables, the marker, other files and new files alone.
  for (const char* n : {"FEDERAL.TAX", "STATE-NY.TAX", "CITY-NY.TAX", "ORV.TMP", "NOTES.TXT",
                        "CONFIG.BAK", "ONLY.GLA"})
    WriteText(r / n, "x");
  // A converted set keeps its backup; one whose old files are all gone too.
  WriteState(r / "ACME.orv-backup", "done");
  WriteText(r / "ACME.orv-backup" / "old" / "INSIDE.GLT", "copy");
  WriteText(r / "ACME.orv-backup" / "report.json",
            R"({"checks": [{"key": "G/L accounts", "balanced": false}], "balanced": true})");
  WriteState(r / "GONE.orv-backup", "done");
  // A run that did not end: the next run puts it back and converts it.
  WriteState(r / "HALF.orv-backup", "in progress");
  WriteText(r / "BETA.CNF", "old");
  WriteText(r / "BETA.orv-backup.partial" / "BETA.CNF", "copy");
  WriteText(r / "sub" / "deeper" / "PAY.PRT", "old");
  WriteText(r / "sub" / "STATE-CA.TAX", "x");
  WriteText(r / "my notes.prt", "x");
  fs::create_directory_symlink(r / "sub", r / "link");

  // The folder given twice, once through a path of its own.
  const batch::Discovery found = batch::FindSets({r, r / "sub" / ".." / "sub"});
  EXPECT_TRUE(found.unreadable.empty());
  struct Expected {
    std::string dir, name;
    Found found;
  };
  const std::vector<Expected> expected = {
      {".", "ACME", Found::kConverted},    {".", "BETA", Found::kToConvert},
      {".", "GONE", Found::kConverted},    {".", "HALF", Found::kToConvert},
      {".", "my notes", Found::kNotAName}, {"sub/deeper", "PAY", Found::kToConvert},
  };
  ASSERT_EQ(found.sets.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(found.sets[i].name, expected[i].name);
    EXPECT_EQ(fs::relative(found.sets[i].directory, r), fs::path(expected[i].dir));
    EXPECT_EQ(found.sets[i].found, expected[i].found);
  }
  EXPECT_EQ(found.sets[0].balanced, std::optional<bool>(true));
  EXPECT_EQ(found.sets[0].note,
            "converted on 2030-01-02 03:04:05; its old files are in ACME.orv-backup");
  EXPECT_EQ(found.sets[2].balanced, std::nullopt);
  EXPECT_EQ(found.sets[4].note,
            "\"my notes\" cannot be a data set's name: a name cannot hold the character ' '");
}

TEST(BatchFindSets, AFolderThatCannotBeReadIsSaid) {
  ScratchDir d;
  WriteText(d / "shut" / "ACME.GLT", "old");
  WriteText(d / "open" / "BETA.GLT", "old");
  ::chmod((d / "shut").c_str(), 0);
  // Looked through as a user whom the folder shuts out (root reads every folder).
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    if (::access(d.path().c_str(), R_OK | X_OK) != 0)
      ::_exit(4);  // the scratch folder is shut to it too
    const batch::Discovery found = batch::FindSets({d.path()});
    const bool said = found.unreadable.size() == 1 &&
                      found.unreadable[0].directory.filename() == "shut" &&
                      found.unreadable[0].why == std::strerror(EACCES);
    const bool rest = found.sets.size() == 1 && found.sets[0].name == "BETA";
    ::_exit(said && rest ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::chmod((d / "shut").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4)
    GTEST_SKIP() << "no user to whom only the folder is shut";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(BatchReport, TheWordOfTheWholeReportNotOfACheck) {
  const struct {
    const char* json;
    std::optional<bool> balanced;
  } cases[] = {
      {R"({"checks": [{"key": "a", "balanced": false}], "balanced": true})", true},
      {R"({"balanced": false, "checks": [{"balanced": true}]})", false},
      {"{\n  \"balanced\" :\n true\n}", true},
      {R"({"checks": [{"key": "a", "balanced": true}]})", std::nullopt},
      {R"({"note": "balanced", "n": 1})", std::nullopt},
      {R"({"a \"balanced\"": true})", std::nullopt},
      {R"({"balanced": null})", std::nullopt},
      {"", std::nullopt},
      {R"({"balanced": tr)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(batch::ReportBalanced(c.json), c.balanced) << c.json;
}

// The folder a stand-in converts in: its own directory, or the folder a dry run is
// given, made as the dry run makes it ($w).
const char kWorkFolder[] =
    "w=.\n"
    "for a; do case \"$a\" in --dry-run-folder=*) w=${a#--dry-run-folder=}; "
    "mkdir \"$w\" || exit 9;; esac; done\n";

// $TMPDIR set to a folder of the test's while it lives, so that what is left there
// can be seen.
class TemporaryFolderHere {
 public:
  explicit TemporaryFolderHere(const fs::path& dir) {
    if (const char* t = std::getenv("TMPDIR")) old_ = t;
    fs::create_directories(dir);
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TemporaryFolderHere() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(BatchRun, EachRunsEndBecomesItsResult) {
  struct Case {
    std::string name;
    int exit;
    bool done;           // the run leaves the set's state done
    std::string report;  // the report it leaves, "": none
    std::string says;    // its standard error
    std::string last;    // the last line of its standard output
    std::string result;
    const char* balanced;  // "true", "false", "null"
    std::string message;
    // The message of a dry run, where it differs: what sends the user into a backup
    // folder that only the copy had is left out.
    std::string dry_message = {};
  };
  const std::vector<Case> cases = {
      {"CLEAN", 0, true, "", "", "All 3 checks balance.", "converted", "true",
       "All 3 checks balance."},
      // The report's own word counts.
      {"REPORTED", 0, true, R"({"balanced": false})", "", "", "converted", "false", ""},
      {"DIFFERS", 1, true, R"({"balanced": false})", "",
       "1 of 3 checks do not balance: see DIFFERS.orv-backup/report.txt", "converted", "false",
       "1 of 3 checks do not balance: see DIFFERS.orv-backup/report.txt",
       "1 of 3 checks do not balance"},
      {"FAILED", 1, false, "",
       "convert: FAILED.GLT: Disk read error\nconvert: FAILED was not converted completely: run "
       "convert again to put FAILED back from FAILED.orv-backup and convert it afresh\n",
       "", "failed", "null",
       "FAILED.GLT: Disk read error\nFAILED was not converted completely: run convert again to "
       "put FAILED back from FAILED.orv-backup and convert it afresh",
       "FAILED.GLT: Disk read error\nFAILED was not converted completely"},
      {"BEFORE", 2, true, "", "convert: BEFORE was converted on ...\n", "", "already-converted",
       "null", "converted on 2030-01-02 03:04:05; its old files are in BEFORE.orv-backup",
       "converted on 2030-01-02 03:04:05"},
      {"REFUSED", 2, false, "", "convert: Another conversion is running in this directory\n", "",
       "refused", "null", "Another conversion is running in this directory"},
      {"KILLED", 0, false, "", "", "", "failed", "null", "ended by signal 9 (Killed)"},
      {"ODD", 7, false, "", "", "", "failed", "null", "ended with exit status 7"},
      // A run that did not end left a backup in the set's own directory: putting the
      // set back from it is what the user can do, after a dry run too.
      {"HALF", 1, false, "",
       "convert: HALF was not converted completely: run convert again to put HALF back from "
       "HALF.orv-backup\n",
       "", "failed", "null",
       "HALF was not converted completely: run convert again to put HALF back from "
       "HALF.orv-backup"},
  };
  for (const bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "batch");
    ScratchDir d;
    const TemporaryFolderHere tmp(d / "tmp");
    // The stand-in: its answer options passed on, in the set's folder; what it does is
    // read from files beside the set, what it leaves goes where it converts.
    batch::BatchOptions o;
    o.program = Script(
        d,
        std::string("name=${1#--set=}\n"
                    "[ \"$2\" = --vendor-numbers=keep ] && [ -f \"$name.GLT\" ] && "
                    "[ \"$3\" = \"") +
            (dry ? "--dry-run" : "") + "\" ] || { echo \"convert: wrong run $*\" >&2; exit 9; }\n" +
            kWorkFolder +
            "if [ -f \"$name.done\" ]; then mkdir -p \"$w/$name.orv-backup\"; "
            "printf 'done\\n2030-01-02 03:04:05\\n' > \"$w/$name.orv-backup/state\"; fi\n"
            "[ -f \"$name.report\" ] && cp \"$name.report\" \"$w/$name.orv-backup/report.json\"\n"
            "[ -f \"$name.says\" ] && cat \"$name.says\" >&2\n"
            "[ -f \"$name.out\" ] && cat \"$name.out\"\n"
            "[ -f \"$name.kill\" ] && kill -KILL $$\n"
            "exit $(cat \"$name.exit\")\n");
    o.set_options = {"--vendor-numbers=keep"};
    o.jobs = 4;
    o.paths = {d / "sets"};
    o.dry_run = dry;
    for (const Case& c : cases) {
      const fs::path dir = d / "sets" / c.name;
      WriteText(dir / (c.name + ".GLT"), "old");
      WriteText(dir / (c.name + ".exit"), std::to_string(c.exit));
      WriteText(dir / (c.name + ".out"), "the last screen\n\n" + c.last + "\n");
      if (c.done) WriteText(dir / (c.name + ".done"), "");
      if (!c.report.empty()) WriteText(dir / (c.name + ".report"), c.report);
      if (!c.says.empty()) WriteText(dir / (c.name + ".says"), c.says);
      if (c.name == "KILLED") WriteText(dir / (c.name + ".kill"), "");
      if (c.name == "HALF") WriteState(dir / "HALF.orv-backup", "in progress");
    }
    const Snapshot before = TakeSnapshot(d / "sets");
    const BatchRun r = RunWith(o, d / "summary.json");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    ASSERT_EQ(r.summary["sets"].items.size(), cases.size()) << r.out << r.err;
    EXPECT_EQ(r.summary["dry_run"].boolean, dry);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Json* s = nullptr;
      for (const Json& j : r.summary["sets"].items)
        if (j["name"].text == c.name) s = &j;
      ASSERT_NE(s, nullptr);
      EXPECT_EQ((*s)["result"].text, c.result);
      const Json& b = (*s)["balanced"];
      EXPECT_EQ(b.type == Json::Type::Null ? "null"
                : b.boolean                ? "true"
                                           : "false",
                std::string(c.balanced));
      EXPECT_EQ((*s)["message"].text, dry && !c.dry_message.empty() ? c.dry_message : c.message);
      EXPECT_EQ((*s)["directory"].text, (d / "sets" / c.name).string());
    }
    // Each set that needs the user's hand, on standard error as one line.
    EXPECT_NE(r.err.find("convert: FAILED in " + (d / "sets" / "FAILED").string() +
                         ": failed: FAILED.GLT: Disk read error\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("CLEAN"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(batch::kDryRunLine) != std::string::npos, dry) << r.out;
    if (dry) {
      // Every copy is gone, the killed run's too, and the sets are as they were.
      EXPECT_EQ(Entries(d / "tmp"), std::vector<std::string>{});
      EXPECT_EQ(TakeSnapshot(d / "sets"), before);
    }
  }
}

TEST(BatchRun, NAtATimeAndTheSetsOfAFolderOneAfterTheOther) {
  ScratchDir d;
  const fs::path slots = d / "slots", counts = d / "counts", overlaps = d / "overlaps";
  fs::create_directories(slots);
  batch::BatchOptions o;
  o.program = Script(d, "mkdir .busy 2>/dev/null || echo \"$PWD\" >> '" + overlaps.string() +
                            "'\n"
                            "mkdir '" +
                            slots.string() +
                            "'/$$\n"
                            "ls '" +
                            slots.string() + "' | wc -l >> '" + counts.string() +
                            "'\n"
                            "sleep 0.3\n"
                            "rmdir '" +
                            slots.string() +
                            "'/$$\n"
                            "rmdir .busy\n");
  o.jobs = 2;
  o.paths = {d / "sets"};
  for (const char* dir : {"a", "b", "c", "e"})
    for (const char* name : {"ONE", "TWO", "THREE"})
      WriteText(d / "sets" / dir / (std::string(name) + ".CHR"), "old");
  const BatchRun r = RunWith(o, d / "summary.json");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.summary["sets"].items.size(), 12u);
  for (const Json& s : r.summary["sets"].items) EXPECT_EQ(s["result"].text, "converted");
  EXPECT_FALSE(fs::exists(overlaps)) << ReadText(overlaps);
  int most = 0, runs = 0;
  std::istringstream in(ReadText(counts));
  for (int n; in >> n; ++runs) most = std::max(most, n);
  EXPECT_EQ(runs, 12);
  EXPECT_EQ(most, 2);
}

TEST(BatchRun, AStopEndsTheRunningSetsAndStartsNoOther) {
  for (const bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "batch");
    ScratchDir d;
    const TemporaryFolderHere tmp(d / "tmp");
    batch::BatchOptions o;
    // The first run asks the batch to stop, then waits to be stopped itself.
    o.program = Script(d, std::string(kWorkFolder) + "kill -TERM $PPID\nexec sleep 30\n");
    o.jobs = 1;
    o.paths = {d / "sets"};
    o.dry_run = dry;
    for (const char* dir : {"a", "b", "c"}) WriteText(d / "sets" / dir / "ACME.GLT", "old");
    const BatchRun r = RunWith(o, d / "summary.json");
    ClearStopSignal();
    EXPECT_EQ(r.status, 128 + SIGTERM);
    // The copy of the run that was stopped is gone with the batch's folder.
    EXPECT_EQ(Entries(d / "tmp"), std::vector<std::string>{});
    ASSERT_EQ(r.summary["sets"].items.size(), 3u) << r.out << r.err;
    const auto& sets = r.summary["sets"].items;
    EXPECT_EQ(sets[0]["result"].text, "failed");
    EXPECT_EQ(sets[0]["message"].text, "ended by signal 15 (Terminated)");
    EXPECT_LT(sets[0]["seconds"].Number(), 20);
    for (int i : {1, 2}) {
      EXPECT_EQ(sets[i]["result"].text, "failed");
      EXPECT_EQ(sets[i]["message"].text, "not started: the batch was stopped");
    }
    // Said once for them all.
    EXPECT_NE(r.out.find(
                  "\n2 sets were not started: the batch was stopped. Run it again for the rest.\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("convert: 2 of 3 sets not started: the batch was stopped\n"),
              std::string::npos)
        << r.err;
  }
}

batch::SetOutcome Outcome(const std::string& name, batch::Result result, double seconds,
                          std::optional<bool> balanced = std::nullopt) {
  batch::SetOutcome s;
  s.name = name;
  s.result = result;
  s.seconds = seconds;
  s.balanced = balanced;
  return s;
}

TEST(BatchProgress, TheBarSaysTheSetsDoneTheFailuresAndTheTimeLeftInTheWidthItHas) {
  std::FILE* out = std::tmpfile();
  // Five sets, one of them converted before; four to run.
  batch::Progress p(out, true, 5, 4);
  EXPECT_NE(p.BarLine(80).find("0/5 sets, 0 failures, time left unknown"), std::string::npos)
      << p.BarLine(80);
  p.Ended(Outcome("OLD", batch::Result::kAlreadyConverted, 0));
  p.Ended(Outcome("BAD", batch::Result::kFailed, 0.5));
  const std::string line = p.BarLine(80);
  EXPECT_EQ(line.rfind("[################------------------------]  2/5 sets, 1 failure, ", 0), 0u)
      << line;
  EXPECT_NE(line.find(" left"), std::string::npos) << line;
  for (std::size_t width : {80u, 50u, 30u, 12u}) EXPECT_LE(p.BarLine(width).size(), width) << width;
  for (int i = 0; i < 3; ++i) p.Ended(Outcome("NEW", batch::Result::kConverted, 0.5, true));
  EXPECT_EQ(p.BarLine(80), "[########################################]  5/5 sets, 1 failure, done");
  std::fclose(out);
}

}  // namespace
}  // namespace orv::testing
