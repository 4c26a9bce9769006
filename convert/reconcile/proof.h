#pragma once
// The proof of a conversion, beside its totals: every account, party and record
// accounted for.
//
// Each old file is read again together with the new file it became, record by record in
// file order. Every live old record is matched with the new record(s) the documented
// mapping makes of it, and every field the conversion carries over is compared: dates
// after their repair, accounts, amounts in cents, party numbers through the numbers the
// new master files hold, flags and statuses. Deleted and header records are counted. The
// mapping is written here from the record layouts, in code of its own, never through the
// converters, so that a fault in a converter cannot hide itself; records are told apart
// by their fields, never by their text.
//
// While the records go by, the trial balance of the G/L (per account: balance, budget,
// debits and credits, also by month of the transaction date) and the totals of every
// vendor, customer and employee are summed on both sides. The files are streamed: only
// the per-account and per-party sums are held.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout.h"
#include "convert/reconcile/amount.h"

namespace orv::reconcile {

struct SideReport;
struct Kind;

// A field of a new record that is not what the old record makes of it.
struct Difference {
  long old_record = -1;  // -1: no old record (a new record that nothing made)
  long new_record = -1;  // -1: no new record (an old record that was not converted)
  std::string field;     // the layout's field name ("ACCOUNT_NO"), or "record"
  std::string label;     // in words ("account")
  std::string expected;  // what the old record makes of it
  std::string found;     // what the new record holds
  std::string party;     // "account 1010 Cash", "vendor 12 (ACME SUPPLY)"
};

// One old file against the new file it became.
struct RecordCheck {
  static constexpr std::size_t kListed = 25;
  std::string old_file, new_file;
  std::string absent;  // why the file pair was not compared ("" when it was)
  long old_headers = 0, old_live = 0, old_deleted = 0, old_not_converted = 0;
  long new_headers = 0, new_records = 0;
  long matched = 0;  // new records compared with the old record they come from
  long differences = 0;
  std::vector<Difference> listed;  // the first kListed
  void Add(Difference d) {
    if (listed.size() < kListed) listed.push_back(std::move(d));
    ++differences;
  }
};

// A pair of sums, old and new side, in cents or as a count.
struct OldNew {
  __int128 old_value = 0, new_value = 0;
  bool Same() const { return old_value == new_value; }
};

// The G/L activity of one month (year * 100 + month) on an account or in all of them.
struct MonthActivity {
  OldNew debits, credits;
};

// One line of the trial balance.
struct AccountLine {
  std::int32_t account = 0;
  std::string name;
  bool in_old_chart = false, in_new_chart = false;
  bool total_account = false;             // its balance is not carried over (the number ends in 9)
  long old_records = 0, new_records = 0;  // of the chart (a number may stand twice)
  OldNew old_balance_kept;   // the old balance as the conversion keeps it (0 for totals)
  __int128 old_balance = 0;  // the old balance as the chart held it
  OldNew balance, budget, debits, credits;
  std::map<std::int32_t, MonthActivity> months;
  bool Balanced() const;
};

// One amount of a party, old and new: in cents, a count, or a value kept as it is (in
// hundredths of a unit).
enum class PartyUnit { Cents, Count, Hundredths };
struct PartyAmount {
  const char* label;  // a text of the program's own
  PartyUnit unit = PartyUnit::Cents;
  OldNew value;
};

// A vendor, customer or employee: its amounts on both sides.
struct PartyLine {
  std::string old_number, new_number;  // as the files hold them ("" when not there)
  std::string name;
  bool in_old = false, in_new = false;
  std::vector<PartyAmount> amounts;
  OldNew& Amount(const char* label, PartyUnit unit = PartyUnit::Cents);
  bool Balanced() const;
};

struct PartyTable {
  std::string kind;  // "vendor", "customer", "employee"
  std::vector<PartyLine> parties;
  long Unbalanced() const;
};

struct Proof {
  std::vector<RecordCheck> files;
  std::vector<AccountLine> trial_balance;           // by account number
  std::map<std::int32_t, MonthActivity> gl_months;  // all accounts, by month
  std::vector<PartyTable> parties;
  // New-side totals of checks that only a reading beside the old file can give (the A/P
  // payments, known by where they stand): they take the place of the new files' own.
  std::map<std::string, Amount> new_totals;

