// The A/P configuration converter: .APC into .APF with the check layout and its print
// order.
#include "convert/ap/ap_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "ap_fixtures.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::ExpectGapsZero;
using testing::kNoise;
using testing::TestRun;
using testing::WithHeaders;

// Values for one old configuration record, each position as row and column. The default positions
// all differ, so a mix-up between two fields shows. There is no pos_4 because the converter works
// that position out from pos_3 and the block flag.
struct OldApConfig {
  std::int16_t gl_1 = 2000, gl_2 = 1010;
  std::pair<int, int> pos_1{3, 60}, pos_2{6, 12}, pos_3{10, 5}, pos_5{8, 65}, pos_6{6, 70},
      pos_7{30, 2};
  std::uint8_t detail_row = 20;
  char block_flag = 'N';
};

Bytes ApcRecord(const OldApConfig& c) {
  // Bytes that no setter below reaches keep the noise value, so a converter that copies one of
  // them gives itself away.
  Bytes r(OldApc::kSize, kNoise);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldApc::GL_ACCOUNT_1, c.gl_1);
  rec::SetInt16(p, OldApc::GL_ACCOUNT_2, c.gl_2);
  auto set = [p](const Field& row, const Field& col, std::pair<int, int> v) {
    rec::SetByte(p, row, static_cast<std::uint8_t>(v.first));
    rec::SetByte(p, col, static_cast<std::uint8_t>(v.second));
  };
  set(OldApc::POS_1_ROW, OldApc::POS_1_COL, c.pos_1);
  set(OldApc::POS_2_ROW, OldApc::POS_2_COL, c.pos_2);
  set(OldApc::POS_3_ROW, OldApc::POS_3_COL, c.pos_3);
  set(OldApc::POS_5_ROW, OldApc::POS_5_COL, c.pos_5);
  set(OldApc::POS_6_ROW, OldApc::POS_6_COL, c.pos_6);
  set(OldApc::POS_7_ROW, OldApc::POS_7_COL, c.pos_7);
  rec::SetByte(p, OldApc::DETAIL1_FIRST_ROW, c.detail_row);
  rec::SetByte(p, OldApc::BLOCK_FLAG, static_cast<std::uint8_t>(c.block_flag));
  return r;
}

struct ApConfigRun {
  TestRun t;
  // Writes one header and the given records as ACME.APC, converts, and returns the records of the
  // new file. Element 0 is the new header, so configs[i] comes back as element i + 1. The run
  // stays in t for checks on its state, screen and files.
  std::vector<Bytes> Convert(const std::vector<OldApConfig>& configs) {
    std::vector<Bytes> data;
    for (const OldApConfig& c : configs) data.push_back(ApcRecord(c));
    t.run.DataSetName = "ACME";
    t.dir.WriteRecords("ACME.APC", WithHeaders(OldApc::kSize, 1, data));
    ConvertApConfig(t.run);
    return t.dir.Records("ACME.APF", NewApf::kSize);
  }
};

std::pair<int, int> Pos(const Bytes& r, const Field& f) {
  return {rec::GetByte(r.data(), f, 0), rec::GetByte(r.data(), f, 1)};
}
// Item numbers start at 1 but the stored table at 0, so item 8 is element 7.
std::pair<int, int> Item(const Bytes& r, int n) {
  const std::uint8_t* p = rec::Bytes(r.data(), NewApf::ITEM_POS, n - 1);
  return {p[0], p[1]};
}
// The stored values are item numbers from 1, not table indexes, and can be passed to Item as they
// are.
std::vector<int> PrintOrder(const Bytes& r) {
  std::vector<int> order;
  for (int n = 0; n < kCheckItems; ++n)
    order.push_back(rec::GetInt16(r.data(), NewApf::PRINT_ORDER, n));
  return order;
}

