/*
 * Runs CommandLine::Parse on lists of words and checks what it prints, the exit status it asks for
 * and what it hands on to the program. A parse ends in one of three ways: help or version text on
 * standard output with status 0, a fault on standard error with status 2, or Proceed() being true
 * with options and operands ready to be queried. Most tests share the rules in kRules and go
 * through ParseWith, which catches both outputs in memory streams.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace orv {
namespace {

// A program with every kind of option: flags, values, choices, numbers, operands.
const CommandLineRules kRules{
    .installed_name = "orv-tool",
    .synopsis = {"[--dry-run] [--set NAME] [--jobs N] [--display mono|colour] [PATH...]",
                 "--restore NAME"},
    .help = "Does the tool's work.\n",
    .options = {{.name = "--dry-run"},
                {.name = "--set", .value = "NAME"},
                {.name = "--restore", .value = "NAME"},
                {.name = "--jobs", .value = "N", .number = true, .min = 1, .max = 64},
                {.name = "--display", .value = "mono|colour", .choices = {"mono", "colour"}}},
    .max_operands = kAnyNumberOfOperands,
};

// What a parse printed, and the parse itself.
struct Parsed {
  CommandLine line;
  std::string out, err;
};

// Takes the words by value so that the pointers in argv stay valid during the parse. No null
// pointer closes argv, so Parse has to go by the count it is given.
Parsed ParseWith(const CommandLineRules& rules, std::vector<std::string> words) {
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  char *out_buf = nullptr, *err_buf = nullptr;
  std::size_t out_len = 0, err_len = 0;
  std::FILE* out = ::open_memstream(&out_buf, &out_len);
  std::FILE* err = ::open_memstream(&err_buf, &err_len);
  CommandLine line =
      CommandLine::Parse(static_cast<int>(argv.size()), argv.data(), rules, out, err);
  // The buffer and length of a memory stream are dependable only after a flush or close, so both
  // streams are closed before their text is copied. The buffers then belong to the caller and must
  // be freed.
  std::fclose(out);
  std::fclose(err);
  Parsed p{line, std::string(out_buf, out_len), std::string(err_buf, err_len)};
  std::free(out_buf);
  std::free(err_buf);
  return p;
}

Parsed Parse(std::vector<std::string> words) { return ParseWith(kRules, std::move(words)); }

TEST(CommandLine, HelpAndVersionPrintOnStandardOutputAndEndWithZero) {
  for (const char* help : {"--help", "-h"}) {
    // The valid --jobs 3 before the help option does no harm, and --bogus after it is not reached,
    // since the reading stops at the help option.
    Parsed p = Parse({"/usr/local/bin/orv-tool", "--jobs", "3", help, "--bogus"});
    EXPECT_FALSE(p.line.Proceed());
    EXPECT_EQ(p.line.ExitStatus(), 0);
    EXPECT_EQ(p.out,
              "Usage: orv-tool [--dry-run] [--set NAME] [--jobs N] [--display mono|colour] "
              "[PATH...]\n"
              "  or:  orv-tool --restore NAME\n"
              "\n"
              "Does the tool's work.\n");
    EXPECT_EQ(p.err, "");
  }
  Parsed v = Parse({"build/tool", "--version"});
  EXPECT_FALSE(v.line.Proceed());
  EXPECT_EQ(v.line.ExitStatus(), 0);
  EXPECT_EQ(v.out, std::string("orv-tool ") + ORV_VERSION + "\n");  // the installed name
}

TEST(CommandLine, TheUsageNamesTheProgramAsInvoked) {
  // The name is the last part of the path, even with a slash at its end, and an empty one gives
  // way to the installed name. The lengths fit the expected texts: "Usage: tool [--dr" has 17
  // characters.
  EXPECT_EQ(Parse({"build/tool", "--help"}).out.substr(0, 17), "Usage: tool [--dr");
  EXPECT_EQ(Parse({"tool/", "--help"}).out.substr(0, 11), "Usage: tool");
  EXPECT_EQ(Parse({"", "--help"}).out.substr(0, 15), "Usage: orv-tool");
  EXPECT_EQ(Parse({"./x", "--bogus"}).err.substr(0, 3), "x: ");
}

// Faults: one line naming it, the usage and the hint, on standard error; status 2.
struct FaultCase {
  std::vector<std::string> words;  // after the program
  const char* line;                // the first line written
};

class CommandLineFault : public ::testing::TestWithParam<FaultCase> {};

// The program word is bin/tool, so the messages must begin with "tool: ". The first line is
// compared whole; the usage and the hint are just searched for, the usage with a line break before
// it to show that it starts a line.
TEST_P(CommandLineFault, IsRefusedWithStatusTwoAndTheUsage) {
  std::vector<std::string> words{"bin/tool"};
  words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
  Parsed p = Parse(words);
  EXPECT_FALSE(p.line.Proceed());
  EXPECT_EQ(p.line.ExitStatus(), 2);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err.substr(0, p.err.find('\n')), std::string("tool: ") + GetParam().line);
  EXPECT_NE(p.err.find("\nUsage: tool [--dry-run]"), std::string::npos) << p.err;
  EXPECT_NE(p.err.find("Try 'tool --help' for more information.\n"), std::string::npos) << p.err;
}

// A separate word that begins with a dash is not taken as a value, so --jobs -3 counts as a
// missing value and not as a bad number. An empty word is a value, but no number. 0 and 65 lie
// just outside the range of 1 to 64, and the twenty nines exceed 64 bits, so they must be refused
// and not wrapped round.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineFault,
    ::testing::Values(
        FaultCase{{"--foo"}, "unknown option '--foo'"},
        FaultCase{{"-x", "A"}, "unknown option '-x'"},
        FaultCase{{"--foo=1"}, "unknown option '--foo'"},
        FaultCase{{"--dry-runx"}, "unknown option '--dry-runx'"},
        FaultCase{{"--set"}, "option '--set' needs a value (NAME)"},
        FaultCase{{"--set", "--dry-run"}, "option '--set' needs a value (NAME)"},
        FaultCase{{"--jobs", "-3"}, "option '--jobs' needs a value (N)"},
        FaultCase{{"--dry-run=yes"}, "option '--dry-run' takes no value"},
        FaultCase{{"--jobs", "0"}, "--jobs takes a whole number from 1 to 64, not '0'"},
        FaultCase{{"--jobs=65"}, "--jobs takes a whole number from 1 to 64, not '65'"},
        FaultCase{{"--jobs", "4x"}, "--jobs takes a whole number from 1 to 64, not '4x'"},
        FaultCase{{"--jobs", ""}, "--jobs takes a whole number from 1 to 64, not ''"},
        FaultCase{{"--jobs", "99999999999999999999"},
                  "--jobs takes a whole number from 1 to 64, not '99999999999999999999'"},
        FaultCase{{"--display", "green"}, "--display takes mono or colour, not 'green'"},
        // A fault ends the reading: a --help after it is not reached.
        FaultCase{{"--foo", "--help"}, "unknown option '--foo'"}));

TEST(CommandLine, OptionsWithValuesFlagsAndRepeatedOperands) {
  // Joined by an equals sign, a value may begin with a dash, as in --set=-X. A dash on its own is
  // an operand, and operands may stand between options.
  Parsed p = Parse({"tool", "--set", "ACME", "A", "--jobs=4", "--dry-run", "B", "--set=-X", "-",
                    "--display", "colour"});
  ASSERT_TRUE(p.line.Proceed()) << p.err;
  EXPECT_EQ(p.err, "");
  EXPECT_TRUE(p.line.Has("--dry-run"));
  EXPECT_FALSE(p.line.Has("--restore"));
  EXPECT_EQ(p.line.Value("--set"), "-X");  // the last one given
  EXPECT_EQ(p.line.Values("--set"), (std::vector<std::string>{"ACME", "-X"}));
  EXPECT_EQ(p.line.Value("--restore"), std::nullopt);
  EXPECT_EQ(p.line.Number("--jobs", 1), 4);
  // An option that was not given yields the fallback, even when the rules do not list it.
  EXPECT_EQ(p.line.Number("--missing", 7), 7);
  EXPECT_EQ(p.line.Value("--display"), "colour");
  EXPECT_EQ(p.line.Operands(), (std::vector<std::string>{"A", "B", "-"}));
  // Options() keeps the order and the repeats: --set, --jobs, --dry-run, --set, --display. The
  // operand A between the first two is not counted, so --jobs has index 1.
  ASSERT_EQ(p.line.Options().size(), 5u);
  EXPECT_EQ(p.line.Options()[1].name, "--jobs");
  EXPECT_EQ(p.line.Options()[1].value, "4");
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  Parsed p = Parse({"tool", "--dry-run", "--", "--help", "-x", "--"});
  ASSERT_TRUE(p.line.Proceed());
  EXPECT_EQ(p.out, "");
  // The first double dash is dropped and the second is kept as an operand. Since --help comes
  // after the first, it prints nothing.
  EXPECT_EQ(p.line.Operands(), (std::vector<std::string>{"--help", "-x", "--"}));
}

TEST(CommandLine, TheNumberOfOperandsIsChecked) {
  // One or two operands are allowed. The operands text supplies the word for the "missing"
  // message, while a surplus is reported by naming the first word beyond the maximum.
  CommandLineRules rules{.installed_name = "mk",
                       .synopsis = {"DIR [NAME]"},
                       .min_operands = 1,
                       .max_operands = 2,
                       .operands = "DIR"};
  Parsed none = ParseWith(rules, {"mk"});
  EXPECT_EQ(none.line.ExitStatus(), 2);
  EXPECT_EQ(none.err.substr(0, none.err.find('\n')), "mk: missing DIR");
  Parsed three = ParseWith(rules, {"mk", "a", "b", "c"});
  EXPECT_EQ(three.line.ExitStatus(), 2);
  EXPECT_EQ(three.err.substr(0, three.err.find('\n')), "mk: unexpected argument 'c'");
  EXPECT_TRUE(ParseWith(rules, {"mk", "a", "b"}).line.Proceed());
  // --help needs no operands.
  EXPECT_EQ(ParseWith(rules, {"mk", "--help"}).line.ExitStatus(), 0);

  // max_operands is left at its default, which allows no operands.
  CommandLineRules no_operands{.installed_name = "orv-install", .synopsis = {""}};
  Parsed extra = ParseWith(no_operands, {"install", "ACME"});
  EXPECT_EQ(extra.line.ExitStatus(), 2);
  EXPECT_EQ(extra.err,
            "install: unexpected argument 'ACME'\nUsage: install\n"
            "Try 'install --help' for more information.\n");
}

// UsageError writes to the stream that was given to Parse. ParseWith has closed its streams by the
// time it returns, so this test opens its own and keeps it open until after the call.
TEST(CommandLine, AProgramsOwnFaultIsSaidTheSameWay) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* err = ::open_memstream(&buf, &len);
  const char* argv[] = {"tool", "--restore", "ACME", "--set", "ACME"};
  // The 5 must match the number of words in argv.
  CommandLine line = CommandLine::Parse(5, argv, kRules, stdout, err);
  ASSERT_TRUE(line.Proceed());
  // Parse accepts the two options together because the rules say nothing about combinations. The
  // program finds the conflict itself and can use the returned 2 as its exit status.
  EXPECT_EQ(line.UsageError("--restore and --set do not go together"), 2);
  std::fclose(err);
  const std::string text(buf, len);
  std::free(buf);
  EXPECT_EQ(text.substr(0, text.find('\n')), "tool: --restore and --set do not go together");
  EXPECT_NE(text.find("Usage: tool "), std::string::npos);
}

}  // namespace
}  // namespace orv