  long Differences() const;
  long UnbalancedAccounts() const;
  long UnbalancedParties() const;
  bool Balanced() const {
    return Differences() == 0 && UnbalancedAccounts() == 0 && UnbalancedParties() == 0;
  }
};

// Reads the old files of `old_side` against the new files of `new_side` that are counted
// there (the files the conversion wrote).
struct ProvenAhead;
// With `ahead`, the groups it made are taken from it where the files they read are the
// same as the report's (and proven here otherwise).
Proof Prove(const SideReport& old_side, const SideReport& new_side, const std::string& set_name,
            ProvenAhead* ahead = nullptr);

// The parts of the proof, one per module group (proof_*.cpp). Each compares the old
// files it knows in `old_dir` (by their names in `old_files`) with the new ones in
// `new_dir` (`new_files`), and adds what it found to `proof`.
struct ProofFiles {
  std::filesystem::path old_dir, new_dir;
  std::map<std::string, std::string> old_files, new_files;  // ".GLT": the file name
  // The file name of an extension, or "" when that side has no such file.
  std::string Old(const std::string& ext) const;
  std::string New(const std::string& ext) const;
};
// The key of a file of a kind in ProofFiles: its extension upper-cased (".GLT"), for the
// withholding tables, named by their stems, the stem in front ("FEDERAL.TAX").
std::string ProofKey(const Kind& kind, std::string_view file_name);
void ProveGl(const ProofFiles& files, Proof& proof);
void ProveAp(const ProofFiles& files, Proof& proof);
void ProveAr(const ProofFiles& files, Proof& proof);
void ProvePayroll(const ProofFiles& files, Proof& proof);
// The configuration, the A/P and A/R configurations and the files the end of the run
// creates empty.
void ProveConfigsAndEmptyFiles(const ProofFiles& files, Proof& proof);

// The groups proven ahead of the report, on files that nothing changes after their
// converters: a run proves the G/L, A/P and A/R groups while its payroll converters still
// work, and the payroll's while the end of the run deletes the old files and flushes the
// new ones. For each group the files it was proven on, what it found, and whether it
// was made.
struct ProvenAhead {
  static constexpr std::size_t kLedgers = 3;  // groups 0 to 2: G/L, A/P, A/R
  static constexpr std::size_t kPayroll = 3;
  static constexpr std::size_t kGroups = 4;
  ProofFiles files[kGroups];
  Proof parts[kGroups];
  bool made[kGroups] = {};
};
// Proves the groups from `first` up to `last` (not included) into `ahead`, on the old
// files of `old_dir` and the new ones of `new_dir` (the names of each side by extension,
// as the report's sides would name them), each group seeing only the files it reads.
// Groups of one ProvenAhead may be proven on several threads at once, each its own.
void ProveAhead(const ProofFiles& files, std::size_t first, std::size_t last, ProvenAhead& ahead);

// Helpers shared by the parts.
std::int32_t DayNumberOfDate(int day, int month, int year);  // -1: no valid date
std::string DateText(std::int32_t day_number);               // "1987-06-15", "none"
std::int32_t MonthOf(std::int32_t day_number);               // 198706, or 0 for none
std::string CentsText(__int128 cents);                       // "-1234.56"
// A text field as it stands in a record, without a copy.
std::string_view TextIn(const std::uint8_t* record, const Field& field);
// A text of a record (code page 437) as the report shows it: UTF-8, blanks around it off.
std::string NameText(const std::string& cp437);
// A party number kept as a number: its decimal text, blanks in front of a positive one
// to six characters ("  1234"), cut to six.
std::string KeptNumber(std::int16_t number);
// The new number of each old one, read from an old master file and the new file made of
// it, live record by record: the first pairing of an old number counts.
struct NumberPairs {
  bool master_converted = false;  // both master files were there
  bool alphabetic = false;        // a new number is not the old one kept as a number
  std::map<std::int16_t, std::string> new_of;
  std::map<std::string, std::string> name_of;  // new number: name
  // The new number a transaction of the old party must carry.
  std::string Expected(std::int16_t old_number) const;
};
// The vendors or the customers of a set as the proof meets them: the numbers read from
// the master files, and each party's line by its new number.
struct PartyRegister {
  explicit PartyRegister(const char* kind) : kind_(kind) {}
  NumberPairs numbers;
  std::map<std::string, PartyLine> parties;  // by the new number
  PartyLine& Party(const std::string& number);
  // "vendor NUMBER NAME", or "customer ...".
  std::string Name(const std::string& number) const;

 private:
  const char* kind_;
  PartyLine* last_ = nullptr;  // the party asked for last (a batch's records share it)
};
// A record check's difference, written out when `expected` and `found` differ.
class Comparer {
 public:
  explicit Comparer(RecordCheck& check) : check_(check) {}
  void At(long old_record, long new_record, std::string party) {
    old_record_ = old_record;
    new_record_ = new_record;
    party_ = std::move(party);
    party_of_ = nullptr;
  }
  // The same, with the party's name made only when a difference is found (most records
  // have none); `party` must stay valid until the next At.
  void At(long old_record, long new_record, std::function<std::string()> party) {
    old_record_ = old_record;
    new_record_ = new_record;
    party_of_ = std::move(party);
  }
  // The old text in upper case (the platform's rule) against the new field.
  void UpperTexts(std::string_view field, const char* label, const std::uint8_t* old_record,
                  const Field& old_field, const std::uint8_t* new_record, const Field& new_field);
  // A text field of each record compared as it stands, without a copy.
  void Texts(std::string_view field, const char* label, const std::uint8_t* old_record,
             const Field& old_field, const std::uint8_t* new_record, const Field& new_field);
  void Text(std::string_view field, const char* label, const std::string& expected,
            const std::string& found);
  void Number(std::string_view field, const char* label, long long expected, long long found);
  // A one-letter field ("D", "C", a type or source letter).
  void Char(std::string_view field, const char* label, int expected, int found) {
    if (expected != found)
      Add(field, label, std::string(1, static_cast<char>(expected)),
          std::string(1, static_cast<char>(found)));
  }
  void Money(std::string_view field, const char* label, const reconcile::Amount& expected,
             const reconcile::Amount& found);
  void Date(std::string_view field, const char* label, std::int32_t expected, std::int32_t found);
  // A whole new record against the one the mapping makes, field by field of its layout
  // (a text by its characters), and the bytes outside every field, which must be as
  // made (zero).
  void Record(const Layout& layout, const std::uint8_t* expected, const std::uint8_t* found);
  // Compares a distribution line of a new A/P or A/R transaction record.
  void Line(const char* name, const std::uint8_t* line, const std::string& ref,
            const std::string& description, std::int32_t account, char dr_cr,
            const reconcile::Amount& amount);
  void Missing(const std::string& what);  // the old record's new record is not there
  void Extra(const std::string& what);    // a new record that no old record makes

 private:
  void Add(std::string_view field, const char* label, std::string expected, std::string found);
  RecordCheck& check_;
  long old_record_ = -1, new_record_ = -1;
  std::string party_;
  std::function<std::string()> party_of_;
};

}  // namespace orv::reconcile
