/*
 * Proves converted accounting files against the old ones: shared date, text and comparison
 * helpers, and the run of the group proofs. Prove maps each side's file keys to names, hands each
 * group a filtered ProofFiles, takes parts already made by ProveAhead where directories and names
 * agree, proves the rest through InParallel and merges the parts in group order. Within a group, a
 * Comparer is pointed at a record pair with At, and its comparison methods report through Add into
 * a RecordCheck. Dates travel as day numbers counted from 1 January 1600, with a negative number
 * for no date.
 */
#include "convert/reconcile/proof.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "common/uppercase.h"
#include "convert/ap/transaction_record.h"
#include "convert/reconcile/reconcile.h"
#include "platform/in_parallel.h"
#include "platform/screen/cp437.h"

namespace orv::reconcile {

namespace {

// Days from 1 March of year 0 of the proleptic Gregorian calendar, by the era method
// (400-year cycles of 146,097 days): an arithmetic of its own, apart from the
// conversion's.
long DaysFromCivil(long y, long m, long d) {
  // January and February count as months 10 and 11 of the year before, so that a leap day falls at
  // the very end of the counted year.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so a negative year is first lowered by 399 to make this a
  // floor.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Days before the month, with March as 0: April gives (153 * 1 + 2) / 5 = 31 and May (153 * 2 +
  // 2) / 5 = 61.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

// The inverse of DaysFromCivil: it finds the 400-year cycle, the year in it, the day of that year
// and last the month, again counted from March.
void CivilFromDays(long z, long* y, long* m, long* d) {
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on the final day of a
  // cycle: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2 ? 1 : 0);
}

// Day number 0 of the proof is 1 January 1600, the earliest date DayNumberOfDate accepts, so a
// valid date is never negative and -1 is free to mean none.
const long kDay0 = DaysFromCivil(1600, 1, 1);

// A text field as it stands in a record (at most the field's characters).
std::string_view TextOf(const std::uint8_t* r, const Field& f) {
  // The first byte is the length and the characters follow it. The length is capped at the width
  // less one, so a damaged length byte cannot lead the view past the field. The view points into
  // the record and lasts only as long as its buffer holds that record.
  const std::uint8_t* p = r + f.offset;
  return {reinterpret_cast<const char*>(p + 1), std::min<std::size_t>(p[0], f.width - 1u)};
}

}  // namespace

std::int32_t DayNumberOfDate(int day, int month, int year) {
  long y = year;
  // A year of 0 to 99 is taken as 19xx: 87 becomes 1987, and 0 becomes 1900.
  if (y >= 0 && y < 100) y += 1900;
  // The month is checked here, before it indexes kDays below.
  if (y < 1600 || y > 3999 || month < 1 || month > 12 || day < 1) return -1;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year, 1900 is not: a century must divide by 400.
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > days) return -1;
  return static_cast<std::int32_t>(DaysFromCivil(y, month, day) - kDay0);
}

std::string DateText(std::int32_t n) {
  if (n < 0) return "none";
  long y, m, d;
  CivilFromDays(n + kDay0, &y, &m, &d);
  // Room for any long the compiler cannot rule out (-Wformat-truncation).
  char buf[72];
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y, m, d);
  return buf;
}

std::int32_t MonthOf(std::int32_t n) {
  if (n < 0) return 0;
  long y, m, d;
  CivilFromDays(n + kDay0, &y, &m, &d);
  // Year first, so that the keys of a map by month sort in calendar order.
  return static_cast<std::int32_t>(y * 100 + m);
}

std::string CentsText(__int128 cents) { return MoneyText(cents); }

std::string_view TextIn(const std::uint8_t* record, const Field& field) {
  return TextOf(record, field);
}

std::string NameText(const std::string& cp437) {
  std::string s = cp437;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // For a text of blanks alone, the loop above has left s empty; the search then gives npos, which
  // std::min brings down to 0, so nothing is erased.
  s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
  return Cp437ToUtf8(s);
}

// Finds the party's line or makes it on first use. References and last_ stay good while more
// parties are added, because a std::map does not move its elements.
PartyLine& PartyRegister::Party(const std::string& number) {
  if (last_ && last_->new_number == number) return *last_;
  PartyLine& p = parties[number];
  if (p.new_number.empty()) p.new_number = number;
  last_ = &p;
  return p;
}

std::string PartyRegister::Name(const std::string& number) const {
  const auto it = numbers.name_of.find(number);
  return std::string(kind_) + " " + NameText(number) +
         (it == numbers.name_of.end() ? "" : " " + it->second);
}

