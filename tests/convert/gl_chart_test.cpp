// The chart-of-accounts conversion: .CHR to .GLA, and the budget phase over .BUD.
#include <gtest/gtest.h>

#include <algorithm>

#include "convert/converters.h"
#include "convert/gl/chart_table.h"
#include "gl_fixtures.h"

namespace orv::testing {
namespace {

std::vector<Bytes> ChartHeaders() {
  return {ChrTitle("NOT A TITLE"), ChrTitle("ACME TRADING COMPANY"),
          ChrTitle("CHART OF ACCOUNTS 1988")};
}

std::vector<Bytes> WithHeaders(std::vector<Bytes> data) {
  std::vector<Bytes> all = ChartHeaders();
  all.insert(all.end(), data.begin(), data.end());
  return all;
}

bool AllZero(const Bytes& r, std::size_t from, std::size_t to) {
  return std::all_of(r.begin() + static_cast<std::ptrdiff_t>(from),
                     r.begin() + static_cast<std::ptrdiff_t>(to),
                     [](std::uint8_t b) { return b == 0; });
}

struct AccountCase {
  std::int16_t account;
  char old_type;
  const char* old_balance;
  char type;
  double balance_cents;
};

// The type rule for accounts ending in 9 and 99, which also drops their balance; negative
// numbers never end in 9 (the remainder keeps the sign).
const AccountCase kAccounts[] = {
    {109, 'A', "12.34", '1', 0},
    {199, 'A', "12.34", '2', 0},
    {9, 'E', "5", '1', 0},
    {99, 'E', "5", '2', 0},
    {120, 'A', "12.34", 'A', 1234},
    {-9, 'L', "-7.50", 'L', -750},
    {-99, 'L', "3", 'L', 300},
    {1000, 'A', "0", 'A', 0},
    {4000, 'I', "-98765.43", 'I', -9876543},
    {32767, 'X', "0.01", 'X', 1},
    {-32768, 'X', "1", 'X', 100},
    {1909, 'A', "1", '1', 0},
};

TEST(GlChart, AccountsHeaderAndTypeRule) {
  TestRun t;
  t.run.DataSetName = "ACME";
  std::vector<Bytes> data;
  for (const AccountCase& c : kAccounts)
    data.push_back(ChrRecord(c.account, "ACCOUNT", c.old_type, c.old_balance));
  t.dir.WriteRecords("ACME.CHR", WithHeaders(data));

  ConvertChart(t.run);

  ASSERT_EQ(t.dir.Read("ACME.GLA").size(), NewGla::kSize * (1 + std::size(kAccounts)));
  auto gla = t.dir.Records("ACME.GLA", NewGla::kSize);
  EXPECT_EQ(rec::GetText(gla[0].data(), GlaHeader::TITLE_1), "ACME TRADING COMPANY");
  EXPECT_EQ(rec::GetText(gla[0].data(), GlaHeader::TITLE_2), "CHART OF ACCOUNTS 1988");
  EXPECT_TRUE(AllZero(gla[0], 1 + 20, 31));  // behind TITLE_1's 20 characters
  EXPECT_TRUE(AllZero(gla[0], 62, NewGla::kSize));

  for (std::size_t i = 0; i < std::size(kAccounts); ++i) {
    const AccountCase& c = kAccounts[i];
    const Bytes& r = gla[i + 1];
    SCOPED_TRACE(c.account);
    EXPECT_EQ(rec::GetInt32(r.data(), NewGla::STATUS), 0);
    EXPECT_EQ(rec::GetInt32(r.data(), NewGla::ACCOUNT_NO), c.account);
    EXPECT_EQ(rec::GetText(r.data(), NewGla::ACCOUNT_NAME), "ACCOUNT");
    EXPECT_EQ(static_cast<char>(rec::GetByte(r.data(), NewGla::ACCOUNT_TYPE)), c.type);
    EXPECT_EQ(rec::GetReal6(r.data(), NewGla::BALANCE), Real6::FromDouble(c.balance_cents));
    EXPECT_TRUE(AllZero(r, 46, NewGla::kSize));  // budgets and the unused bytes
  }
  // The count runs from 2, so the last of the accounts shows 2 + their number; no budget.
  EXPECT_EQ(Row(t.m, 1), "CONVERT CHART OF ACCOUNTS:" + std::to_string(2 + std::size(kAccounts)));
  EXPECT_EQ(Row(t.m, 2), "");
  EXPECT_EQ(t.m.screen.CursorRow(), 2);
  EXPECT_EQ(t.run.Chart, nullptr);  // no table load without .BUD
  // The old chart stays where it is for the end of the run to delete.
  EXPECT_TRUE(t.dir.Exists("ACME.CHR"));
  EXPECT_FALSE(t.dir.Exists("ACME.OLD"));
}

TEST(GlChart, OneZeroFillKeepsTheTailOfALongerName) {
  TestRun t;
  t.run.DataSetName = "ACME";
  t.dir.WriteRecords("ACME.CHR", WithHeaders({ChrRecord(1000, "PETTY CASH DRAWER", 'A', "1"),
                                              ChrRecord(1010, "CASH", 'A', "2")}));
  ConvertChart(t.run);
  auto gla = t.dir.Records("ACME.GLA", NewGla::kSize);
  ASSERT_EQ(gla.size(), 3u);
  const Bytes& second = gla[2];
  EXPECT_EQ(rec::GetText(second.data(), NewGla::ACCOUNT_NAME), "CASH");
  // Behind the length byte and "CASH" stand the remaining characters of the first name.
  const std::string tail(second.begin() + 8 + 1 + 4, second.begin() + 8 + 1 + 17);
  EXPECT_EQ(tail, "Y CASH DRAWER");
  EXPECT_TRUE(AllZero(second, 8 + 1 + 17, 39));
}

TEST(GlChart, HeadersOnlyGiveTheHeaderRecordOnly) {
  TestRun t;
  t.run.DataSetName = "ACME";
  t.dir.WriteRecords("ACME.CHR", ChartHeaders());
  ConvertChart(t.run);
  Bytes gla = t.dir.Read("ACME.GLA");
  ASSERT_EQ(gla.size(), NewGla::kSize);
  EXPECT_EQ(rec::GetText(gla.data(), GlaHeader::TITLE_2), "CHART OF ACCOUNTS 1988");
  EXPECT_EQ(Row(t.m, 1), "CONVERT CHART OF ACCOUNTS:");  // no data record, no count
}

TEST(GlChart, TrailingPartialRecordIsNotConverted) {
  TestRun t;
  t.run.DataSetName = "ACME";
  Bytes all;
  for (const Bytes& r : WithHeaders({ChrRecord(1000, "CASH", 'A', "1")}))
    all.insert(all.end(), r.begin(), r.end());
  all.insert(all.end(), 20, 0x41);
  t.dir.Write("ACME.CHR", all);
  ConvertChart(t.run);
  EXPECT_EQ(t.dir.Read("ACME.GLA").size(), 2u * NewGla::kSize);
}

// The accounts of the budget tests, in file order: record numbers 1 to 4.
std::vector<Bytes> BudgetChart() {
  return WithHeaders(
      {ChrRecord(300, "EQUIPMENT", 'A', "1500"), ChrRecord(100, "CASH", 'A', "12.34"),
       ChrRecord(200, "RECEIVABLES", 'A', "-3"), ChrRecord(4000, "SALES", 'I', "0")});
}

std::array<std::string, 12> Months(int base) {
  std::array<std::string, 12> m;
  for (int i = 0; i < 12; ++i) m[i] = std::to_string(base + i) + ".25";
  return m;
}

TEST(GlChartBudget, BudgetsGoIntoTheirAccountsOnly) {
  TestRun t;
  t.run.DataSetName = "ACME";
  t.dir.WriteRecords("ACME.CHR", BudgetChart());
  std::array<std::string, 12> zero;
  zero.fill("0");
  t.dir.WriteRecords(
      "ACME.BUD", {BudRecord(100, Months(900)),  // header, not used
                   BudRecord(100, Months(10)), BudRecord(0, Months(20)), BudRecord(-5, Months(30)),
                   BudRecord(555, Months(40)),                              // not in the chart
                   BudRecord(200, Months(50)), BudRecord(200, Months(60)),  // the later wins
                   BudRecord(4000, zero)});
  const Bytes bud_before = t.dir.Read("ACME.BUD");

  ConvertChart(t.run);

  auto gla = t.dir.Records("ACME.GLA", NewGla::kSize);
  ASSERT_EQ(t.dir.Read("ACME.GLA").size(), 5u * NewGla::kSize);
  struct Expect {
    int record;
    std::int32_t account;
    const char* name;
    char type;
    double balance;
    int budget_base;  // month m holds (base + m - 1).25 in cents; -1: no budget
  };
  const Expect kExpect[] = {{1, 300, "EQUIPMENT", 'A', 150000, -1},
                            {2, 100, "CASH", 'A', 1234, 10},
                            {3, 200, "RECEIVABLES", 'A', -300, 60},
                            {4, 4000, "SALES", 'I', 0, -1}};
  for (const Expect& e : kExpect) {
    SCOPED_TRACE(e.account);
    const std::uint8_t* r = gla[e.record].data();
    EXPECT_EQ(rec::GetInt32(r, NewGla::STATUS), 0);
    EXPECT_EQ(rec::GetInt32(r, NewGla::ACCOUNT_NO), e.account);
    EXPECT_EQ(rec::GetText(r, NewGla::ACCOUNT_NAME), e.name);
    EXPECT_EQ(static_cast<char>(rec::GetByte(r, NewGla::ACCOUNT_TYPE)), e.type);
    EXPECT_EQ(rec::GetReal6(r, NewGla::BALANCE), Real6::FromDouble(e.balance));
    for (int m = 0; m < 12; ++m) {
      const double want = e.budget_base < 0 ? 0 : (e.budget_base + m) * 100 + 25;
      EXPECT_EQ(rec::GetReal6(r, NewGla::BUDGET, m), Real6::FromDouble(want)) << "month " << m + 1;
    }
    EXPECT_TRUE(AllZero(gla[e.record], 46, 52));
    EXPECT_TRUE(AllZero(gla[e.record], 124, NewGla::kSize));
  }
  EXPECT_EQ(rec::GetText(gla[0].data(), GlaHeader::TITLE_1), "ACME TRADING COMPANY");

  // .BUD is only read; every budget record is counted, found or not.
  EXPECT_EQ(t.dir.Read("ACME.BUD"), bud_before);
  EXPECT_EQ(Row(t.m, 1), "CONVERT CHART OF ACCOUNTS:6");
  EXPECT_EQ(Row(t.m, 2), "CONVERT Budget:7");
  EXPECT_EQ(t.m.screen.CursorRow(), 3);
  EXPECT_FALSE(t.run.AbortFlag);
  // The table stays loaded after the call, sorted.
  ASSERT_NE(t.run.Chart, nullptr);
  EXPECT_EQ(t.run.Chart->ChartCount, 4);
  EXPECT_EQ(t.run.Chart->Entry(1).ACCOUNT_NO, 100);
  EXPECT_EQ(t.run.TableSetName, "ACME");
}

TEST(GlChartBudget, BudgetHeaderOnlyChangesNothing) {
  TestRun t;
  t.run.DataSetName = "ACME";
  t.dir.WriteRecords("ACME.CHR", BudgetChart());
  t.dir.WriteRecords("ACME.BUD", {BudRecord(100, Months(1))});
  ConvertChart(t.run);
  auto gla = t.dir.Records("ACME.GLA", NewGla::kSize);
  ASSERT_EQ(gla.size(), 5u);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(AllZero(gla[i], 52, NewGla::kSize)) << i;
  EXPECT_EQ(Row(t.m, 2), "CONVERT Budget:");
}

// Short of memory, the budget phase still runs over the accounts that were loaded.
TEST(GlChartBudget, AccountsLeftOutOfTheTableGetNoBudget) {
  TestRun t;
  t.run.DataSetName = "ACME";
  t.run.memory_reserve_bytes = 48 * 1024 + 2 * static_cast<std::int64_t>(sizeof(ChartEntry));
  t.dir.WriteRecords(
      "ACME.CHR", WithHeaders({ChrRecord(100, "CASH", 'A', "1"), ChrRecord(200, "BANK", 'A', "1"),
                               ChrRecord(300, "EQUIPMENT", 'A', "1")}));
  t.dir.WriteRecords(
      "ACME.BUD", {BudRecord(0, Months(0)), BudRecord(100, Months(1)), BudRecord(300, Months(3))});
  ConvertChart(t.run);
  auto gla = t.dir.Records("ACME.GLA", NewGla::kSize);
  ASSERT_EQ(gla.size(), 4u);
  EXPECT_EQ(rec::GetReal6(gla[1].data(), NewGla::BUDGET, 0), Real6::FromDouble(125));
  EXPECT_TRUE(AllZero(gla[3], 52, NewGla::kSize));  // account 300 did not fit
  EXPECT_EQ(t.run.Chart->ChartCount, 2);
  EXPECT_EQ(Row(t.m, 2), "CONVERT Budget:2");
}

}  // namespace
}  // namespace orv::testing
