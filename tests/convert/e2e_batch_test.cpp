// convert --batch as a bookkeeper meets it: many sets in many folders converted in one
// command, each exactly as its own run would, a failure that leaves the others alone,
// a re-run that converts only what is left, and command lines it refuses.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "convert/gl/gl_layouts.h"
#include "support/dir_snapshot.h"
#include "support/run_program.h"
#include "support/strict_json.h"
#include "support/test_run.h"
#include "support/tmux_session.h"
#include "tools/json_reader.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// Names one data set by its place relative to some root, so a single list can build the same sets
// under several roots and later find their rows in a summary.
struct SetPlace {
  // Joined to the root with the path operator /, so it must stay relative: an absolute path on the
  // right would replace the root. It may have several levels, as in "dunn/2019".
  std::string dir;  // under the batch's root
  std::string name;
};

// Two sets in each of six folders, one folder a level deeper than the others.
const std::vector<SetPlace> kTwelveSets = {
    {"acme", "ACME"},     {"acme", "PAYROLL"},  {"baker", "BAKER"},    {"baker", "BAKER2"},
    {"carter", "CARTER"}, {"carter", "C1"},     {"dunn/2019", "DUNN"}, {"dunn/2019", "DUNNOLD"},
    {"ellis", "ELLIS"},   {"ellis", "ELLISCO"}, {"frank", "FRANK"},    {"frank", "FRANKLTD"},
};

// Runs the built mkdataset once per set, passing the full folder and the name. A failed ASSERT_EQ
// returns from this helper and marks the test failed, but the calling test itself carries on.
// ASSERT macros need a void function, so the return type has to stay.
void MakeSets(const fs::path& root, const std::vector<SetPlace>& sets) {
  for (const SetPlace& s : sets) {
    const ProgramRun made =
        RunBuilt(BuiltProgram("mkdataset"), {(root / s.dir).string(), s.name}, root, "");
    ASSERT_EQ(made.exit_code, 0) << made.out;
  }
}

// Takes the arguments by value so that "--batch" can be put in front of them. The working
// directory matters: "." and a bare "summary.json" are resolved against it. Tests that need an
// environment or run options call RunBuilt themselves.
ProgramRun Batch(const fs::path& cwd, std::vector<std::string> args) {
  args.insert(args.begin(), "--batch");
  return RunBuilt(BuiltProgram("convert"), args, cwd, "");
}

// The results of the summary, by "directory/name".
std::map<std::string, std::string> Results(const Json& summary) {
  // A sorted map makes the comparison independent of the order of the summary's rows. Two rows for
  // one set would fall together under one key, so the number of rows has to be checked apart from
  // this.
  std::map<std::string, std::string> r;
  for (const Json& s : summary["sets"].items)
    r[s["directory"].text + "/" + s["name"].text] = s["result"].text;
  return r;
}

// Returns a pointer into the summary passed in, or null when no row matches. It is good only as
// long as that Json lives and is not assigned anew, so a temporary must not be passed and kept.
const Json* SetIn(const Json& summary, const std::string& dir, const std::string& name) {
  for (const Json& s : summary["sets"].items)
    if (s["directory"].text == dir && s["name"].text == name) return &s;
  return nullptr;
}

