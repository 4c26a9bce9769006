// What the CONFIG.SYS update makes of real files' lines, checked against a model of
// how DOS reads a CONFIG.SYS: for every configuration the value DOS ends with is the
// last FILES (BUFFERS) line it reads, and no configuration may end below 20 or below
// what it had.
#include "install/config_sys_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orv::install {
namespace {

using Lines = std::vector<std::string>;

// --- A model of DOS reading CONFIG.SYS (the MS-DOS 6 multi-configuration rules) ---

std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Strip(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Text after the closing bracket is ignored and the name is upper-cased, so "[menu]" gives MENU.
std::optional<std::string> HeaderName(const std::string& line) {
  std::string t = Strip(line);
  if (t.size() < 2 || t[0] != '[' || t.find(']') == std::string::npos) return std::nullopt;
  return UpperAscii(Strip(t.substr(1, t.find(']') - 1)));
}

// Cuts the line at the first blank, "=" or comma, then drops one marker from each end: "?DEVICE=X"
// gives DEVICE, and "FILES?=40" is cut to "FILES?" and gives FILES. A blank line gives an empty
// word, hence the empty checks.
std::string Command(const std::string& line) {
  std::string t = Strip(line);
  std::size_t end = t.find_first_of(" \t=,");
  std::string word = UpperAscii(t.substr(0, end));
  if (!word.empty() && (word[0] == '!' || word[0] == '?')) word.erase(0, 1);
  if (!word.empty() && word.back() == '?') word.pop_back();
  return word;
}

// The number after the "=", digits only (0 when there is none).
int Value(const std::string& line) {
  std::size_t eq = line.find('=');
  if (eq == std::string::npos) return 0;
  // Reading stops at the first character that is no digit: "BUFFERS=99,8" gives 99, while "FILES="
  // finds nothing here and stays 0.
  std::size_t at = line.find_first_not_of(" \t", eq + 1);
  int v = 0;
  while (at != std::string::npos && at < line.size() &&
         std::isdigit(static_cast<unsigned char>(line[at])))
    v = v * 10 + (line[at++] - '0');
  return v;
}

// Splits the lines into blocks in the constructor, then replays them for one configuration at a
// time. It does not use PlanConfigSys, so a plan can be judged by the values DOS would end with
// and not only by its text.
struct DosModel {
  explicit DosModel(const Lines& lines) : lines_(lines) {
    std::string block;  // "" before the first header
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (auto name = HeaderName(lines[i])) {
        block = *name;
        order_.push_back(block);
        continue;
      }
      block_of_.push_back({i, block});
      // Blocks of the same name share one entry. A header with no lines under it gets none, so
      // neither a menu item nor an INCLUDE finds such a block.
      body_[block].push_back(i);
    }
    // The configurations are the blocks that menu items name; without any, DOS reads
    // the common lines alone.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Menu items count wherever they stand, also inside a submenu's block: MENUITEM=DOOM under
      // [PLAY] makes DOOM a configuration, while the SUBMENU line naming PLAY makes none.
      if (Command(lines[i]) != "MENUITEM") continue;
      const std::string t = Strip(lines[i]);
      std::string rest = Strip(t.substr(t.find_first_of(" \t=") + 1));
      std::string name = UpperAscii(Strip(rest.substr(0, rest.find(','))));
      if (body_.count(name) &&
          std::find(configurations.begin(), configurations.end(), name) == configurations.end())
        configurations.push_back(name);
    }
    // The empty name adds no block of its own, so Effective then reads the lines before the first
    // header and those of [COMMON].
    if (configurations.empty()) configurations.push_back("");
  }

  // The value DOS ends with for the configuration; 0 when nothing sets it.
  int Effective(const std::string& config, const std::string& kind) const {
    int value = 0;
    // Goes by file order, not common lines first, so a FILES line in a [COMMON] block at the end
    // overrides the configuration's own.
    for (const auto& [i, block] : block_of_)
      if (block.empty() || block == "COMMON" || block == config) Read(i, kind, value, {block});
    return value;
  }

  std::vector<std::string> configurations;

 private:
  // The set is passed by value and holds just the blocks on the path to this line. A block that
  // includes itself, directly or through others, ends the recursion, yet two separate INCLUDE
  // lines may both read the same block.
  void Read(std::size_t i, const std::string& kind, int& value, std::set<std::string> seen) const {
    const std::string c = Command(lines_[i]);
    // The kind is a prefix, so "FILE" takes in FILESHIGH as well as FILES. The value is
    // overwritten, not raised: FILES=40 followed by FILES=10 ends at 10.
    if (c.rfind(kind, 0) == 0) value = Value(lines_[i]);
    if (c != "INCLUDE") return;
    std::string target = UpperAscii(Strip(lines_[i].substr(lines_[i].find('=') + 1)));
    if (!seen.insert(target).second || !body_.count(target)) return;
    for (std::size_t j : body_.at(target)) Read(j, kind, value, seen);
  }