std::string KeptNumber(std::int16_t number) {
  // An int16 has at most six characters ("-32768"), so the cut takes nothing away.
  std::string k = std::to_string(number).substr(0, 6);
  // 7 becomes five blanks and "7", while 0 stays "0" and -5 stays "-5". A positive int16 has at
  // most five digits, so the count of blanks is at least one.
  if (number > 0) k.insert(0, 6 - k.size(), ' ');
  return k;
}

// Needs the master files read first, since that reading fills new_of and sets both flags. When
// numbers are alphabetic, an old number without a pairing gives an empty text, not the kept
// number.
std::string NumberPairs::Expected(std::int16_t old_number) const {
  if (!master_converted || !alphabetic) return KeptNumber(old_number);
  const auto it = new_of.find(old_number);
  return it == new_of.end() ? std::string() : it->second;
}

void Comparer::Line(const char* name, const std::uint8_t* line, const std::string& ref,
                    const std::string& description, std::int32_t account, char dr_cr,
                    const reconcile::Amount& amount) {
  // "LINE_1.AMOUNT": the names of the fields of lines 1 to 3, made once.
  static const auto kNames = [] {
    // Built inside a function-local static, whose initialization the language makes safe when
    // several groups reach it at once on their threads.
    std::array<std::array<std::string, 5>, 3> names;
    static const char* const kFields[] = {"REF_CODE", "DESCRIPTION", "ACCOUNT_NO", "DR_CR",
                                          "AMOUNT"};
    for (int l = 0; l < 3; ++l)
      for (int f = 0; f < 5; ++f)
        names[static_cast<std::size_t>(l)][static_cast<std::size_t>(f)] =
            "LINE_" + std::to_string(l + 1) + "." + kFields[f];
    return names;
  }();
  // The sixth character of the name chooses the row: "LINE_3" gives '3' - '1' = 2. The name must
  // be LINE_1, LINE_2 or LINE_3, as nothing checks the index.
  const auto& n = kNames[static_cast<std::size_t>(name[5] - '1')];
  const auto text = [](const std::uint8_t* l, const Field& f) { return TextOf(l, f); };
  // The raw bytes are compared first, and the UTF-8 texts are built only when they differ.
  if (text(line, TransactionLine::REF_CODE) != ref)
    Add(n[0], "reference", Cp437ToUtf8(ref), Cp437ToUtf8(text(line, TransactionLine::REF_CODE)));
  if (text(line, TransactionLine::DESCRIPTION) != description)
    Add(n[1], "description", Cp437ToUtf8(description),
        Cp437ToUtf8(text(line, TransactionLine::DESCRIPTION)));
  Number(n[2], "account", account, rec::GetInt32(line, TransactionLine::ACCOUNT_NO));
  if (rec::GetByte(line, TransactionLine::DR_CR) != static_cast<std::uint8_t>(dr_cr))
    Add(n[3], "debit or credit", std::string(1, dr_cr),
        std::string(1, static_cast<char>(rec::GetByte(line, TransactionLine::DR_CR))));
  Money(n[4], "amount", amount, CentsOfReal6(rec::GetReal6(line, TransactionLine::AMOUNT)));
}

void Comparer::Add(std::string_view field, const char* label, std::string expected,
                   std::string found) {
  Difference d;
  d.old_record = old_record_;
  d.new_record = new_record_;
  d.field = field;
  d.label = label;
  d.expected = std::move(expected);
  d.found = std::move(found);
  // The party's name is made at the first difference of a record and the function then dropped, so
  // further differences of the same record reuse party_.
  if (party_of_) {
    party_ = party_of_();
    party_of_ = nullptr;
  }
  d.party = party_;
  check_.Add(std::move(d));
}

void Comparer::Text(std::string_view field, const char* label, const std::string& expected,
                    const std::string& found) {
  if (expected != found) Add(field, label, Cp437ToUtf8(expected), Cp437ToUtf8(found));
}
void Comparer::Texts(std::string_view field, const char* label, const std::uint8_t* old_record,
                     const Field& old_field, const std::uint8_t* new_record,
                     const Field& new_field) {
  // The new field may be shorter: the old text as the conversion cuts it.
  std::string_view want = TextOf(old_record, old_field);
  // One byte of the width is the length, so a field 31 wide holds 30 characters, and the old text
  // is cut to that.
  want = want.substr(0, new_field.width - 1u);
  const std::string_view got = TextOf(new_record, new_field);
  if (want != got) Add(field, label, Cp437ToUtf8(want), Cp437ToUtf8(got));
}