TEST(ConvertBatch, TwelveSetsInSixFoldersConvertEachAsItsOwnRunWould) {
  // The reports go to a folder of their own: a summary written under root between the two
  // snapshots would make them differ.
  ScratchDir root, single, reports;
  MakeSets(root.path(), kTwelveSets);
  MakeSets(single.path(), kTwelveSets);
  // The same answers given to every set's run: the batch passes them on.
  const std::vector<std::string> answers = {"--vendor-numbers", "keep", "--customer-numbers",
                                            "alpha"};
  // The yardstick: in the second tree each set is converted alone, from inside its own folder,
  // since --set is given a name and no path.
  for (const SetPlace& s : kTwelveSets) {
    std::vector<std::string> args = {"--set", s.name};
    args.insert(args.end(), answers.begin(), answers.end());
    const ProgramRun one = RunBuilt(BuiltProgram("convert"), args, single / s.dir, "");
    ASSERT_EQ(one.exit_code, 0) << one.out;
  }

  std::vector<std::string> args = {"--jobs", "4", "--summary-json",
                                   (reports / "first.json").string(), "."};
  // The full line becomes --batch --vendor-numbers keep --customer-numbers alpha --jobs 4
  // --summary-json FILE . with the answers ahead of the batch's own options.
  args.insert(args.begin(), answers.begin(), answers.end());
  const ProgramRun batch = Batch(root.path(), args);
  ASSERT_EQ(batch.exit_code, 0) << batch.out;
  EXPECT_NE(batch.out.find("12 sets: 12 converted, 0 already converted, 0 refused, 0 failed."),
            std::string::npos)
      << batch.out;
  // These are the distinct folders of kTwelveSets written out by hand. A folder added there is
  // compared with its single runs only if it is added here too.
  for (const std::string dir : {"acme", "baker", "carter", "dunn/2019", "ellis", "frank"}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(TopFiles(root / dir), TopFiles(single / dir));
  }
  // Two sets share each folder, so the backup folder carries the set's name: acme must hold both
  // ACME.orv-backup and PAYROLL.orv-backup.
  for (const SetPlace& s : kTwelveSets)
    EXPECT_TRUE(fs::is_directory(root / s.dir / (s.name + ".orv-backup")));

  const Json summary = ParseJson(ReadText(reports / "first.json"));
  ASSERT_EQ(summary["sets"].items.size(), kTwelveSets.size());
  for (const Json& s : summary["sets"].items) {
    EXPECT_EQ(s["result"].text, "converted") << s["name"].text;
    EXPECT_TRUE(s["balanced"].boolean) << s["name"].text;
    EXPECT_GT(s["seconds"].Number(), 0) << s["name"].text;
  }
  // The directory is reported relative to the "." that was given, with both levels and no leading
  // "./".
  EXPECT_NE(SetIn(summary, "dunn/2019", "DUNNOLD"), nullptr);

  // The same batch again: every set is found converted, nothing runs, nothing changes.
  const Snapshot converted = TakeSnapshot(root.path());
  // No answers are passed this time, and none are needed, because no set is to be converted.
  const ProgramRun again =
      Batch(root.path(), {"--summary-json", (reports / "again.json").string(), "."});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(TakeSnapshot(root.path()), converted);
  const Json second = ParseJson(ReadText(reports / "again.json"));
  // This loop would pass on an empty summary, so the row count after it is what proves that the
  // twelve sets were really seen.
  for (const auto& [set, result] : Results(second)) EXPECT_EQ(result, "already-converted") << set;
  EXPECT_EQ(second["sets"].items.size(), kTwelveSets.size());
}