  // A reference, not a copy: the lines given to the constructor must outlive the model.
  const Lines& lines_;
  std::vector<std::string> order_;
  std::vector<std::pair<std::size_t, std::string>> block_of_;
  std::map<std::string, std::vector<std::size_t>> body_;
};

// --- Fixtures: lines as real CONFIG.SYS files write them ---

struct Fixture {
  const char* what;
  Lines old_lines;
  Lines new_lines;
};

// Four tests run over this table, so a new row is checked for its exact text, for the model's
// values, for a second plan that changes nothing and for the order of its other lines.
const std::vector<Fixture>& Fixtures() {
  // Files without blocks lose a line that is too small and get the setting at the end: FILES=10
  // goes, FILES=20 is added last. Files with blocks raise the first number in place: BUFFERS=10,0
  // becomes BUFFERS=20,0. Lines added to a block go before its closing blank line.
  static const std::vector<Fixture> fixtures = {
      {"plain: enough already",
       {"DEVICE=C:\\DOS\\HIMEM.SYS", "FILES=40", "BUFFERS=30"},
       {"DEVICE=C:\\DOS\\HIMEM.SYS", "FILES=40", "BUFFERS=30"}},
      {"plain: FreeDOS forms with enough",
       {"!FILES=40", "!BUFFERS=20", "?DEVICE=C:\\FDOS\\BIN\\JEMMEX.EXE"},
       {"!FILES=40", "!BUFFERS=20", "?DEVICE=C:\\FDOS\\BIN\\JEMMEX.EXE"}},
      {"plain: a second BUFFERS number and tabs",
       {"BUFFERS=99,8", "FILES\t=\t40\t; enough handles", "LASTDRIVE=Z"},
       {"BUFFERS=99,8", "FILES\t=\t40\t; enough handles", "LASTDRIVE=Z"}},
      {"plain: too small lines go, the settings come at the end",
       {"FILES=10", "BUFFERS=40,0", "DEVICE=C:\\FILEMGR\\FILE.SYS", "?BUFFERS=5"},
       {"BUFFERS=40,0", "DEVICE=C:\\FILEMGR\\FILE.SYS", "FILES=20"}},
      {"plain: a later smaller line would win, so it goes",
       {"FILES=40", "BUFFERS=30", "FILES=10"},
       {"FILES=40", "BUFFERS=30"}},
      {"blocks: one configuration sets its own, the other gets them",
       {"[MENU]", "MENUITEM=NORMAL, Normal start", "MENUITEM=GAMES, Games", "", "[COMMON]",
        "DEVICE=C:\\DOS\\HIMEM.SYS", "", "[NORMAL]", "FILES=40", "BUFFERS=10,0", "", "[GAMES]",
        "DEVICE=C:\\DOS\\EMM386.EXE NOEMS", ""},
       {"[MENU]", "MENUITEM=NORMAL, Normal start", "MENUITEM=GAMES, Games", "", "[COMMON]",
        "DEVICE=C:\\DOS\\HIMEM.SYS", "", "[NORMAL]", "FILES=40", "BUFFERS=20,0", "", "[GAMES]",
        "DEVICE=C:\\DOS\\EMM386.EXE NOEMS", "FILES=20", "BUFFERS=20", ""}},
      {"blocks: lines before the first block are common to all",
       {"FILES=10", "[menu]", "menuitem=a", "menuitem=b", "[a]", "device=a.sys", "[b]",
        "buffers=30"},
       {"FILES=20", "[menu]", "menuitem=a", "menuitem=b", "[a]", "device=a.sys", "BUFFERS=20",
        "[b]", "buffers=30"}},
      {"blocks: nothing sets them, a [COMMON] block at the end gets them",
       {"[MENU]", "MENUITEM=A", "[A]", "DEVICE=A.SYS"},
       {"[MENU]", "MENUITEM=A", "[A]", "DEVICE=A.SYS", "[COMMON]", "FILES=20", "BUFFERS=20"}},
      {"blocks: nothing sets them, the last block is [COMMON]",
       {"[MENU]", "MENUITEM=A", "[A]", "DEVICE=A.SYS", "[COMMON]", "DOS=HIGH", ""},
       {"[MENU]", "MENUITEM=A", "[A]", "DEVICE=A.SYS", "[COMMON]", "DOS=HIGH", "FILES=20",
        "BUFFERS=20", ""}},
      {"blocks: a configuration that includes a block with the settings",
       {"[MENU]", "MENUITEM=FULL", "MENUITEM=LEAN", "[BASE]", "FILES=40", "BUFFERS=30", "[FULL]",
        "INCLUDE=BASE", "DEVICE=CDROM.SYS", "[LEAN]", "DEVICE=X.SYS"},
       {"[MENU]", "MENUITEM=FULL", "MENUITEM=LEAN", "[BASE]", "FILES=40", "BUFFERS=30", "[FULL]",
        "INCLUDE=BASE", "DEVICE=CDROM.SYS", "[LEAN]", "DEVICE=X.SYS", "FILES=20", "BUFFERS=20"}},
      {"blocks: a submenu is no configuration",
       {"[MENU]", "MENUITEM=WORK", "SUBMENU=PLAY, Games", "[PLAY]", "MENUITEM=DOOM", "[WORK]",
        "FILES=30", "[DOOM]", "!BUFFERS=5"},
       {"[MENU]", "MENUITEM=WORK", "SUBMENU=PLAY, Games", "[PLAY]", "MENUITEM=DOOM", "[WORK]",
        "FILES=30", "BUFFERS=20", "[DOOM]", "!BUFFERS=20", "FILES=20"}},
      {"blocks: enough everywhere",
       {"[MENU]", "MENUITEM=A", "MENUDEFAULT=A,5", "[COMMON]", "FILES=30", "BUFFERS=99,8", "[A]",
        "DEVICE=A.SYS"},
       {"[MENU]", "MENUITEM=A", "MENUDEFAULT=A,5", "[COMMON]", "FILES=30", "BUFFERS=99,8", "[A]",
        "DEVICE=A.SYS"}},
      {"blocks: only [COMMON], too small",
       {"[COMMON]", "FILES=15", "BUFFERS=\t8"},
       {"[COMMON]", "FILES=20", "BUFFERS=\t20"}},
      {"blocks without a menu: DOS reads the common lines only",
       {"DEVICE=X.SYS", "[EXTRA]", "FILES=40", "BUFFERS=40"},
       {"DEVICE=X.SYS", "[EXTRA]", "FILES=40", "BUFFERS=40", "[COMMON]", "FILES=20", "BUFFERS=20"}},
      {"blocks: a block only included by others gets nothing",
       {"[MENU]", "MENUITEM A, First", "MENUITEM B, Second", "[SHARED]", "DEVICE=NET.SYS", "[A]",
        "INCLUDE=SHARED", "FILES=40", "BUFFERS=30", "[B]", "FILES=30"},
       {"[MENU]", "MENUITEM A, First", "MENUITEM B, Second", "[SHARED]", "DEVICE=NET.SYS", "[A]",
        "INCLUDE=SHARED", "FILES=40", "BUFFERS=30", "[B]", "FILES=30", "BUFFERS=20"}},
  };
  return fixtures;
}