void Comparer::UpperTexts(std::string_view field, const char* label, const std::uint8_t* old_record,
                          const Field& old_field, const std::uint8_t* new_record,
                          const Field& new_field) {
  const std::string_view want = TextOf(old_record, old_field).substr(0, new_field.width - 1u);
  const std::string_view got = TextOf(new_record, new_field);
  // Equal sizes are required first, which also keeps got[i] in range. Only the old text is raised
  // to upper case: a lower-case letter left in the new field is a difference.
  bool same = want.size() == got.size();
  for (std::size_t i = 0; same && i < want.size(); ++i)
    same = UpperCaseChar(static_cast<std::uint8_t>(want[i])) == static_cast<std::uint8_t>(got[i]);
  if (!same) Add(field, label, Cp437ToUtf8(UpperCaseText(want)), Cp437ToUtf8(got));
}

void Comparer::Record(const Layout& layout, const std::uint8_t* expected,
                      const std::uint8_t* found) {
  // Marks the bytes that belong to a field, so that the second pass looks only at the gaps between
  // them.
  std::vector<bool> covered(layout.size, false);
  for (const Field& f : layout.fields) {
    for (int i = 0; i < f.count; ++i) {
      const std::size_t at = rec::At(f, i);
      for (std::size_t b = at; b < at + f.width; ++b) covered[b] = true;
      const std::string name = f.count == 1
                                   ? std::string(f.name)
                                   : std::string(f.name) + "[" + std::to_string(i + 1) + "]";
      if (f.type == FieldType::LString) {
        const std::string want = rec::GetText(expected, f, i), got = rec::GetText(found, f, i);
        if (want != got) Add(name, "text", Cp437ToUtf8(want), Cp437ToUtf8(got));
      } else if (!std::equal(expected + at, expected + at + f.width, found + at)) {
        // Other types are compared byte by byte, so two encodings of one value would count as
        // different.
        Add(name, "value", FieldToText(expected, f, i), FieldToText(found, f, i));
      }
    }
  }
  for (std::size_t b = 0; b < layout.size; ++b) {
    // Neighbouring gap bytes that differ are joined into one difference: if 10, 11 and 12 differ,
    // the report has a single "bytes 10 to 12".
    if (covered[b] || expected[b] == found[b]) continue;
    std::size_t e = b;
    while (e + 1 < layout.size && !covered[e + 1] && expected[e + 1] != found[e + 1]) ++e;
    Add("bytes " + std::to_string(b) + " to " + std::to_string(e), "bytes outside the fields",
        "zero", "not zero");
    // The loop's own increment then moves on to the byte after the run.
    b = e;
  }
}

void Comparer::Number(std::string_view field, const char* label, long long expected,
                      long long found) {
  if (expected != found) Add(field, label, std::to_string(expected), std::to_string(found));
}
void Comparer::Money(std::string_view field, const char* label, const reconcile::Amount& expected,
                     const reconcile::Amount& found) {
  // An old amount that is not a whole number of cents may round either way by the
  // conversion's arithmetic: within a cent of it is right.
  const __int128 d = found.cents - expected.cents;
  // For an inexact 1005 cents, 1004 to 1006 pass; for an exact 1005 only 1005 does.
  if (d == 0 || (expected.inexact && (d == 1 || d == -1))) return;
  // Two overflowed amounts count as equal whatever their cents; when only one overflowed, the
  // cents have decided.
  if (expected.overflow && found.overflow) return;
  Add(field, label, MoneyText(expected.cents), MoneyText(found.cents));
}
void Comparer::Date(std::string_view field, const char* label, std::int32_t expected,
                    std::int32_t found) {
  if (expected != found) Add(field, label, DateText(expected), DateText(found));
}
void Comparer::Missing(const std::string& what) { Add("record", "record", what, "no record"); }
void Comparer::Extra(const std::string& what) { Add("record", "record", "no record", what); }

// The balance is judged by old_balance_kept, not by the balance member. The months must agree one
// by one, so an amount that landed in another month shows even when the yearly sums are equal.
bool AccountLine::Balanced() const {
  if (!old_balance_kept.Same() || !budget.Same() || !debits.Same() || !credits.Same()) return false;
  return std::all_of(months.begin(), months.end(), [](const auto& m) {
    return m.second.debits.Same() && m.second.credits.Same();
  });
}