TEST(ConvertBatch, AFailedSetShowsInTheTableAndTheSummaryAndTheRestConvert) {
  ScratchDir root;
  const std::vector<SetPlace> sets = {
      {"one", "ACME"}, {"one", "BETA"}, {"two", "GAMMA"}, {"two", "DELTA"}};
  MakeSets(root.path(), sets);
  // One record of BETA's G/L transactions: the run cannot read the file.
  const fs::path glt = root / "one" / "BETA.GLT";
  // Kept whole in memory because the test writes it back further down. The stream that cuts the
  // file is a temporary, closed at the end of its statement, so the short file is on disk before
  // the batch starts.
  const std::string whole = ReadText(glt);
  { std::ofstream(glt, std::ios::binary | std::ios::trunc) << whole.substr(0, OldGlt::kSize); }
  // summary.json lands in root itself, beside the folders one and two, and so stays out of the
  // later snapshot of two.
  const ProgramRun batch =
      Batch(root.path(), {"--jobs", "2", "--summary-json", "summary.json", "one", "two"});
  // One failed set is enough for status 1, though three were converted. Status 2 is kept for
  // command lines that are refused.
  EXPECT_EQ(batch.exit_code, 1) << batch.out;
  EXPECT_NE(batch.out.find("4 sets: 3 converted, 0 already converted, 0 refused, 1 failed."),
            std::string::npos)
      << batch.out;
  // The newline is part of the match: on this line the message must end right after the error,
  // with nothing appended.
  EXPECT_NE(batch.out.find("convert: BETA in one: failed: BETA.GLT: Disk read error\n"),
            std::string::npos)
      << batch.out;
  Json summary = ParseJson(ReadText(root / "summary.json"));
  const Json* beta = SetIn(summary, "one", "BETA");
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ((*beta)["result"].text, "failed");
  EXPECT_NE((*beta)["message"].text.find("BETA.GLT: Disk read error"), std::string::npos);
  EXPECT_EQ(Results(summary), (std::map<std::string, std::string>{{"one/ACME", "converted"},
                                                                  {"one/BETA", "failed"},
                                                                  {"two/DELTA", "converted"},
                                                                  {"two/GAMMA", "converted"}}));

  // Fixed up (the old set put back, the whole file in its place) and run again: only
  // BETA runs, and the sets converted before are left as they are.
  const ProgramRun restore =
      RunBuilt(BuiltProgram("convert"), {"--restore", "BETA"}, root / "one", "");
  // The restore has to come before the whole file is written, so that whatever it puts back as
  // BETA.GLT is overwritten by the full one.
  ASSERT_EQ(restore.exit_code, 0) << restore.out;
  { std::ofstream(glt, std::ios::binary | std::ios::trunc) << whole; }
  // A set converted with no backup beside it (elsewhere, or its backup removed) is
  // known by its files.
  fs::remove_all(root / "two" / "DELTA.orv-backup");
  // Taken after DELTA's backup was removed, so the comparison below also shows that the batch does
  // not make that backup folder again.
  const Snapshot two_before = TakeSnapshot(root / "two");
  // The folders are now found from "." instead of being named, yet the summary must give the same
  // directories, "one" and "two".
  const ProgramRun again = Batch(root.path(), {"--summary-json", "summary.json", "."});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(TakeSnapshot(root / "two"), two_before);
  // The assignment replaces the rows that beta points to, so beta must not be used from here on.
  summary = ParseJson(ReadText(root / "summary.json"));
  EXPECT_EQ(Results(summary),
            (std::map<std::string, std::string>{{"one/ACME", "already-converted"},
                                                {"one/BETA", "converted"},
                                                {"two/DELTA", "already-converted"},
                                                {"two/GAMMA", "already-converted"}}));
}

// Bytes that are not UTF-8 are replaced in the readable field, and the exact bytes are then given
// in hex in a second field ending in _bytes. That field is absent when the name needed no
// replacing.
TEST(ConvertBatch, TheSummaryIsStrictJsonWhateverTheBytesOfTheNames) {
  ScratchDir root;
  // A folder and a set whose names are not UTF-8, as old disks copied over often hold.
  const std::string folder = "books\xff\xfe", name = "\xe9T";
  MakeSets(root.path(), {{folder, "ACME"}, {"plain", name}});
  const ProgramRun batch = Batch(root.path(), {"--summary-json", "summary.json", "."});
  const std::string text = ReadText(root / "summary.json");
  // An empty string means the text passed. A missing python3 is told by its exact wording, so this
  // comparison must change along with the helper's message.
  const std::string fault = StrictJsonFault(text);
  if (fault == "python3 is not installed") GTEST_SKIP() << fault;
  ASSERT_EQ(fault, "") << text;
  const Json summary = ParseJson(text);
  ASSERT_EQ(summary["sets"].items.size(), 2u) << text;
  // Rows are taken by position here, which counts on the folder starting with "books" being listed
  // before "plain".
  const Json& acme = summary["sets"].items[0];
  EXPECT_EQ(acme["directory"].text, "books\xEF\xBF\xBD\xEF\xBF\xBD");
  // 62 6f 6f 6b 73 spells "books", and ff and fe are the two stray bytes, each shown above as its
  // own replacement character, EF BF BD.
  EXPECT_EQ(acme["directory_bytes"].text, "626f6f6b73fffe");
  EXPECT_FALSE(acme.Has("name_bytes"));
  EXPECT_EQ(acme["result"].text, "converted") << batch.out;
  const Json& other = summary["sets"].items[1];
  // In UTF-8 the byte E9 opens a three-byte sequence, but T cannot continue one. So E9 alone is
  // replaced and the T survives.
  EXPECT_EQ(other["name"].text, "\xEF\xBF\xBDT");
  EXPECT_EQ(other["name_bytes"].text, "e954");
  EXPECT_FALSE(other.Has("directory_bytes"));
}

