// The General Ledger files of a sample set through the built program, in stream mode.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/layout.h"
#include "convert/gl/gl_layouts.h"
#include "gl_fixtures.h"
#include "support/day_numbers.h"
#include "support/run_program.h"

namespace orv::testing {
namespace {

using namespace days;

// The sample maker's set, reduced to the configuration and the General Ledger files.
void CopySampleSet(const ScratchDir& to) {
  // mkdataset writes its whole set into a staging directory. Copying just four files keeps the
  // other groups out of the run, so the exact file list checked later holds.
  ScratchDir staging;
  auto made = RunBuilt(BuiltProgram("mkdataset"), {staging.path().string()}, staging.path(), "");
  // A failed ASSERT returns from this helper only, not from the calling test, so the caller has to
  // ask HasFatalFailure before it goes on.
  ASSERT_EQ(made.exit_code, 0) << made.out;
  for (const char* ext : {".CNF", ".CHR", ".BUD", ".GLT"}) {
    ASSERT_TRUE(staging.Exists(std::string("ACME") + ext)) << ext;
    to.Write(std::string("ACME") + ext, staging.Read(std::string("ACME") + ext));
  }
}

const Bytes* FindAccountRecord(const std::vector<Bytes>& gla, std::int32_t account) {
  // Record 0 is the header, so the search starts at 1. The result points into gla and is valid
  // only while that vector lives unchanged; null means no such account.
  for (std::size_t i = 1; i < gla.size(); ++i)
    if (rec::GetInt32(gla[i].data(), NewGla::ACCOUNT_NO) == account) return &gla[i];
  return nullptr;
}

TEST(ConvertProgramGl, SampleSetConvertsInOneRun) {
  ScratchDir d;
  CopySampleSet(d);
  if (HasFatalFailure()) return;
  // Taken before the run, to show afterwards that the budget file is byte for byte the same.
  const Bytes bud = d.Read("ACME.BUD");
  ASSERT_EQ(d.Read("ACME.CHR").size(), 29u * OldChr::kSize);  // 3 headers and 26 accounts
  ASSERT_EQ(d.Read("ACME.GLT").size(), 81u * OldGlt::kSize);  // 2 headers and 79 records

  auto r = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("\nCONVERT CONFIGURATION:\n"), std::string::npos) << r.out;
  // The counts on the screen differ in kind: 28 is one less than the 29 old chart records, while
  // 79 for the transactions leaves out both headers.
  EXPECT_NE(r.out.find("\nCONVERT CHART OF ACCOUNTS:28\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nCONVERT Budget:11\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nCONVERT G/L TRANSACTION:79\n"), std::string::npos) << r.out;

  // .CHR and .OLD are gone, .BUD stays as it was, the four empty files are there, and
  // the old files are kept in the backup folder.
  EXPECT_EQ(d.Files(), (std::vector<std::string>{"ACME.APR", "ACME.ARR", "ACME.BUD", "ACME.CKF", "ACME.CNF",
                                                 "ACME.GLA", "ACME.GLR", "ACME.GLT", "ACME.orv-backup"}));
  EXPECT_EQ(d.Read("ACME.BUD"), bud);
  EXPECT_EQ(d.Read("ACME.GLR"), Bytes(69, 0));
  EXPECT_EQ(d.Read("ACME.CKF"), Bytes(108, 0));

  // The accounts, with their budgets.
  ASSERT_EQ(d.Read("ACME.GLA").size(), 27u * NewGla::kSize);
  // 27 records are one header and the 26 accounts; the three old headers become one.
  auto gla = d.Records("ACME.GLA", NewGla::kSize);
  EXPECT_EQ(rec::GetText(gla[0].data(), GlaHeader::TITLE_1), "ACME TRADING COMPANY");
  EXPECT_EQ(rec::GetText(gla[0].data(), GlaHeader::TITLE_2), "CHART OF ACCOUNTS 12/31/88");
  struct Want {
    std::int32_t account;
    char type;
    double balance;
    double budget_month_1;
    double budget_month_12;
  };
  // Income account 4000 is expected with a negative balance and budgets, expense account 6100 with
  // positive ones.
  for (Want w : {Want{1000, 'A', 1523456, 0, 0}, Want{1299, '2', 0, 0, 0}, Want{4109, '1', 0, 0, 0},
                 Want{4000, 'I', -9823450, -800000, -855000}, Want{6100, 'E', 960000, 82500, 82500},
                 Want{6300, 'E', 240075, 20000, 9000}, Want{1510, 'A', -430000, 0, 0}}) {
    SCOPED_TRACE(w.account);
    const Bytes* a = FindAccountRecord(gla, w.account);
    // Must be an ASSERT, because the checks below dereference the pointer.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<char>(rec::GetByte(a->data(), NewGla::ACCOUNT_TYPE)), w.type);
    // The expected number goes through the same 6-byte format as the stored one, so exact
    // comparison works.
    EXPECT_EQ(rec::GetReal6(a->data(), NewGla::BALANCE), Real6::FromDouble(w.balance));
    // The budget index counts from 0: 0 is month 1 and 11 is month 12.
    EXPECT_EQ(rec::GetReal6(a->data(), NewGla::BUDGET, 0), Real6::FromDouble(w.budget_month_1));
    EXPECT_EQ(rec::GetReal6(a->data(), NewGla::BUDGET, 11), Real6::FromDouble(w.budget_month_12));
  }
  EXPECT_EQ(FindAccountRecord(gla, 8888), nullptr);

