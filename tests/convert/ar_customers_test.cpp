// The customer converter: .CUS into .ARA, with customer numbers as text or alphabetic
// and the second address block.
#include <gtest/gtest.h>

#include "ar_fixtures.h"
#include "convert/ar/customers.h"
#include "convert/number_map.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::CusRecord;
using testing::ExpectGapsZero;
using testing::OldCustomer;
using testing::TestRun;
using testing::WithHeaders;

using testing::Row;

// Converts the customers with numbers kept as text or, with alpha, made alphabetic. The result
// goes to ACME.ARA, a name of its own, with the header at index 0. The run stays in t, so a test
// can fill the number map beforehand and look at the map, flags and screen afterwards.
std::vector<Bytes> Convert(TestRun& t, bool alpha, const std::vector<OldCustomer>& customers) {
  std::vector<Bytes> data;
  for (const OldCustomer& c : customers) data.push_back(CusRecord(c));
  t.run.DataSetName = "ACME";
  t.run.AlphaNumbers = alpha;
  t.dir.WriteRecords("ACME.CUS", WithHeaders(OldCus::kSize, 1, data));
  ConvertCustomers(t.run);
  return t.dir.Records("ACME.ARA", NewAra::kSize);
}

TEST(ConvertCustomers, EveryFieldOfTheNewRecord) {
  TestRun t;
  OldCustomer old;
  old.number = 1234;
  old.sort_name = "Baker";
  old.name = "Baker's Dozen Cafe";
  old.address = "3 Market Square";
  old.city = "SPRINGFIELD";
  old.state = "IL";
  old.zip = "62701";
  old.phone = "217-555-0142";
  old.code_1 = 6;
  std::vector<Bytes> recs = Convert(t, false, {old});
  ASSERT_EQ(t.dir.Read("ACME.ARA").size(), 2u * NewAra::kSize);
  EXPECT_EQ(recs[0], Bytes(NewAra::kSize, 0));
  const std::uint8_t* n = recs[1].data();
  EXPECT_EQ(rec::GetInt32(n, NewAra::STATUS), 0);
  // Numbers kept as text are right-aligned in six characters, so 1234 gets two leading spaces.
  EXPECT_EQ(rec::GetText(n, NewAra::CUSTOMER_NO), "  1234");
  EXPECT_EQ(rec::GetText(n, NewAra::NAME), "Baker's Dozen Cafe");
  EXPECT_EQ(rec::GetText(n, NewAra::SORT_NAME), "Baker");
  EXPECT_EQ(rec::GetText(n, NewAra::ADDRESS), "3 Market Square");
  EXPECT_EQ(rec::GetText(n, NewAra::CITY), "SPRINGFIELD");
  EXPECT_EQ(rec::GetText(n, NewAra::STATE), "IL");
  EXPECT_EQ(rec::GetText(n, NewAra::ZIP), "62701");
  EXPECT_EQ(rec::GetText(n, NewAra::EXTRA_TEXT_1), "");
  // The second address block has no source of its own in the old record: it repeats the name and
  // address and joins city, state and zip into one line.
  EXPECT_EQ(rec::GetText(n, NewAra::ALT_NAME), "Baker's Dozen Cafe");
  EXPECT_EQ(rec::GetText(n, NewAra::ALT_ADDRESS), "3 Market Square");
  EXPECT_EQ(rec::GetText(n, NewAra::ALT_CITY_LINE), "SPRINGFIELD IL 62701");
  EXPECT_EQ(rec::GetText(n, NewAra::PHONE), "217-555-0142");
  EXPECT_EQ(rec::GetByte(n, NewAra::CODE_1), 6);
  EXPECT_EQ(rec::GetByte(n, NewAra::CODE_2), 0);
  // Compared byte by byte, so the zero must be stored as six zero bytes.
  EXPECT_EQ(HexBytes(rec::GetReal6(n, NewAra::RATE)), "00 00 00 00 00 00");
  EXPECT_EQ(HexBytes(rec::GetReal6(n, NewAra::VALUE_1)), "00 00 00 00 00 00");
  EXPECT_EQ(rec::GetInt32(n, NewAra::NUMBER_1), 0);
  EXPECT_EQ(rec::GetText(n, NewAra::EXTRA_TEXT_2), "");
  // VALUE_2 and VALUE_3 keep their values, VALUE_4 is in cents.
  EXPECT_EQ(rec::GetReal6(n, NewAra::VALUE_2), Real6::FromDouble(1.5));
  EXPECT_EQ(rec::GetReal6(n, NewAra::VALUE_3), Real6::FromDouble(-0.25));
  // The old value is the fixture's default of 12.34, which times 100 gives 1234.
  EXPECT_EQ(rec::GetReal6(n, NewAra::VALUE_4), Real6::FromDouble(1234));
  EXPECT_EQ(rec::GetByte(n, NewAra::FLAG_1), 1);
  EXPECT_EQ(rec::GetByte(n, NewAra::FLAG_2), 0);
  ExpectGapsZero(recs[1], NewAra::kLayout);
  // With numbers kept as text, nothing is entered in the number map.
  EXPECT_EQ(t.run.NumberMapCount, 0);
  EXPECT_TRUE(t.dir.Exists("ACME.CUS"));  // deleted later, by the end of the run
  // The count ends two above the number of old customers: 3 for the one here, and 6 for the four
  // in the alphabetic test, where the deleted one is counted too.
  EXPECT_EQ(Row(t.m.screen, 1), "CONVERT CUSTOMER ACCOUNTS:3");
}

