// orvdump through the built programs: the summary of the sample set before and after a
// conversion, changed and missing files that it must catch, the dump's CSV and JSON
// read back, and how it tells old files from new ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/bcd.h"
#include "common/bcd_encode.h"
#include "common/layout.h"
#include "common/numtext.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "convert/ar/ar_layouts.h"
#include "convert/gl/gl_layouts.h"
#include "convert/payroll/prt_layout.h"
#include "csv_reader.h"
#include "json_reader.h"
#include "support/converted_set.h"
#include "support/run_program.h"
#include "support/strict_json.h"
#include "support/test_run.h"

namespace orv::testing {
namespace {

// Standard input is empty, and file names in the arguments are taken relative to `cwd`.
ProgramRun Orvdump(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  return RunBuilt(BuiltProgram("orvdump"), args, cwd, "");
}

// The sample maker's set (with mkdataset's `options`) in `before`, and the same set
// converted in `after`.
void SampleBeforeAndAfter(const ScratchDir& before, const ScratchDir& after,
                          const std::string& answers,
                          const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = options;
  args.push_back(before.path().string());
  auto made = RunBuilt(BuiltProgram("mkdataset"), args, before.path(), "");
  // A failed ASSERT leaves only this helper, so each caller has to ask HasFatalFailure before it
  // goes on.
  ASSERT_EQ(made.exit_code, 0) << made.out;
  // The copy comes before the conversion because convert works in place: `after` is rewritten
  // while `before` keeps the old files to compare with.
  CopyFiles(before, after);
  auto run = RunBuilt(BuiltProgram("convert"), {}, after.path(), "ACME\n" + answers);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  // The exit code alone is not relied on: the printed text must not announce an abort either.
  ASSERT_EQ(run.out.find("CONVERSION ABORTED"), std::string::npos) << run.out;
}

// Runs the two-directory summary and parses it. RunBuilt collects standard output and standard
// error together, so a message on either stream beside the JSON makes ParseJson throw.
Json SummaryJson(const ScratchDir& before, const ScratchDir& after, int* exit_code) {
  auto r = Orvdump({"--summary", "--format", "json", "--before", before.path().string(), "--after",
                    after.path().string(), "ACME"},
                   before.path());
  *exit_code = r.exit_code;
  // The exit code is stored first, as the parse may throw.
  return ParseJson(r.out);
}

// Money in the report is whole cents; a check's side is {"present", "value", ...}.
std::string CentsOfText(std::int64_t cents) {
  const std::int64_t u = cents < 0 ? -cents : cents;
  const std::string frac = std::to_string(u % 100);
  // Built by appending: g++ 12 at -O3 warns on "-" + a string (-Wrestrict).
  std::string text(cents < 0 ? "-" : "");
  text.append(std::to_string(u / 100)).append(frac.size() < 2 ? ".0" : ".").append(frac);
  return text;
}

const Json* FindCheck(const Json& summary, const std::string& key) {
  for (const Json& c : summary["checks"].items)
    if (c["label"].text == key) return &c;
  return nullptr;
}

// The value of a side of a check or of a total: an integer (cents or a count).
std::int64_t ValueOf(const Json& side) {
  EXPECT_TRUE(side["present"].boolean);
  EXPECT_EQ(side["value"].type, Json::Type::Number);
  EXPECT_EQ(side["value"].text.find_first_of(".eE"), std::string::npos) << side["value"].text;
  return std::stoll(side["value"].text);
}

// The checks that must balance on the sample set: G/L sides, A/P, A/R and payroll money
// where the conversion keeps it, and the counts that go with them.
const char* const kMustBalance[] = {
    "G/L debits",
    "G/L credits",
    "G/L batches",
    "G/L debit lines",
    "G/L credit lines",
    "G/L account balances (without total accounts)",
    "A/P debits",
    "A/P credits",
    "A/P payments less deductions",
    "A/P paid batches",
    "A/P transactions",
    "A/P batches with payment batches",
    "A/R debits",
    "A/R credits",
    "A/R transactions",
    "A/R batches",
    "customers' amounts",
    "payroll earnings",
    "payroll gross pay",
    "payroll deductions (without the tax of slot 6)",
    "payroll tax of slot 6 (a deduction or an employer amount)",
    "payroll employer amounts 2 and 4",
    "payroll wages of tax slots 1 and 5",
    "payroll transactions",
    "payroll transactions in the header",
    "employees' amounts 1 to 7",
    "employees' amounts in cents",
    "employees",
    "vendors",
    "customers",
};

// The parameter is the text typed at convert's questions after the set name.
class SampleSetSummary : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleSetSummary, BooksBalanceAfterTheConversion) {
  ScratchDir before, after;
  SampleBeforeAndAfter(before, after, GetParam());
  if (HasFatalFailure()) return;
  int exit_code = -1;
  const Json s = SummaryJson(before, after, &exit_code);
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(s["balanced"].boolean);
  EXPECT_TRUE(s["summary"]["all_read"].boolean);
  for (const char* key : kMustBalance) {
    SCOPED_TRACE(key);
    const Json* c = FindCheck(s, key);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE((*c)["balanced"].boolean);
    EXPECT_EQ(ValueOf((*c)["old"]), ValueOf((*c)["new"]));
    EXPECT_NE(ValueOf((*c)["old"]), 0) << "the sample set holds some of each";
  }
  for (const Json& c : s["checks"].items) EXPECT_TRUE(c["balanced"].boolean) << c["label"].text;
}

// The answers also serve as the test's name, which GoogleTest requires to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(BothAnswers, SampleSetSummary, ::testing::Values("yy", "nn"),
                         [](const auto& info) { return std::string(info.param); });

