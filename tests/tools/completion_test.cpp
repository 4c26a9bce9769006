// The bash completions of the installed programs, run by bash as it completes a word:
// options and their values, set names, folders and files, and every option that a
// program's --help names offered, no more and no fewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_run.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// What the completion of `program` offers for the last of `words` (the command line up
// to the word being completed), in `cwd`.
std::set<std::string> Complete(const std::string& program, const std::vector<std::string>& words,
                               const fs::path& cwd) {
  std::string script = "source '" + std::string(ORV_SOURCE_DIR) + "/completions/" + program +
                       "' || exit 9\nCOMP_WORDS=(" + program;
  for (const std::string& w : words) script += " '" + w + "'";
  script += ")\nCOMP_CWORD=" + std::to_string(words.size()) + "\n";
  std::string function = "_" + program;  // _orv_convert
  std::replace(function.begin(), function.end(), '-', '_');
  script += function + "\n";
  script += "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  const ProgramRun r = RunBuilt("/bin/bash", {"--norc", "-c", script}, cwd, "",
                                {{"PATH", std::string(ORV_BUILD_DIR) + ":/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::set<std::string> offered;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.insert(line);
  return offered;
}

TEST(BashCompletion, OffersOptionsTheirValuesSetNamesAndFolders) {
  ScratchDir d;
  for (const char* f : {"ACME.GLT", "ACME.PRF", "acme2.chr", "FEDERAL.TAX", "notes.txt"})
    std::ofstream(d / f) << "x";
  fs::create_directory(d / "books");
  using Set = std::set<std::string>;
  const struct {
    std::string program;
    std::vector<std::string> words;
    Set offered;
  } cases[] = {
      {"orv-convert", {"--ve"}, Set{"--vendor-numbers", "--version"}},
      {"orv-convert", {"--vendor-numbers", ""}, Set{"alpha", "keep"}},
      {"orv-convert", {"--customer-numbers=k"}, Set{"keep"}},
      {"orv-convert", {"--display", "c"}, Set{"colour"}},
      {"orv-convert", {"--set", ""}, Set{"ACME", "acme2"}},
      {"orv-convert", {"--restore", "A"}, Set{"ACME"}},
      {"orv-convert", {"--batch", "b"}, Set{"books"}},
      {"orv-convert", {"--set", "ACME", ""}, Set{"books"}},
      {"orv-convert", {"--", "--b"}, Set{}},  // after -- no more options
      {"orvdump", {"--format", ""}, Set{"text", "csv", "json"}},
      {"orvdump", {"--as", ".GL"}, Set{".GLA", ".GLR", ".GLT"}},
      {"orvdump", {"--before", ""}, Set{"books"}},
      {"orvdump", {"--headers", "AC"}, Set{"ACME.GLT", "ACME.PRF"}},
      {"orv-install", {"--"}, Set{"--help", "--version"}},
      {"orv-install", {""}, Set{}},
  };
  for (const auto& c : cases) {
    std::string shown = c.program;
    for (const std::string& w : c.words) shown += " '" + w + "'";
    SCOPED_TRACE(shown);
    EXPECT_EQ(Complete(c.program, c.words, d.path()), c.offered);
  }
}

TEST(BashCompletion, OffersEveryOptionThatTheHelpNames) {
  ScratchDir d;
  for (const auto& [program, built] :
       {std::pair{"orv-convert", "convert"}, std::pair{"orv-install", "install"},
        std::pair{"orvdump", "orvdump"}}) {
    SCOPED_TRACE(program);
    const ProgramRun help = RunBuilt(BuiltProgram(built), {"--help"}, d.path(), "");
    // Every word "--name" of the help (not "--" alone, not inside another word).
    std::set<std::string> named;
    const std::string& h = help.out;
    const auto name_char = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };
    for (std::size_t at = h.find("--"); at != std::string::npos; at = h.find("--", at + 2)) {
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(h[at - 1])) || h[at - 1] == '-'))
        continue;
      std::size_t end = at + 2;
      if (end >= h.size() || h[end] < 'a' || h[end] > 'z') continue;
      while (end < h.size() && name_char(h[end])) ++end;
      named.insert(h.substr(at, end - at));
      at = end - 2;
    }
    std::set<std::string> offered = Complete(program, {"--"}, d.path());
    offered.erase("--");
    EXPECT_EQ(offered, named);
  }
}

}  // namespace
}  // namespace orv::testing
