// Every built program given what it does not expect where it expects a file or a
// folder: a folder, a FIFO, /dev/null, a file it may not read, an empty file, a huge
// file, a data set with a FIFO or a folder among its files. Each ends, within seconds,
// with a message on standard error that begins with the program's name and the status
// its manual gives (2 refused with nothing changed, 1 not done), never a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_run.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// What is in the scratch folder before each run:
//   adir/             an empty folder
//   fifo              a FIFO that nobody writes or reads
//   empty.GLT         an empty file
//   unread.GLT        a file of the right size that nobody may read
//   locked/           a folder that nobody may write into
//   HUGE.GLT          a sparse file of 4 GiB (a whole number of no layout's records)
//   fifoset/          the sample set, its ACME.GLT a FIFO
//   dirset/           the sample set, its ACME.GLT a folder
//   books/            the sample set
void MakeFixtures(const fs::path& root) {
  fs::create_directory(root / "adir");
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
  { std::ofstream(root / "empty.GLT"); }
  { std::ofstream(root / "unread.GLT") << std::string(86 * 3, '\0'); }
  fs::permissions(root / "unread.GLT", fs::perms::none);
  fs::create_directory(root / "locked");
  fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  { std::ofstream(root / "HUGE.GLT"); }
  fs::resize_file(root / "HUGE.GLT", std::uintmax_t{1} << 32);
  for (const char* set : {"fifoset", "dirset", "books"}) {
    const ProgramRun made = RunBuilt(BuiltProgram("mkdataset"), {set}, root, "");
    ASSERT_EQ(made.exit_code, 0) << made.out;
  }
  fs::remove(root / "fifoset" / "ACME.GLT");
  ASSERT_EQ(::mkfifo((root / "fifoset" / "ACME.GLT").c_str(), 0644), 0);
  fs::remove(root / "dirset" / "ACME.GLT");
  fs::create_directory(root / "dirset" / "ACME.GLT");
}

// Each entry under the folder with its kind, size and time of change: enough to see
// that a refused run changed nothing, without reading a FIFO or 4 GiB.
std::map<std::string, std::string> Listing(const fs::path& root) {
  std::map<std::string, std::string> l;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    l[fs::relative(it->path(), root).string()] =
        std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return l;
}

struct ArgumentCase {
  std::string program;
  std::vector<std::string> args;
  int status;
  std::string message;      // in a line of standard error that begins "PROGRAM: "
  bool unreadable = false;  // needs a file that the program may not read
};

