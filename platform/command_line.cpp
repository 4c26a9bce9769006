/*
 * Splits a command line into options and operands under the rules of a program. Parse walks the
 * words once; help and version texts go to `out` and stop with status 0, while a fault is reported
 * through UsageError and stops with 2. Values are checked against their rule during the walk, so
 * the lookups afterwards only search the recorded options by name, dashes included.
 */
#include "platform/command_line.h"

#include <cerrno>
#include <cstdlib>

namespace orv {

namespace {

// "/usr/bin/orv" gives "orv". The fallback serves when argv[0] is absent, null or empty.
std::string ProgramName(int argc, const char* const* argv, std::string_view fallback) {
  if (argc < 1 || !argv[0] || !*argv[0]) return std::string(fallback);
  std::string_view path = argv[0];
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string UsageLines(const std::string& program, const std::vector<std::string_view>& synopsis) {
  std::string usage;
  for (std::size_t i = 0; i < synopsis.size(); ++i) {
    // Both labels are seven characters wide, so the program names line up below each other.
    usage += i == 0 ? "Usage: " : "  or:  ";
    usage += program;
    if (!synopsis[i].empty()) {
      usage += ' ';
      usage += synopsis[i];
    }
    usage += '\n';
  }
  if (synopsis.empty()) usage = "Usage: " + program + "\n";
  return usage;
}

// The result points into `rules`, so it is valid only as long as they are; null means an unknown
// option.
const OptionRule* Find(const CommandLineRules& rules, std::string_view name) {
  for (const OptionRule& o : rules.options)
    if (o.name == name) return &o;
  return nullptr;
}

// "12" and "-3" pass; "12x", "+5", " 5" and a number too large for a long fail. `*out` is written
// only on success, so a caller's default survives a failure.
bool ParseWhole(const std::string& text, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise be taken for one of this call.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || text.front() == ' ' || text.front() == '+') return false;
  *out = v;
  return true;
}

// Two choices read "a or b", three read "a, b or c".
std::string Choices(const OptionRule& o) {
  std::string s;
  for (std::size_t i = 0; i < o.choices.size(); ++i) {
    if (i > 0) s += i + 1 == o.choices.size() ? " or " : ", ";
    s += o.choices[i];
  }
  return s;
}

// Why a value does not do for its option; empty when it does.
std::string ValueFault(const OptionRule& o, const std::string& value) {
  // Choices take precedence over the number test and are matched exactly, case included. An option
  // with neither accepts any text.
  if (!o.choices.empty()) {
    for (std::string_view c : o.choices)
      if (value == c) return {};
    return std::string(o.name) + " takes " + Choices(o) + ", not '" + value + "'";
  }
  if (o.number) {
    long n = 0;
    if (ParseWhole(value, &n) && n >= o.min && n <= o.max) return {};
    std::string range = "a whole number";
    // LONG_MAX as the upper limit means that there is none, so the message does not print it.
    if (o.max == LONG_MAX)
      range += " from " + std::to_string(o.min) + " up";
    else
      range += " from " + std::to_string(o.min) + " to " + std::to_string(o.max);
    return std::string(o.name) + " takes " + range + ", not '" + value + "'";
  }
  return {};
}

}  // namespace

CommandLine CommandLine::Parse(int argc, const char* const* argv, const CommandLineRules& rules,
                               std::FILE* out, std::FILE* err) {
  CommandLine cl;
  cl.err_ = err;
  cl.program_ = ProgramName(argc, argv, rules.installed_name);
  cl.usage_ = UsageLines(cl.program_, rules.synopsis);
  // Returns a copy of the result as it stands, so a message must have been written and all fields
  // filled before it is called.
  auto stop = [&cl](int status) {
    cl.proceed_ = false;
    cl.exit_status_ = status;
    return cl;
  };

  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i] ? argv[i] : "";
    // An empty word and a lone "-" are operands, as is everything after "--".
    if (options_ended || word.size() < 2 || word[0] != '-') {
      cl.operands_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    // Acts at once: words before it have been checked already, those after it are not looked at.
    if (word == "--help" || word == "-h") {
      std::fputs(cl.usage_.c_str(), out);
      if (!rules.help.empty()) {
        std::fputs("\n", out);
        std::fwrite(rules.help.data(), 1, rules.help.size(), out);
      }
      std::fflush(out);
      return stop(0);
    }
    if (word == "--version") {
      std::fprintf(out, "%.*s %s\n", static_cast<int>(rules.installed_name.size()),
                   rules.installed_name.data(), ORV_VERSION);
      std::fflush(out);
      return stop(0);
    }
    const std::size_t eq = word.find('=');
    const bool long_form = word.compare(0, 2, "--") == 0;
    // Only the long form is split: "--size=5" gives "--size" and "5", while "-s=5" is looked up
    // whole.
    const std::string name = long_form && eq != std::string::npos ? word.substr(0, eq) : word;
    const OptionRule* o = Find(rules, name);
    if (!o) {
      cl.UsageError("unknown option '" + name + "'");
      return stop(2);
    }
    GivenOption given{name, {}};
    if (eq != std::string::npos && long_form) {
      if (o->value.empty()) {
        cl.UsageError("option '" + name + "' takes no value");
        return stop(2);
      }
      given.value = word.substr(eq + 1);
    } else if (!o->value.empty()) {
      // A next word that begins with a dash counts as an option, except a lone "-". A negative
      // number for a long option therefore needs the other form, as in "--offset=-3".
      const bool next_is_value =
          i + 1 < argc && argv[i + 1] && !(argv[i + 1][0] == '-' && argv[i + 1][1] != '\0');
      if (!next_is_value) {
        cl.UsageError("option '" + name + "' needs a value (" + std::string(o->value) + ")");
        return stop(2);
      }
      // Moves `i` on as well, so that the value is not read again as an operand.
      given.value = argv[++i];
    }
    // Values from both forms meet here for the same check.
    if (!o->value.empty()) {
      const std::string fault = ValueFault(*o, given.value);
      if (!fault.empty()) {
        cl.UsageError(fault);
        return stop(2);
      }
    }
    cl.options_.push_back(std::move(given));
  }

