// The payroll tax tables: one old file, three new ones named after the state code.
#include <gtest/gtest.h>

#include "convert/payroll/tax_tables.h"
#include "payroll_fixtures.h"

namespace orv::testing {
namespace {

// The values of an old table: table t (1 federal, 2 state, 3 city), schedule s, row r.
// Values are whole numbers that name their place; rates are small fractions.
std::string RowValue1(int t, int s, int r) { return std::to_string(t * 10000 + s * 1000 + r * 10); }
std::string RowValue2(int t, int s, int r) {
  return std::to_string(t * 10000 + s * 1000 + r * 10 + 9) + ".5";
}
// 0.15 on row 1, 5 on row 2, and 0.strr elsewhere (0.2105 for schedule 2, table 1,
// row 5); row 14 is empty.
std::string RowRate(int t, int s, int r) {
  if (r == 1) return "0.15";
  if (r == 2) return "5";
  return "0." + std::to_string(s) + std::to_string(t) + (r < 10 ? "0" : "") + std::to_string(r);
}

Bytes TaxRecord(int t) {
  Bytes r(OldTax::kSize, 0x5A);  // bytes that are not read are not zero either
  for (int s = 1; s <= 5; ++s) {
    std::uint8_t* sp = rec::Bytes(r.data(), OldTax::SCHEDULE, s - 1);
    for (int row = 1; row <= kTaxRows; ++row) {
      std::uint8_t* rp = rec::Bytes(sp, OldTaxSchedule::ROW, row - 1);
      if (row == 14) {
        std::fill(rp, rp + OldTaxRow::kSize, 0);
        continue;
      }
      PutBcd(rp, OldTaxRow::ROW_VALUE_1, RowValue1(t, s, row));
      PutBcd(rp, OldTaxRow::ROW_VALUE_2, RowValue2(t, s, row));
      PutBcd(rp, OldTaxRow::ROW_RATE, RowRate(t, s, row));
    }
    PutBcd(sp, OldTaxSchedule::SCHEDULE_VALUE, std::to_string(t * 100 + s));
    PutBcd(sp, OldTaxSchedule::SCHEDULE_RATE, "0.25");
    rec::SetByte(sp, OldTaxSchedule::SCHEDULE_CODE, static_cast<std::uint8_t>('A' + s));
  }
  rec::SetByte(r.data(), OldTax::TABLE_CODE, static_cast<std::uint8_t>(t));
  PutBcd(r.data(), OldTax::TABLE_VALUE, std::to_string(t) + "00.75");
  return r;
}

void WriteTax(const ScratchDir& d, const std::string& name = "ACME.tax") {
  d.WriteRecords(
      name, {Bytes(OldTax::kSize, 0x77), TaxRecord(1), TaxRecord(2), TaxRecord(3), TaxRecord(4)});
}

// Checks one new table file: two records, record 0 zero, record 1 table t field by field.
void ExpectTable(const ScratchDir& d, const std::string& name, int t) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(d.Exists(name));
  ASSERT_EQ(d.Read(name).size(), 2u * NewTax::kSize);
  auto recs = d.Records(name, NewTax::kSize);
  EXPECT_EQ(recs[0], Bytes(NewTax::kSize, 0));
  const std::uint8_t* p = recs[1].data();
  for (int s = 1; s <= 3; ++s) {
    const std::uint8_t* sp = rec::Bytes(p, NewTax::SCHEDULE, s - 1);
    for (int row = 1; row <= kTaxRows; ++row) {
      SCOPED_TRACE("schedule " + std::to_string(s) + " row " + std::to_string(row));
      const std::uint8_t* rp = rec::Bytes(sp, NewTaxSchedule::ROW, row - 1);
      if (row == 14) {
        EXPECT_EQ(Bytes(rp, rp + NewTaxRow::kSize), Bytes(NewTaxRow::kSize, 0));
        continue;
      }
      EXPECT_EQ(Num(rp, NewTaxRow::ROW_VALUE_1), t * 10000 + s * 1000 + row * 10);
      EXPECT_EQ(Num(rp, NewTaxRow::ROW_VALUE_2), t * 10000 + s * 1000 + row * 10 + 9.5);
      // 100 times the old rate: 0.15 gives 15.00, 5 gives 500.00, 0.strr gives st.rr.
      double rate = row == 1 ? 15 : row == 2 ? 500 : (s * 10 + t) + row / 100.0;
      EXPECT_EQ(rec::GetReal6(rp, NewTaxRow::ROW_RATE), Real6::FromDouble(rate));
    }
    EXPECT_EQ(Num(sp, NewTaxSchedule::SCHEDULE_VALUE), t * 100 + s);
    EXPECT_EQ(Num(sp, NewTaxSchedule::SCHEDULE_RATE), 25);
    EXPECT_EQ(rec::GetByte(sp, NewTaxSchedule::SCHEDULE_CODE), 'A' + s);
  }
  EXPECT_EQ(rec::GetByte(p, NewTax::TABLE_CODE), t);
  EXPECT_EQ(Num(p, NewTax::TABLE_FACTOR), 100);
  EXPECT_EQ(Num(p, NewTax::TABLE_VALUE), t * 100 + 0.75);
}

TEST(PayrollTaxTables, ThreeTablesIntoThreeFilesNamedAfterTheState) {
  PayrollRun t;
  t.run.PayrollState = "NY";
  WriteTax(t.dir);
  t.m.screen.GotoXY(1, 9);
  ConvertTaxTables(t.run);
  ExpectTable(t.dir, "FEDERAL.TAX", 1);
  ExpectTable(t.dir, "STATE-NY.TAX", 2);
  ExpectTable(t.dir, "CITY-NY.TAX", 3);
  // The old file is the set's .OLD now, the fourth table and everything else untouched.
  EXPECT_EQ(t.dir.Read("ACME.OLD").size(), 5u * OldTax::kSize);
  EXPECT_FALSE(t.dir.Exists("ACME.tax"));
  // Each word covers the one before exactly; the last is " City  ".
  EXPECT_EQ(t.m.screen.RowText(9).substr(0, 34), "CONVERT PAYROLL TAX TABLES: City  ");
  EXPECT_EQ(t.m.screen.WhereY(), 10);
  EXPECT_EQ(t.dos.PendingResult(), 0);
  EXPECT_EQ(t.dir.Files(),
            (std::vector<std::string>{"ACME.OLD", "CITY-NY.TAX", "FEDERAL.TAX", "STATE-NY.TAX"}));
}

TEST(PayrollTaxTables, WordsShownInTurn) {
  PayrollRun t;
  WriteTax(t.dir);
  t.m.screen.GotoXY(1, 9);
  ConvertTaxTables(t.run);
  // The screens presented, in order (rows without their trailing blanks): each word
  // written over the one before.
  std::vector<std::string> seen;
  for (const std::string& s : t.con.at_present)
    for (const char* word : {"Federal", " State", " City"})
      if (Contains(s, std::string("\nCONVERT PAYROLL TAX TABLES:") + word + "\n") &&
          (seen.empty() || seen.back() != word))
        seen.push_back(word);
  EXPECT_EQ(seen, (std::vector<std::string>{"Federal", " State", " City"}));
}

TEST(PayrollTaxTables, EmptyStateCodeGivesBareNames) {
  PayrollRun t;
  WriteTax(t.dir);
  ConvertTaxTables(t.run);
  ExpectTable(t.dir, "FEDERAL.TAX", 1);
  ExpectTable(t.dir, "STATE-.TAX", 2);
  ExpectTable(t.dir, "CITY-.TAX", 3);
}

TEST(PayrollTaxTables, OldTablesOfTheSameNamesGoFirstOthersStay) {
  PayrollRun t;
  t.run.PayrollState = "NY";
  WriteTax(t.dir, "acme.TAX");
  t.dir.Write("federal.tax", Bytes(5000, 1));
  t.dir.Write("STATE-NY.TAX", Bytes(5000, 2));
  t.dir.Write("City-ny.Tax", Bytes(5000, 3));
  t.dir.Write("STATE-CA.TAX", Bytes(100, 4));
  t.dir.Write("ACME.OLD", Bytes(10, 5));
  ConvertTaxTables(t.run);
  ExpectTable(t.dir, "FEDERAL.TAX", 1);
  ExpectTable(t.dir, "STATE-NY.TAX", 2);
  ExpectTable(t.dir, "CITY-NY.TAX", 3);
  EXPECT_EQ(t.dir.Read("STATE-CA.TAX"), Bytes(100, 4));
  EXPECT_EQ(t.dir.Read("ACME.OLD").size(), 5u * OldTax::kSize);
  EXPECT_EQ(t.dir.Files(), (std::vector<std::string>{"ACME.OLD", "CITY-NY.TAX", "FEDERAL.TAX",
                                                     "STATE-CA.TAX", "STATE-NY.TAX"}));
}

}  // namespace
}  // namespace orv::testing