TEST(ProgramArguments, EveryProgramEndsWithAMessageAndItsStatusOnWhatItDoesNotExpect) {
  const std::vector<ArgumentCase> cases = {
      // orvdump FILE
      {"orvdump", {"adir"}, 2, "adir is a directory, not a file of a data set"},
      {"orvdump", {"fifo"}, 2, "fifo is not a regular file"},
      {"orvdump", {"/dev/null"}, 2, "/dev/null is not a regular file"},
      {"orvdump", {"unread.GLT"}, 2, "cannot open unread.GLT: Permission denied", true},
      {"orvdump", {"empty.GLT"}, 2, "empty.GLT"},
      {"orvdump", {"HUGE.GLT"}, 2, "HUGE.GLT"},
      {"orvdump", {"nosuch.GLT"}, 2, "cannot open nosuch.GLT: No such file or directory"},
      // orvdump --summary: the directories
      {"orvdump", {"--summary", "empty.GLT", "ACME"}, 2, "empty.GLT is not a directory"},
      {"orvdump", {"--summary", "/dev/null", "ACME"}, 2, "/dev/null is not a directory"},
      {"orvdump",
       {"--summary", "--before", "fifo", "--after", "books", "ACME"},
       2,
       "fifo is not a directory"},
      {"orvdump",
       {"--summary", "--before", "books", "--after", "HUGE.GLT", "ACME"},
       2,
       "HUGE.GLT is not a directory"},
      // mkdataset and mkdistdisks DIR
      {"mkdataset", {"empty.GLT"}, 2, "empty.GLT is not a directory"},
      {"mkdataset", {"fifo"}, 2, "fifo is not a directory"},
      {"mkdataset", {"/dev/null"}, 2, "/dev/null is not a directory"},
      {"mkdataset", {"HUGE.GLT"}, 2, "HUGE.GLT is not a directory"},
      {"mkdataset", {"locked"}, 1, "cannot write locked/", true},
      {"mkdistdisks", {"empty.GLT"}, 2, "empty.GLT is not a directory"},
      {"mkdistdisks", {"fifo"}, 2, "fifo is not a directory"},
      {"mkdistdisks", {"/dev/null"}, 2, "/dev/null is not a directory"},
      {"mkdistdisks", {"--one-folder", "locked"}, 1, "cannot write locked/", true},
      // convert: the set's directory, the batch's paths, the summary's file, the set's
      // files
      {"convert", {"--set", "ACME", "empty.GLT"}, 2, "empty.GLT is not a directory"},
      {"convert", {"--set", "ACME", "fifo"}, 2, "fifo is not a directory"},
      {"convert", {"--set", "ACME", "/dev/null"}, 2, "/dev/null is not a directory"},
      {"convert", {"--set", "ACME", "HUGE.GLT"}, 2, "HUGE.GLT is not a directory"},
      {"convert", {"--restore", "ACME", "fifo"}, 2, "fifo is not a directory"},
      {"convert",
       {"--set", "ACME", "fifoset"},
       2,
       "ACME.GLT is a FIFO, not a file of the data set"},
      {"convert",
       {"--set", "ACME", "--dry-run", "fifoset"},
       2,
       "ACME.GLT is a FIFO, not a file of the data set"},
      {"convert",
       {"--set", "ACME", "dirset"},
       2,
       "ACME.GLT is a folder, not a file of the data set"},
      {"convert", {"--batch", "fifo"}, 2, "fifo is not a folder"},
      {"convert", {"--batch", "/dev/null"}, 2, "/dev/null is not a folder"},
      {"convert", {"--batch", "empty.GLT"}, 2, "empty.GLT is not a folder"},
      {"convert", {"--batch", "--summary-json", "adir", "books"}, 2, "adir is a folder"},
      {"convert", {"--batch", "fifoset"}, 1, "ACME in fifoset: refused: ACME.GLT is a FIFO"},
      {"convert",
       {"--batch", "--summary-json", "fifo", "books"},
       1,
       "the summary could not be written to fifo"},
      {"convert", {"--batch", "--summary-json", "/dev/null", "books"}, 0, ""},
      // install takes no file at all
      {"install", {"adir"}, 2, "unexpected argument 'adir'"},
      {"install", {"/dev/null"}, 2, "unexpected argument '/dev/null'"},
  };
  ScratchDir probe;
  const bool can_deny = OwnerCanBeDenied(probe.path());
  for (const ArgumentCase& c : cases) {
    std::string shown = c.program;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    if (c.unreadable && !can_deny) {
      std::printf("skipped: %s (file permissions cannot be enforced here)\n", shown.c_str());
      continue;
    }
    ScratchDir root;
    MakeFixtures(root.path());
    const auto before = Listing(root.path());
    const ProgramRun r =
        RunBuilt(BuiltProgram(c.program), c.args, root.path(), "", {}, {c.unreadable, 30});
    EXPECT_EQ(r.exit_code, c.status) << r.out;
    if (!c.message.empty()) {
      const std::size_t at = r.out.find(c.message);
      ASSERT_NE(at, std::string::npos) << r.out;
      const std::size_t line = r.out.rfind('\n', at) + 1;  // npos + 1 is 0
      EXPECT_EQ(r.out.compare(line, c.program.size() + 2, c.program + ": "), 0) << r.out;
    }
    if (c.status == 2) {
      EXPECT_EQ(Listing(root.path()), before) << r.out;
    }
    EXPECT_EQ(fs::status(root / "fifo").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
    fs::permissions(root / "unread.GLT", fs::perms::owner_all);
    fs::permissions(root / "locked", fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace orv::testing

namespace orv::testing {
namespace {

// The programs under the names they are installed as: links in the scratch folder.
const std::map<std::string, std::string> kInstalledNames = {{"convert", "orv-convert"},
                                                            {"install", "orv-install"},
                                                            {"orvdump", "orvdump"},
                                                            {"mkdataset", "mkdataset"},
                                                            {"mkdistdisks", "mkdistdisks"}};

std::size_t Columns(const std::string& line) {
  std::size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(ProgramOptions, HelpFitsIn80ColumnsAndMessagesNameTheProgramAsCalled) {
  ScratchDir root;
  for (const auto& [built, installed] : kInstalledNames) {
    fs::create_symlink(BuiltProgram(built), root / installed);
    for (const std::string& name : {built, installed}) {
      const std::string program = name == built ? BuiltProgram(built) : (root / name).string();
      const ProgramRun help = RunBuilt(program, {"--help"}, root.path(), "");
      EXPECT_EQ(help.exit_code, 0) << name << "\n" << help.out;
      EXPECT_EQ(help.out.rfind("Usage: " + name, 0), 0) << help.out;
      EXPECT_TRUE(help.out[7 + name.size()] == ' ' || help.out[7 + name.size()] == '\n');
      std::istringstream lines(help.out);
      for (std::string line; std::getline(lines, line);)
        EXPECT_LE(Columns(line), 80u) << name << ": " << line;
    }
  }
  // A refusal from deep inside names the program as called, and the commands it gives
  // use that name too.
  const ProgramRun restore =
      RunBuilt((root / "orv-convert").string(), {"--restore", "NOSUCH"}, root.path(), "");
  EXPECT_EQ(restore.exit_code, 2);
  EXPECT_EQ(restore.out.rfind("orv-convert: There is no backup of NOSUCH in this directory", 0), 0)
      << restore.out;
}

TEST(ProgramOptions, AfterDoubleDashEveryWordIsAnOperand) {
  ScratchDir root;
  const struct {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {"orvdump", {"--", "--help"}, 2, "orvdump: cannot open --help: No such file"},
      {"install", {"--", "--help"}, 2, "install: unexpected argument '--help'"},
      {"install", {"--", "--version"}, 2, "install: unexpected argument '--version'"},
      {"convert", {"--batch", "--", "--jobs"}, 2, "convert: --jobs: no such folder"},
      // The product's own parameters: a run that reads its keys (none: Esc at the name).
      {"convert", {"--", "--help"}, 1, "Enter Filename to Convert:"},
      {"mkdataset", {"--", "--version"}, 0, "Wrote data set ACME in --version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args.back());
    const ProgramRun r =
        RunBuilt(BuiltProgram(c.program), c.args, root.path(), "", {}, {false, 30});
    EXPECT_EQ(r.exit_code, c.status) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("this text"), std::string::npos) << r.out;  // no help
  }
  EXPECT_TRUE(fs::is_regular_file(root / "--version" / "ACME.GLT"));
}

}  // namespace
}  // namespace orv::testing