// A set with the situations of sets kept for years (batches closed twice or never, a
// duplicated account, another state's tax tables in the directory): a correct
// conversion balances, the differences that the conversion's rules make are explained,
// and the other state's tables are listed without counting.
TEST(OrvdumpSummary, UnusualSetBalancesWithExplainedDifferences) {
  ScratchDir before, after;
  SampleBeforeAndAfter(before, after, "yy", {"--unusual"});
  if (HasFatalFailure()) return;
  int exit_code = -1;
  const Json s = SummaryJson(before, after, &exit_code);
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(s["balanced"].boolean);
  EXPECT_EQ(s["summary"]["unbalanced"].text, "0");
  EXPECT_NE(s["summary"]["explained"].text, "0");
  for (const char* key :
       {"A/P paid batches", "A/P payments less deductions", "G/L budget amounts"}) {
    const Json* c = FindCheck(s, key);
    ASSERT_NE(c, nullptr) << key;
    EXPECT_EQ((*c)["status"].text, "explained") << key;
    EXPECT_TRUE((*c)["balanced"].boolean) << key;
    EXPECT_NE(ValueOf((*c)["old"]), ValueOf((*c)["new"])) << key;
    EXPECT_FALSE((*c)["explained"].items.empty()) << key;
  }
  const Json* tables = FindCheck(s, "withholding tables");
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(ValueOf((*tables)["old"]), 3);
  EXPECT_EQ(ValueOf((*tables)["new"]), 3);
  bool listed = false;
  for (const Json& f : s["new"]["files"].items)
    if (f["file"].text == "STATE-NY.TAX") {
      listed = true;
      EXPECT_FALSE(f["counted"].boolean);
    }
  EXPECT_TRUE(listed);
  ASSERT_EQ(s["notes"].items.size(), 1u);
  EXPECT_EQ(s["notes"].items[0]["file"].text, "ACME.CHR");
}

// The G/L totals the summary shows are those of the files, summed here on their own
// from the records: the old sides that have an account, the new lines by D and C.
TEST(OrvdumpSummary, GlTotalsAreTheFilesOwn) {
  ScratchDir before, after;
  SampleBeforeAndAfter(before, after, "yy");
  if (HasFatalFailure()) return;
  std::int64_t old_dr = 0, old_cr = 0, new_dr = 0, new_cr = 0;
  const auto old_glt = before.Records("ACME.GLT", OldGlt::kSize);
  for (std::size_t n = kOldGltHeaders; n < old_glt.size(); ++n) {
    const std::uint8_t* r = old_glt[n].data();
    if (rec::GetInt16(r, OldGlt::DELETED) != 0) continue;
    auto cents = [&](const Field& f) {
      return std::llround(ToCents(BcdToReal(rec::Bytes(r, f))).ToDouble());
    };
    if (rec::GetInt16(r, OldGlt::DR_ACCOUNT) != 0) old_dr += cents(OldGlt::DR_AMOUNT);
    if (rec::GetInt16(r, OldGlt::CR_ACCOUNT) != 0) old_cr += cents(OldGlt::CR_AMOUNT);
  }
  const auto new_glt = after.Records("ACME.GLT", NewGlt::kSize);
  for (std::size_t n = 1; n < new_glt.size(); ++n) {
    const std::uint8_t* r = new_glt[n].data();
    const std::int64_t cents = std::llround(rec::GetReal6(r, NewGlt::AMOUNT).ToDouble());
    (rec::GetByte(r, NewGlt::DR_CR) == 'D' ? new_dr : new_cr) += cents;
  }
  int exit_code = -1;
  const Json s = SummaryJson(before, after, &exit_code);
  EXPECT_EQ(ValueOf((*FindCheck(s, "G/L debits"))["old"]), old_dr);
  EXPECT_EQ(ValueOf((*FindCheck(s, "G/L credits"))["old"]), old_cr);
  EXPECT_EQ(ValueOf((*FindCheck(s, "G/L debits"))["new"]), new_dr);
  EXPECT_EQ(ValueOf((*FindCheck(s, "G/L credits"))["new"]), new_cr);
  // The sample's debits and credits differ (one-sided records), so a mix-up would show.
  EXPECT_NE(old_dr, old_cr);

  // The text form names the same totals, and says that everything balances.
  auto text = Orvdump(
      {"--summary", "--before", before.path().string(), "--after", after.path().string(), "ACME"},
      before.path());
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_NE(text.out.find("All "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" checks balance."), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(CentsOfText(old_dr)), std::string::npos) << text.out;
}