TEST(ConvertApConfig, TheFixedFieldsAndThePositions) {
  ApConfigRun c;
  OldApConfig old;
  old.gl_1 = -1;
  old.gl_2 = 1010;
  std::vector<Bytes> recs = c.Convert({old});
  ASSERT_EQ(c.t.dir.Read("ACME.APF").size(), 2u * NewApf::kSize);
  // The new header is all zeros: none of the noise in the old header is carried over.
  EXPECT_EQ(recs[0], Bytes(NewApf::kSize, 0));
  const Bytes& n = recs[1];
  EXPECT_EQ(rec::GetByte(n.data(), NewApf::CONFIG_CODE), 4);
  EXPECT_EQ(rec::GetInt32(n.data(), NewApf::AP_NUMBER_1), 0);
  EXPECT_EQ(rec::GetInt32(n.data(), NewApf::GL_ACCOUNT_1), -1);
  // The account grows from 16 to 32 bits with its sign. Without sign extension, -1 would come out
  // as 65535, with two zero bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(n.begin() + 5, n.begin() + 9),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(rec::GetInt32(n.data(), NewApf::GL_ACCOUNT_2), 1010);
  EXPECT_EQ(rec::GetInt32(n.data(), NewApf::AP_NUMBER_2), 0);
  EXPECT_EQ(rec::GetByte(n.data(), NewApf::DETAIL1_FIRST_ROW), 20);
  EXPECT_EQ(rec::GetByte(n.data(), NewApf::DETAIL2_FIRST_ROW), 0);
  EXPECT_EQ(rec::GetByte(n.data(), NewApf::DETAIL_LINES), 15);
  EXPECT_EQ(Pos(n, NewApf::POS_1), std::pair(3, 60));
  EXPECT_EQ(Pos(n, NewApf::POS_2), std::pair(6, 12));
  EXPECT_EQ(Pos(n, NewApf::POS_3), std::pair(10, 5));
  EXPECT_EQ(Pos(n, NewApf::POS_4), std::pair(0, 0));
  EXPECT_EQ(Pos(n, NewApf::POS_5), std::pair(8, 65));  // stored after POS_6 in the old file
  EXPECT_EQ(Pos(n, NewApf::POS_6), std::pair(6, 70));
  EXPECT_EQ(Pos(n, NewApf::POS_7), std::pair(30, 2));
  const int columns[8] = {1, 9, 20, 30, 44, 58, 71, 0};
  for (int c = 0; c < 8; ++c)
    EXPECT_EQ(rec::GetByte(n.data(), NewApf::DETAIL_COLUMNS, c), columns[c]);
  ExpectGapsZero(n, NewApf::kLayout);
  // The run takes the first G/L account, not the second, which is 1010 here.
  EXPECT_EQ(c.t.run.ApConfigAccount, -1);
  // The old file was moved aside; the configuration has its new name.
  EXPECT_EQ(c.t.dir.Files(), (std::vector<std::string>{"ACME.APF", "ACME.OLD"}));
  EXPECT_EQ(testing::Row(c.t.m.screen, 1),
            "CONVERT A/P CONFIGURATION: Initializing checkwriting parameters.");
}

TEST(ConvertApConfig, SingleItemsOfTheCheck) {
  ApConfigRun c;
  OldApConfig old;
  std::vector<Bytes> recs = c.Convert({old});
  const Bytes& n = recs[1];
  EXPECT_EQ(Item(n, 1), std::pair(3, 60));
  EXPECT_EQ(Item(n, 2), std::pair(6, 12));
  EXPECT_EQ(Item(n, 3), std::pair(10, 5));
  // Items 4 to 7 belong to the four lines of the block, so POS_5 and POS_6 land on items 8 and 9.
  EXPECT_EQ(Item(n, 8), std::pair(8, 65));
  EXPECT_EQ(Item(n, 9), std::pair(6, 70));
}

TEST(ConvertApConfig, TheBlockFlagPutsFourLinesBelowItemThree) {
  struct Case {
    char flag;
    std::pair<int, int> pos_3;
    std::pair<int, int> items[4];
  };
  // Item 4 takes POS_4, and the next three items go down one row each in the same column. With
  // "Y", POS_4 is one row below pos_3, otherwise it is (0, 0). From row 254 the rows run 255, 0,
  // 1, 2, since a byte wraps after 255.
  const Case cases[] = {
      {'Y', {10, 5}, {{11, 5}, {12, 5}, {13, 5}, {14, 5}}},
      {'N', {10, 5}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {'y', {10, 5}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},     // only "Y" counts
      {'Y', {254, 7}, {{255, 7}, {0, 7}, {1, 7}, {2, 7}}},  // rows are bytes
  };
  for (const Case& k : cases) {
    ApConfigRun c;
    OldApConfig old;
    old.block_flag = k.flag;
    old.pos_3 = k.pos_3;
    std::vector<Bytes> recs = c.Convert({old});
    EXPECT_EQ(Pos(recs[1], NewApf::POS_4), k.items[0]) << k.flag;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Item(recs[1], 4 + i), k.items[i]) << k.flag << " item " << 4 + i;
  }
}

