/*
 * Joins the kind tables of the module groups into one list and answers the lookups on it: by file
 * name, by extension and by total key. The first kind in list order that fits is the answer, so
 * the group order matters to lookups as well as to reading. The rest is the old side's state:
 * sorted account searches, and the explanations and notes that the rules collect per file and
 * Merge then joins.
 */
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "convert/reconcile/file_kinds.h"

namespace orv::reconcile {

std::span<const Kind* const> AllKinds() {
  // Built on the first call and never changed afterwards, so the returned span stays valid for the
  // rest of the run.
  static const std::vector<const Kind*> all = [] {
    std::vector<const Kind*> v;
    for (auto group :
         {ConfigKinds(), GlKinds(), ApKinds(), ArKinds(), PayrollKinds(), EmptyFileKinds()})
      v.insert(v.end(), group.begin(), group.end());
    return v;
  }();
  return all;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // toupper is undefined for negative values, which a plain char above 127 can be; hence
           // the casts.
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string ExtensionOf(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(file_name.substr(dot));
}

bool NameMatches(std::string_view ext, std::span<const char* const> stems,
                 std::string_view file_name, std::string_view set_name) {
  const std::string file_ext = ExtensionOf(file_name);
  if (!SameText(file_ext, ext)) return false;
  // Only the last extension is cut off: "A.B.GLT" leaves the stem "A.B".
  const std::string_view stem = file_name.substr(0, file_name.size() - file_ext.size());
  // A kind with stems ignores the set name entirely. "STATE-*" compares the first six characters,
  // so "state-xy" matches, and so does "STATE-" alone.
  if (!stems.empty()) {
    for (const char* pattern : stems) {
      const std::string_view p(pattern);
      if (!p.empty() && p.back() == '*') {
        if (stem.size() >= p.size() - 1 &&
            SameText(stem.substr(0, p.size() - 1), p.substr(0, p.size() - 1)))
          return true;
      } else if (SameText(stem, p)) {
        return true;
      }
    }
    return false;
  }
  return set_name.empty() || SameText(stem, set_name);
}

const Kind* FindKind(Side side, std::string_view file_name, std::string_view set_name) {
  for (const Kind* k : AllKinds())
    if (k->side == side && NameMatches(k->ext, k->stems, file_name, set_name)) return k;
  return nullptr;
}

const Kind* KindOf(Side side, std::string_view ext) {
  for (const Kind* k : AllKinds())
    if (k->side == side && SameText(k->ext, ext)) return k;
  return nullptr;
}

std::span<const char* const> EmptyFilesOfTheRun() {
  static const std::vector<const char*> exts = [] {
    std::vector<const char*> v;
    for (const Kind* k : EmptyFileKinds()) v.push_back(k->ext);
    return v;
  }();
  return exts;
}

bool IsComparedKey(std::string_view key) {
  // Worked out once from all the tables. "A/P debits" stands in an old and a new table, so it is
  // compared; std::less<> lets count take the string_view without building a string.
  static const std::set<std::string, std::less<>> compared = [] {
    std::set<std::string, std::less<>> old_keys, both;
    for (const Kind* k : AllKinds())
      if (k->side == Side::Old)
        for (const Total& t : k->totals) old_keys.insert(t.key);
    for (const Kind* k : AllKinds())
      if (k->side == Side::New)
        for (const Total& t : k->totals)
          if (old_keys.count(t.key)) both.insert(t.key);
    return both;
  }();
  return compared.count(key) != 0;
}

std::string SideName(Side side) { return side == Side::Old ? "old" : "new"; }

// The search relies on `held` being sorted; with an empty list no account is held.
bool ChartAccounts::Holds(std::int32_t account) const {
  return std::binary_search(held.begin(), held.end(), account);
}
bool ChartAccounts::Beyond(std::int32_t account) const {
  return std::binary_search(beyond.begin(), beyond.end(), account);
}

void OldSet::Explain(const std::string& key, const std::string& reason, const std::string& file,
                     long record, const Amount& difference) {
  // The file is part of the match, so record numbers of different files never share a list. A paid
  // A/P batch closed three times calls this twice per key with the same reason: one entry,
  // difference 2 for the count.
  auto it = std::find_if(explanations.begin(), explanations.end(), [&](const Explanation& e) {
    return e.key == key && e.reason == reason && e.records.file == file;
  });
  if (it == explanations.end()) {
    Explanation e;
    e.key = key;
    e.reason = reason;
    e.records.file = file;
    explanations.push_back(e);
    // push_back may move the elements, so the iterator is taken anew.
    it = explanations.end() - 1;
  }
  it->difference += difference;
  it->records.Add(record);
}

void OldSet::AddNote(const std::string& text, const std::string& file,
                     const std::vector<long>& records) {
  Note n;
  n.text = text;
  n.records.file = file;
  for (long r : records) n.records.Add(r);
  notes.push_back(n);
}

// The chart and the state code are replaced only if the other part found one, so a part without
// them erases nothing. Explanations are appended, not combined, which keeps the order of the
// merges.
void OldSet::Merge(OldSet&& other) {
  if (other.chart.present) chart = std::move(other.chart);
  if (!other.payroll_state.empty()) payroll_state = std::move(other.payroll_state);
  for (Explanation& e : other.explanations) explanations.push_back(std::move(e));
  for (Note& n : other.notes) notes.push_back(std::move(n));
}

}  // namespace orv::reconcile