TEST(ConvertBatch, AFolderThatCannotBeReadIsARowOfItsOwnCountedAsFailed) {
  ScratchDir root;
  // A user such as root reads a folder whatever its permission bits say, and then there would be
  // no failure to see.
  if (!OwnerCanBeDenied(root.path())) GTEST_SKIP() << "file permissions cannot be enforced here";
  MakeSets(root.path(), {{"open", "ACME"}, {"shut", "BETA"}});
  // Closed only after MakeSets, which has to write BETA into it.
  fs::permissions(root / "shut", fs::perms::none);
  const ProgramRun batch =
      RunBuilt(BuiltProgram("convert"), {"--batch", "--summary-json", "summary.json", "."},
               root.path(), "", {}, {true, 60});
  // Opened again before the first check, so an ASSERT that ends the test early does not leave a
  // closed folder behind, and the last check can look inside.
  fs::permissions(root / "shut", fs::perms::owner_all);
  EXPECT_EQ(batch.exit_code, 1) << batch.out;
  EXPECT_NE(batch.out.find("convert: cannot read shut: Permission denied\n"), std::string::npos)
      << batch.out;
  // Matched with its padding, so a change in the table's column widths shows up here. The dashes
  // stand where an ordinary row has a set's values.
  EXPECT_NE(batch.out.find("\n-     shut       unreadable  -             -\n"), std::string::npos)
      << batch.out;
  // The folder counts as one of the 2 sets and as the 1 failed, so the totals still add up: 1
  // converted and 1 failed.
  EXPECT_NE(batch.out.find("2 sets: 1 converted, 0 already converted, 0 refused, 1 failed (1 of "
                           "them a folder that could not be read)."),
            std::string::npos)
      << batch.out;
  const Json summary = ParseJson(ReadText(root / "summary.json"));
  ASSERT_EQ(summary["sets"].items.size(), 2u);
  const Json& shut = summary["sets"].items[1];
  // Null and not an empty string: the folder could not be listed, so no set name is known, and
  // BETA does not appear.
  EXPECT_EQ(shut["name"].type, Json::Type::Null);
  EXPECT_EQ(shut["directory"].text, "shut");
  EXPECT_EQ(shut["result"].text, "unreadable");
  EXPECT_NE(shut["message"].text.find("Permission denied"), std::string::npos);
  EXPECT_EQ(summary["sets"].items[0]["result"].text, "converted");
  EXPECT_FALSE(fs::exists(root / "shut" / "BETA.orv-backup"));
}

