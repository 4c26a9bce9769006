// The reconciliation report of a conversion, on sets converted by the built programs:
// a correct conversion balances, with the differences that the conversion's rules make
// explained on the old records that make them (batches closed twice or never, budgets
// no account takes, a withholding table of another state left in the directory), while
// a converted set that lost a record or an amount afterwards does not balance; the
// report in its two forms and its one-line summary.
#include "convert/reconcile/reconcile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "common/bcd.h"
#include "common/layout.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "convert/ap_fixtures.h"
#include "convert/ar/ar_layouts.h"
#include "convert/gl/gl_layouts.h"
#include "convert/payroll/prt_layout.h"
#include "convert/reconcile/report.h"
#include "platform/dos/host_files.h"
#include "support/converted_set.h"
#include "tools/json_reader.h"

namespace orv::testing {
namespace {

using reconcile::Check;
using reconcile::ReconcileResult;
using reconcile::Status;

// Both directories are read when this is called, so a test may alter the set after the conversion
// and see the result here. Only files named in `s.written` are counted on the new side.
ReconcileResult ReconcileOf(const ConvertedSet& s) {
  return reconcile::Reconcile(s.old_files.path(), s.set.path(), "ACME", s.written);
}

// An unknown key fails the test without stopping it and gives null, so assert on the pointer
// before reading through it. It points into `r.checks`: keep the result in a variable that
// outlives it.
const Check* FindCheck(const ReconcileResult& r, const std::string& key) {
  for (const Check& c : r.checks)
    if (c.key == key) return &c;
  ADD_FAILURE() << "no check " << key;
  return nullptr;
}

// Unlike FindCheck, a name that is not found is no failure here; the caller decides what null
// means.
const reconcile::FileReport* FindFile(const reconcile::SideReport& side, const std::string& name) {
  for (const reconcile::FileReport& f : side.files)
    if (f.name == name) return &f;
  return nullptr;
}

// `n` counts from 0 at the start of the file, headers included, which is how an explanation
// numbers its records: with a size of 100, record 2 is bytes 200 to 299. There is no bounds check,
// so the whole record must lie inside the file.
Bytes RecordAt(const Bytes& file, std::size_t size, long n) {
  const auto at = file.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(n) * size);
  return Bytes(at, at + static_cast<std::ptrdiff_t>(size));
}

// The cast makes both sides unsigned, so a mark above 0x7F would compare correctly too. Case
// matters: 'z' is not 'Z'.
bool IsMark(const std::uint8_t* r, char c) {
  return rec::GetByte(r, OldApt::BATCH_MARK) == static_cast<std::uint8_t>(c);
}

// The parameter is the answers given to the conversion, so every expectation in the test has to
// hold for both of them.
class UnusualSet : public ::testing::TestWithParam<const char*> {};

// Every situation of --unusual at once: the report balances, and each explained record
// is one that the rule names.
TEST_P(UnusualSet, CorrectConversionBalancesWithTheRulesDifferencesExplained) {
  ConvertedSet s;
  s.MakeAndConvert({"--unusual"}, GetParam());
  // A fatal assertion inside a helper returns only from that helper, so the test has to ask and
  // leave by itself; otherwise it would go on with a half-made set.
  if (HasFatalFailure()) return;
  const ReconcileResult r = ReconcileOf(s);
  EXPECT_TRUE(r.AllRead());
  EXPECT_TRUE(r.Balanced());
  // Balanced() above already covers the whole report; the loop is there to name the check that
  // broke.
  for (const Check& c : r.checks) EXPECT_TRUE(c.Balanced()) << c.key;

  const Bytes apt = s.old_files.Read("ACME.APT");
  for (const char* key :
       {"A/P paid batches", "A/P batches with payment batches", "A/P payments less deductions"}) {
    SCOPED_TRACE(key);
    const Check* c = FindCheck(r, key);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->status(), Status::Explained);
    // Without this the test could pass on a set in which the rules changed nothing.
    EXPECT_NE(c->Difference().cents, 0) << "the set holds batches the rules change";
    // One explanation raises the figure (an extra closing writes an extra payment) and the other
    // lowers it (a paid batch left open writes none), so they stay apart instead of being netted
    // into one.
    EXPECT_EQ(c->explained.size(), 2u) << "batches closed twice and paid batches never closed";
  }
  const Check* paid = FindCheck(r, "A/P paid batches");
  ASSERT_NE(paid, nullptr);
  // The sign of the difference, after less before, tells the two reasons apart: below zero the
  // records named are the paid heads that got no payment, above zero they are the records that
  // closed a batch again.
  for (const reconcile::Explanation& e : paid->explained) {
    SCOPED_TRACE(e.reason);
    EXPECT_EQ(e.records.file, "ACME.APT");
    // This check counts batches, so each record named stands for exactly one: a difference of -3
    // must name 3 records.
    EXPECT_EQ(e.records.count, e.difference.cents < 0 ? -e.difference.cents : e.difference.cents);
    for (long n : e.records.numbers) {
      const Bytes rec = RecordAt(apt, OldApt::kSize, n);
      const std::uint8_t* p = rec.data();
      // Deleted records neither open nor close a batch, so none of them may serve as an
      // explanation.
      EXPECT_EQ(rec::GetInt16(p, OldApt::DELETED), 0) << n;
      if (e.difference.cents < 0) {
        // A paid head whose sides differ, so it does not close its batch itself.
        EXPECT_TRUE(IsMark(p, ' ') || IsMark(p, 'A')) << n;
        // The check number is held as BCD, and zero means that the batch was not paid. An unpaid
        // head has no payment to lose and would explain nothing.
        EXPECT_FALSE(BcdToReal(rec::Bytes(p, OldApt::CHECK_NO)).IsZero()) << n;
      } else {
        // Closing is not left to 'Z' alone: a head with equal sides closes its own batch, so a ' '
        // or 'A' record can be named here as well.
        EXPECT_TRUE(IsMark(p, 'Z') || IsMark(p, ' ') || IsMark(p, 'A')) << n;
      }
    }
  }

