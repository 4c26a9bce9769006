// The command lines of the built programs, as a script meets them: --help and --version
// answer and change nothing; an unknown option or a missing value is refused with
// status 2 before anything is read or written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::BuiltProgram;
using testing::RunBuilt;
using testing::ScratchDir;

struct Program {
  const char* built;      // the file in the build tree
  const char* installed;  // the name --version gives
};

constexpr Program kPrograms[] = {{"convert", "orv-convert"},
                                 {"install", "orv-install"},
                                 {"orvdump", "orvdump"},
                                 {"mkdataset", "mkdataset"},
                                 {"mkdistdisks", "mkdistdisks"}};

// Runs a program in an empty scratch directory with the drives mapped into it, and
// checks that it left the directory empty.
testing::ProgramRun RunInEmptyDir(const std::string& program,
                                  const std::vector<std::string>& args) {
  ScratchDir d;
  testing::ProgramRun r =
      RunBuilt(BuiltProgram(program), args, d.path(), "",
               {{"ORV_DRIVES", "A=" + d.path().string() + ";C=" + d.path().string()}});
  EXPECT_TRUE(d.Files().empty()) << program << " wrote " << d.Files().front();
  return r;
}

TEST(CommandLines, HelpAndVersionAnswerAndTouchNothing) {
  for (const Program& p : kPrograms) {
    for (const char* help : {"--help", "-h"}) {
      testing::ProgramRun r = RunInEmptyDir(p.built, {help});
      EXPECT_EQ(r.exit_code, 0) << p.built << " " << help;
      EXPECT_EQ(r.out.rfind(std::string("Usage: ") + p.built, 0), 0u) << r.out;  // as invoked
    }
    testing::ProgramRun v = RunInEmptyDir(p.built, {"--version"});
    EXPECT_EQ(v.exit_code, 0) << p.built;
    EXPECT_EQ(v.out, std::string(p.installed) + " " + ORV_VERSION + "\n");
  }
}

TEST(CommandLines, UnknownOptionsAndMissingValuesAreRefusedWithStatusTwo) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* says;
  } const kCases[] = {
      {"convert", {"--foo"}, "unknown option '--foo'"},
      {"convert", {"-h2"}, "unknown option '-h2'"},
      {"convert", {"--restore"}, "option '--restore' needs a value (NAME)"},
      {"install", {"--foo"}, "unknown option '--foo'"},
      {"install", {"-x"}, "unknown option '-x'"},
      {"install", {"ACME"}, "unexpected argument 'ACME'"},
      {"orvdump", {"--bogus", "A.GLT"}, "unknown option '--bogus'"},
      {"orvdump", {"--format"}, "option '--format' needs a value"},
      {"orvdump", {"--format", "xml", "A.GLT"}, "--format takes text, csv, json or html"},
      {"orvdump", {"--from", "x", "A.GLT"}, "--from takes a whole number"},
      {"mkdataset", {"--version2", "out"}, "unknown option '--version2'"},
      {"mkdataset", {"out", "--scale"}, "option '--scale' needs a value (N)"},
      {"mkdataset", {"--scale", "0", "out"}, "--scale takes a whole number from 1"},
      {"mkdataset", {}, "missing DIR"},
      {"mkdataset", {"out", "ACME", "more"}, "unexpected argument 'more'"},
      {"mkdistdisks", {"--one-folder=yes", "out"}, "option '--one-folder' takes no value"},
      {"mkdistdisks", {"-h2", "out"}, "unknown option '-h2'"},
      {"mkdistdisks", {}, "missing DIR"},
  };
  for (const Case& c : kCases) {
    testing::ProgramRun r = RunInEmptyDir(c.program, c.args);
    EXPECT_EQ(r.exit_code, 2) << c.program << ": " << r.out;
    // One line naming the fault and the program as invoked, then the usage.
    EXPECT_EQ(r.out.rfind(std::string(c.program) + ": " + c.says, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(std::string("\nUsage: ") + c.program), std::string::npos) << r.out;
  }
}

TEST(CommandLines, DoubleDashEndsTheOptions) {
  ScratchDir d;
  testing::ProgramRun r = RunBuilt(BuiltProgram("mkdistdisks"), {"--", "-disks"}, d.path(), "");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(d / "-disks" / "DISK1" / "INSTALL.EXE"));
}

// cmake --install puts the programs under their installed names, orvdump with them,
// the manual pages (compressed), the bash completion and the documents; --strip strips
// the renamed programs too. The Debian package holds the same (built and installed by
// CI).
TEST(Installation, ProgramsAndManualPagesAndStrip) {
  if (std::system("cmake --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cmake on the PATH";
  ScratchDir prefix;
  testing::ProgramRun r =
      RunBuilt("/bin/sh",
               {"-c", std::string("cmake --install '") + ORV_BUILD_DIR + "' --prefix '" +
                          prefix.path().string() + "' --strip"},
               prefix.path(), "");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  for (const char* f :
       {"bin/orv-convert", "bin/orv-install", "bin/orvdump",
        "share/bash-completion/completions/orv-convert",
        "share/bash-completion/completions/orv-install",
        "share/bash-completion/completions/orvdump", "share/doc/orvanta-upgrade-kit/README.md",
        "share/doc/orvanta-upgrade-kit/CHANGELOG.md"})
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix / f)) << f;
  for (const auto& [page, title] :
       {std::pair{"orv-convert", ".TH ORV-CONVERT 1"},
        std::pair{"orv-install", ".TH ORV-INSTALL 1"}, std::pair{"orvdump", ".TH ORVDUMP 1"}}) {
    const std::string gz = (prefix / "share/man/man1" / (std::string(page) + ".1.gz")).string();
    const testing::ProgramRun text =
        RunBuilt("/bin/sh", {"-c", "gzip -dc '" + gz + "'"}, prefix.path(), "");
    EXPECT_EQ(text.out.rfind(title, 0), 0u) << gz << "\n" << text.out.substr(0, 200);
  }
  for (const char* program : {"orv-convert", "orv-install"}) {
    const std::string path = (prefix / "bin" / program).string();
    EXPECT_NE(
        RunBuilt("/bin/sh", {"-c", "nm '" + path + "'"}, prefix.path(), "").out.find("no symbols"),
        std::string::npos)
        << program << " is not stripped";
    testing::ProgramRun v = RunBuilt(path, {"--version"}, prefix.path(), "");
    EXPECT_EQ(v.out, std::string(program) + " " + ORV_VERSION + "\n");
  }
}

}  // namespace
}  // namespace orv