  // The transactions: 11 lines a month and one more at the year end, in 36 batches.
  ASSERT_EQ(d.Read("ACME.GLT").size(), 134u * NewGlt::kSize);
  // 134 records are the header and 133 lines: 12 months of 11 make 132, plus the one at the year
  // end.
  auto glt = d.Records("ACME.GLT", NewGlt::kSize);
  EXPECT_EQ(rec::GetInt32(glt[0].data(), GltHeader::BATCH_COUNT), 36);
  int repaired = 0;
  for (std::size_t i = 1; i < glt.size(); ++i)
    if (rec::GetInt32(glt[i].data(), NewGlt::STATUS) == kStatusRepairedDate) {
      ++repaired;
      EXPECT_EQ(rec::GetInt32(glt[i].data(), NewGlt::TRANS_DATE), k1Jan1980);
    }
  // Four such months with two lines each give 8.
  EXPECT_EQ(repaired, 8);  // the utilities of every third month, two lines each
  struct Line {
    int record;
    std::int32_t entry;
    char source;
    DayNumber date;
    std::int32_t account;
    char dr_cr;
  };
  for (Line l :
       {Line{1, 101, 'R', k10Jan1988, 1100, 'D'}, Line{2, 102, 'R', k10Jan1988, 4000, 'C'},
        Line{38, 1101, 'P', k30Apr1988, 6200, 'D'}, Line{132, 3604, 'G', k1Jan1980, 2000, 'C'},
        Line{133, 3605, 'Y', k31Dec1988, 1510, 'C'}}) {
    SCOPED_TRACE(l.record);
    // The size asserted above makes index 133, the highest used here, valid.
    const std::uint8_t* p = glt[l.record].data();
    EXPECT_EQ(rec::GetInt32(p, NewGlt::ENTRY_NO), l.entry);
    EXPECT_EQ(static_cast<char>(rec::GetByte(p, NewGlt::SOURCE)), l.source);
    EXPECT_EQ(rec::GetInt32(p, NewGlt::TRANS_DATE), l.date);
    EXPECT_EQ(rec::GetInt32(p, NewGlt::ACCOUNT_NO), l.account);
    EXPECT_EQ(static_cast<char>(rec::GetByte(p, NewGlt::DR_CR)), l.dr_cr);
  }
}

TEST(ConvertProgramGl, UnrepairableDateEndsTheRunNotDoneWithTheLineOnStandardError) {
  ScratchDir d;
  std::vector<Bytes> old = GltHeaders();
  old.push_back(GltRecord(Tx().Dr(1000, "5").Cr(2000, "5")));
  // The first transaction is good and the second has month 13, so the run stops with one batch
  // already written.
  old.push_back(GltRecord(Tx().Batch('B').Date(5, 13, 88).Dr(1000, "7").Cr(2000, "7")));
  d.WriteRecords("ACME.GLT", old);
  const Bytes old_bytes = d.Read("ACME.GLT");

  auto r = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n");
  EXPECT_EQ(r.exit_code, 1);
  // The message is expected twice in r.out: here with the program and file name in front, and
  // below as it appears on the screen, after the count has reached the second transaction.
  EXPECT_NE(r.out.find("convert: ACME.GLT: Invalid transaction date:30-13-88 CONVERSION ABORTED!\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find(
          "\nCONVERT G/L TRANSACTION:2\nInvalid transaction date:30-13-88 CONVERSION ABORTED!\n"),
      std::string::npos)
      << r.out;
  // Nothing after the converter happened: no clean-up, no empty files.
  EXPECT_EQ(d.Files(), (std::vector<std::string>{"ACME.GLT", "ACME.OLD", "ACME.orv-backup"}));
  // The untouched input survives under the name ACME.OLD, while ACME.GLT is the unfinished output.
  EXPECT_EQ(d.Read("ACME.OLD"), old_bytes);
  auto glt = d.Records("ACME.GLT", NewGlt::kSize);
  ASSERT_EQ(d.Read("ACME.GLT").size(), 3u * NewGlt::kSize);
  // The header is still all zeros although two lines follow it, so the partial file carries no
  // batch count.
  EXPECT_EQ(glt[0], Bytes(NewGlt::kSize, 0));
  // Entry 102 is the credit line of the first batch, the last record written before the stop.
  EXPECT_EQ(rec::GetInt32(glt[2].data(), NewGlt::ENTRY_NO), 102);
}

}  // namespace
}  // namespace orv::testing
