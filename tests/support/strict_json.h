#pragma once
// Test support: a strict JSON reader of outside make, Python's json module, run on a
// text the programs wrote. The text must be UTF-8 throughout (decoded strictly), every
// value JSON (no NaN or Infinity), no object with a key twice and no string with a lone
// surrogate. Python 3 is installed by .ci/run; elsewhere the tests that need it skip.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "support/run_program.h"

namespace orv::testing {

// The python3 of the PATH, or nothing.
inline std::optional<std::string> Python3() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path p = std::filesystem::path(dir.empty() ? "." : dir) / "python3";
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return std::nullopt;
}

// What the strict reader says of `text`: "" when it is one JSON value (or, with
// `lines`, one JSON value on each line), else its complaint.
inline std::string StrictJsonFault(const std::string& text, bool lines = false) {
  static constexpr char kCheck[] = R"(
import json, sys
def constant(c): raise ValueError("not JSON: " + c)
def unique(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)): raise ValueError("a key twice in " + repr(keys))
    return dict(pairs)
def utf8(v):
    if isinstance(v, str): v.encode("utf-8")
    elif isinstance(v, list): [utf8(x) for x in v]
    elif isinstance(v, dict): [utf8(x) for x in list(v.keys()) + list(v.values())]
text = sys.stdin.buffer.read().decode("utf-8")
for part in ([p for p in text.split("\n") if p] if sys.argv[1] == "lines" else [text]):
    utf8(json.loads(part, parse_constant=constant, object_pairs_hook=unique))
)";
  const std::optional<std::string> python = Python3();
  if (!python) return "python3 is not installed";
  const ProgramRun r = RunBuilt(*python, {"-c", kCheck, lines ? "lines" : "whole"},
                                std::filesystem::path("/"), text);
  return r.exit_code == 0 ? std::string() : "strict JSON reader: " + r.out;
}

}  // namespace orv::testing
