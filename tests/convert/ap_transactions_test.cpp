// The A/P transaction converter: batches, the distribution lines, the text dates and
// the payment records.
#include "convert/ap/ap_transactions.h"

#include <gtest/gtest.h>

#include "ap_fixtures.h"
#include "convert/number_map.h"
#include "support/day_numbers.h"

namespace orv {
namespace {

using testing::AptRecord;
using testing::Bytes;
using testing::ExpectGapsZero;
using testing::LineAt;
using testing::LineFields;
using testing::OldApTransaction;
using testing::TestRun;
using testing::WithHeaders;

// Day numbers of the dates in the fixtures.
using namespace testing::days;

using testing::Row;

// Runs the converter on a file in the test's own directory and hands back what it wrote. The A/P
// account is 2100, which differs from the 5000 and 2000 of the default records, so a line booked
// from the configuration can be told from one booked from the record.
struct ApTransactionRun {
  TestRun t;
  ApTransactionRun() {
    t.run.DataSetName = "ACME";
    t.run.ApConfigAccount = 2100;
  }
  // Input and output have the same name, ACME.APT: the records are written there behind two
  // headers and the converted file is read back from there. In the result, element 0 is the new
  // header record and the entries start at element 1.
  std::vector<Bytes> Convert(const std::vector<OldApTransaction>& old) {
    std::vector<Bytes> data;
    for (const OldApTransaction& o : old) data.push_back(AptRecord(o));
    t.dir.WriteRecords("ACME.APT", WithHeaders(OldApt::kSize, 2, data));
    ConvertApTransactions(t.run);
    std::vector<Bytes> recs = t.dir.Records("ACME.APT", NewApt::kSize);
    // The file length must be a whole number of new records, so a partial record at the end or
    // rest of the longer input would show up here.
    EXPECT_EQ(t.dir.Read("ACME.APT").size(), recs.size() * NewApt::kSize);
    return recs;
  }
  std::string Screen() const { return t.m.screen.Text(); }
};

// Compares the whole of record zero, not just the count: the bytes outside BATCH_COUNT must be
// zero. A payment adds a batch of its own, so the count can be higher than the number of old
// batches. The at() call throws on an empty result instead of reading past it.
void ExpectHeader(const std::vector<Bytes>& recs, std::int32_t batches) {
  Bytes expected(NewApt::kSize, 0);
  rec::SetInt32(expected.data(), NewTransactionHeader::BATCH_COUNT, batches);
  EXPECT_EQ(recs.at(0), expected);
}
// An entry number is the batch number times 100 plus the line's place in its batch: 103 is the
// third line of batch 1, 201 the first line of batch 2.
std::int32_t EntryNo(const Bytes& r) { return rec::GetInt32(r.data(), NewApt::ENTRY_NO); }
std::string Vendor(const Bytes& r) { return rec::GetText(r.data(), NewApt::VENDOR_NO); }
char Type(const Bytes& r) { return static_cast<char>(rec::GetByte(r.data(), NewApt::TRANS_TYPE)); }
// Amounts are expected in cents: the old text "100.00" becomes 10000.
LineFields Line(std::string ref, std::string text, std::int32_t account, char side, double cents) {
  return {std::move(ref), std::move(text), account, side, Real6::FromDouble(cents)};
}

TEST(ConvertApTransactions, AnUnpaidInvoiceFieldByField) {
  ApTransactionRun a;
  OldApTransaction o;  // " ", "I", 5000 / 2000, 100.00 on both sides, no check
  std::vector<Bytes> recs = a.Convert({o});
  ASSERT_EQ(recs.size(), 2u);
  ExpectHeader(recs, 1);
  const Bytes& n = recs[1];
  EXPECT_EQ(rec::GetInt32(n.data(), NewApt::STATUS), 0);
  EXPECT_EQ(EntryNo(n), 101);
  EXPECT_EQ(Vendor(n), "     7");
  EXPECT_EQ(Type(n), 'I');
  EXPECT_EQ(rec::GetInt32(n.data(), NewApt::TRANS_DATE), k15Jun1987);
  EXPECT_EQ(rec::GetInt32(n.data(), NewApt::DATE_2), k30Apr1987);  // 04/31/87 repaired
  EXPECT_EQ(rec::GetReal6(n.data(), NewApt::RATE), Real6::FromDouble(1.5));
  EXPECT_EQ(rec::GetInt32(n.data(), NewApt::DATE_3), k1Jan1980);
  EXPECT_EQ(rec::GetText(n.data(), NewApt::DOC_NO), "INV-1");
  EXPECT_EQ(rec::GetText(n.data(), NewApt::DOC_NO_2), "PO-9");
  // Type "I" puts the credit side into the first line, so account 2000 stands before 5000.
  EXPECT_EQ(LineAt(n, NewApt::LINE_1), Line("AB1", "Office supplies", 2000, 'C', 10000));
  // An entry fills its first and third line; the 47 bytes from offset 103 up to 150 stay zero.
  EXPECT_EQ(Bytes(n.begin() + 103, n.begin() + 150), Bytes(47, 0));
  EXPECT_EQ(LineAt(n, NewApt::LINE_3), Line("AB1", "Office supplies", 5000, 'D', 10000));
  EXPECT_EQ(rec::GetByte(n.data(), NewApt::EXTRA_CODE), 'X');
  ExpectGapsZero(n, NewApt::kLayout);
  // The new file takes over the name of the input, and ACME.OLD stands beside it after the run.
  // Comparing the full list also shows that no work file is left behind.
  EXPECT_EQ(a.t.dir.Files(), (std::vector<std::string>{"ACME.APT", "ACME.OLD"}));
}

// A check number makes the converter write a second entry after the invoice. It takes the next
// batch number, turns the sides of the two accounts round and keeps the values of the invoice that
// it does not set itself.
TEST(ConvertApTransactions, APaidBatchGetsItsPaymentInABatchOfItsOwn) {
  ApTransactionRun a;
  OldApTransaction o;
  o.check_no = "1234";
  o.deduction = "2.00";
  std::vector<Bytes> recs = a.Convert({o});
  ASSERT_EQ(recs.size(), 3u);
  ExpectHeader(recs, 2);
  const Bytes& p = recs[2];
  EXPECT_EQ(EntryNo(p), 201);
  EXPECT_EQ(Type(p), 'D');
  const std::string text = "A/P Payment, Vendor#     7";
  // 100.00 less the deduction of 2.00 gives 98.00, so 9800 stands on both sides.
  EXPECT_EQ(LineAt(p, NewApt::LINE_1), Line("", text, 2000, 'D', 9800));
  EXPECT_EQ(Bytes(p.begin() + 103, p.begin() + 150), Bytes(47, 0));
  EXPECT_EQ(LineAt(p, NewApt::LINE_3), Line("", text, 5000, 'C', 9800));
  EXPECT_EQ(rec::GetText(p.data(), NewApt::DOC_NO_2), "1234");
  // Both dates differ from the invoice's own, April 30, 1987 and January 1, 1980, so they are set
  // for the payment and not left over.
  EXPECT_EQ(rec::GetInt32(p.data(), NewApt::DATE_2), k15Jun1987);
  EXPECT_EQ(rec::GetInt32(p.data(), NewApt::DATE_3), k15Jun1987);
  // Left by the record before.
  EXPECT_EQ(rec::GetInt32(p.data(), NewApt::STATUS), 0);
  EXPECT_EQ(Vendor(p), "     7");
  EXPECT_EQ(rec::GetInt32(p.data(), NewApt::TRANS_DATE), k15Jun1987);
  EXPECT_EQ(rec::GetReal6(p.data(), NewApt::RATE), Real6::FromDouble(1.5));
  EXPECT_EQ(rec::GetText(p.data(), NewApt::DOC_NO), "INV-1");
  EXPECT_EQ(rec::GetByte(p.data(), NewApt::EXTRA_CODE), 'X');
  ExpectGapsZero(p, NewApt::kLayout);
}

// Mark "A" opens a batch, "B" continues it and "Z" ends it. The later records carry another
// vendor, type, date, document number and extra code, so that a value taken from them instead of
// from the head would be noticed.
TEST(ConvertApTransactions, ABatchOfThreeLinesKeepsItsHeadAndIsPaidAfterItsLastLine) {
  ApTransactionRun a;
  OldApTransaction head;
  head.mark = 'A';
  head.type = 'P';
  head.dr_amount = "300.00";
  // The sides differ, 300.00 against 120.00, which keeps the batch open for the lines that follow.
  head.cr_amount = "120.00";
  head.deduction = "5.50";
  head.check_no = "555";
  OldApTransaction middle = head;
  middle.mark = 'B';
  middle.type = 'I';  // the head's type counts
  middle.vendor = 99;
  middle.date_1 = "01/01/80";
  middle.doc_no = "OTHER";
  middle.extra = 'Q';
  middle.dr_account = 6100;
  middle.dr_amount = "80.00";
  middle.cr_amount = "80.00";
  middle.description = "Freight";
  middle.check_no = "0";
  OldApTransaction last = middle;
  last.mark = 'Z';
  last.dr_account = 6200;
  last.dr_amount = "100.00";
  last.cr_amount = "100.00";
  last.description = "Handling";
  last.check_no = "556";  // the payment's number is taken from the record that ends the batch
  std::vector<Bytes> recs = a.Convert({head, middle, last});
  ASSERT_EQ(recs.size(), 5u);
  ExpectHeader(recs, 2);
  EXPECT_EQ(EntryNo(recs[1]), 101);
  EXPECT_EQ(EntryNo(recs[2]), 102);
  EXPECT_EQ(EntryNo(recs[3]), 103);
  // The payment comes after all three lines and opens batch 2, which is why the header counts two
  // batches for one old batch.
  EXPECT_EQ(EntryNo(recs[4]), 201);
  // The head has type "P", so the debit side comes first. The following lines keep this order
  // although their own type is "I".
  EXPECT_EQ(LineAt(recs[1], NewApt::LINE_1), Line("AB1", "Office supplies", 5000, 'D', 30000));
  EXPECT_EQ(LineAt(recs[1], NewApt::LINE_3), Line("AB1", "Office supplies", 2000, 'C', 12000));
  // Later lines book their debit on the A/P configuration's account.
  EXPECT_EQ(LineAt(recs[2], NewApt::LINE_1), Line("AB1", "Freight", 2100, 'D', 8000));
  EXPECT_EQ(LineAt(recs[2], NewApt::LINE_3), Line("AB1", "Freight", 2000, 'C', 8000));
  EXPECT_EQ(LineAt(recs[3], NewApt::LINE_1), Line("AB1", "Handling", 2100, 'D', 10000));
  for (int i = 2; i <= 3; ++i) {
    EXPECT_EQ(Vendor(recs[i]), "     7");
    EXPECT_EQ(Type(recs[i]), 'P');
    EXPECT_EQ(rec::GetInt32(recs[i].data(), NewApt::TRANS_DATE), k15Jun1987);
    EXPECT_EQ(rec::GetText(recs[i].data(), NewApt::DOC_NO), "INV-1");
    EXPECT_EQ(rec::GetByte(recs[i].data(), NewApt::EXTRA_CODE), 'X');
  }
  // The payment: the head's debit amount (its type is neither "C" nor "I") less the
  // head's deduction.
  const Bytes& p = recs[4];
  EXPECT_EQ(Type(p), 'D');
  // 300.00 less 5.50 is 294.50, or 29450 cents. The accounts are those of the head, 5000 and 2000,
  // not the 6100 and 6200 of the later lines.
  EXPECT_EQ(LineAt(p, NewApt::LINE_1), Line("", "A/P Payment, Vendor#     7", 2000, 'D', 29450));
  EXPECT_EQ(LineAt(p, NewApt::LINE_3), Line("", "A/P Payment, Vendor#     7", 5000, 'C', 29450));
  EXPECT_EQ(rec::GetText(p.data(), NewApt::DOC_NO_2), "556");
}

// With 100.00 on both sides nothing is left to distribute, so the batch closes at once although
// its mark is "A". Its payment becomes batch 2 and the next record starts batch 3.
TEST(ConvertApTransactions, AHeadWhoseSidesBalanceIsABatchOfItsOwn) {
  ApTransactionRun a;
  OldApTransaction head;
  head.mark = 'A';
  head.check_no = "77";
  OldApTransaction next;
  next.mark = ' ';
  next.vendor = 8;
  std::vector<Bytes> recs = a.Convert({head, next});
  ASSERT_EQ(recs.size(), 4u);
  ExpectHeader(recs, 3);
  EXPECT_EQ(EntryNo(recs[1]), 101);
  EXPECT_EQ(EntryNo(recs[2]), 201);
  EXPECT_EQ(rec::GetText(recs[2].data(), NewApt::DOC_NO_2), "77");
  EXPECT_EQ(EntryNo(recs[3]), 301);
  EXPECT_EQ(Vendor(recs[3]), "     8");
}

TEST(ConvertApTransactions, AnUnbalancedHeadWaitsForTheEndOfItsBatch) {
  ApTransactionRun a;
  OldApTransaction head;
  head.mark = 'A';
  // One cent of difference from the debit of 100.00 is enough to keep the batch open.
  head.cr_amount = "99.99";
  head.check_no = "77";
  std::vector<Bytes> recs = a.Convert({head});
  ASSERT_EQ(recs.size(), 2u);  // no "Z" followed: no payment
  ExpectHeader(recs, 1);
}

// For type "D" the payment gets type "C" and starts with the debit account on the credit side; for
// "I" and "P" it gets type "D" and starts with the credit account. The amount is 40.00 less 0.40,
// or 3960 cents.
TEST(ConvertApTransactions, ThePaymentOfADebitBatchIsTurnedRound) {
  ApTransactionRun a;
  OldApTransaction o;
  o.type = 'D';
  o.dr_amount = "40.00";
  o.cr_amount = "40.00";
  o.deduction = "0.40";
  o.check_no = "1001";
  std::vector<Bytes> recs = a.Convert({o});
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(LineAt(recs[1], NewApt::LINE_1), Line("AB1", "Office supplies", 5000, 'D', 4000));
  const Bytes& p = recs[2];
  EXPECT_EQ(Type(p), 'C');
  EXPECT_EQ(LineAt(p, NewApt::LINE_1), Line("", "A/P Payment, Vendor#     7", 5000, 'C', 3960));
  EXPECT_EQ(LineAt(p, NewApt::LINE_3), Line("", "A/P Payment, Vendor#     7", 2000, 'D', 3960));
}

// The two amounts differ so that the first line shows which side it was made from: 5678 for "C"
// and "I", 1234 for the others. The lower-case "c" counts as one of the others, so the test of the
// type respects case.
TEST(ConvertApTransactions, CreditFirstForTypesCAndIOnly) {
  for (char type : {'C', 'I', 'P', 'D', 'c'}) {
    ApTransactionRun a;
    OldApTransaction o;
    o.type = type;
    o.dr_amount = "12.34";
    o.cr_amount = "56.78";
    std::vector<Bytes> recs = a.Convert({o});
    ASSERT_EQ(recs.size(), 2u);
    const bool credit_first = type == 'C' || type == 'I';
    EXPECT_EQ(LineAt(recs[1], NewApt::LINE_1).dr_cr, credit_first ? 'C' : 'D') << type;
    EXPECT_EQ(LineAt(recs[1], NewApt::LINE_1).amount, Real6::FromDouble(credit_first ? 5678 : 1234))
        << type;
    EXPECT_EQ(LineAt(recs[1], NewApt::LINE_3).account, credit_first ? 5000 : 2000) << type;
  }
}

TEST(ConvertApTransactions, DocumentNumbers) {
  struct Case {
    std::string doc_no;
    std::string expected;
  };
  // An empty document number is replaced by the text of the transaction date. A single blank is
  // not empty and is kept as it is, and eight characters fit without being cut.
  for (const Case& c : {Case{"", "06/15/87"}, Case{" ", " "}, Case{"12345678", "12345678"}}) {
    ApTransactionRun a;
    OldApTransaction o;
    o.doc_no = c.doc_no;
    std::vector<Bytes> recs = a.Convert({o});
    EXPECT_EQ(rec::GetText(recs.at(1).data(), NewApt::DOC_NO), c.expected)
        << "'" << c.doc_no << "'";
  }
}

// Old number 7 has two entries and the first one wins. Number 8 has none: its records are still
// written, with an empty vendor number, and the payment text ends after the "#" instead of
// repeating the vendor before.
TEST(ConvertApTransactions, AlphabeticVendorNumbersComeFromNumberMap) {
  ApTransactionRun a;
  a.t.run.AlphaNumbers = true;
  AddNumberMapEntry(a.t.run, 7, "ACME");
  AddNumberMapEntry(a.t.run, 7, "ACME2");
  OldApTransaction known;
  known.check_no = "10";
  OldApTransaction unknown;
  unknown.vendor = 8;
  unknown.check_no = "11";
  std::vector<Bytes> recs = a.Convert({known, unknown});
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(Vendor(recs[1]), "ACME");
  EXPECT_EQ(LineAt(recs[2], NewApt::LINE_1).description, "A/P Payment, Vendor#ACME");
  EXPECT_EQ(Vendor(recs[3]), "");
  EXPECT_EQ(LineAt(recs[4], NewApt::LINE_1).description, "A/P Payment, Vendor#");
}

TEST(ConvertApTransactions, DeletedRecordsAreCountedAndSkipped) {
  ApTransactionRun a;
  OldApTransaction live, deleted;
  // The deleted record has a check number, so a record that was not skipped would add both an
  // entry and a payment, and the last live record would not get 201.
  deleted.deleted = 1;
  deleted.check_no = "5";
  std::vector<Bytes> recs = a.Convert({live, deleted, live});
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(EntryNo(recs[2]), 201);
  EXPECT_EQ(Row(a.t.m.screen, 1), "CONVERT A/P TRANSACTION:3");
}

TEST(ConvertApTransactions, HeadersOnlyGiveARecordZeroOfNoBatches) {
  ApTransactionRun a;
  std::vector<Bytes> recs = a.Convert({});
  ASSERT_EQ(recs.size(), 1u);
  ExpectHeader(recs, 0);
}

// Only the day is repaired; a month out of range makes the whole text no date. The parts are read
// at fixed places, so the separators do not matter but a missing leading zero does.
TEST(DateTextToDayNumber, TextsAndRepairs) {
  struct Case {
    const char* text;
    DayNumber expected;
    bool no_date;
  };
  // A value that no valid case expects, so a returned fallback cannot be mistaken for a converted
  // date.
  const DayNumber fallback = 12345;
  const Case cases[] = {
      {"06/15/87", k15Jun1987, false},
      {"06-15-87", k15Jun1987, false},      // any separators
      {"04/31/87", k30Apr1987, false},      // the 30th
      {"02/29/87", k28Feb1987, false},          // the 28th in February
      {"01/00/80", k1Jan1980 + 29, false},  // day 0 is not a missing date here: the 30th
      {"06/15", 109738, false},             // no year: 1900
      {"", fallback, true},
      {"        ", fallback, true},
      {"13/45/88", fallback, true},
      {"ab/cd/ef", fallback, true},
      {"6/15/87", fallback, true},  // "6/" is no month
  };
  for (const Case& c : cases) {
    // Starts as false for each case, so a true value must come from the call.
    bool no_date = false;
    EXPECT_EQ(DateTextToDayNumber(c.text, fallback, &no_date), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(no_date, c.no_date) << "'" << c.text << "'";
  }
}

// An empty or blank date falls back silently, while a text that is no date also gets a note on the
// screen. The second and third dates fall back to the transaction date of their own record.
TEST(ConvertApTransactions, DatesThatAreNoDatesTakeTheFallbackAndOnlyRealTextsAreReported) {
  ApTransactionRun a;
  OldApTransaction first;
  first.date_2 = "";          // normal: no second date
  first.date_3 = "      \t";  // normal too: blanks (and other codes up to 32)
  OldApTransaction deleted;
  deleted.deleted = 1;
  OldApTransaction second;
  second.date_2 = "13/45/88";
  second.date_3 = "";
  OldApTransaction third;
  third.date_1 = "99/99/99";
  // "\a" and "\r" are one character each, so the text has four characters and is shown as ".1/."
  // with a point for each control character.
  third.date_2 = "\a1/\r";  // control characters are not written to the screen as they are
  third.date_3 = "";
  std::vector<Bytes> recs = a.Convert({first, deleted, second, third});
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(rec::GetInt32(recs[1].data(), NewApt::DATE_2), k15Jun1987);
  EXPECT_EQ(rec::GetInt32(recs[1].data(), NewApt::DATE_3), k15Jun1987);
  EXPECT_EQ(rec::GetInt32(recs[2].data(), NewApt::DATE_2), k15Jun1987);
  // No transaction date: day number 0, which the later dates then fall back to.
  EXPECT_EQ(rec::GetInt32(recs[3].data(), NewApt::TRANS_DATE), 0);
  EXPECT_EQ(rec::GetInt32(recs[3].data(), NewApt::DATE_2), 0);
  const Screen& s = a.t.m.screen;
  EXPECT_EQ(Row(s, 1), "CONVERT A/P TRANSACTION:4");
  // The number in the note counts old records, deleted ones included but headers not: the second
  // live record is OLDREC#3 although it becomes new record 2.
  EXPECT_EQ(Row(s, 2), "Invalid transaction date \"13/45/88\" in OLDREC#3, taken as 06/15/1987");
  // The fallback for a transaction date is day number 0, which the screen shows as 01/01/1600.
  EXPECT_EQ(Row(s, 3), "Invalid transaction date \"99/99/99\" in OLDREC#4, taken as 01/01/1600");
  EXPECT_EQ(Row(s, 4), "Invalid transaction date \".1/.\" in OLDREC#4, taken as 01/01/1600");
  EXPECT_EQ(Row(s, 5), "");
  EXPECT_EQ(a.Screen().find("ABORTED"), std::string::npos);
  EXPECT_EQ(s.WhereY(), 5);  // the next converter starts below the notes
  EXPECT_FALSE(a.t.run.AbortFlag);
}

}  // namespace
}  // namespace orv