// A change to a converted file, or a file missing after the run, shows as a check that
// does not balance, by the amount of the change; the other checks stay balanced.
struct Tamper {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  // Edits or removes a file in the converted directory; it is called after convert has finished.
  std::function<void(const ScratchDir& after)> change;
  const char* key;             // the check that no longer balances
  // A null pointer is a third case: the check must fail to balance, but by how much is not tested.
  const char* difference;      // after - before as written, or "" when one side is missing
  const char* still_balanced;  // a check that the change leaves alone
};

// Copies record `n`, counted from 0 with the header included. The file must hold the whole record,
// as the range is not checked.
Bytes RecordAt(const Bytes& file, std::size_t size, std::size_t n) {
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(n * size),
               file.begin() + static_cast<std::ptrdiff_t>((n + 1) * size));
}
// Writes a record back over its old place. `r` must be `size` bytes long, so the file keeps its
// length and the other records stay where they were.
void PutRecord(Bytes& file, std::size_t size, std::size_t n, const Bytes& r) {
  std::copy(r.begin(), r.end(), file.begin() + static_cast<std::ptrdiff_t>(n * size));
}

// The first record of a file for which `pick` holds.
template <typename Pick>
std::size_t FirstRecord(const Bytes& file, std::size_t size, Pick pick) {
  // Starts at 1 to pass over the header record of a new file. The pointer given to `pick` is to a
  // temporary copy and ends with the call.
  for (std::size_t n = 1; n * size < file.size(); ++n)
    if (pick(RecordAt(file, size, n).data())) return n;
  // Marks the test as failed but lets it go on, so a record number must still be returned.
  ADD_FAILURE() << "no such record";
  return 1;
}

const Tamper kTampers[] = {
    {"GlDebitRaised",
     [](const ScratchDir& d) {
       Bytes f = d.Read("ACME.GLT");
       const std::size_t n = FirstRecord(f, NewGlt::kSize, [](const std::uint8_t* r) {
         return rec::GetByte(r, NewGlt::DR_CR) == 'D';
       });
       Bytes r = RecordAt(f, NewGlt::kSize, n);
       // The stored amount is in cents, so adding 1234 raises the debits by 12.34. The record
       // chosen is a debit, which leaves the credit total alone.
       rec::SetReal6(r.data(), NewGlt::AMOUNT,
                     Real6::FromDouble(rec::GetReal6(r.data(), NewGlt::AMOUNT).ToDouble() + 1234));
       PutRecord(f, NewGlt::kSize, n, r);
       d.Write("ACME.GLT", f);
     },
     "G/L debits", "12.34", "G/L credits"},
    {"ApPaymentLowered",
     [](const ScratchDir& d) {
       Bytes f = d.Read("ACME.APT");
       // Payments are recognised by the start of the first line's description.
       const std::size_t n = FirstRecord(f, NewApt::kSize, [](const std::uint8_t* r) {
         return rec::GetText(LineOf(r, NewApt::LINE_1), TransactionLine::DESCRIPTION)
                    .rfind("A/P Payment", 0) == 0;
       });
       Bytes r = RecordAt(f, NewApt::kSize, n);
       // A new A/P record holds whole lines inside it, so the fields of TransactionLine are
       // counted from the line's own offset and not from the start of the record.
       std::uint8_t* line = r.data() + NewApt::LINE_1.offset;
       rec::SetReal6(
           line, TransactionLine::AMOUNT,
           Real6::FromDouble(rec::GetReal6(line, TransactionLine::AMOUNT).ToDouble() - 500));
       PutRecord(f, NewApt::kSize, n, r);
       d.Write("ACME.APT", f);
     },
     "A/P payments less deductions", "-5.00", "A/P debits"},
    {"ArCreditSideTurned",
     [](const ScratchDir& d) {
       Bytes f = d.Read("ACME.ART");
       // Record 1 is the first after the header.
       Bytes r = RecordAt(f, NewArt::kSize, 1);
       for (const Field* line : {&NewArt::LINE_1, &NewArt::LINE_3}) {
         // Turning C into D takes the line's amount from the credits without adding or removing a
         // record, so the number of transactions still agrees. The amount depends on the sample,
         // hence the null difference.
         std::uint8_t* l = r.data() + line->offset;
         if (rec::GetByte(l, TransactionLine::DR_CR) == 'C')
           rec::SetByte(l, TransactionLine::DR_CR, 'D');
       }
       PutRecord(f, NewArt::kSize, 1, r);
       d.Write("ACME.ART", f);
     },
     "A/R credits", nullptr, "A/R transactions"},
    {"PayrollTransactionLost",
     [](const ScratchDir& d) {
       Bytes f = d.Read("ACME.PRT");
       // Drops the last record only. The header keeps its own figure, so the count of records is
       // off by -1 while the header's check still balances. The size test keeps the erase from
       // starting before the beginning of the file.
       if (f.size() >= NewPrt::kSize) f.erase(f.end() - NewPrt::kSize, f.end());
       d.Write("ACME.PRT", f);
     },
     "payroll transactions", "-1", "payroll transactions in the header"},
    {"ArFileMissing", [](const ScratchDir& d) { std::filesystem::remove(d / "ACME.ART"); },
     "A/R debits", "", "customers' amounts"},
};