  const Check* budget = FindCheck(r, "G/L budget amounts");
  ASSERT_NE(budget, nullptr);
  EXPECT_EQ(budget->status(), Status::Explained);
  // An explained check still shows its two totals as they are; the explanation accounts for the
  // gap and does not adjust either figure.
  EXPECT_NE(budget->before, budget->after);

  // The other state's tables are listed, but only this run's count.
  const Check* tables = FindCheck(r, "withholding tables");
  ASSERT_NE(tables, nullptr);
  // Three on both sides: had a stale table been counted, the after figure would be higher and the
  // check would differ.
  EXPECT_EQ(tables->before.cents, 3);
  EXPECT_EQ(tables->after.cents, 3);
  for (const char* stale : {"STATE-NY.TAX", "CITY-NY.TAX"}) {
    const reconcile::FileReport* f = FindFile(r.after, stale);
    ASSERT_NE(f, nullptr) << stale;
    EXPECT_FALSE(f->counted) << stale;
  }
  ASSERT_NE(FindFile(r.after, "STATE-IL.TAX"), nullptr);
  EXPECT_TRUE(FindFile(r.after, "STATE-IL.TAX")->counted);

  // The duplicated account is a note on its two chart records.
  ASSERT_EQ(r.notes.size(), 1u);
  // The text is searched for the account number alone, so the wording of the note can change
  // without breaking the test.
  EXPECT_NE(r.notes[0].text.find("1010"), std::string::npos) << r.notes[0].text;
  EXPECT_EQ(r.notes[0].records.file, "ACME.CHR");
  EXPECT_EQ(r.notes[0].records.count, 2);
}

// The parameter itself becomes the end of the test's name. GoogleTest wants such names unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothAnswers, UnusualSet, ::testing::Values("yy", "nn"),
                         [](const auto& info) { return std::string(info.param); });