TEST(ConfigSysPlan, RealFileForms) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.what);
    ConfigSysPlan plan = PlanConfigSys(f.old_lines);
    EXPECT_EQ(plan.lines, f.new_lines);
    EXPECT_EQ(plan.changed, f.new_lines != f.old_lines);
  }
}

TEST(ConfigSysPlan, NoFileGivesTheTwoSettings) {
  ConfigSysPlan plan = PlanConfigSys({});
  EXPECT_EQ(plan.lines, (Lines{"FILES=20", "BUFFERS=20"}));
  EXPECT_TRUE(plan.changed);
  // The two flags tell what the old lines had, so they are false although the plan now holds both
  // settings.
  EXPECT_FALSE(plan.files_ok);
  EXPECT_FALSE(plan.buffers_ok);
}

TEST(ConfigSysPlan, EveryConfigurationEndsWithEnoughAndNoneWithLess) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.what);
    const Lines after = PlanConfigSys(f.old_lines).lines;
    DosModel before_model(f.old_lines), after_model(after);
    // Must stop the test on a mismatch, as the loop below asks both models about the first one's
    // names. An added [COMMON] must not turn up as a configuration.
    ASSERT_EQ(before_model.configurations, after_model.configurations);
    for (const std::string& config : before_model.configurations) {
      for (const char* kind : {"FILE", "BUFFE"}) {
        SCOPED_TRACE(config + " " + kind);
        const int before = before_model.Effective(config, kind);
        const int now = after_model.Effective(config, kind);
        EXPECT_GE(now, 20);
        // Catches what the limit of 20 lets through: BUFFERS=99,8 lowered to 20 would pass the
        // check above but lose the 99 it had.
        EXPECT_GE(now, before);
      }
    }
  }
}

TEST(ConfigSysPlan, AnUpdatedFileNeedsNoFurtherUpdate) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.what);
    const ConfigSysPlan once = PlanConfigSys(f.old_lines);
    const ConfigSysPlan twice = PlanConfigSys(once.lines);
    // A setting or [COMMON] block added by the first plan must be found by the second, not added
    // again.
    EXPECT_FALSE(twice.changed);
    EXPECT_EQ(twice.lines, once.lines);
  }
}

TEST(ConfigSysPlan, EveryOtherLineStaysInItsOrder) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.what);
    const Lines after = PlanConfigSys(f.old_lines).lines;
    // Leaves out what an update may remove, change or add: the settings and the [COMMON] header.
    // This applies to both sides, so a [COMMON] already in the old lines is compared only in
    // RealFileForms. Blank lines stay in.
    auto others = [](const Lines& lines) {
      Lines kept;
      for (const std::string& l : lines)
        if (RecogniseSetting(l).kind == SettingKind::kNone && l != "[COMMON]") kept.push_back(l);
      return kept;
    };
    EXPECT_EQ(others(after), others(f.old_lines));
  }
}

}  // namespace
}  // namespace orv::install