// GoogleTest finds this function by its argument's type and prints the name in failures, instead
// of the bytes of the struct.
void PrintTo(const Tamper& t, std::ostream* os) { *os << t.name; }

class SummaryCatches : public ::testing::TestWithParam<Tamper> {};

TEST_P(SummaryCatches, AChangeAfterTheConversion) {
  const Tamper& t = GetParam();
  ScratchDir before, after;
  SampleBeforeAndAfter(before, after, "yy");
  if (HasFatalFailure()) return;
  t.change(after);
  int exit_code = -1;
  const Json s = SummaryJson(before, after, &exit_code);
  EXPECT_EQ(exit_code, 1);
  EXPECT_FALSE(s["balanced"].boolean);
  const Json* c = FindCheck(s, t.key);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE((*c)["balanced"].boolean);
  if (t.difference && *t.difference) {
    const bool money = (*c)["unit"].text == "cents";
    const std::int64_t b = ValueOf((*c)["old"]);
    const std::int64_t a = ValueOf((*c)["new"]);
    EXPECT_EQ(money ? CentsOfText(a - b) : std::to_string(a - b), t.difference);
    EXPECT_EQ(std::stoll((*c)["difference"].text), a - b);
  } else if (t.difference) {
    EXPECT_FALSE((*c)["new"]["present"].boolean);
    EXPECT_FALSE((*c)["new"].Has("value"));
    EXPECT_EQ((*c)["status"].text, "missing");
  }
  const Json* other = FindCheck(s, t.still_balanced);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE((*other)["balanced"].boolean);

  auto text = Orvdump(
      {"--summary", "--before", before.path().string(), "--after", after.path().string(), "ACME"},
      before.path());
  EXPECT_EQ(text.exit_code, 1);
  EXPECT_NE(text.out.find(" checks do not balance."), std::string::npos) << text.out;
  if (t.difference && *t.difference) {
    EXPECT_NE(text.out.find(std::string("DIFFERS by ") + t.difference), std::string::npos)
        << text.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, SummaryCatches, ::testing::ValuesIn(kTampers),
                         [](const auto& info) { return std::string(info.param.name); });

// A small A/P set with known amounts: a paid invoice less a deduction, a deleted record
// and a two-record batch; the summary's totals of the old file and of its conversion.
Bytes OldAptRecord(std::int16_t deleted, char mark, char type, const char* dr, const char* cr,
                   const char* deduction, const char* check_no) {
  // Starts from zero bytes, so fields that are not set below are empty.
  Bytes r(OldApt::kSize, 0);
  std::uint8_t* p = r.data();
  // Encodes the decimal text straight into packed decimal, without passing through a binary
  // floating-point number that could change it.
  auto bcd = [&](const Field& f, const char* v) {
    const Bcd10Bytes b = EncodeBcd(v);
    std::copy(b.begin(), b.end(), rec::Bytes(p, f));
  };
  rec::SetInt16(p, OldApt::DELETED, deleted);
  rec::SetInt16(p, OldApt::DR_ACCOUNT, 5000);
  rec::SetInt16(p, OldApt::CR_ACCOUNT, 2000);
  rec::SetInt16(p, OldApt::VENDOR_NO, 7);
  rec::SetByte(p, OldApt::BATCH_MARK, static_cast<std::uint8_t>(mark));
  rec::SetByte(p, OldApt::TRANS_TYPE, static_cast<std::uint8_t>(type));
  for (const Field* f : {&OldApt::DATE_TEXT_1, &OldApt::DATE_TEXT_2, &OldApt::DATE_TEXT_3})
    rec::SetText(p, *f, "03/15/88");
  rec::SetText(p, OldApt::DOC_NO, "INV-1");
  rec::SetText(p, OldApt::DESCRIPTION, "Paper");
  bcd(OldApt::DR_AMOUNT, dr);
  bcd(OldApt::CR_AMOUNT, cr);
  bcd(OldApt::DEDUCTION, deduction);
  bcd(OldApt::CHECK_NO, check_no);
  return r;
}

TEST(OrvdumpSummary, SmallApSetWithKnownTotals) {
  ScratchDir before, after;
  before.WriteRecords("ACME.APT", {Bytes(OldApt::kSize, 0), Bytes(OldApt::kSize, 0),
                                   OldAptRecord(0, ' ', 'I', "100.00", "100.00", "2.00", "1234"),
                                   OldAptRecord(1, ' ', 'I', "7.00", "7.00", "0", "99"),
                                   OldAptRecord(0, 'A', 'P', "40.00", "0", "0", "0"),
                                   OldAptRecord(0, 'Z', 'P', "0", "40.25", "0", "0")});
  struct Want {
    const char* key;
    const char* value;
  };
  const Want kWant[] = {{"A/P transactions", "3"},
                        {"A/P deleted records", "1"},
                        {"A/P debits", "14000"},
                        {"A/P credits", "14025"},
                        {"A/P paid batches", "1"},
                        {"A/P payments less deductions", "9800"},
                        {"A/P batches with payment batches", "3"}};
  auto single =
      Orvdump({"--summary", "--format", "json", before.path().string(), "ACME"}, before.path());
  ASSERT_EQ(single.exit_code, 0) << single.out;
  const Json files = ParseJson(single.out)["summary"]["files"];
  ASSERT_EQ(files.items.size(), 1u);
  EXPECT_EQ(files.items[0]["layout"].text, "OldApt");
  for (const Want& w : kWant) {
    bool found = false;
    for (const Json& t : files.items[0]["totals"].items)
      if (t["label"].text == w.key) {
        found = true;
        EXPECT_EQ(t["amount"]["value"].text, w.value) << w.key;
      }
    EXPECT_TRUE(found) << w.key;
  }

  CopyFiles(before, after);
  auto run = RunBuilt(BuiltProgram("convert"), {}, after.path(), "ACME\n");
  ASSERT_EQ(run.exit_code, 0) << run.out;
  int exit_code = -1;
  const Json s = SummaryJson(before, after, &exit_code);
  EXPECT_EQ(exit_code, 0);
  for (const Want& w : kWant) {
    const Json* c = FindCheck(s, w.key);
    if (std::string(w.key) == "A/P deleted records") {
      EXPECT_EQ(c, nullptr) << "only the old file has deleted records";
      continue;
    }
    ASSERT_NE(c, nullptr) << w.key;
    EXPECT_EQ((*c)["new"]["value"].text, w.value) << w.key;
    EXPECT_TRUE((*c)["balanced"].boolean) << w.key;
  }
}

// An old amount with more than two decimals is no whole number of cents: both sides
// round it to the cent and mark their totals, and the check still balances.
TEST(OrvdumpSummary, FractionsOfCentsAreRoundedAndMarked) {
  ScratchDir before, after;
  Bytes r(OldGlt::kSize, 0);
  rec::SetInt16(r.data(), OldGlt::YEAR, 88);
  rec::SetInt16(r.data(), OldGlt::MONTH, 3);
  rec::SetInt16(r.data(), OldGlt::DAY, 1);
  rec::SetByte(r.data(), OldGlt::BATCH_MARK, 'A');
  rec::SetByte(r.data(), OldGlt::SOURCE, 'G');
  rec::SetInt16(r.data(), OldGlt::DR_ACCOUNT, 6100);
  rec::SetInt16(r.data(), OldGlt::CR_ACCOUNT, 1000);
  const Bcd10Bytes amount = EncodeBcd("10.005");
  std::copy(amount.begin(), amount.end(), rec::Bytes(r.data(), OldGlt::DR_AMOUNT));
  std::copy(amount.begin(), amount.end(), rec::Bytes(r.data(), OldGlt::CR_AMOUNT));
  before.WriteRecords("ACME.GLT", {Bytes(OldGlt::kSize, 0), Bytes(OldGlt::kSize, 0), r});
  CopyFiles(before, after);
  auto run = RunBuilt(BuiltProgram("convert"), {}, after.path(), "ACME\n");
  ASSERT_EQ(run.exit_code, 0) << run.out;
  int exit_code = -1;
  const Json s = SummaryJson(before, after, &exit_code);
  EXPECT_EQ(exit_code, 0);
  for (const char* key : {"G/L debits", "G/L credits"}) {
    const Json* c = FindCheck(s, key);
    ASSERT_NE(c, nullptr) << key;
    EXPECT_EQ((*c)["old"]["value"].text, "1001") << key;
    EXPECT_EQ((*c)["new"]["value"].text, "1001") << key;
    EXPECT_TRUE((*c)["old"]["inexact"].boolean) << key;
    EXPECT_TRUE((*c)["balanced"].boolean) << key;
  }
  auto text = Orvdump(
      {"--summary", "--before", before.path().string(), "--after", after.path().string(), "ACME"},
      before.path());
  EXPECT_NE(text.out.find("10.01~"), std::string::npos) << text.out;
}

// Splits at line feeds. The line feed at the end of the output adds no empty line, so the size is
// the number of lines printed. It takes no notice of quotes, so a field must not contain a line
// break.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// In days since 1 January 1600; the dump is expected to show it as 10-01-1988, with the day first.
constexpr DayNumber k10Jan1988 = 141723;

// A new G/L transaction file of two lines: a text with a comma and quotes, a text in
// the PC character set, a date and no date, and amounts in cents.
void WriteSmallNewGlt(const ScratchDir& d) {
  Bytes header(NewGlt::kSize, 0);
  // Lets the test of --headers tell a header that was read from one that is all zero.
  rec::SetInt32(header.data(), GltHeader::BATCH_COUNT, 1);
  Bytes a(NewGlt::kSize, 0), b(NewGlt::kSize, 0);
  rec::SetInt32(a.data(), NewGlt::ENTRY_NO, 101);
  rec::SetByte(a.data(), NewGlt::SOURCE, 'G');
  rec::SetInt32(a.data(), NewGlt::TRANS_DATE, k10Jan1988);
  rec::SetText(a.data(), NewGlt::DESCRIPTION, "RENT, \"MAIN\" ST");
  rec::SetText(a.data(), NewGlt::REF_CODE, "AB");
  rec::SetText(a.data(), NewGlt::LINE_TEXT, "BANK");
  rec::SetInt32(a.data(), NewGlt::ACCOUNT_NO, 1000);
  rec::SetByte(a.data(), NewGlt::DR_CR, 'D');
  // 5000 cents. The dump shows stored values, so it is expected as "5000" and not as 50.00.
  rec::SetReal6(a.data(), NewGlt::AMOUNT, Real6::FromDouble(5000));
  rec::SetByte(a.data(), NewGlt::LINE_MARK, 'Y');
  rec::SetInt32(b.data(), NewGlt::STATUS, 9);
  rec::SetInt32(b.data(), NewGlt::ENTRY_NO, 102);
  rec::SetByte(b.data(), NewGlt::SOURCE, 'P');
  // The special day number for no date, which the dump must write as "none".
  rec::SetInt32(b.data(), NewGlt::TRANS_DATE, kNoDate);
  // The byte 0x9A must come out as the two UTF-8 bytes C3 9C, so the dump has to translate the
  // text and not just copy it.
  rec::SetText(b.data(), NewGlt::DESCRIPTION,
               "M\x9A"
               "LLER");  // code page 437: U with umlaut
  // Negative numbers in an account and an amount check that the signs are kept.
  rec::SetInt32(b.data(), NewGlt::ACCOUNT_NO, -5);
  rec::SetByte(b.data(), NewGlt::DR_CR, 'C');
  rec::SetReal6(b.data(), NewGlt::AMOUNT, Real6::FromDouble(-1234));
  rec::SetByte(b.data(), NewGlt::LINE_MARK, ' ');
  d.WriteRecords("ACME.GLT", {header, a, b});
}

// The values of the two records, field by field in layout order.
const std::vector<std::vector<std::string>> kSmallGltValues = {
    {"1", "0", "101", "G", "10-01-1988", "RENT, \"MAIN\" ST", "AB", "BANK", "1000", "D", "5000",
     "Y"},
    {"2", "9", "102", "P", "none", "M\xC3\x9CLLER", "", "", "-5", "C", "-1234", " "},
};

std::vector<std::string> ExpectedColumns() {
  std::vector<std::string> names{"RECORD"};
  for (const Field& f : NewGlt::kFields) names.emplace_back(f.name);
  return names;
}

#ifdef ORV_FAILING_NEW
// An allocation failing at moments spread over a summary: orvdump ends as done or with
// status 1 and a line that says so, never as a crash.
TEST(OrvdumpSummary, AnAllocationFailingAnywhereIsAFailureNeverACrash) {
  if (kBuiltWithSanitizer) GTEST_SKIP() << "the sanitizer must be loaded first";
  ScratchDir before, after;
  SampleBeforeAndAfter(before, after, "");
  const std::vector<std::string> args = {"--summary", "--before", before.path().string(),
                                         "--after", after.path().string(), "ACME"};
  const long total = AllocationsOf(BuiltProgram("orvdump"), args, before.path(), "");
  ASSERT_GT(total, 100);
  int out_of_memory = 0;
  constexpr int kMoments = 10;
  for (int i = 1; i < kMoments; ++i) {
    const long nth = total * i / kMoments;
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(total) + " fails");
    const ProgramRun r = RunBuilt(BuiltProgram("orvdump"), args, before.path(), "", FailingNew(nth));
    ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code << "\n" << r.out;
    if (r.exit_code == 1) {
      EXPECT_NE(r.out.find("orvdump: out of memory\n"), std::string::npos) << r.out;
      ++out_of_memory;
    }
  }
  EXPECT_GT(out_of_memory, 0);
}
#endif