TEST(ConvertApConfig, DetailBlocksOfFifteenLines) {
  ApConfigRun c;
  OldApConfig old;
  old.detail_row = 20;
  std::vector<Bytes> recs = c.Convert({old});
  const Bytes& n = recs[1];
  const int columns[8] = {1, 9, 20, 30, 44, 58, 71, 0};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(Item(n, 10 + k), std::pair(20, columns[k])) << "item " << 10 + k;
    EXPECT_EQ(Item(n, 122 + k), std::pair(34, columns[k])) << "item " << 122 + k;
    // The second block gets the columns but no rows.
    EXPECT_EQ(Item(n, 154 + k), std::pair(0, columns[k])) << "item " << 154 + k;
    EXPECT_EQ(Item(n, 266 + k), std::pair(0, columns[k])) << "item " << 266 + k;
  }
  // Lines 16 to 18 of both blocks stay unused.
  for (int item : {130, 137, 153, 274, 297})
    EXPECT_EQ(Item(n, item), std::pair(0, 0)) << "item " << item;
}

TEST(ConvertApConfig, NoFirstDetailBlockKeepsRowZeroWithTheColumns) {
  ApConfigRun c;
  OldApConfig old;
  old.detail_row = 0;
  std::vector<Bytes> recs = c.Convert({old});
  const int columns[8] = {1, 9, 20, 30, 44, 58, 71, 0};
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(Item(recs[1], 10 + k), std::pair(0, columns[k])) << "item " << 10 + k;
  EXPECT_EQ(rec::GetByte(recs[1].data(), NewApf::DETAIL1_FIRST_ROW), 0);
}

// The print order as the product defines it: 296 passes of exchanges of neighbours
// whose positions are out of order.
std::vector<int> ExchangeSorted(const Bytes& n) {
  std::vector<int> order(kCheckItems);
  for (int i = 0; i < kCheckItems; ++i) order[i] = i + 1;
  // Each pass carries the largest remaining position to the end, so one pass fewer than there are
  // items is enough for any starting order.
  for (int pass = 0; pass < kCheckItems - 1; ++pass) {
    for (int j = 0; j < kCheckItems - 1; ++j) {
      // Rows are compared first, then columns. Equal positions are not exchanged, which keeps them
      // in item-number order.
      auto a = Item(n, order[j]), b = Item(n, order[j + 1]);
      if (a.first > b.first || (a.first == b.first && a.second > b.second))
        std::swap(order[j], order[j + 1]);
    }
  }
  return order;
}

TEST(ConvertApConfig, PrintOrderByRowThenColumnTiesByItemNumber) {
  ApConfigRun c;
  OldApConfig old;
  // With the flag off, item 4 would lie at (0, 0) and come before item 130 in the order checked
  // below.
  old.block_flag = 'Y';
  old.pos_1 = {6, 12};  // the same position as item 2
  old.pos_2 = {6, 12};
  std::vector<Bytes> recs = c.Convert({old});
  const std::vector<int> order = PrintOrder(recs[1]);
  // Compares the whole order with the slow reference sort; the checks after it pin down a few
  // places by number.
  EXPECT_EQ(order, ExchangeSorted(recs[1]));
  // Row 0 first, at column 0 before column 1: unused lines, the second block's eighth
  // cells, and the rest of the unused items.
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4),
            (std::vector<int>{130, 131, 132, 133}));
  // The two items at (6, 12) keep their item-number order.
  auto at_6_12 = std::find(order.begin(), order.end(), 1);
  ASSERT_NE(at_6_12, order.end());
  // Item 1 was found above, and item 2 must follow it directly, as no other item lies at (6, 12).
  EXPECT_EQ(*(at_6_12 + 1), 2);
  // Last: the first block's 15th line (row 34), its seventh cell (column 71), then
  // the sixth (column 58).
  EXPECT_EQ(order.back(), 128);
  // Item 129, the eighth cell of that line, has column 0 and so comes first in row 34, not last.
  EXPECT_EQ(order[order.size() - 2], 127);
}

TEST(ConvertApConfig, EveryRecordIsConvertedAndTheLastAccountStays) {
  ApConfigRun c;
  OldApConfig first, second;
  first.gl_1 = 2000;
  second.gl_1 = 2100;
  std::vector<Bytes> recs = c.Convert({first, second});
  // One header and the two converted records.
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(rec::GetInt32(recs[2].data(), NewApf::GL_ACCOUNT_1), 2100);
  // Each record's account replaces the one before it in the run, so the order of the records
  // decides which stays.
  EXPECT_EQ(c.t.run.ApConfigAccount, 2100);
}

}  // namespace
}  // namespace orv