// The after side counts what the run wrote: the same directory with a stale table
// counted shows the false difference that listing it alone avoids.
TEST(Reconcile, AStaleTableCountsOnlyWhenTheRunWroteIt) {
  ConvertedSet s;
  s.MakeAndConvert({"--stale-tax-tables"}, "yy");
  if (HasFatalFailure()) return;
  // This secures the premise: the stale table is in the directory but not in the list of what the
  // run wrote.
  for (const std::string& w : s.written) EXPECT_NE(w, "STATE-NY.TAX");
  const ReconcileResult right = ReconcileOf(s);
  EXPECT_TRUE(right.Balanced());
  EXPECT_EQ(FindCheck(right, "withholding tables")->status(), Status::Balanced);

  // Only the list changes and the files stay as they were, so whatever differs between the two
  // reports comes from the list.
  std::vector<std::string> too_many = s.written;
  too_many.push_back("STATE-NY.TAX");
  const ReconcileResult wrong =
      reconcile::Reconcile(s.old_files.path(), s.set.path(), "ACME", too_many);
  const Check* tables = FindCheck(wrong, "withholding tables");
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(tables->status(), Status::Differs);
  // The three tables of the run and the stale one make 4, and no rule explains the extra one, so
  // the status is Differs and not Explained.
  EXPECT_EQ(tables->after.cents, 4);
  EXPECT_FALSE(wrong.Balanced());
}

// A file the run says it wrote but that is not there: the report cannot balance.
TEST(Reconcile, AWrittenFileThatIsGoneIsAProblem) {
  ConvertedSet s;
  s.MakeAndConvert({}, "yy");
  if (HasFatalFailure()) return;
  // It is removed after the conversion, so `s.written` still names it.
  std::filesystem::remove(s.set / "ACME.ART");
  const ReconcileResult r = ReconcileOf(s);
  EXPECT_FALSE(r.AllRead());
  EXPECT_FALSE(r.Balanced());
  // A file that could not be read leaves no figure to compare, which is reported as Missing and
  // not as a difference from zero.
  EXPECT_EQ(FindCheck(r, "A/R debits")->status(), Status::Missing);
  // Only the end of the line is matched, because the counts before it depend on how many checks
  // use the lost file.
  EXPECT_NE(reconcile::SummaryLine(r, "report.txt").find(" do not balance: see report.txt"),
            std::string::npos);
}

// Changes made to a correctly converted set afterwards: each shows as the check it
// breaks, by the amount of the change, explained differences or not.
struct Tamper {
  // It also ends the test's name, so use letters and digits only and no name twice.
  const char* name;
  // Called with the converted directory once the conversion is done; the old files are not passed
  // in.
  std::function<void(const ScratchDir& set)> change;
  const char* key;
  std::int64_t unexplained;  // after - before - explained, in cents or as a count
};

// The last data record of a file for which `pick` holds (0, and a failure, when none).
std::size_t LastRecordWhere(const Bytes& f, std::size_t size,
                            const std::function<bool(const std::uint8_t*)>& pick) {
  // The test comes before the decrement, so a file of 4 records is tried at 3, 2 and 1. Record 0
  // is never tried, which leaves 0 free to mean that nothing was found. An empty file ends the
  // loop at once, and a partial record at the end is dropped by the division.
  for (std::size_t n = f.size() / size; n-- > 1;)
    if (pick(f.data() + n * size)) return n;
  ADD_FAILURE() << "no such record";
  return 0;
}

void ChangeRecord(const ScratchDir& d, const std::string& file, std::size_t size,
                  const std::function<bool(const std::uint8_t*)>& pick,
                  const std::function<void(std::uint8_t*)>& change) {
  // The record is edited in memory and the whole file written back at its old length. When nothing
  // matches, the failure is already recorded and the file goes back unchanged.
  Bytes f = d.Read(file);
  if (const std::size_t n = LastRecordWhere(f, size, pick)) change(f.data() + n * size);
  d.Write(file, f);
}

void DropRecord(const ScratchDir& d, const std::string& file, std::size_t size,
                const std::function<bool(const std::uint8_t*)>& pick) {
  Bytes f = d.Read(file);
  if (const std::size_t n = LastRecordWhere(f, size, pick)) {
    // The records after it move down and the file gets one record shorter. Nothing else is
    // adjusted, the header included.
    const auto at = f.begin() + static_cast<std::ptrdiff_t>(n * size);
    f.erase(at, at + static_cast<std::ptrdiff_t>(size));
  }
  d.Write(file, f);
}

