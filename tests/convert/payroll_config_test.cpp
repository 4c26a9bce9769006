// The payroll configuration: the new .PRF field by field, the check-number file, the
// tax slots and accounts, and the check layout with its print order.
#include "convert/payroll/payroll_config.h"

#include <gtest/gtest.h>

#include "convert/driver.h"
#include "payroll_fixtures.h"

namespace orv::testing {
namespace {

struct ConfigRun : PayrollRun {
  // Writes the old .PRF (header and configuration, and a further record that is not
  // read) and, unless `prk` is empty, the .PRK.
  void Write(const OldConfig& c, const std::vector<Bytes>& prk) {
    dir.WriteRecords("ACME.PRF",
                     {Bytes(OldPrf::kSize, 0x11), PrfRecord(c), Bytes(OldPrf::kSize, 0x22)});
    if (!prk.empty()) dir.WriteRecords("ACME.PRK", prk);
  }
  // The new configuration record, after checking the file's shape.
  Bytes Converted() {
    auto recs = dir.Records("ACME.PRF", NewPrf::kSize);
    EXPECT_EQ(dir.Read("ACME.PRF").size(), 2u * NewPrf::kSize);
    if (recs.size() != 2) return Bytes(NewPrf::kSize, 0);
    EXPECT_EQ(recs[0], Bytes(NewPrf::kSize, 0));
    return recs[1];
  }
};

std::pair<int, int> PrintPosition(const Bytes& r, int f) {
  const std::uint8_t* p = rec::Bytes(r.data(), NewPrf::PRINT, f - 1);
  return {rec::GetByte(p, CheckPosition::ROW), rec::GetByte(p, CheckPosition::COLUMN)};
}
std::pair<int, int> LayoutSetting(const Bytes& r, int m) {
  const std::uint8_t* p = rec::Bytes(r.data(), NewPrf::LAYOUT, m - 1);
  return {rec::GetByte(p, CheckPosition::ROW), rec::GetByte(p, CheckPosition::COLUMN)};
}
std::vector<int> PrintOrder(const Bytes& r) {
  std::vector<int> v;
  for (int i = 0; i < kCheckFields; ++i)
    v.push_back(rec::GetInt16(r.data(), NewPrf::PRINT_ORDER, i));
  return v;
}

TEST(PayrollConfig, ConvertsTheRecordFieldByField) {
  ConfigRun t;
  t.Write(OldConfig{}, {PrkRecord(77, "5"), PrkRecord(-1234, "1001")});
  t.m.screen.GotoXY(1, 9);
  ConvertPayrollConfig(t.run);
  const Bytes r = t.Converted();
  const std::uint8_t* p = r.data();

  EXPECT_EQ(rec::GetText(p, NewPrf::ID_NUMBER_1), "13-1234567");
  EXPECT_EQ(rec::GetText(p, NewPrf::ID_NUMBER_2), "NY-998877");
  EXPECT_EQ(rec::GetText(p, NewPrf::NAME), "ACME TRADING CO");
  EXPECT_EQ(rec::GetText(p, NewPrf::ADDRESS_1), "12 MAIN STREET");
  EXPECT_EQ(rec::GetText(p, NewPrf::ADDRESS_2), "SUITE 4");
  EXPECT_EQ(rec::GetText(p, NewPrf::CITY), "ALBANY");
  EXPECT_EQ(rec::GetText(p, NewPrf::STATE), "NY");
  EXPECT_EQ(rec::GetText(p, NewPrf::ZIP), "12207");
  EXPECT_EQ(rec::GetInt16(p, NewPrf::CONFIG_NUMBER), 3);
  const double amounts[4] = {1.5, 250, -3.25, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Num(p, NewPrf::CONFIG_AMOUNT, i), amounts[i]) << i;

  const char* labels[8] = {"Oth-1", "Oth-2", "Oth-1", "Oth-2", "SUTA", "SDI", "Oth-5", "Oth-6"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(rec::GetText(p, NewPrf::LABEL, k), labels[k]) << k;

  // The group accounts are 2100 + 10(k-1) and -(6100 + 10(k-1)); the check account of
  // .PRK record 1 (record 0 is not used) is negative and stays so.
  const std::int32_t accounts[25] = {500,   500,  500,   0,    0,     1040, -1234, 1010, 1020,
                                     1030,  2100, -6100, 2110, -6110, 0,    0,     0,    2120,
                                     -6120, 2130, -6130, 2140, -6140, 0,    0};
  for (int j = 0; j < 25; ++j)
    EXPECT_EQ(rec::GetInt32(p, NewPrf::GL_ACCOUNT, j), accounts[j]) << "account " << j + 1;

  EXPECT_EQ(rec::GetByte(p, NewPrf::TAXABLE_ADD_FLAG), 1);
  EXPECT_EQ(rec::GetByte(p, NewPrf::TAXABLE_SUBTRACT_FLAG), 0);

  // Rates are 100 times the old value, wage limits unchanged; slots 3, 4, 7, 8 empty.
  const double rates[8] = {6.2, 1.45, 0, 0, 3.4, 0.5, 0, 0};
  const double limits[8] = {45000, 1000, 0, 0, 7000, 8000, 0, 0};
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(SlotRate(p, k).ToDouble(), Real6::FromDouble(rates[k - 1]).ToDouble())
        << "slot " << k;
    EXPECT_EQ(SlotWageLimit(p, k).ToDouble(), limits[k - 1]) << "slot " << k;
  }
  for (int k = 5; k <= 8; ++k) EXPECT_EQ(SlotMethod(p, k), 'C') << "slot " << k;

  EXPECT_EQ(rec::GetByte(p, NewPrf::CHECK_PARAMETER), 4);
  EXPECT_EQ(rec::GetInt32(p, NewPrf::LAST_CHECK_NO), 1000);

  const std::pair<int, int> settings[9] = {{5, 1},  {0, 0},   {27, 70}, {25, 70}, {20, 5},
                                           {21, 5}, {30, 65}, {31, 10}, {42, 80}};
  for (int m = 1; m <= 9; ++m) EXPECT_EQ(LayoutSetting(r, m), settings[m - 1]) << "setting " << m;

  EXPECT_TRUE(UnlistedBytesZero(r, NewPrf::kFields));
  // Behind the texts and in the slots' free places, nothing of the old record.
  EXPECT_EQ(r[NewPrf::STATE.offset + 3], 0);
  EXPECT_EQ(r[NewPrf::NAME.offset + 20], 0);

  // What the later payroll converters are given.
  EXPECT_EQ(t.run.PayrollState, "NY");
  EXPECT_EQ(Bytes(t.run.PayrollConfig.begin(), t.run.PayrollConfig.end()), r);
  EXPECT_EQ(Bytes(t.run.OldPayrollConfig.begin(), t.run.OldPayrollConfig.end()),
            PrfRecord(OldConfig{}));
  // The old file is now the set's .OLD; the screen shows the title and a line break.
  EXPECT_EQ(t.dir.Read("ACME.OLD").size(), 3u * OldPrf::kSize);
  EXPECT_EQ(RowOf(t.m, 9), "CONVERT PAYROLL CONFIGURATION:");
  EXPECT_EQ(t.m.screen.WhereY(), 10);
  EXPECT_EQ(t.dos.PendingResult(), 0);
}

TEST(PayrollConfig, SlotSixMethodFollowsTheEmployerFlag) {
  for (bool employer : {false, true}) {
    ConfigRun t;
    OldConfig c;
    c.slot6_employer = employer;
    t.Write(c, {PrkRecord(0, "0"), PrkRecord(0, "0")});
    ConvertPayrollConfig(t.run);
    const Bytes r = t.Converted();
    EXPECT_EQ(SlotMethod(r.data(), 6), employer ? 'E' : 'C');
    for (int k : {5, 7, 8}) EXPECT_EQ(SlotMethod(r.data(), k), 'C');
  }
}

TEST(PayrollConfig, LastCheckNumberIsTheNextOneLessOneAndNeverNegative) {
  struct Case {
    const char* check_no;
    std::int32_t last;
  };
  for (Case c : {Case{"1001", 1000}, Case{"1", 0}, Case{"0", 0}, Case{"-7", 0}, Case{"250.4", 249},
                 Case{"32767", 32766}}) {
    SCOPED_TRACE(c.check_no);
    ConfigRun t;
    t.Write(OldConfig{}, {PrkRecord(0, "0"), PrkRecord(9, c.check_no)});
    ConvertPayrollConfig(t.run);
    EXPECT_EQ(rec::GetInt32(t.Converted().data(), NewPrf::LAST_CHECK_NO), c.last);
  }
}

// Without .PRK (or with one too short for record 1) the check account and number are
// zero, and nothing else of the run is disturbed: the configuration record is written
// and no result is left pending for the next existence test.
TEST(PayrollConfig, MissingOrShortCheckNumberFileLeavesZerosAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<Bytes> prk;
  };
  Bytes half_record(OldPrk::kSize / 2, 0x44);
  std::vector<Case> cases = {{"missing", {}},
                             {"record 0 only", {PrkRecord(88, "4711")}},
                             {"record 1 cut short", {PrkRecord(88, "4711"), half_record}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigRun t;
    t.Write(OldConfig{}, c.prk);
    ConvertPayrollConfig(t.run);
    const Bytes r = t.Converted();
    EXPECT_EQ(rec::GetInt32(r.data(), NewPrf::GL_ACCOUNT, 6), 0);
    EXPECT_EQ(rec::GetInt32(r.data(), NewPrf::LAST_CHECK_NO), 0);
    EXPECT_EQ(rec::GetInt32(r.data(), NewPrf::GL_ACCOUNT, 5), 1040);  // the rest is converted
    EXPECT_EQ(t.dos.PendingResult(), 0);
    EXPECT_FALSE(t.run.AbortFlag);
  }
}

// A whole run of a set without .PRK: the tax tables are still found and converted
// after the configuration, and the end of the run does not delete them.
TEST(PayrollConfig, RunWithoutCheckNumberFileKeepsTheTaxTables) {
  PayrollRun t;
  t.dir.WriteRecords("ACME.PRF", {Bytes(OldPrf::kSize, 0), PrfRecord(OldConfig{})});
  std::vector<Bytes> tax(4, Bytes(OldTax::kSize, 0));
  t.dir.WriteRecords("ACME.TAX", tax);
  t.con.Type("ACME\n");
  ConversionRun(t.run);
  EXPECT_EQ(t.dir.Read("ACME.PRF").size(), 2u * NewPrf::kSize);
  EXPECT_EQ(t.dir.Read("FEDERAL.TAX").size(), 2u * NewTax::kSize);
  EXPECT_EQ(t.dir.Read("STATE-NY.TAX").size(), 2u * NewTax::kSize);
  EXPECT_EQ(t.dir.Read("CITY-NY.TAX").size(), 2u * NewTax::kSize);
  EXPECT_FALSE(t.dir.Exists("ACME.TAX"));
  EXPECT_FALSE(t.dir.Exists("ACME.OLD"));
}

// A result left pending before the check-number file is read is not the check-number
// file's to drop: it stays for the next check.
TEST(PayrollConfig, EarlierPendingResultIsNotSwallowed) {
  ConfigRun t;
  t.dir.Write("ACME.PRF", Bytes(OldPrf::kSize / 2, 0x11));  // not even the header record
  t.dir.WriteRecords("ACME.PRK", {PrkRecord(0, "0"), PrkRecord(5, "100")});
  ConvertPayrollConfig(t.run);
  EXPECT_EQ(t.dos.PendingResult(), doserr::kDiskReadError);
}

TEST(PayrollConfig, StateCodeReachesTheRunUnchanged) {
  for (std::string state : {"NY", "ca", ""}) {
    ConfigRun t;
    OldConfig c;
    c.state = state;
    t.Write(c, {PrkRecord(0, "0"), PrkRecord(0, "0")});
    t.run.PayrollState = "XX";
    ConvertPayrollConfig(t.run);
    EXPECT_EQ(t.run.PayrollState, state);
    EXPECT_EQ(rec::GetText(t.Converted().data(), NewPrf::STATE), state);
  }
}

// The check fields' positions and their print order, for the payee at row 20, column 5.
TEST(PayrollConfig, CheckLayoutAndPrintOrder) {
  struct Case {
    bool print_field_1, print_address;
    std::vector<std::pair<int, int>> positions;  // fields 1..13
    std::vector<int> order;
  };
  const std::vector<Case> cases = {
      {false,
       false,
       {{0, 70},
        {25, 70},
        {20, 5},
        {0, 5},
        {1, 5},
        {2, 5},
        {0, 0},
        {30, 65},
        {31, 10},
        {5, 1},
        {0, 0},
        {0, 0},
        {0, 0}},
       {7, 11, 12, 13, 4, 1, 5, 6, 10, 3, 2, 8, 9}},
      {true,
       true,
       {{27, 70},
        {25, 70},
        {20, 5},
        {21, 5},
        {22, 5},
        {23, 5},
        {0, 0},
        {30, 65},
        {31, 10},
        {5, 1},
        {0, 0},
        {0, 0},
        {0, 0}},
       {7, 11, 12, 13, 10, 3, 4, 5, 6, 2, 1, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.print_field_1);
    ConfigRun t;
    OldConfig old;
    old.print_field_1 = c.print_field_1;
    old.print_address = c.print_address;
    t.Write(old, {PrkRecord(0, "0"), PrkRecord(0, "0")});
    ConvertPayrollConfig(t.run);
    const Bytes r = t.Converted();
    for (int f = 1; f <= 13; ++f)
      EXPECT_EQ(PrintPosition(r, f), c.positions[f - 1]) << "field " << f;
    EXPECT_EQ(PrintOrder(r), c.order);
  }
}

// Rows and columns compare as unsigned bytes: a payee row of 255 wraps to 0 for the
// address line and sorts last; a column above 127 is not negative.
TEST(PayrollConfig, PositionsCompareAsUnsignedBytes) {
  Bytes r(NewPrf::kSize, 0);
  OldConfig old;
  old.payee_row = 0x1FF;  // only the low byte, 255, counts
  old.payee_column = 200;
  MapPayrollConfig(PrfRecord(old).data(), PrkRecord(0, "0").data(), r.data());
  FillCheckLayout(r.data());
  EXPECT_EQ(LayoutSetting(r, 5), (std::pair<int, int>{255, 200}));
  EXPECT_EQ(LayoutSetting(r, 6), (std::pair<int, int>{0, 200}));
  EXPECT_EQ(PrintPosition(r, 3), (std::pair<int, int>{255, 200}));
  EXPECT_EQ(PrintPosition(r, 4), (std::pair<int, int>{0, 200}));
  EXPECT_EQ(PrintOrder(r), (std::vector<int>{7, 11, 12, 13, 4, 5, 6, 10, 2, 1, 8, 9, 3}));
}

TEST(PayrollConfig, CheckLayoutPopUpStandsWhileItWorksAndIsRemoved) {
  ConfigRun t;
  t.Write(OldConfig{}, {PrkRecord(0, "0"), PrkRecord(0, "0")});
  t.m.screen.GotoXY(1, 12);
  t.m.screen.Write("UNDER THE BOX");
  Bytes r(NewPrf::kSize, 0);
  OldConfig old;
  MapPayrollConfig(PrfRecord(old).data(), PrkRecord(0, "0").data(), r.data());
  InitPayrollCheckLayout(t.run, r.data());
  bool seen = false;
  for (const std::string& s : t.con.at_present)
    seen = seen ||
           (Contains(s, " Please Wait ") && Contains(s, "Initializing checkwriting parameters."));
  EXPECT_TRUE(seen);
  EXPECT_EQ(RowOf(t.m, 12), "UNDER THE BOX");
  EXPECT_EQ(PrintOrder(r), (std::vector<int>{7, 11, 12, 13, 10, 3, 4, 5, 6, 2, 1, 8, 9}));
}

}  // namespace
}  // namespace orv::testing
