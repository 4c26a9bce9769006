// The G/L transaction conversion: one account line per side, batch and line numbers,
// the date repair and the header with the number of batches.
#include <gtest/gtest.h>

#include <algorithm>

#include "convert/converters.h"
#include "gl_fixtures.h"
#include "platform/program.h"
#include "support/day_numbers.h"

namespace orv::testing {
namespace {

using namespace days;

void WriteOldGlt(const TestRun& t, const std::vector<OldTransaction>& data) {
  std::vector<Bytes> all = GltHeaders();
  for (const OldTransaction& tr : data) all.push_back(GltRecord(tr));
  t.dir.WriteRecords("ACME.GLT", all);
}

struct Line {
  std::int32_t status;
  std::int32_t entry;
  char source;
  DayNumber date;
  const char* description;
  const char* ref;
  const char* text;
  std::int32_t account;
  char dr_cr;
  double amount_cents;
  char mark;
};

void ExpectLines(const std::vector<Bytes>& glt, const std::vector<Line>& want) {
  ASSERT_EQ(glt.size(), want.size() + 1);
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Line& w = want[i];
    const std::uint8_t* r = glt[i + 1].data();
    SCOPED_TRACE("new record " + std::to_string(i + 1));
    EXPECT_EQ(rec::GetInt32(r, NewGlt::STATUS), w.status);
    EXPECT_EQ(rec::GetInt32(r, NewGlt::ENTRY_NO), w.entry);
    EXPECT_EQ(static_cast<char>(rec::GetByte(r, NewGlt::SOURCE)), w.source);
    EXPECT_EQ(rec::GetInt32(r, NewGlt::TRANS_DATE), w.date);
    EXPECT_EQ(rec::GetText(r, NewGlt::DESCRIPTION), w.description);
    EXPECT_EQ(rec::GetText(r, NewGlt::REF_CODE), w.ref);
    EXPECT_EQ(rec::GetText(r, NewGlt::LINE_TEXT), w.text);
    EXPECT_EQ(rec::GetInt32(r, NewGlt::ACCOUNT_NO), w.account);
    EXPECT_EQ(static_cast<char>(rec::GetByte(r, NewGlt::DR_CR)), w.dr_cr);
    EXPECT_EQ(rec::GetReal6(r, NewGlt::AMOUNT), Real6::FromDouble(w.amount_cents));
    EXPECT_EQ(static_cast<char>(rec::GetByte(r, NewGlt::LINE_MARK)), w.mark);
  }
}

std::int32_t BatchCount(const Bytes& header) {
  return rec::GetInt32(header.data(), GltHeader::BATCH_COUNT);
}

bool ZeroExceptBatchCount(const Bytes& header) {
  for (std::size_t i = 0; i < header.size(); ++i)
    if ((i < 4 || i >= 8) && header[i] != 0) return false;
  return true;
}

TEST(GlTransactions, BatchesLinesSidesAndDates) {
  TestRun t;
  t.run.DataSetName = "ACME";
  const std::vector<OldTransaction> old = {
      // Batch 1: two records with both sides.
      Tx().Batch('A')
          .Source('G')
          .Desc("OPENING")
          .Ref("ab")
          .Dr(1000, "100", "CASH", 1)
          .Cr(3000, "100", "CAP"),
      Tx().Batch('B')
          .Source('X')
          .Desc("RENT")
          .Ref("r1")
          .Dr(6100, "12.34", "RENT")
          .Cr(1000, "12.34", "CASH", 7),
      // Batch 2 starts with a blank mark.
      Tx().Date(31, 4, 87)
          .Batch(' ')
          .Source('P')
          .Desc("PAYROLL")
          .Dr(6200, "2500", "WAGES")
          .Cr(1000, "2500", "BANK"),
      // Debit amount 0: the credit takes the line the debit would have had.
      Tx().Date(29, 2, 87)
          .Batch('C')
          .Source('R')
          .Desc("RECEIPT")
          .Dr(1000, "0", "NONE")
          .Cr(4000, "50", "SALES"),
      // Deleted: counted on screen, but neither batch nor line.
      Tx().Deleted(1).Batch('A').Desc("DELETED").Dr(1, "1").Cr(2, "1"),
      // Debit only: the line number is not raised for a credit.
      Tx().Batch('C').Source('Y').Desc("DEBIT ONLY").Dr(-5, "50", "NEG"),
      // Both accounts 0: nothing written, the line still counts.
      Tx().Batch('C').Desc("NOTHING").Dr(0, "10").Cr(0, "10"),
      // No date: STATUS 9 and 1 January 1980.
      Tx().Date(0, 13, 0)
          .Batch('D')
          .Source('g')
          .Desc("NO DATE")
          .Dr(1000, "-1.5", "ADJ")
          .Cr(2000, "-1.5", "ADJ"),
      // Batch 3; a credit amount of 0 is dropped.
      Tx().Batch('A').Desc("LAST").Dr(1000, "0.01", "X").Cr(2000, "0"),
  };
  WriteOldGlt(t, old);
  const Bytes old_bytes = t.dir.Read("ACME.GLT");

  ConvertGlTransactions(t.run);

  ExpectLines(t.dir.Records("ACME.GLT", NewGlt::kSize),
              {
                  {0, 101, 'G', k15Jun1987, "OPENING", "AB", "CASH", 1000, 'D', 10000, 'Y'},
                  {0, 102, 'G', k15Jun1987, "OPENING", "AB", "CAP", 3000, 'C', 10000, ' '},
                  {0, 103, 'G', k15Jun1987, "RENT", "R1", "RENT", 6100, 'D', 1234, ' '},
                  {0, 104, 'G', k15Jun1987, "RENT", "R1", "CASH", 1000, 'C', 1234, 'Y'},
                  {0, 201, 'P', k30Apr1987, "PAYROLL", "", "WAGES", 6200, 'D', 250000, ' '},
                  {0, 202, 'P', k30Apr1987, "PAYROLL", "", "BANK", 1000, 'C', 250000, ' '},
                  {0, 203, 'R', k28Feb1987, "RECEIPT", "", "SALES", 4000, 'C', 5000, ' '},
                  {0, 204, 'Y', k15Jun1987, "DEBIT ONLY", "", "NEG", -5, 'D', 5000, ' '},
                  {9, 206, 'G', k1Jan1980, "NO DATE", "", "ADJ", 1000, 'D', -150, ' '},
                  {9, 207, 'G', k1Jan1980, "NO DATE", "", "ADJ", 2000, 'C', -150, ' '},
                  {0, 301, 'G', k15Jun1987, "LAST", "", "X", 1000, 'D', 1, ' '},
              });
  const Bytes header = t.dir.Read("ACME.GLT");
  ASSERT_EQ(header.size(), 12u * NewGlt::kSize);
  const Bytes record0(header.begin(), header.begin() + NewGlt::kSize);
  EXPECT_EQ(BatchCount(record0), 3);
  EXPECT_TRUE(ZeroExceptBatchCount(record0));
  // The old data now lives in .OLD, untouched.
  EXPECT_EQ(t.dir.Read("ACME.OLD"), old_bytes);
  // Every data record read is counted, the deleted one too.
  EXPECT_EQ(Row(t.m, 1), "CONVERT G/L TRANSACTION:9");
  EXPECT_EQ(t.m.screen.CursorRow(), 2);
  EXPECT_FALSE(t.run.AbortFlag);
}

// The line number runs on past 99 into the next batch's range.
TEST(GlTransactions, LongBatchRunsIntoTheNextHundred) {
  TestRun t;
  t.run.DataSetName = "ACME";
  std::vector<OldTransaction> old;
  for (int i = 0; i < 100; ++i) old.push_back(Tx().Batch(i == 0 ? 'A' : 'B').Dr(1000, "1"));
  old.push_back(Tx().Batch(' ').Dr(1000, "1").Cr(2000, "1"));
  WriteOldGlt(t, old);
  ConvertGlTransactions(t.run);
  auto glt = t.dir.Records("ACME.GLT", NewGlt::kSize);
  ASSERT_EQ(glt.size(), 103u);
  EXPECT_EQ(rec::GetInt32(glt[1].data(), NewGlt::ENTRY_NO), 101);
  EXPECT_EQ(rec::GetInt32(glt[99].data(), NewGlt::ENTRY_NO), 199);
  EXPECT_EQ(rec::GetInt32(glt[100].data(), NewGlt::ENTRY_NO), 200);
  EXPECT_EQ(rec::GetInt32(glt[101].data(), NewGlt::ENTRY_NO), 201);
  EXPECT_EQ(rec::GetInt32(glt[102].data(), NewGlt::ENTRY_NO), 202);
  EXPECT_EQ(BatchCount(glt[0]), 2);
}

// Every field is set for each record; only the bytes behind a text keep what stood there.
TEST(GlTransactions, TextTailsComeFromTheRecordBefore) {
  TestRun t;
  t.run.DataSetName = "ACME";
  WriteOldGlt(t, {Tx().Desc("A LONG DESCRIPTION").Dr(1000, "1", "ABCDE"),
                  Tx().Batch('B').Desc("SHORT").Dr(1000, "1", "XY")});
  ConvertGlTransactions(t.run);
  auto glt = t.dir.Records("ACME.GLT", NewGlt::kSize);
  ASSERT_EQ(glt.size(), 3u);
  const Bytes& r = glt[2];
  EXPECT_EQ(std::string(r.begin() + 13, r.begin() + 13 + 19), "\x05SHORTG DESCRIPTION");
  EXPECT_EQ(std::string(r.begin() + 49, r.begin() + 49 + 6), std::string("\x02XYCDE"));
}

TEST(GlTransactions, HeadersOnlyGiveAZeroHeader) {
  TestRun t;
  t.run.DataSetName = "ACME";
  WriteOldGlt(t, {});
  ConvertGlTransactions(t.run);
  EXPECT_EQ(t.dir.Read("ACME.GLT"), Bytes(NewGlt::kSize, 0));
  EXPECT_EQ(Row(t.m, 1), "CONVERT G/L TRANSACTION:");
}

TEST(GlTransactions, DeletedRecordsOnly) {
  TestRun t;
  t.run.DataSetName = "ACME";
  WriteOldGlt(t, {Tx().Deleted(1).Dr(1000, "1"), Tx().Deleted(-1).Dr(1000, "1")});
  ConvertGlTransactions(t.run);
  EXPECT_EQ(t.dir.Read("ACME.GLT"), Bytes(NewGlt::kSize, 0));
  EXPECT_EQ(Row(t.m, 1), "CONVERT G/L TRANSACTION:2");
}

// The converter does not clear .OLD itself: with one left standing the old file cannot
// move aside, and then neither file is touched; the failure is reported, not passed over.
TEST(GlTransactions, LeftoverOldFileKeepsBothFilesIntact) {
  TestRun t;
  t.run.DataSetName = "ACME";
  WriteOldGlt(t, {Tx().Dr(1000, "5").Cr(2000, "5")});
  const Bytes old_bytes = t.dir.Read("ACME.GLT");
  const Bytes leftover(3 * OldGlt::kSize, 0x77);
  t.dir.Write("ACME.OLD", leftover);
  ConvertGlTransactions(t.run);
  EXPECT_EQ(t.dir.Read("ACME.GLT"), old_bytes);
  EXPECT_EQ(t.dir.Read("ACME.OLD"), leftover);
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_FALSE(t.con.tones.empty());  // the error was reported
}

// An impossible date ends the run: the message on a line of its own, the records written
// so far in the new file behind a header of zeros, the old data whole in .OLD.
TEST(GlTransactions, UnrepairableDateEndsTheRun) {
  TestRun t;
  t.run.DataSetName = "ACME";
  WriteOldGlt(t, {Tx().Dr(1000, "5").Cr(2000, "5"),
                  Tx().Date(5, 13, 87).Batch('B').Dr(1000, "7").Cr(2000, "7"),
                  Tx().Batch('B').Dr(1000, "9")});
  const Bytes old_bytes = t.dir.Read("ACME.GLT");
  int exit_code = -1;
  try {
    ConvertGlTransactions(t.run);
  } catch (const ProgramEnd& e) {
    exit_code = e.exit_code;
  }
  EXPECT_EQ(exit_code, 1);  // not done
  EXPECT_EQ(Row(t.m, 1), "CONVERT G/L TRANSACTION:2");
  EXPECT_EQ(Row(t.m, 2), "Invalid transaction date:30-13-87 CONVERSION ABORTED!");
  EXPECT_EQ(t.m.screen.CursorRow(), 3);
  auto glt = t.dir.Records("ACME.GLT", NewGlt::kSize);
  ASSERT_EQ(t.dir.Read("ACME.GLT").size(), 3u * NewGlt::kSize);
  EXPECT_EQ(glt[0], Bytes(NewGlt::kSize, 0));
  EXPECT_EQ(rec::GetInt32(glt[1].data(), NewGlt::ENTRY_NO), 101);
  EXPECT_EQ(rec::GetInt32(glt[2].data(), NewGlt::ENTRY_NO), 102);
  EXPECT_EQ(rec::GetReal6(glt[2].data(), NewGlt::AMOUNT), Real6::FromDouble(500));
  EXPECT_EQ(t.dir.Read("ACME.OLD"), old_bytes);
}

}  // namespace
}  // namespace orv::testing
