// The vendor converter: .APV into .APA, with vendor numbers as text or alphabetic.
#include <gtest/gtest.h>

#include <set>

#include "ap_fixtures.h"
#include "convert/ap/vendors.h"
#include "convert/number_map.h"

namespace orv {
namespace {

using testing::ApvRecord;
using testing::Bytes;
using testing::ExpectGapsZero;
using testing::OldVendor;
using testing::TestRun;
using testing::WithHeaders;

using testing::Row;

// Writes the old vendors behind one header record, converts them and returns the records of the
// new file. The run stays in the struct, so a test can fill NumberMap before the conversion and
// look at it and at the screen afterwards.
struct VendorRun {
  TestRun t;
  std::vector<Bytes> Convert(bool alpha, const std::vector<OldVendor>& vendors) {
    std::vector<Bytes> data;
    for (const OldVendor& v : vendors) data.push_back(ApvRecord(v));
    t.run.DataSetName = "ACME";
    t.run.AlphaNumbers = alpha;
    t.dir.WriteRecords("ACME.APV", WithHeaders(OldApv::kSize, 1, data));
    ConvertVendors(t.run);
    return t.dir.Records("ACME.APA", NewApa::kSize);
  }
};

TEST(ConvertVendors, EveryFieldOfTheNewRecord) {
  VendorRun v;
  OldVendor old;
  old.number = 42;
  old.name = "Acme Paper Co";
  old.sort_name = "Paper";
  old.address = "12 Mill Road";
  old.city = "Springfield";
  old.state = "IL";
  old.zip = "62701-1234";
  old.phone = "217-555-0199";
  old.code_1 = 7;
  old.code_2 = 200;
  old.rate = 250;
  std::vector<Bytes> recs = v.Convert(false, {old});
  ASSERT_EQ(v.t.dir.Read("ACME.APA").size(), 2u * NewApa::kSize);
  // Unlike the header of the transaction file, record zero holds no count: it is zero throughout.
  EXPECT_EQ(recs[0], Bytes(NewApa::kSize, 0));
  const std::uint8_t* n = recs[1].data();
  EXPECT_EQ(rec::GetInt32(n, NewApa::STATUS), 0);
  EXPECT_EQ(rec::GetText(n, NewApa::VENDOR_NO), "    42");
  EXPECT_EQ(rec::GetText(n, NewApa::NAME), "Acme Paper Co");
  EXPECT_EQ(rec::GetText(n, NewApa::SORT_NAME), "Paper");
  EXPECT_EQ(rec::GetText(n, NewApa::ADDRESS), "12 Mill Road");
  EXPECT_EQ(rec::GetText(n, NewApa::CITY), "Springfield");
  EXPECT_EQ(rec::GetText(n, NewApa::STATE), "IL");
  EXPECT_EQ(rec::GetText(n, NewApa::ZIP), "62701-1234");
  EXPECT_EQ(rec::GetText(n, NewApa::EXTRA_TEXT_1), "");
  EXPECT_EQ(rec::GetText(n, NewApa::PHONE), "217-555-0199");
  EXPECT_EQ(rec::GetByte(n, NewApa::CODE_1), 7);
  // 200 does not fit a signed byte, so this shows that the code is carried over as an unsigned
  // value.
  EXPECT_EQ(rec::GetByte(n, NewApa::CODE_2), 200);
  // The old rate is a whole number of hundredths: 250 becomes 2.5.
  EXPECT_EQ(rec::GetReal6(n, NewApa::RATE), Real6::FromDouble(2.5));
  EXPECT_EQ(HexBytes(rec::GetReal6(n, NewApa::VALUE_1)), "00 00 00 00 00 00");
  EXPECT_EQ(rec::GetInt32(n, NewApa::NUMBER_1), 0);
  EXPECT_EQ(rec::GetText(n, NewApa::EXTRA_TEXT_2), "");
  EXPECT_EQ(rec::GetByte(n, NewApa::FLAG_1), 1);
  EXPECT_EQ(rec::GetByte(n, NewApa::FLAG_2), 0);
  ExpectGapsZero(recs[1], NewApa::kLayout);
  // Text mode leaves NumberMap alone; the old file stays for the end of the run.
  EXPECT_EQ(v.t.run.NumberMapCount, 0);
  EXPECT_TRUE(v.t.dir.Exists("ACME.APV"));
}

TEST(ConvertVendors, RatesInHundredths) {
  // Covers the sign, zero and the smallest step. 0.01 has no exact binary form, so the expected
  // value is itself rounded by FromDouble.
  for (auto [old_rate, rate] :
       {std::pair<std::int16_t, double>{250, 2.5}, {-100, -1}, {0, 0}, {1, 0.01}}) {
    VendorRun v;
    OldVendor old;
    old.rate = old_rate;
    std::vector<Bytes> recs = v.Convert(false, {old});
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(rec::GetReal6(recs[1].data(), NewApa::RATE), Real6::FromDouble(rate)) << old_rate;
  }
}

// The third vendor has no sort name and takes its number from the name. "smithers" gives SMITHE,
// which is still free, while the last vendor finds SMITH and SMITH2 taken and gets SMITH3.
TEST(ConvertVendors, AlphabeticNumbersFromTheSortNamesFillNumberMap) {
  VendorRun v;
  std::vector<OldVendor> vendors(5);
  const char* sort_names[] = {"Smith Supply", "Smith Tools", "", "smithers", "Smith Co"};
  const char* names[] = {"Smith Supply Company", "Smith Tools", "ACE HARDWARE", "Smithers & Sons",
                         "Smith Co"};
  for (int i = 0; i < 5; ++i) {
    vendors[i].number = static_cast<std::int16_t>(101 + i);
    vendors[i].sort_name = sort_names[i];
    vendors[i].name = names[i];
  }
  std::vector<Bytes> recs = v.Convert(true, vendors);
  ASSERT_EQ(recs.size(), 6u);
  const char* expected[] = {"SMITH", "SMITH2", "ACE HA", "SMITHE", "SMITH3"};
  ASSERT_EQ(v.t.run.NumberMapCount, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rec::GetText(recs[i + 1].data(), NewApa::VENDOR_NO), expected[i]);
    // Entries count from 1 in the order of the vendors. New record i + 1 belongs to the same
    // vendor because record 0 is the header.
    const NumberPair e = NumberMapEntryAt(v.t.run, i + 1);
    EXPECT_EQ(e.old_number, 101 + i);
    EXPECT_EQ(e.alpha_no, expected[i]);
  }
  // The buffer is not cleared between records: behind the shorter name of the second
  // vendor stand the first one's characters.
  const std::uint8_t* name_2 = rec::Bytes(recs[2].data(), NewApa::NAME);
  // The text starts with its length byte, so offset 12 is the twelfth character. "Smith Tools"
  // ends at the eleventh, and from there on the "y Company" of "Smith Supply Company" is still in
  // place.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name_2 + 12), 9), "y Company");
}

TEST(ConvertVendors, DeletedRecordsAreCountedButGiveNoRecordAndNoEntry) {
  VendorRun v;
  std::vector<OldVendor> vendors(3);
  vendors[0].sort_name = "Alpha";
  vendors[1].sort_name = "Alpha";
  vendors[1].deleted = 1;
  vendors[2].sort_name = "Alpha";
  vendors[2].number = 9;
  std::vector<Bytes> recs = v.Convert(true, vendors);
  ASSERT_EQ(recs.size(), 3u);
  // An entry for the deleted vendor would have taken ALPHA2, and this one would have become
  // ALPHA3.
  EXPECT_EQ(rec::GetText(recs[2].data(), NewApa::VENDOR_NO), "ALPHA2");
  EXPECT_EQ(v.t.run.NumberMapCount, 2);
  // The count starts at 2 and is shown after each written record.
  EXPECT_EQ(Row(v.t.m.screen, 1), "CONVERT VENDOR ACCOUNTS:5");
}

TEST(ConvertVendors, ADeletedLastRecordLeavesTheCountOfTheLastWrittenOne) {
  VendorRun v;
  std::vector<OldVendor> vendors(2);
  // Here the mark is -1 and in the test before it is 1: both delete the record.
  vendors[1].deleted = -1;
  v.Convert(false, vendors);
  // One written record on top of the starting 2 gives 3. The deleted record is counted, but no
  // later record is written that would show the higher count.
  EXPECT_EQ(Row(v.t.m.screen, 1), "CONVERT VENDOR ACCOUNTS:3");
  EXPECT_EQ(v.t.m.screen.WhereY(), 2);  // the line break after the converter
}

TEST(ConvertVendors, EachRunStartsNumberMapAfresh) {
  VendorRun v;
  // If this entry outlived the start of the conversion, the vendor would get SMITH2 and the count
  // would be 2.
  AddNumberMapEntry(v.t.run, 1, "SMITH");
  std::vector<OldVendor> vendors(1);
  vendors[0].sort_name = "Smith";
  std::vector<Bytes> recs = v.Convert(true, vendors);
  EXPECT_EQ(rec::GetText(recs[1].data(), NewApa::VENDOR_NO), "SMITH");
  EXPECT_EQ(v.t.run.NumberMapCount, 1);
}

// Five vendors more than the table holds, all with one sort name, so that every number after the
// first has to be made by the clash search, which must also see the entries past the table.
TEST(ConvertVendors, MoreThanTheTableHoldsStillGetsUniqueNumbersThatAreFound) {
  VendorRun v;
  std::vector<OldVendor> vendors(kNumberMapCapacity + 5);
  for (std::size_t i = 0; i < vendors.size(); ++i) {
    vendors[i].number = static_cast<std::int16_t>(i + 1);
    vendors[i].sort_name = "Baker";
  }
  std::vector<Bytes> recs = v.Convert(true, vendors);
  ASSERT_EQ(recs.size(), vendors.size() + 1);
  // A set drops duplicates, so equal sizes mean that no number was given twice.
  std::set<std::string> numbers;
  for (std::size_t i = 1; i < recs.size(); ++i)
    numbers.insert(rec::GetText(recs[i].data(), NewApa::VENDOR_NO));
  EXPECT_EQ(numbers.size(), vendors.size());
  EXPECT_EQ(v.t.run.NumberMapCount, kNumberMapCapacity + 5);
  const std::string last = rec::GetText(recs.back().data(), NewApa::VENDOR_NO);
  // The last vendor is entry 2005, beyond the 2000 of the table, so the lookup has to go on into
  // the entries kept beside it.
  EXPECT_EQ(LookUpNumber(v.t.run, static_cast<std::int16_t>(vendors.size())), last);
}

}  // namespace
}  // namespace orv
