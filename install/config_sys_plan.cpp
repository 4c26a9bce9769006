/*
 * Works out the new CONFIG.SYS in memory and leaves the old lines untouched. PlanConfigSys first
 * indexes the block headers; without one, it takes a short path that drops low settings and
 * appends good ones. Otherwise BlockFile decides, for FILES and then for BUFFERS, after which old
 * lines something must be added, and one copying pass raises low settings and puts the additions
 * in. Both paths rely on RecogniseSetting, so they agree on what a setting is. Additions are keyed
 * by old line index, so they have to be collected before the copying starts.
 */
#include "install/config_sys_plan.h"

#include <map>
#include <optional>
#include <set>

#include "common/numtext.h"
#include "common/uppercase.h"

namespace orv::install {

namespace {

constexpr int kSufficient = 20;
constexpr char kRaised[] = "20";
constexpr const char* kMenuCommands[] = {"MENUITEM", "SUBMENU", "MENUDEFAULT", "MENUCOLOR"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(std::string_view s, std::size_t at) {
  while (at < s.size() && IsBlank(s[at])) ++at;
  return at;
}

// Where the command word of a line starts and ends: the first word before the "=".
struct WordSpan {
  std::size_t begin = 0, end = 0;
};

// Besides a blank, each character of `stops` ends the word; with empty `stops` only a blank does.
// A blank line gives an empty span at its end.
WordSpan CommandWord(std::string_view line, std::string_view stops) {
  WordSpan w;
  w.begin = SkipBlanks(line, 0);
  w.end = w.begin;
  while (w.end < line.size() && !IsBlank(line[w.end]) &&
         stops.find(line[w.end]) == std::string_view::npos)
    ++w.end;
  return w;
}

// Where the number after the first "=" starts and ends.
WordSpan ValueSpan(std::string_view line, std::size_t eq) {
  // A missing value gives an empty span: for "FILES=" it lies at the end of the line, which is
  // where RaiseSetting then puts the number.
  WordSpan v;
  v.begin = SkipBlanks(line, eq + 1);
  v.end = v.begin;
  while (v.end < line.size() && !IsBlank(line[v.end]) && line[v.end] != ',' && line[v.end] != ';')
    ++v.end;
  return v;
}

std::string Upper(std::string_view s) { return UpperCaseText(s); }

std::string Trimmed(std::string_view s) {
  std::size_t b = SkipBlanks(s, 0);
  std::size_t e = s.size();
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The block name of a header line ("[name]"), upper-cased.
std::optional<std::string> BlockHeader(std::string_view line) {
  std::string t = Trimmed(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  // Text after the first "]" is ignored and blanks inside the brackets are trimmed, so "[ menu ]
  // x" gives MENU.
  std::size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Upper(Trimmed(std::string_view(t).substr(1, close - 1)));
}

// The command word of any line, upper-cased: up to a blank, "=" or ",".
std::string CommandOf(std::string_view line) {
  WordSpan w = CommandWord(line, "=,");
  return Upper(line.substr(w.begin, w.end - w.begin));
}

// The block a line of the command names ("INCLUDE=NAME", "MENUITEM=NAME, text" or
// "MENUITEM NAME, text"), upper-cased.
std::optional<std::string> NamedBlock(std::string_view line, std::string_view command) {
  if (CommandOf(line) != command) return std::nullopt;
  std::size_t eq = line.find('=');
  // "MENUITEM=Games, Play" starts after the "=" and stops at the comma, giving GAMES; without an
  // "=" the name starts after the command word. The upper case lets it match the names from
  // BlockHeader.
  std::size_t at = eq == std::string_view::npos ? CommandWord(line, "=,").end : eq + 1;
  at = SkipBlanks(line, at);
  std::size_t end = at;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != ',') ++end;
  return Upper(line.substr(at, end - at));
}

struct Block {
  std::string name;
  std::size_t header = 0;  // line index of "[name]"
  std::size_t end = 0;     // one after its last line
  bool menu = false;
  bool common = false;
  bool configuration = false;  // a menu item names it
};

struct Inserts {
  // Lines to add after the line of that index, in order.
  std::map<std::size_t, std::vector<std::string>> after;
  std::vector<std::string> at_end;
};

std::string SettingText(SettingKind kind) {
  return kind == SettingKind::kFiles ? "FILES=20" : "BUFFERS=20";
}

// The last line of the block that is not blank (the header when there is none).
std::size_t LastLineOf(const Block& b, const std::vector<std::string>& lines) {
  std::size_t last = b.header;
  // Blank lines at the end of a block stay below an added line, so the gap before the next header
  // is kept.
  for (std::size_t i = b.header + 1; i < b.end; ++i)
    if (!Trimmed(lines[i]).empty()) last = i;
  return last;
}

// For example, "FILES=10", "FILES=30" and "DEVICE=X" become "FILES=30", "DEVICE=X" and
// "BUFFERS=20": the low line goes, and no FILES line is added because a kept one is high enough.
ConfigSysPlan PlanWithoutBlocks(const std::vector<std::string>& old_lines) {
  ConfigSysPlan plan;
  for (const std::string& line : old_lines) {
    Setting s = RecogniseSetting(line);
    if (s.kind != SettingKind::kNone && !s.sufficient) {
      plan.changed = true;
      continue;
    }
    if (s.kind == SettingKind::kFiles) plan.files_ok = true;
    if (s.kind == SettingKind::kBuffers) plan.buffers_ok = true;
    plan.lines.push_back(line);
  }
  if (!plan.files_ok) plan.lines.push_back(SettingText(SettingKind::kFiles));
  if (!plan.buffers_ok) plan.lines.push_back(SettingText(SettingKind::kBuffers));
  plan.changed = plan.changed || !plan.files_ok || !plan.buffers_ok;
  return plan;
}

// Keeps a reference to the caller's lines, which must outlive it, and pointers into its own
// blocks_, so a copy's by_name_ would still point into the original.
class BlockFile {
 public:
  explicit BlockFile(const std::vector<std::string>& lines) : lines_(lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::optional<std::string> name = BlockHeader(lines[i]);
      if (!name) continue;
      if (!blocks_.empty())
        blocks_.back().end = i;
      else
        first_header_ = i;
      // The end is provisional: the next header moves it to its own index, and the last block
      // keeps the end of the file.
      blocks_.push_back({*name, i, lines.size(), *name == "MENU", *name == "COMMON"});
    }
    std::set<std::string> items;
    // This pass must finish before configurations are picked below, because a MENUITEM line may
    // stand later in the file than the block it names.
    for (Block& b : blocks_) {
      for (std::size_t i = b.header + 1; i < b.end; ++i) {
        for (const char* c : kMenuCommands) b.menu = b.menu || CommandOf(lines[i]) == c;
        if (auto item = NamedBlock(lines[i], "MENUITEM")) items.insert(*item);
      }
    }
    for (Block& b : blocks_) {
      // Of several blocks with one name only the first is entered, so only that one can be a
      // configuration or be reached by an INCLUDE. Taking pointers is possible here because
      // blocks_ no longer grows.
      if (b.menu || b.common || by_name_.count(b.name)) continue;
      by_name_[b.name] = &b;
      b.configuration = items.count(b.name) != 0;
    }
  }

  bool HasBlocks() const { return !blocks_.empty(); }

  // Adds the missing lines of one kind, as the rule of the header file says.
  void AddMissing(SettingKind kind, Inserts& inserts, bool* added) const {
    *added = false;
    bool common_sets = false;
    for (std::size_t i = 0; i < first_header_; ++i) common_sets = common_sets || Sets(i, kind);
    for (const Block& b : blocks_)
      if (b.common) common_sets = common_sets || OwnLinesSet(b, kind);
    if (common_sets) return;
    std::vector<const Block*> lacking;
    bool some_set = false;
    for (const Block& b : blocks_) {
      if (!b.configuration) continue;
      std::set<std::string> seen;
      if (SetsWithIncludes(b, kind, seen)) {
        some_set = true;
      } else {
        lacking.push_back(&b);
      }
    }
    // When no MENUITEM names a block, both `lacking` and `some_set` are empty or false, and
    // control goes on to the common lines below.
    if (lacking.empty() && some_set) return;
    *added = true;
    if (some_set) {
      for (const Block* b : lacking)
        inserts.after[LastLineOf(*b, lines_)].push_back(SettingText(kind));
      return;
    }
    // No configuration sets it (or there is no menu, and DOS reads the common lines
    // only): once, for all of them.
    const Block& last = blocks_.back();
    if (last.common) {
      inserts.after[LastLineOf(last, lines_)].push_back(SettingText(kind));
    } else {
      // FILES and BUFFERS share one new header: the second call finds at_end filled and adds only
      // its setting.
      if (inserts.at_end.empty()) inserts.at_end.push_back("[COMMON]");
      inserts.at_end.push_back(SettingText(kind));
    }
  }

 private:
  // The value does not matter here: a setting below 20 counts as present because PlanConfigSys
  // raises it in place.
  bool Sets(std::size_t i, SettingKind kind) const {
    return RecogniseSetting(lines_[i]).kind == kind;
  }

  bool OwnLinesSet(const Block& b, SettingKind kind) const {
    for (std::size_t i = b.header + 1; i < b.end; ++i)
      if (Sets(i, kind)) return true;
    return false;
  }

  bool SetsWithIncludes(const Block& b, SettingKind kind, std::set<std::string>& seen) const {
    // Stops blocks that INCLUDE each other from recursing forever. Answering false for a block met
    // before loses nothing, since a setting found there would already have ended the search.
    if (!seen.insert(b.name).second) return false;
    if (OwnLinesSet(b, kind)) return true;
    for (std::size_t i = b.header + 1; i < b.end; ++i) {
      std::optional<std::string> inc = NamedBlock(lines_[i], "INCLUDE");
      if (!inc) continue;
      auto it = by_name_.find(*inc);
      if (it != by_name_.end() && SetsWithIncludes(*it->second, kind, seen)) return true;
    }
    return false;
  }

  const std::vector<std::string>& lines_;
  std::vector<Block> blocks_;
  std::size_t first_header_ = 0;
  std::map<std::string, const Block*> by_name_;
};

}  // namespace

Setting RecogniseSetting(std::string_view line) {
  Setting s;
  // The bare word "FILES" has 5 characters and so is no setting, while "FILES=" is one without a
  // sufficient value.
  if (line.size() <= 5) return s;
  const std::size_t eq = line.find('=');
  // Without an "=", eq is npos and the head is the whole line.
  const std::string_view head = line.substr(0, eq);
  WordSpan w = CommandWord(head, "");
  std::string_view word = head.substr(w.begin, w.end - w.begin);
  if (!word.empty() && (word.front() == '!' || word.front() == '?')) word.remove_prefix(1);
  const std::string upper = Upper(word);
  if (upper.rfind("FILE", 0) == 0) {
    s.kind = SettingKind::kFiles;
  } else if (upper.rfind("BUFFE", 0) == 0) {
    s.kind = SettingKind::kBuffers;
  } else {
    return s;
  }
  if (eq != std::string_view::npos && eq + 1 < line.size()) {
    WordSpan v = ValueSpan(line, eq);
    bool fits = true;
    int value = TextToWhole(line.substr(v.begin, v.end - v.begin), &fits);
    s.sufficient = fits && value >= kSufficient;
  }
  return s;
}

std::string RaiseSetting(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    WordSpan w = CommandWord(line, "");
    // Whatever followed the word is dropped: "FILES 10" becomes "FILES=20".
    return std::string(line.substr(0, w.end)) + "=" + kRaised;
  }
  WordSpan v = ValueSpan(line, eq);
  // Only the number changes: "BUFFERS = 10,4" becomes "BUFFERS = 20,4".
  return std::string(line.substr(0, v.begin)) + kRaised + std::string(line.substr(v.end));
}

ConfigSysPlan PlanConfigSys(const std::vector<std::string>& old_lines) {
  BlockFile file(old_lines);
  if (!file.HasBlocks()) return PlanWithoutBlocks(old_lines);

  ConfigSysPlan plan;
  Inserts inserts;
  bool files_added = false, buffers_added = false;
  // The order of these two calls puts FILES before BUFFERS wherever both are added.
  file.AddMissing(SettingKind::kFiles, inserts, &files_added);
  file.AddMissing(SettingKind::kBuffers, inserts, &buffers_added);
  // These flags stay true when a low line was merely raised, so `changed` is the one that tells
  // whether the file needs writing.
  plan.files_ok = !files_added;
  plan.buffers_ok = !buffers_added;
  plan.changed = files_added || buffers_added;
  for (std::size_t i = 0; i < old_lines.size(); ++i) {
    Setting s = RecogniseSetting(old_lines[i]);
    if (s.kind != SettingKind::kNone && !s.sufficient) {
      plan.lines.push_back(RaiseSetting(old_lines[i]));
      plan.changed = true;
    } else {
      plan.lines.push_back(old_lines[i]);
    }
    // Looked up by the old index i, since plan.lines grows faster than old_lines once something is
    // added.
    auto it = inserts.after.find(i);
    if (it != inserts.after.end())
      plan.lines.insert(plan.lines.end(), it->second.begin(), it->second.end());
  }
  plan.lines.insert(plan.lines.end(), inserts.at_end.begin(), inserts.at_end.end());
  return plan;
}

}  // namespace orv::install
