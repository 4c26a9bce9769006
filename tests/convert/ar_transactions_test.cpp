// The A/R transaction converter: batches, the distribution lines by the batch's type,
// the dates repaired or ending the run, and the customer numbers.
#include "convert/ar/ar_transactions.h"

#include <gtest/gtest.h>

#include "ar_fixtures.h"
#include "convert/number_map.h"
#include "support/day_numbers.h"

namespace orv {
namespace {

using testing::ArtRecord;
using testing::Bytes;
using testing::ExpectGapsZero;
using testing::LineAt;
using testing::LineFields;
using testing::OldArTransaction;
using testing::TestRun;
using testing::WithHeaders;

using namespace testing::days;

using testing::Row;

// Writing, converting and reading back are separate steps, so that a test expecting the run to end
// early can call the converter itself and still read what was left on disk.
struct ArTransactionRun {
  TestRun t;
  ArTransactionRun() { t.run.DataSetName = "ACME"; }
  void Write(const std::vector<OldArTransaction>& old) {
    std::vector<Bytes> data;
    for (const OldArTransaction& o : old) data.push_back(ArtRecord(o));
    // Transaction files start with two header records, while the customer and configuration files
    // have one.
    t.dir.WriteRecords("ACME.ART", WithHeaders(OldArt::kSize, 2, data));
  }
  std::vector<Bytes> Records() const { return t.dir.Records("ACME.ART", NewArt::kSize); }
  std::vector<Bytes> Convert(const std::vector<OldArTransaction>& old) {
    Write(old);
    ConvertArTransactions(t.run);
    std::vector<Bytes> recs = Records();
    // The file must be a whole number of new records, with no partial one at its end.
    EXPECT_EQ(t.dir.Read("ACME.ART").size(), recs.size() * NewArt::kSize);
    return recs;
  }
};

// The new header is zero except for the number of batches. Comparing the whole record also catches
// stray bytes elsewhere in it.
void ExpectHeader(const std::vector<Bytes>& recs, std::int32_t batches) {
  Bytes expected(NewArt::kSize, 0);
  rec::SetInt32(expected.data(), NewTransactionHeader::BATCH_COUNT, batches);
  EXPECT_EQ(recs.at(0), expected);
}
std::int32_t EntryNo(const Bytes& r) { return rec::GetInt32(r.data(), NewArt::ENTRY_NO); }
std::string Customer(const Bytes& r) { return rec::GetText(r.data(), NewArt::CUSTOMER_NO); }
// Amounts in the new lines are in cents, so an old 25.00 is expected as 2500.
LineFields Line(std::string ref, std::string text, std::int32_t account, char side, double cents) {
  return {std::move(ref), std::move(text), account, side, Real6::FromDouble(cents)};
}

TEST(ConvertArTransactions, AnInvoiceFieldByField) {
  ArTransactionRun a;
  OldArTransaction o;  // " ", "I", customer 56, 1000 / 1200, 25.00 on both sides
  std::vector<Bytes> recs = a.Convert({o});
  ASSERT_EQ(recs.size(), 2u);
  ExpectHeader(recs, 1);
  const Bytes& n = recs[1];
  EXPECT_EQ(rec::GetInt32(n.data(), NewArt::STATUS), 0);
  // The entry number is the batch number times 100 plus the record's place in its batch, so the
  // first record of the first batch is 101.
  EXPECT_EQ(EntryNo(n), 101);
  EXPECT_EQ(Customer(n), "    56");
  EXPECT_EQ(rec::GetByte(n.data(), NewArt::TRANS_TYPE), 'I');
  EXPECT_EQ(rec::GetInt32(n.data(), NewArt::TRANS_DATE), k15Jun1987);
  EXPECT_EQ(rec::GetInt32(n.data(), NewArt::DATE_2), k30Apr1987);  // 31 April repaired
  EXPECT_EQ(HexBytes(rec::GetReal6(n.data(), NewArt::RATE)), "00 00 00 00 00 00");
  EXPECT_EQ(rec::GetInt32(n.data(), NewArt::DATE_3), k1Jan1980);
  EXPECT_EQ(rec::GetText(n.data(), NewArt::DOC_NO), "INV-77");
  EXPECT_EQ(rec::GetText(n.data(), NewArt::DOC_NO_2), "ORD-3");
  EXPECT_EQ(LineAt(n, NewArt::LINE_1), Line("AR1", "Consulting", 1000, 'D', 2500));
  // An invoice fills LINE_1 and LINE_3 alone; these 47 bytes belong to neither and must stay zero.
  EXPECT_EQ(Bytes(n.begin() + 103, n.begin() + 150), Bytes(47, 0));
  EXPECT_EQ(LineAt(n, NewArt::LINE_3), Line("AR1", "Consulting", 1200, 'C', 2500));
  EXPECT_EQ(rec::GetByte(n.data(), NewArt::EXTRA_CODE), 'E');
  ExpectGapsZero(n, NewArt::kLayout);
  EXPECT_EQ(a.t.dir.Files(), (std::vector<std::string>{"ACME.ART", "ACME.OLD"}));
  EXPECT_EQ(Row(a.t.m.screen, 1), "CONVERT A/R TRANSACTION:1");
}

// Each field given a different value in the later records shows where the converter takes it from.
// Customer, date, document numbers and extra code come from the record that opened the batch;
// description and amounts come from the record itself.
TEST(ConvertArTransactions, EntryNumbersByBatchAndTheBatchsFirstRecordCarriesOver) {
  ArTransactionRun a;
  OldArTransaction head;
  head.mark = 'A';
  OldArTransaction later = head;
  later.mark = 'B';
  later.customer = 99;
  later.date = {1, 1, 80};
  later.doc_no = "OTHER";
  later.doc_no_2 = "OTHER2";
  later.extra = 'Q';
  later.description = "Travel";
  // Debit and credit differ, so amounts swapped between the two lines would show.
  later.dr_amount = "7.50";
  later.cr_amount = "7.25";
  OldArTransaction next = head;
  next.mark = ' ';
  next.customer = 57;
  std::vector<Bytes> recs = a.Convert({head, later, later, next});
  ASSERT_EQ(recs.size(), 5u);
  // The header counts batches, not records: four records here make two batches.
  ExpectHeader(recs, 2);
  EXPECT_EQ(EntryNo(recs[1]), 101);
  EXPECT_EQ(EntryNo(recs[2]), 102);
  EXPECT_EQ(EntryNo(recs[3]), 103);
  // The blank mark starts a second batch, and the place within the batch begins again at 1.
  EXPECT_EQ(EntryNo(recs[4]), 201);
  for (int i = 2; i <= 3; ++i) {
    EXPECT_EQ(Customer(recs[i]), "    56");
    EXPECT_EQ(rec::GetInt32(recs[i].data(), NewArt::TRANS_DATE), k15Jun1987);
    EXPECT_EQ(rec::GetText(recs[i].data(), NewArt::DOC_NO), "INV-77");
    EXPECT_EQ(rec::GetText(recs[i].data(), NewArt::DOC_NO_2), "ORD-3");
    EXPECT_EQ(rec::GetByte(recs[i].data(), NewArt::EXTRA_CODE), 'E');
    // The lines are the record's own.
    EXPECT_EQ(LineAt(recs[i], NewArt::LINE_1), Line("AR1", "Travel", 1000, 'D', 750));
    EXPECT_EQ(LineAt(recs[i], NewArt::LINE_3), Line("AR1", "Travel", 1200, 'C', 725));
  }
  EXPECT_EQ(Customer(recs[4]), "    57");
}

// For 'P' and 'C' the credit goes into LINE_1 and the debit into LINE_3; the other types have them
// the other way round. The lower-case 'p' is compared as it is and does not count as a payment.
TEST(ConvertArTransactions, CreditFirstForPaymentsAndCredits) {
  for (char type : {'P', 'C', 'I', 'D', 'p'}) {
    ArTransactionRun a;
    OldArTransaction o;
    o.type = type;
    std::vector<Bytes> recs = a.Convert({o});
    ASSERT_EQ(recs.size(), 2u);
    if (type == 'P' || type == 'C') {
      EXPECT_EQ(LineAt(recs[1], NewArt::LINE_1), Line("AR1", "Consulting", 1200, 'C', 2500))
          << type;
      EXPECT_EQ(LineAt(recs[1], NewArt::LINE_3), Line("AR1", "Consulting", 1000, 'D', 2500))
          << type;
    } else {
      EXPECT_EQ(LineAt(recs[1], NewArt::LINE_1), Line("AR1", "Consulting", 1000, 'D', 2500))
          << type;
      EXPECT_EQ(LineAt(recs[1], NewArt::LINE_3), Line("AR1", "Consulting", 1200, 'C', 2500))
          << type;
    }
  }
}

TEST(ConvertArTransactions, TheTypeOfTheBatchsFirstRecordCounts) {
  ArTransactionRun a;
  OldArTransaction head;
  head.mark = 'A';
  head.type = 'P';
  OldArTransaction later = head;
  later.mark = 'B';
  // By its own type this record would have the debit to 1000 first. The batch's 'P' overrides it,
  // both in the stored type and in the order of the lines.
  later.type = 'I';
  std::vector<Bytes> recs = a.Convert({head, later});
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(rec::GetByte(recs[2].data(), NewArt::TRANS_TYPE), 'P');
  EXPECT_EQ(LineAt(recs[2], NewArt::LINE_1).account, 1200);
  EXPECT_EQ(LineAt(recs[2], NewArt::LINE_1).dr_cr, 'C');
}

TEST(ConvertArTransactions, EveryOldRecordGivesOneNewRecordWhateverItsAmounts) {
  ArTransactionRun a;
  OldArTransaction zero;
  // Zero on both sides must not make the converter drop the record.
  zero.dr_amount = "0";
  zero.cr_amount = "0";
  std::vector<Bytes> recs = a.Convert({zero});
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(LineAt(recs[1], NewArt::LINE_1).amount, Real6{});
}

TEST(ConvertArTransactions, AMissingDayBecomesTheFirstOfJanuary1980Unmarked) {
  ArTransactionRun a;
  OldArTransaction o;
  // A day of zero is decided on before the month is looked at: month 13 with a real day would end
  // the run, as the next test shows. The status stays 0, so nothing in the record tells that the
  // date was replaced.
  o.date_3 = {0, 13, 99};
  o.date = {0, 0, 0};
  std::vector<Bytes> recs = a.Convert({o});
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(rec::GetInt32(recs[1].data(), NewArt::DATE_3), k1Jan1980);
  EXPECT_EQ(rec::GetInt32(recs[1].data(), NewArt::TRANS_DATE), k1Jan1980);
  EXPECT_EQ(rec::GetInt32(recs[1].data(), NewArt::STATUS), 0);
}

TEST(ConvertArTransactions, AThirdDateThatCannotBeRepairedEndsTheRunBeforeTheSecondIsTested) {
  ArTransactionRun a;
  OldArTransaction good;
  OldArTransaction bad;
  // The months differ so that the message tells which date failed: it shows 13, from the third
  // date, where the second would have shown 14.
  bad.date_3 = {5, 13, 87};
  bad.date_2 = {5, 14, 87};  // never tested
  OldArTransaction after;
  a.Write({good, bad, after});
  EXPECT_THROW(ConvertArTransactions(a.t.run), ProgramEnd);
  // The exception cut the run short, so the test closes the files itself before reading them back.
  a.t.dos.CloseAll();
  const Screen& s = a.t.m.screen;
  EXPECT_EQ(Row(s, 1), "CONVERT A/R TRANSACTION:2");
  // The day shown is 30, not the 5 that the record holds.
  EXPECT_EQ(Row(s, 2), "Invalid transaction date:30-13-87 CONVERSION ABORTED!");
  // The new file keeps the records written so far and a header of zeros; the old data
  // stays in .OLD.
  std::vector<Bytes> recs = a.Records();
  ASSERT_EQ(recs.size(), 2u);
  // The count of batches is still zero although one batch was written, so a header of zeros goes
  // with a conversion that did not finish.
  ExpectHeader(recs, 0);
  EXPECT_EQ(EntryNo(recs[1]), 101);
  // Two headers and all three old records, including the one never reached.
  EXPECT_EQ(a.t.dir.Read("ACME.OLD").size(), 5u * OldArt::kSize);
}

// The map is used only when alphabetic numbers are wanted and the customers were converted;
// otherwise the number is kept as right-aligned text. A number missing from the map gives an empty
// customer number and does not end the run.
TEST(ConvertArTransactions, CustomerNumbers) {
  struct Case {
    const char* what;
    bool alpha;
    bool customers_converted;
    std::int16_t customer;
    const char* expected;
  };
  const Case cases[] = {
      {"as text", false, true, 56, "    56"},
      {"from NumberMap", true, true, 56, "ACME C"},
      {"not in NumberMap", true, true, 57, ""},
      // The vendors' yes without a customer file: the numbers are kept as text.
      {"no customer conversion", true, false, 56, "    56"},
  };
  for (const Case& c : cases) {
    ArTransactionRun a;
    a.t.run.AlphaNumbers = c.alpha;
    // Set by hand because the customer converter does not run in this test.
    a.t.run.CustomersConverted = c.customers_converted;
    AddNumberMapEntry(a.t.run, 56, "ACME C");
    OldArTransaction o;
    o.customer = c.customer;
    std::vector<Bytes> recs = a.Convert({o});
    ASSERT_EQ(recs.size(), 2u) << c.what;
    EXPECT_EQ(Customer(recs[1]), c.expected) << c.what;
  }
}

TEST(ConvertArTransactions, DeletedRecordsAreCountedAndSkipped) {
  ArTransactionRun a;
  OldArTransaction live, deleted;
  deleted.deleted = 2;
  // This date would end the run if it were tested, so the test also shows that the deleted mark is
  // looked at first.
  deleted.date_3 = {5, 13, 87};  // not looked at
  std::vector<Bytes> recs = a.Convert({live, deleted, live, deleted});
  ASSERT_EQ(recs.size(), 3u);
  // The two live records are a batch each. Deleted records open no batch and use up no batch
  // number, though the count on the screen includes them.
  ExpectHeader(recs, 2);
  EXPECT_EQ(Row(a.t.m.screen, 1), "CONVERT A/R TRANSACTION:4");
}

}  // namespace
}  // namespace orv