bool IsPaymentRecord(const std::uint8_t* r) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // same words later in the description do not count.
  return rec::GetText(LineOf(r, NewApt::LINE_1), TransactionLine::DESCRIPTION)
             .rfind("A/P Payment, Vendor#", 0) == 0;
}

// The sum is made as a double and stored as a Real6 again; whole cents of this size are exact in
// both, so 12000 less 500 is 11500 with no rounding. `i` picks the element when the field is an
// array.
void AddCents(std::uint8_t* r, const Field& f, double cents, int i = 0) {
  rec::SetReal6(r, f, Real6::FromDouble(rec::GetReal6(r, f, i).ToDouble() + cents), i);
}

// Each row touches one record, so the effect is known beforehand: a lost record moves a count by
// 1, and an edited amount moves a total by that many cents, -500 being 5.00 less.
const Tamper kTampers[] = {
    {"PaymentRecordLost",
     [](const ScratchDir& d) { DropRecord(d, "ACME.APT", NewApt::kSize, IsPaymentRecord); },
     "A/P paid batches", -1},
    {"PaymentLowered",
     [](const ScratchDir& d) {
       ChangeRecord(d, "ACME.APT", NewApt::kSize, IsPaymentRecord, [](std::uint8_t* r) {
         AddCents(LineOf(r, NewApt::LINE_1), TransactionLine::AMOUNT, -500);
       });
     },
     "A/P payments less deductions", -500},
    {"ApTransactionLost",
     [](const ScratchDir& d) {
       // Payments are left out of the pick because losing one is the first row's case, which shows
       // under another key.
       DropRecord(d, "ACME.APT", NewApt::kSize,
                  [](const std::uint8_t* r) { return !IsPaymentRecord(r); });
     },
     "A/P transactions", -1},
    {"ArTransactionLost",
     [](const ScratchDir& d) {
       DropRecord(d, "ACME.ART", NewArt::kSize, [](const std::uint8_t*) { return true; });
     },
     "A/R transactions", -1},
    {"GlDebitLowered",
     [](const ScratchDir& d) {
       ChangeRecord(
           d, "ACME.GLT", NewGlt::kSize,
           [](const std::uint8_t* r) {
             // Only a debit will do: the same change to a credit would leave the debit total as it
             // was.
             return rec::GetByte(r, NewGlt::DR_CR) == std::uint8_t{'D'};
           },
           [](std::uint8_t* r) { AddCents(r, NewGlt::AMOUNT, -1234); });
     },
     "G/L debits", -1234},
    {"BudgetRaised",
     [](const ScratchDir& d) {
       // Element 3 is the fourth budget of the record, so a report that summed only the first
       // would miss this change.
       ChangeRecord(
           d, "ACME.GLA", NewGla::kSize, [](const std::uint8_t*) { return true; },
           [](std::uint8_t* r) { AddCents(r, NewGla::BUDGET, 100, 3); });
     },
     "G/L budget amounts", 100},
    {"PayEarningLowered",
     [](const ScratchDir& d) {
       ChangeRecord(
           d, "ACME.PRT", NewPrt::kSize, [](const std::uint8_t*) { return true; },
           [](std::uint8_t* r) { AddCents(r, NewPrt::EARNING, -500, 0); });
     },
     "payroll earnings", -500},
};

// GoogleTest finds this by the namespace of its argument, so it must stay beside Tamper; without
// it a failure would print the raw bytes of the struct.
void PrintTo(const Tamper& t, std::ostream* os) { *os << t.name; }

class ReconcileCatches : public ::testing::TestWithParam<Tamper> {};

TEST_P(ReconcileCatches, AChangeToTheConvertedSet) {
  const Tamper& t = GetParam();
  ConvertedSet s;
  s.MakeAndConvert({"--unusual"}, "yy");
  if (HasFatalFailure()) return;
  t.change(s.set);
  const ReconcileResult r = ReconcileOf(s);
  EXPECT_FALSE(r.Balanced());
  const Check* c = FindCheck(r, t.key);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->status(), Status::Differs);
  EXPECT_EQ(c->Unexplained().cents, t.unexplained);
  EXPECT_GE(r.Unbalanced(), 1);
  EXPECT_LT(r.Unbalanced(), static_cast<long>(r.checks.size()) / 2) << "the rest still balances";
  EXPECT_EQ(FindCheck(r, "configuration records")->status(), Status::Balanced);
  EXPECT_EQ(reconcile::SummaryLine(r, "/b/report.txt"),
            std::to_string(r.Unbalanced()) + " of " + std::to_string(r.ComparedCount()) +
                " checks do not balance: see /b/report.txt");
}