  const int n = static_cast<int>(cl.operands_.size());
  if (n < rules.min_operands) {
    cl.UsageError(rules.operands.empty() ? std::string("missing argument")
                                         : "missing " + std::string(rules.operands));
    return stop(2);
  }
  // Names the first operand too many: with a maximum of 1 and the operands a, b and c, index 1 is
  // b.
  if (rules.max_operands != kAnyNumberOfOperands && n > rules.max_operands) {
    cl.UsageError("unexpected argument '" +
                  cl.operands_[static_cast<std::size_t>(rules.max_operands)] + "'");
    return stop(2);
  }
  return cl;
}

bool CommandLine::Has(std::string_view option) const {
  for (const GivenOption& o : options_)
    if (o.name == option) return true;
  return false;
}

std::optional<std::string> CommandLine::Value(std::string_view option) const {
  // The last occurrence wins: "--size 3 --size 5" gives 5. An option that takes no value gives an
  // empty string when present, which differs from the empty optional for one not given.
  std::optional<std::string> v;
  for (const GivenOption& o : options_)
    if (o.name == option) v = o.value;
  return v;
}

std::vector<std::string> CommandLine::Values(std::string_view option) const {
  std::vector<std::string> v;
  for (const GivenOption& o : options_)
    if (o.name == option) v.push_back(o.value);
  return v;
}

long CommandLine::Number(std::string_view option, long absent) const {
  const std::optional<std::string> v = Value(option);
  long n = absent;
  if (v && !ParseWhole(*v, &n)) n = absent;  // Parse has checked it; kept safe anyway
  return n;
}

// The return value lets a caller with a fault of its own use the call as its exit status. The
// message is printed with an explicit length because a string_view need not end in a zero byte.
int CommandLine::UsageError(std::string_view message) const {
  std::fprintf(err_, "%s: %.*s\n%sTry '%s --help' for more information.\n", program_.c_str(),
               static_cast<int>(message.size()), message.data(), usage_.c_str(), program_.c_str());
  std::fflush(err_);
  return 2;
}

}  // namespace orv