TEST(ConvertBatch, ADryRunGivesTheBatchsResultsAndChangesNothing) {
  // root gets the dry run and real the true batch. reports lies outside both, and tmp serves as
  // the dry run's temporary folder, so that anything left there can be noticed.
  ScratchDir root, real, reports, tmp;
  MakeSets(root.path(), {{"one", "ACME"},
                         {"one", "BETA"},
                         {"two", "GAMMA"},
                         {"two", "DELTA"},
                         {"two", "EPSILON"},
                         {"three", "HOTEL"}});
  // One record of BETA's G/L transactions: the run cannot read the file.
  const fs::path glt = root / "one" / "BETA.GLT";
  const std::string whole = ReadText(glt);
  { std::ofstream(glt, std::ios::binary | std::ios::trunc) << whole.substr(0, OldGlt::kSize); }
  // Two files of DELTA whose names differ only in case: refused.
  fs::copy_file(root / "two" / "DELTA.CHR", root / "two" / "delta.chr");
  // EPSILON was converted before.
  const ProgramRun epsilon =
      RunBuilt(BuiltProgram("convert"), {"--set", "EPSILON"}, root / "two", "");
  // Converted before the trees are copied, so both batches meet the same finished EPSILON with its
  // backup.
  ASSERT_EQ(epsilon.exit_code, 0) << epsilon.out;
  // The same folders, for the batch that converts them.
  fs::copy(root.path(), real.path(), fs::copy_options::recursive);

  const std::map<std::string, std::string> tmpdir = {{"TMPDIR", tmp.path().string()}};
  const Snapshot before = TakeSnapshot(root.path());
  // The folder three is left out, so HOTEL must not be counted: ACME and GAMMA convert, EPSILON is
  // already converted, DELTA is refused and BETA fails, which makes 5.
  const ProgramRun dry = RunBuilt(BuiltProgram("convert"),
                                  {"--batch", "--dry-run", "--jobs", "2", "--summary-json",
                                   (reports / "dry.json").string(), "one", "two"},
                                  root.path(), "", tmpdir);
  EXPECT_EQ(dry.exit_code, 1) << dry.out;
  // Every byte and every name as it was, and no copy left in the temporary folder.
  EXPECT_EQ(TakeSnapshot(root.path()), before);
  EXPECT_TRUE(fs::is_empty(tmp.path()));
  EXPECT_NE(dry.out.find("5 sets: 2 converted, 1 already converted, 1 refused, 1 failed.\n"
                         "Dry run: nothing in these directories was changed.\n"),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("convert: BETA in one: failed: BETA.GLT: Disk read error\n"),
            std::string::npos)
      << dry.out;

  const ProgramRun batch = Batch(real.path(), {"--jobs", "2", "--summary-json",
                                               (reports / "real.json").string(), "one", "two"});
  EXPECT_EQ(batch.exit_code, 1) << batch.out;
  const Json dry_summary = ParseJson(ReadText(reports / "dry.json"));
  const Json real_summary = ParseJson(ReadText(reports / "real.json"));
  EXPECT_TRUE(dry_summary["dry_run"].boolean);
  // The type is checked as well, so that a missing field cannot pass for false.
  EXPECT_EQ(real_summary["dry_run"].type, Json::Type::Bool);
  EXPECT_FALSE(real_summary["dry_run"].boolean);
  EXPECT_EQ(Results(dry_summary),
            (std::map<std::string, std::string>{{"one/ACME", "converted"},
                                                {"one/BETA", "failed"},
                                                {"two/DELTA", "refused"},
                                                {"two/EPSILON", "already-converted"},
                                                {"two/GAMMA", "converted"}}));
  // Set by set what the batch gives: the result, the checks, and the message without
  // a pointer into the backup folder, which only the copy had.
  EXPECT_EQ(Results(dry_summary), Results(real_summary));
  for (const Json& r : real_summary["sets"].items) {
    const std::string& name = r["name"].text;
    SCOPED_TRACE(name);
    const Json* d = SetIn(dry_summary, r["directory"].text, name);
    ASSERT_NE(d, nullptr);
    // Comparing the type too makes a null in one summary and a false in the other count as a
    // difference.
    EXPECT_EQ((*d)["balanced"].type, r["balanced"].type);
    EXPECT_EQ((*d)["balanced"].boolean, r["balanced"].boolean);
    const std::string& message = (*d)["message"].text;
    // The real message is cut at ": see ". Where that text is absent, find gives npos and substr
    // keeps the whole message, so both forms compare correctly.
    if (r["result"].text == "converted") {
      EXPECT_EQ(message, r["message"].text.substr(0, r["message"].text.find(": see ")));
    }
    // EPSILON is left out because its backup folder did exist before the dry run, so its message
    // may name it.
    if (name != "EPSILON") {
      EXPECT_EQ(message.find(".orv-backup"), std::string::npos) << message;
    }
  }
  EXPECT_NE((*SetIn(dry_summary, "one", "BETA"))["message"].text.find("BETA.GLT: Disk read error"),
            std::string::npos);

  // A dry run whose sets all convert and balance ends with 0, and changes nothing either.
  const ProgramRun three =
      RunBuilt(BuiltProgram("convert"), {"--batch", "--dry-run", "three"}, root.path(), "", tmpdir);
  EXPECT_EQ(three.exit_code, 0) << three.out;
  EXPECT_EQ(TakeSnapshot(root.path()), before);
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(ConvertBatch, ADryRunStoppedBySignalLeavesNothingBehind) {
  ScratchDir root, tmp;
  for (const char* dir : {"a", "b", "c"}) {
    // The large scale and the single job below make the run last, so that the signal arrives while
    // there is still work to do.
    const ProgramRun made =
        RunBuilt(BuiltProgram("mkdataset"), {"--scale", "200", (root / dir).string(), "ACME"},
                 root.path(), "");
    ASSERT_EQ(made.exit_code, 0) << made.out;
  }
  const Snapshot before = TakeSnapshot(root.path());
  // StartBuilt does not wait for the program; WaitBuilt below collects its exit status.
  const pid_t pid =
      StartBuilt(BuiltProgram("convert"), {"--batch", "--dry-run", "--jobs", "1", "."}, root.path(),
                 "", {{"TMPDIR", tmp.path().string()}});
  // Must hold before the kill: a pid of 0 would signal the test's own process group, and -1 every
  // process it may signal.
  ASSERT_GT(pid, 0);
  // Stopped once the first set's dry run has made its copy's folder (the set is being
  // copied or converted).
  bool started = false;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !started && std::chrono::steady_clock::now() < until;) {
    // The program makes and removes folders while they are being walked. Errors go to ec instead
    // of being thrown; one ends this walk, and the next round starts a new one.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tmp.path(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      started = started || it->path().filename() == "0";
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(started);
  ::kill(pid, SIGTERM);
  // The shell's way of reporting death by a signal: SIGTERM is 15, so 143 is expected. The wait
  // must come before the folder checks, since the program may still be cleaning up until it ends.
  EXPECT_EQ(WaitBuilt(pid), 128 + SIGTERM);
  EXPECT_TRUE(fs::is_empty(tmp.path()));
  EXPECT_EQ(TakeSnapshot(root.path()), before);
}

TEST(ConvertBatch, BadArgumentsAreRefusedWithStatusTwoAndNothingChanged) {
  ScratchDir root;
  MakeSets(root.path(), {{"books", "ACME"}});
  fs::create_directories(root / "empty");
  struct Case {
    std::vector<std::string> args;
    // Text that must appear somewhere in the output. Where it is only an option's name, the rest
    // of the wording is left free.
    const char* says;
  };
  const Case cases[] = {
      {{"--batch"}, "--batch needs at least one PATH"},
      {{"--batch", "--jobs", "0", "books"}, "--jobs"},
      {{"--batch", "--jobs", "many", "books"}, "--jobs"},
      {{"--batch", "--jobs"}, "--jobs"},
      {{"--batch", "--summary-json"}, "--summary-json"},
      {{"--batch", "--vendor-numbers", "yes", "books"}, "--vendor-numbers"},
      {{"--batch", "--display", "green", "books"}, "--display"},
      {{"--batch", "--frobnicate", "books"}, "--frobnicate"},
      {{"--jobs", "2", "books"}, "--jobs goes with --batch"},
      {{"--summary-json", "s.json"}, "--summary-json goes with --batch"},
      {{"--batch", "--set", "ACME", "books"}, "--set does not go with --batch"},
      {{"--batch", "--restore", "ACME", "books"}, "--restore does not go with --batch"},
      {{"--batch", "--dry-run", "missing"}, "missing: no such folder"},
      {{"--batch", "--dry-run-folder", "x", "books"}, "--dry-run-folder does not go with --batch"},
      {{"--batch", "missing"}, "missing: no such folder"},
      {{"--batch", "books", "books/ACME.GLT"}, "books/ACME.GLT is not a folder"},
      {{"--batch", "--summary-json", "nowhere/s.json", "books"}, "nowhere/s.json: no such folder"},
      {{"--batch", "--summary-json", "books", "books"}, "books is a folder"},
      {{"--batch", "empty"}, "no data set was found under empty. Nothing was changed."},
  };
  // One snapshot serves the whole table and is compared after each case, so the first trace to
  // fail names the command line that changed something.
  const Snapshot before = TakeSnapshot(root.path());
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    // Called directly, since Batch() would add --batch and some cases test the lines that lack it.
    const ProgramRun r = RunBuilt(BuiltProgram("convert"), c.args, root.path(), "");
    EXPECT_EQ(r.exit_code, 2) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(TakeSnapshot(root.path()), before);
  }
}