INSTANTIATE_TEST_SUITE_P(Changes, ReconcileCatches, ::testing::ValuesIn(kTampers),
                         [](const auto& info) { return std::string(info.param.name); });

// Each batch pattern on its own, converted by the built program: the report's reading of
// the rules agrees with what the conversion wrote, and says what changed.
struct BatchCase {
  const char* name;
  // In file order and without the headers. The order carries the meaning: a closing belongs to the
  // last live head before it.
  std::vector<OldApTransaction> records;
  // The number must be on the head itself: in CheckOnTheClosingOnly the head has "0" and the
  // closing "15", and the count is 0.
  long paid_heads;  // live heads with a check number
  // One for each closing of a paid batch, not one for each batch, so it can be above or below
  // `paid_heads`.
  long payments;    // payment records the conversion writes
};

// The amounts and the check number are decimal text, and a check of "0" means unpaid. Fields not
// set here keep the defaults of OldApTransaction.
OldApTransaction Apt(char mark, const char* dr, const char* cr, const char* check,
                     std::int16_t deleted = 0) {
  OldApTransaction t;
  t.mark = mark;
  t.dr_amount = dr;
  t.cr_amount = cr;
  t.check_no = check;
  t.deleted = deleted;
  return t;
}

// A live ' ' or 'A' opens a batch, and closes it too if its sides are equal; a live 'Z' closes the
// batch open before it, again if need be. So 'A' 10.00/9.00 with check 11 and two 'Z' gives 2
// payments for 1 head, while a new head before any 'Z' gives 0. Deleted records are passed over:
// after a deleted head, the next 'Z' falls to the batch before it, which gives 2. Lower-case marks
// neither open nor close.
const BatchCase kBatchCases[] = {
    {"PaidHeadOfItsOwn", {Apt(' ', "10.00", "10.00", "11")}, 1, 1},
    {"PaidHeadOfItsOwnThenZ",
     {Apt(' ', "10.00", "10.00", "11"), Apt('Z', "1.00", "1.00", "0")},
     1,
     2},
    {"EqualSidesHeadThenZ",
     {Apt('A', "10.00", "10.00", "11"), Apt('Z', "1.00", "1.00", "0")},
     1,
     2},
    {"ClosedByZ",
     {Apt('A', "10.00", "9.00", "11"), Apt('B', "1.00", "1.00", "0"),
      Apt('Z', "1.00", "1.00", "0")},
     1,
     1},
    {"ClosedTwiceByZ",
     {Apt('A', "10.00", "9.00", "11"), Apt('Z', "1.00", "1.00", "0"),
      Apt('Z', "1.00", "1.00", "0")},
     1,
     2},
    {"NextHeadBeforeTheClosing",
     {Apt('A', "10.00", "9.00", "11"), Apt('B', "1.00", "1.00", "0"),
      Apt(' ', "5.00", "5.00", "0")},
     1,
     0},
    {"LastBatchNeverClosed",
     {Apt(' ', "5.00", "5.00", "0"), Apt('A', "10.00", "9.00", "11"),
      Apt('B', "1.00", "1.00", "0")},
     1,
     0},
    {"DeletedClosing",
     {Apt('A', "10.00", "9.00", "11"), Apt('Z', "1.00", "1.00", "0", 1),
      Apt('Z', "1.00", "1.00", "0")},
     1,
     1},
    {"OnlyClosingDeleted",
     {Apt('A', "10.00", "9.00", "11"), Apt('Z', "1.00", "1.00", "0", 1)},
     1,
     0},
    {"DeletedHeadsClosingClosesTheBatchBefore",
     {Apt('A', "10.00", "9.00", "11"), Apt('Z', "1.00", "1.00", "0"),
      Apt('A', "8.00", "7.00", "12", 1), Apt('Z', "1.00", "1.00", "0")},
     1,
     2},
    {"ClosingBeforeAnyHead",
     {Apt('Z', "1.00", "1.00", "13"), Apt('B', "1.00", "1.00", "14")},
     0,
     0},
    {"LowerCaseMarks",
     {Apt('A', "10.00", "9.00", "11"), Apt('z', "1.00", "1.00", "0"), Apt('a', "1.00", "1.00", "0"),
      Apt('Z', "1.00", "1.00", "0")},
     1,
     1},
    {"CheckOnTheClosingOnly",
     {Apt('A', "10.00", "9.00", "0"), Apt('Z', "1.00", "1.00", "15")},
     0,
     0},
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchRules : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchRules, TheReportReadsTheBatchesAsTheConversionDoes) {
  const BatchCase& bc = GetParam();
  ConvertedSet s;
  std::vector<Bytes> data;
  for (const OldApTransaction& t : bc.records) data.push_back(AptRecord(t));
  // This is the only old file in the set, so the result rests on the batch pattern alone.
  s.old_files.WriteRecords("ACME.APT", WithHeaders(OldApt::kSize, 2, data));
  s.Convert("");
  if (HasFatalFailure()) return;
  const ReconcileResult r = ReconcileOf(s);
  // This holds for the patterns whose counts differ as well, because the rules explain the whole
  // of the gap.
  EXPECT_TRUE(r.Balanced());
  const Check* paid = FindCheck(r, "A/P paid batches");
  ASSERT_NE(paid, nullptr);
  EXPECT_EQ(paid->before.cents, bc.paid_heads);
  EXPECT_EQ(paid->after.cents, bc.payments);
  EXPECT_EQ(paid->status(), bc.paid_heads == bc.payments ? Status::Balanced : Status::Explained);
  // After less before: ClosedTwiceByZ gives 2 - 1 = 1, NextHeadBeforeTheClosing 0 - 1 = -1.
  EXPECT_EQ(paid->Explained().cents, bc.payments - bc.paid_heads);
  const Check* payments = FindCheck(r, "A/P payments less deductions");
  ASSERT_NE(payments, nullptr);
  // The money has to agree as well as the count. The table gives no amounts, so only the balance
  // is asked for.
  EXPECT_TRUE(payments->Balanced());
}