TEST(ConvertCustomers, CityLineOfTheSecondAddressBlock) {
  struct Case {
    std::string city, state, zip, line;
  };
  // The parts are joined with one space between each, even when a part is empty, so three empty
  // parts still give two spaces. The cut to 30 comes after joining: in the last case 22 characters
  // go to city, state and spaces, which leaves 8 for the zip, "62701-12".
  const Case cases[] = {
      {"SPRINGFIELD", "IL", "62701", "SPRINGFIELD IL 62701"},
      {"SPRINGFIELD", "", "62701", "SPRINGFIELD  62701"},
      {"", "", "", "  "},
      {"SPRINGFIELD ", "IL", "", "SPRINGFIELD  IL "},  // joined as they are, untrimmed
      // 18 + 1 + 2 + 1 + 10 = 32 characters, cut to 30.
      {"NORTH SPRINGFIELDS", "IL", "62701-1234", "NORTH SPRINGFIELDS IL 62701-12"},
  };
  for (const Case& c : cases) {
    TestRun t;
    OldCustomer old;
    old.city = c.city;
    old.state = c.state;
    old.zip = c.zip;
    std::vector<Bytes> recs = Convert(t, false, {old});
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(rec::GetText(recs[1].data(), NewAra::ALT_CITY_LINE), c.line) << "'" << c.city << "'";
  }
}

// An alphabetic number is the first six characters in capitals, taken from the sort name, or from
// the name if the sort name is empty. "Acme Corp" gives "ACME C"; "Acme Corner Store" would give
// the same, so its last letter moves on to make "ACME D". The deleted customer gets no record,
// number or map entry.
TEST(ConvertCustomers, AlphabeticNumbersFromTheSortNameOrTheName) {
  TestRun t;
  std::vector<OldCustomer> customers(4);
  customers[0] = {.number = 501, .sort_name = "", .name = "Acme Corp"};
  customers[1] = {.number = 502, .sort_name = "Acme Corner Store", .name = "Corner Store"};
  customers[2] = {.deleted = 1, .number = 503, .sort_name = "Acme Corp", .name = "Gone"};
  customers[3] = {.number = 504, .sort_name = "baker", .name = "Baker"};
  std::vector<Bytes> recs = Convert(t, true, customers);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(rec::GetText(recs[1].data(), NewAra::CUSTOMER_NO), "ACME C");
  EXPECT_EQ(rec::GetText(recs[2].data(), NewAra::CUSTOMER_NO), "ACME D");
  EXPECT_EQ(rec::GetText(recs[3].data(), NewAra::CUSTOMER_NO), "BAKER");
  ASSERT_EQ(t.run.NumberMapCount, 3);
  // Map entries count from 1 and follow the order of the file without the deleted customer, so 504
  // is the third entry, not the fourth.
  EXPECT_EQ(NumberMapEntryAt(t.run, 1).old_number, 501);
  EXPECT_EQ(NumberMapEntryAt(t.run, 2).alpha_no, "ACME D");
  EXPECT_EQ(NumberMapEntryAt(t.run, 3).old_number, 504);
  EXPECT_EQ(Row(t.m.screen, 1), "CONVERT CUSTOMER ACCOUNTS:6");
  // The transaction converter needs this flag as well as AlphaNumbers before it takes customer
  // numbers from the map.
  EXPECT_TRUE(t.run.CustomersConverted);
}

TEST(ConvertCustomers, VendorsNumbersDoNotCountAsClashes) {
  TestRun t;
  AddNumberMapEntry(t.run, 7, "ACME C");  // left by the vendor converter
  OldCustomer old;
  old.name = "Acme Corp";
  std::vector<Bytes> recs = Convert(t, true, {old});
  EXPECT_EQ(rec::GetText(recs.at(1).data(), NewAra::CUSTOMER_NO), "ACME C");
  // The count is 1, not 2: the vendor's entry is gone and only the customer's own is left. That is
  // why "ACME C" could be given again without a clash.
  EXPECT_EQ(t.run.NumberMapCount, 1);
}

}  // namespace
}  // namespace orv