TEST(OrvdumpDump, CsvReadsBackWithTheLayoutsFields) {
  ScratchDir d;
  WriteSmallNewGlt(d);
  auto r = Orvdump({"--format", "csv", "ACME.GLT"}, d.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto lines = Lines(r.out);
  // One line of column names and two records. The header record is not dumped unless asked for.
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(CsvFields(lines[0]), ExpectedColumns());
  EXPECT_EQ(CsvFields(lines[1]), kSmallGltValues[0]);
  EXPECT_EQ(CsvFields(lines[2]), kSmallGltValues[1]);
}

TEST(OrvdumpDump, JsonReadsBackWithTheLayoutsFields) {
  ScratchDir d;
  WriteSmallNewGlt(d);
  auto r = Orvdump({"--format", "json", "ACME.GLT"}, d.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto lines = Lines(r.out);
  // JSON needs no line of names, so there are just the two records, each a complete object on its
  // own line.
  ASSERT_EQ(lines.size(), 2u) << r.out;
  const std::vector<std::string> columns = ExpectedColumns();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    SCOPED_TRACE(n);
    const Json o = ParseJson(lines[n]);
    // The counts must agree before the loop uses one index for both lists. Members are kept in the
    // order written, so the order of the columns is tested too.
    ASSERT_EQ(o.members.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(o.members[i].first, columns[i]);
      EXPECT_EQ(o.members[i].second.text, kSmallGltValues[n][i]) << columns[i];
      // Only these columns are JSON numbers. Dates, texts and one-character marks must be quoted,
      // even when they could be read as something else.
      const bool number = columns[i] == "RECORD" || columns[i] == "STATUS" ||
                          columns[i] == "ENTRY_NO" || columns[i] == "ACCOUNT_NO" ||
                          columns[i] == "AMOUNT";
      EXPECT_EQ(o.members[i].second.type, number ? Json::Type::Number : Json::Type::String)
          << columns[i];
    }
  }
  // The header record on its own.
  auto h = Orvdump({"--format", "json", "--headers", "ACME.GLT"}, d.path());
  ASSERT_EQ(h.exit_code, 0) << h.out;
  // Parses the whole output at once, which also proves that only one record was printed.
  const Json header = ParseJson(h.out);
  EXPECT_EQ(header["RECORD"].text, "0");
  EXPECT_EQ(header["BATCH_COUNT"].text, "1");
}

// An old transaction: its date of three numbers is one column, and packed-decimal
// amounts are shown exactly, with all their decimals.
TEST(OrvdumpDump, OldRecordsShowTheirDatesAndExactAmounts) {
  ScratchDir d;
  Bytes r(OldGlt::kSize, 0);
  rec::SetInt16(r.data(), OldGlt::YEAR, 88);
  rec::SetInt16(r.data(), OldGlt::MONTH, 1);
  rec::SetInt16(r.data(), OldGlt::DAY, 10);
  rec::SetInt16(r.data(), OldGlt::DR_ACCOUNT, 6300);
  // A description of the bytes that old files hold: control codes, quotes, PC letters.
  rec::SetText(r.data(), OldGlt::DESCRIPTION, "\x01\"\x82\xff\\\x7f\t");
  const Bcd10Bytes dr = EncodeBcd("0.0765"), cr = EncodeBcd("-1234.5");
  std::copy(dr.begin(), dr.end(), rec::Bytes(r.data(), OldGlt::DR_AMOUNT));
  std::copy(cr.begin(), cr.end(), rec::Bytes(r.data(), OldGlt::CR_AMOUNT));
  d.WriteRecords("ACME.GLT", {Bytes(OldGlt::kSize, 0), Bytes(OldGlt::kSize, 0), r});
  auto out = Orvdump({"--format", "json", "ACME.GLT"}, d.path());
  ASSERT_EQ(out.exit_code, 0) << out.out;
  const Json o = ParseJson(out.out);
  EXPECT_EQ(o["RECORD"].text, "2");
  EXPECT_EQ(o["DATE"].text, "10-01-88");
  EXPECT_FALSE(o.Has("YEAR") || o.Has("MONTH") || o.Has("DAY"));
  EXPECT_EQ(o["DR_AMOUNT"].text, "0.0765");
  EXPECT_EQ(o["CR_AMOUNT"].text, "-1234.5");
  EXPECT_EQ(o["DR_ACCOUNT"].text, "6300");
  const std::string fault = StrictJsonFault(out.out, true);
  if (fault != "python3 is not installed") {
    EXPECT_EQ(fault, "") << out.out;
  }
}

// Telling old from new: by record size, by the header, and by --old, --new and --as.
struct IdentifyCase {
  const char* name;
  const char* file;
  // Builds the file's content when the test runs, so the table holds no ready-made files.
  std::function<Bytes()> bytes;
  std::vector<std::string> options;
  int exit_code;
  const char* expect;  // in the first line of the dump, or in the message
};

Bytes OldGltFile() {
  Bytes r(OldGlt::kSize, 0);
  rec::SetText(r.data(), OldGlt::DESCRIPTION, "PAYROLL");
  // Two header records, then the record (copied into place: g++ 12 at -O3 warns on an
  // insert at the end, -Warray-bounds).
  Bytes f(3 * OldGlt::kSize, 0);
  std::copy(r.begin(), r.end(), f.begin() + 2 * OldGlt::kSize);
  return f;
}
Bytes NewGltFile() {
  Bytes f(NewGlt::kSize, 0);
  Bytes r(NewGlt::kSize, 0);
  rec::SetInt32(r.data(), NewGlt::TRANS_DATE, k10Jan1988);
  rec::SetByte(r.data(), NewGlt::DR_CR, 'D');
  f.insert(f.end(), r.begin(), r.end());
  return f;
}

// The size is the first clue. OldGlt::kSize * NewGlt::kSize bytes divide evenly by both record
// sizes, and zero bytes do not settle it, so orvdump must ask for --old or --new. For
// TrailingBytes, 4 records and 7 bytes more leave a remainder of 7, which is reported while the
// whole records are still dumped with exit code 0.
const IdentifyCase kIdentifyCases[] = {
    {"OldBySize", "ACME.GLT", OldGltFile, {}, 0, "old .GLT G/L transactions, layout OldGlt"},
    {"NewBySize", "ACME.GLT", NewGltFile, {}, 0, "new .GLT G/L transactions, layout NewGlt"},
    {"MovedAside", "ACME.OLD", OldGltFile, {}, 0, "layout OldGlt"},
    {"CopyUnderAnotherName", "copy.bin", NewGltFile, {"--as", ".GLT"}, 0, "layout NewGlt"},
    {"BothFit",
     "ACME.GLT",
     [] { return Bytes(OldGlt::kSize * NewGlt::kSize, 0); },
     {},
     2,
     "--old or --new"},
    {"BothFitOld",
     "ACME.GLT",
     [] { return Bytes(OldGlt::kSize * NewGlt::kSize, 0); },
     {"--old"},
     0,
     "layout OldGlt"},
    {"BothFitNew",
     "ACME.GLT",
     [] { return Bytes(OldGlt::kSize * NewGlt::kSize, 0); },
     {"--new"},
     0,
     "layout NewGlt"},
    // A new-sized file whose header record is not a header: read as new, with a warning.
    {"NoHeader",
     "ACME.GLT",
     [] {
       Bytes f = NewGltFile();
       // The header is otherwise all zero, so this one byte is what makes record 0 unfit as a
       // header. The size still points to the new layout.
       f[0] = 1;
       return f;
     },
     {},
     0,
     "its record 0 is not a header"},
    {"TrailingBytes",
     "ACME.CHR",
     [] { return Bytes(4 * OldChr::kSize + 7, 0); },
     {},
     0,
     "is not a whole number of records; the last 7 bytes are not shown"},
    {"NeitherFits", "ACME.GLT", [] { return Bytes(100, 0); }, {}, 2, "suits none of"},
    {"UnknownExtension", "ACME.XYZ", NewGltFile, {}, 2, "no layout is known"},
    {"NewForcedOnOldFile",
     "ACME.CHR",
     [] { return Bytes(4 * OldChr::kSize, 0); },
     {"--new"},
     2,
     "no layout is known"},
};

// As for Tamper, failures then show the case's name and not raw bytes.
void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

class OrvdumpIdentifies : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(OrvdumpIdentifies, TheFilesLayout) {
  const IdentifyCase& c = GetParam();
  ScratchDir d;
  // Written under the case's own name, because the extension takes part in choosing the layout.
  d.Write(c.file, c.bytes());
  std::vector<std::string> args = c.options;
  args.emplace_back(c.file);
  auto r = Orvdump(args, d.path());
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  // The output holds both streams, so one search serves for text in the dump and for warnings or
  // errors.
  EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, OrvdumpIdentifies, ::testing::ValuesIn(kIdentifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of these must end with 2: no arguments, an unknown format, a summary without a set name,
// --before without --after, an unknown option and a file that does not exist.
TEST(OrvdumpUsage, WrongArgumentsExitWithTwo) {
  ScratchDir d;
  // The first element names its type in full because the loop's list takes its type from it; the
  // braced elements after it give nothing to deduce from.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--format", "xml", "A.GLT"},
                                               {"--summary", d.path().string()},
                                               {"--summary", "--before", d.path().string(), "ACME"},
                                               {"--bogus", "A.GLT"},
                                               {"missing.GLT"}}) {
    auto r = Orvdump(args, d.path());
    EXPECT_EQ(r.exit_code, 2) << r.out;
  }
  // Asking for help is not an error, so it ends with 0 and must show the form with two
  // directories.
  auto help = Orvdump({"--help"}, d.path());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--before DIR --after DIR NAME"), std::string::npos);
}

}  // namespace
}  // namespace orv::testing