// Finds the amount by its label or adds it. The label's pointer is kept, not its text, so it must
// outlive the line; comparing pointers first spares most string comparisons. The unit counts only
// when the amount is first added.
OldNew& PartyLine::Amount(const char* label, PartyUnit unit) {
  for (PartyAmount& a : amounts)
    if (a.label == label || std::strcmp(a.label, label) == 0) return a.value;
  // Within this capacity the vector does not reallocate, so references handed out earlier stay
  // valid; a seventh amount could break them.
  if (amounts.empty()) amounts.reserve(6);  // a party has at most six amounts
  amounts.push_back({label, unit, OldNew{}});
  return amounts.back().value;
}

bool PartyLine::Balanced() const {
  // A party found on one side only is unbalanced even when it has no amounts.
  return in_old == in_new && std::all_of(amounts.begin(), amounts.end(),
                                         [](const PartyAmount& a) { return a.value.Same(); });
}

long PartyTable::Unbalanced() const {
  return std::count_if(parties.begin(), parties.end(),
                       [](const PartyLine& p) { return !p.Balanced(); });
}

long Proof::Differences() const {
  long n = 0;
  // Adds the full counts, not the sizes of the lists, which stop at kListed.
  for (const RecordCheck& f : files) n += f.differences;
  return n;
}
long Proof::UnbalancedAccounts() const {
  return std::count_if(trial_balance.begin(), trial_balance.end(),
                       [](const AccountLine& a) { return !a.Balanced(); });
}
long Proof::UnbalancedParties() const {
  long n = 0;
  for (const PartyTable& t : parties) n += t.Unbalanced();
  return n;
}

std::string ProofKey(const Kind& kind, std::string_view file_name) {
  std::string ext = kind.ext;
  // The cast to unsigned char is needed: std::toupper is undefined for a negative char other than
  // EOF.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (kind.stems.empty()) return ext;
  // Cuts the extension by its length: "federal.tax" has 11 characters, less 4 leaves "federal".
  // The name must end with the kind's extension.
  std::string stem(file_name.substr(0, file_name.size() - ext.size()));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return stem + ext;
}

std::string ProofFiles::Old(const std::string& ext) const {
  const auto it = old_files.find(ext);
  return it == old_files.end() ? std::string() : it->second;
}
std::string ProofFiles::New(const std::string& ext) const {
  const auto it = new_files.find(ext);
  return it == new_files.end() ? std::string() : it->second;
}

namespace {

using Part = void (*)(const ProofFiles&, Proof&);

// The groups, in the order of the conversion, with the files each reads (old side, new
// side). Each group is given only those, so that what it finds depends on nothing else:
// a group proven ahead of the report is the report's own when these are the same.
struct Group {
  Part prove;
  // The keys of the files it reads: each key that ends with one of these (so ".TAX" is
  // also every withholding table, "FEDERAL.TAX"); empty: every file of the side.
  std::vector<std::string> old_exts, new_exts;
};
// A group's position here is its index in ProvenAhead, whose arrays hold the first four, so the
// order must stay in step with kLedgers, kPayroll and kGroups. The fifth is proven only in Prove.
const std::vector<Group>& Groups() {
  static const std::vector<Group> groups = {
      {ProveGl, {".BUD", ".CHR", ".GLT"}, {".GLA", ".GLT"}},
      {ProveAp, {".APC", ".APT", ".APV"}, {".APA", ".APT"}},
      {ProveAr, {".ART", ".CUS"}, {".ARA", ".ART"}},
      {ProvePayroll, {".EMP", ".PRF", ".PRK", ".PRT", ".TAX"}, {".PRA", ".PRF", ".PRT", ".TAX"}},
      {ProveConfigsAndEmptyFiles, {}, {}},
  };
  return groups;
}

ProofFiles FilesOfGroup(const ProofFiles& all, const Group& g) {
  // Only the old side's list is tested: when it is empty, both sides are passed on whole.
  if (g.old_exts.empty()) return all;
  ProofFiles files;
  files.old_dir = all.old_dir;
  files.new_dir = all.new_dir;
  const auto pick = [](const std::map<std::string, std::string>& from,
                       const std::vector<std::string>& exts,
                       std::map<std::string, std::string>& into) {
    for (const auto& [key, name] : from)
      for (const std::string& ext : exts)
        if (key.ends_with(ext)) {
          into.emplace(key, name);
          break;
        }
  };
  pick(all.old_files, g.old_exts, files.old_files);
  pick(all.new_files, g.new_exts, files.new_files);
  return files;
}

// Compares directories and names, not contents, so a part made ahead holds only if its files did
// not change afterwards.
bool SameFiles(const ProofFiles& a, const ProofFiles& b) {
  return a.old_dir == b.old_dir && a.new_dir == b.new_dir && a.old_files == b.old_files &&
         a.new_files == b.new_files;
}

std::uint64_t NewBytes(const ProofFiles& files) {
  std::uint64_t bytes = 0;
  for (const auto& [ext, name] : files.new_files) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(files.new_dir / name, ec);
    // A file whose size cannot be read adds nothing. The sum only helps to choose the number of
    // threads, so an estimate is enough.
    if (!ec) bytes += size;
  }
  return bytes;
}

}  // namespace