TEST(ConvertBatch, OnATerminalAProgressBarThenTheTable) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir root;
  std::vector<SetPlace> sets;
  // One set per folder, f0 with SET0 up to f7 with SET7.
  for (int i = 0; i < 8; ++i) sets.push_back({"f" + std::to_string(i), "SET" + std::to_string(i)});
  MakeSets(root.path(), sets);
  // One set that cannot be read, to see the failures counted.
  {
    std::ofstream(root / "f3" / "SET3.GLT", std::ios::binary | std::ios::trunc)
        << std::string(OldGlt::kSize, '\0');
  }
  TmuxSession tmux("batch");
  // Errors are thrown away so that they do not break up the screen. The semicolons let the status
  // be printed after a failure too, and the sleep keeps the session open while the screen is read.
  tmux.Start("cd " + TmuxSession::Quote(root.path().string()) + " && " + BuiltProgram("convert") +
             " --batch --jobs 1 . 2>/dev/null; echo status=$?; sleep 30");
  // While it runs: the bar, the sets done of all, the failures and the time left.
  ASSERT_TRUE(tmux.WaitFor("/8 sets, ", 60)) << tmux.Screen();
  const std::string during = tmux.Screen();
  EXPECT_NE(during.find("["), std::string::npos) << during;
  // Either wording is accepted, because the screen may be caught before there is an estimate.
  EXPECT_TRUE(during.find(" left") != std::string::npos ||
              during.find("time left unknown") != std::string::npos)
      << during;
  // The typed command contains "status=$?", which does not match, so this waits for the real
  // result. Any status not beginning with 1 runs into the timeout.
  ASSERT_TRUE(tmux.WaitFor("status=1", 120)) << tmux.Screen();
  const std::string after = tmux.Screen();
  EXPECT_NE(after.find("8 sets: 7 converted, 0 already converted, 0 refused, 1 failed."),
            std::string::npos)
      << after;
  bool row = false;  // the table's row of the set that failed
  // Walks the screen line by line. If the last line has no newline, e becomes the size and p then
  // passes it, which ends the loop.
  for (std::size_t p = 0, e; p < after.size(); p = e + 1) {
    e = after.find('\n', p);
    if (e == std::string::npos) e = after.size();
    const std::string line = after.substr(p, e - p);
    // rfind with position 0 tests only the start of the line. The spaces around "failed" keep the
    // totals line, which has "failed.", from matching.
    row = row || (line.rfind("SET3 ", 0) == 0 && line.find(" failed ") != std::string::npos);
  }
  EXPECT_TRUE(row) << after;
  // The bar's line is gone once the table is there.
  EXPECT_EQ(after.find("/8 sets, "), std::string::npos) << after;
}

}  // namespace
}  // namespace orv::testing