INSTANTIATE_TEST_SUITE_P(Patterns, BatchRules, ::testing::ValuesIn(kBatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A budget without a chart is not converted: the whole of it is explained, and there is
// no new file to compare it with.
TEST(Reconcile, ABudgetWithoutAChartIsExplainedWhole) {
  ConvertedSet s;
  const ProgramRun made =
      RunBuilt(BuiltProgram("mkdataset"), {s.old_files.path().string()}, s.old_files.path(), "");
  ASSERT_EQ(made.exit_code, 0) << made.out;
  for (const std::string& name : s.old_files.Files())
    if (name != "ACME.BUD") std::filesystem::remove(s.old_files / name);
  s.Convert("");
  if (HasFatalFailure()) return;
  const ReconcileResult r = ReconcileOf(s);
  const Check* budget = FindCheck(r, "G/L budget amounts");
  ASSERT_NE(budget, nullptr);
  // No after figure is not the same as an after figure of zero, nor as a written file that is
  // gone, which would be Missing.
  EXPECT_FALSE(budget->has_after);
  EXPECT_EQ(budget->status(), Status::Explained);
  ASSERT_EQ(budget->explained.size(), 1u);
  EXPECT_NE(budget->explained[0].reason.find("no chart of accounts"), std::string::npos);
  EXPECT_TRUE(r.Balanced());
}

// The report in its fixed names, the JSON read back, and the summary line.
TEST(ReconcileReport, BothFormsAndTheSummaryLine) {
  ConvertedSet s;
  s.MakeAndConvert({"--unusual"}, "yy");
  if (HasFatalFailure()) return;
  const ReconcileResult r = ReconcileOf(s);
  ScratchDir backup;
  ASSERT_EQ(reconcile::WriteReport(r, backup.path()), 0);
  EXPECT_EQ(backup.Files(), (std::vector<std::string>{"report.html", "report.json", "report.txt"}));

  const Bytes json_bytes = backup.Read("report.json");
  const Json j = ParseJson(std::string(json_bytes.begin(), json_bytes.end()));
  EXPECT_TRUE(j["balanced"].boolean);
  EXPECT_EQ(j["format"].text, "orv-reconciliation");
  EXPECT_EQ(j["version"].text, "1");
  EXPECT_EQ(j["set"].text, "ACME");
  ASSERT_EQ(j["checks"].items.size(), r.checks.size());
  for (std::size_t i = 0; i < r.checks.size(); ++i) {
    const Json& c = j["checks"].items[i];
    EXPECT_EQ(c["label"].text, r.checks[i].key);
    EXPECT_EQ(c["id"].text, reconcile::CheckId(r.checks[i].key));
    EXPECT_TRUE(c["balanced"].boolean) << r.checks[i].key;
    EXPECT_EQ(c["old"]["value"].type, Json::Type::Number) << r.checks[i].key;
    EXPECT_EQ(c["new"]["value"].type, Json::Type::Number) << r.checks[i].key;
    EXPECT_EQ(c["status"].text == "explained", !r.checks[i].explained.empty()) << r.checks[i].key;
    for (const Json& e : c["explained"].items) {
      EXPECT_FALSE(e["reason"].text.empty());
      EXPECT_FALSE(e["records"].items.empty());
      EXPECT_EQ(e["difference"]["value"].type, Json::Type::Number);
    }
  }
  EXPECT_EQ(j["notes"].items.size(), 1u);

  const Bytes text_bytes = backup.Read("report.txt");
  const std::string text(text_bytes.begin(), text_bytes.end());
  const std::string n = std::to_string(r.ComparedCount());
  EXPECT_NE(text.find("All " + n + " checks balance."), std::string::npos) << text;
  EXPECT_NE(text.find("STATE-NY.TAX"), std::string::npos) << text;
  EXPECT_NE(text.find("not written by this conversion: not counted"), std::string::npos);
  EXPECT_NE(text.find("explained"), std::string::npos);

  const std::string path = (backup / "report.txt").string();
  EXPECT_EQ(reconcile::SummaryLine(r, path),
            "All " + n + " checks balance, " + std::to_string(r.ExplainedCount()) +
                " of them by differences the conversion explains: see " + path);

  // A write that fails, at each step (the three forms' new contents, then their renames in
  // turn): its error is the result, no hidden file is left behind, and only the forms
  // renamed before the failure are in place.
  for (long step = 1; step <= 6; ++step) {
    ScratchDir dir;
    HostTrace trace;
    trace.fail_at = step;
    EXPECT_EQ(reconcile::WriteReport(r, dir.path(), {.trace = &trace}), ENOSPC) << step;
    EXPECT_EQ(dir.Files().size(), static_cast<std::size_t>(std::max(0L, step - 4))) << step;
  }
  EXPECT_NE(reconcile::WriteReport(r, backup / "no such folder"), 0);

  // Made at the same time, the forms are the same bytes; a failure is still the result.
  ScratchDir at_once;
  ASSERT_EQ(reconcile::WriteReport(r, at_once.path(), {.at_once = true}), 0);
  for (const char* form : {"report.txt", "report.json", "report.html"})
    EXPECT_EQ(at_once.Read(form), backup.Read(form)) << form;
  EXPECT_NE(reconcile::WriteReport(r, backup / "no such folder", {.at_once = true}), 0);
}

// A set whose rules change no total: the plain line.
TEST(ReconcileReport, APlainSetSaysAllChecksBalance) {
  ConvertedSet s;
  const ProgramRun made =
      RunBuilt(BuiltProgram("mkdataset"), {s.old_files.path().string()}, s.old_files.path(), "");
  ASSERT_EQ(made.exit_code, 0) << made.out;
  std::filesystem::remove(s.old_files / "ACME.BUD");  // its budgets are what the rules change
  s.Convert("yy");
  if (HasFatalFailure()) return;
  const ReconcileResult r = ReconcileOf(s);
  EXPECT_EQ(r.ExplainedCount(), 0);
  EXPECT_EQ(reconcile::SummaryLine(r, "report.txt"),
            "All " + std::to_string(r.ComparedCount()) + " checks balance.");
}

}  // namespace
}  // namespace orv::testing