// The range must lie within ProvenAhead::kGroups, as the indexes are not checked.
void ProveAhead(const ProofFiles& files, std::size_t first, std::size_t last, ProvenAhead& ahead) {
  // The file lists are complete before the work starts, and each task then touches only the slot
  // of its own group, so no lock is needed.
  for (std::size_t i = first; i < last; ++i) ahead.files[i] = FilesOfGroup(files, Groups()[i]);
  InParallel(
      last - first,
      [&](std::size_t k) {
        const std::size_t i = first + k;
        Groups()[i].prove(ahead.files[i], ahead.parts[i]);
      },
      ThreadsFor(NewBytes(files)));
  // Raised last, because Prove takes a part only when its flag is set. The flags are plain bools:
  // a caller using other threads must wait for them before it calls Prove.
  for (std::size_t i = first; i < last; ++i) ahead.made[i] = true;
}

Proof Prove(const SideReport& old_side, const SideReport& new_side, const std::string& set_name,
            ProvenAhead* ahead) {
  ProofFiles files;
  files.old_dir = old_side.dir;
  files.new_dir = new_side.dir;
  // Only counted files of a known kind take part. Should two files share a key, emplace keeps the
  // first.
  const auto note = [&](const SideReport& side, std::map<std::string, std::string>& into) {
    for (const FileReport& f : side.files)
      if (f.counted && f.kind) into.emplace(ProofKey(*f.kind, f.name), f.name);
  };
  note(old_side, files.old_files);
  note(new_side, files.new_files);
  (void)set_name;

  // Each group is proven on a thread of its own, into a proof of its own, merged in the
  // order of the conversion; a group proven ahead on the same files is taken as it is.
  const std::vector<Group>& groups = Groups();
  const std::size_t count = groups.size();
  std::vector<Proof> parts(count);
  std::vector<ProofFiles> group_files(count);
  std::vector<std::size_t> due;
  for (std::size_t i = 0; i < count; ++i) {
    // Filtered before the comparison, so that a change in files the group does not read cannot
    // force it to be proven again.
    group_files[i] = FilesOfGroup(files, groups[i]);
    // The index test comes first, since there are more groups than slots in ahead.
    if (ahead && i < ProvenAhead::kGroups && ahead->made[i] &&
        SameFiles(ahead->files[i], group_files[i])) {
      // Moves the part out while its flag stays set, so a ProvenAhead serves one call of Prove.
      parts[i] = std::move(ahead->parts[i]);
    } else {
      due.push_back(i);
    }
  }
  // A small set's groups one after the other: threads would cost more than they save.
  InParallel(
      due.size(),
      [&](std::size_t k) {
        // k counts the groups still to be proven, and due turns it back into the group's index.
        const std::size_t i = due[k];
        groups[i].prove(group_files[i], parts[i]);
      },
      ThreadsFor(NewBytes(files)));
  Proof proof;
  // Goes by group index, not by which thread ended first, so the report's order is the same on
  // each run.
  for (Proof& p : parts) {
    for (RecordCheck& f : p.files) proof.files.push_back(std::move(f));
    for (AccountLine& a : p.trial_balance) proof.trial_balance.push_back(std::move(a));
    // Assigned by key, not added up: if two groups gave the same month, the later one's figures
    // would stand. The same holds for new_totals below.
    for (auto& [month, activity] : p.gl_months) proof.gl_months[month] = activity;
    for (PartyTable& t : p.parties) proof.parties.push_back(std::move(t));
    for (auto& [key, total] : p.new_totals) proof.new_totals[key] = total;
  }
  return proof;
}

}  // namespace orv::reconcile
