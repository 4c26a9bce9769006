#pragma once
// The command line of every program, read the same way in all of them (GNU style):
//
//   --name VALUE or --name=VALUE  an option with a value; given twice, both are kept
//   --name                        a flag
//   --                            ends the options; every word after it is an operand
//   -h, --help                    prints the usage and the help text on standard output
//   --version                     prints the installed name and the version
//
// --help and --version end the program at once with status 0, before anything is read
// or written. An unknown option, a missing or wrong value, or a wrong number of
// operands prints one line naming the fault, the usage and a hint on standard error and
// ends with status 2. The usage names the program as it was invoked (the file name of
// argv[0]); --version keeps the installed name. A lone "-" is an operand.
//
// A value that starts with "-" must be attached with "=" (--set=-X): "--set --dry-run"
// is a --set without its value, not a set called "--dry-run".
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// One option a program takes, besides --help and --version.
struct OptionRule {
  std::string_view name;        // with its dashes: "--jobs"
  std::string_view value = {};  // what the value is called in messages ("N"); empty: a flag
  // The values allowed, when only some are ("alpha", "keep"); empty: any.
  std::vector<std::string_view> choices = {};
  // A whole number from min to max, when `number` is set.
  bool number = false;
  long min = 0;
  long max = LONG_MAX;
};

inline constexpr int kAnyNumberOfOperands = -1;

struct CommandLineRules {
  std::string_view installed_name = {};  // what --version says: "orv-convert"
  // The usage lines, each after the program's name: "[--one-folder] DIR".
  std::vector<std::string_view> synopsis = {};
  // The rest of --help, printed after the usage lines and an empty line.
  std::string_view help = {};
  std::vector<OptionRule> options = {};
  int min_operands = 0;
  int max_operands = 0;            // kAnyNumberOfOperands: no limit
  std::string_view operands = {};  // named when some are missing: "DIR"
};

// One option as given, with its value ("" for a flag).
struct GivenOption {
  std::string name;
  std::string value;
};

class CommandLine {
 public:
  // Reads argv against `rules`. --help, --version and faults are printed here, to
  // `out` and `err`; then Proceed() is false and ExitStatus() is what the program
  // returns.
  static CommandLine Parse(int argc, const char* const* argv, const CommandLineRules& rules,
                           std::FILE* out = stdout, std::FILE* err = stderr);

  // False after --help or --version (status 0) or a fault (status 2).
  bool Proceed() const { return proceed_; }
  int ExitStatus() const { return exit_status_; }

  // The program as invoked ("convert", "orv-convert").
  const std::string& Program() const { return program_; }
  // The usage lines with the program's name, each ending in a newline.
  const std::string& Usage() const { return usage_; }

  bool Has(std::string_view option) const;
  // The value given last, or nothing when the option was not given.
  std::optional<std::string> Value(std::string_view option) const;
  // Every value given, in order.
  std::vector<std::string> Values(std::string_view option) const;
  // The value of a number option given last (checked against its range), or `absent`.
  long Number(std::string_view option, long absent) const;
  // The options in the order given.
  const std::vector<GivenOption>& Options() const { return options_; }
  const std::vector<std::string>& Operands() const { return operands_; }

  // A fault the program finds itself (options that do not go together): prints
  // "PROGRAM: message", the usage and the hint on the error stream; returns 2.
  int UsageError(std::string_view message) const;

 private:
  bool proceed_ = true;
  int exit_status_ = 0;
  std::string program_;
  std::string usage_;
  std::FILE* err_ = stderr;
  std::vector<GivenOption> options_;
  std::vector<std::string> operands_;
};

}  // namespace orv
