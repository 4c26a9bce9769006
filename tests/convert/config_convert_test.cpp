/*
 * Checks how an old configuration file becomes the new one, byte for byte. The first test runs
 * ConvertConfiguration on a file in a scratch folder; the others hand one record to
 * MapConfigRecord, whose last argument selects the monochrome values. OldConfig builds the input
 * for all of them, with a different value in each flag byte so that one landing in the wrong place
 * shows. Field cuts a field out of the result for comparison.
 */
#include "convert/config_convert.h"

#include <gtest/gtest.h>

#include "support/test_run.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::TestRun;

Bytes OldConfig(const char* device, std::uint8_t date_order, bool sound) {
  Bytes r(OldCnf::kSize, 0);
  rec::SetText(r.data(), OldCnf::TEXT_1, "ACME TRADING");
  rec::SetText(r.data(), OldCnf::TEXT_2, "MAIN ST");
  rec::SetText(r.data(), OldCnf::TEXT_3, "SPRINGFIELD IL");
  rec::SetByte(r.data(), OldCnf::DATE_ORDER, date_order);
  rec::SetByte(r.data(), OldCnf::FLAG_42, 0x42);
  rec::SetByte(r.data(), OldCnf::FLAG_43, 0x43);
  rec::SetByte(r.data(), OldCnf::FLAG_80, 0x80);
  rec::SetText(r.data(), OldCnf::PRINTER_DEVICE, device);
  rec::SetBool(r.data(), OldCnf::SOUND_ON, sound);
  // Bytes the converter does not read.
  r[50] = 0xEE;
  r[89] = 0xEE;
  return r;
}

Bytes Hex(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }

// Returns the raw bytes of the whole field, width times count, so a repeated field is compared in
// one go and a text field comes with its length byte and padding.
Bytes Field(const Bytes& r, const orv::Field& f) {
  return Bytes(r.begin() + f.offset, r.begin() + f.offset + f.width * f.count);
}

TEST(ConfigConversion, HeaderAndOneRecordGive542BytesLaidOutFieldByField) {
  TestRun t;
  // The header is filled with 0x55 so that the zero check on the first 271 new bytes proves that
  // nothing of it is carried over.
  t.dir.WriteRecords("ACME.CNF", {Bytes(OldCnf::kSize, 0x55), OldConfig("LPT2", 1, true)});
  t.run.DataSetName = "ACME";
  ConvertConfiguration(t.run);
  EXPECT_EQ(t.dos.IoResult(), 0);
  Bytes all = t.dir.Read("ACME.CNF");
  ASSERT_EQ(all.size(), 542u);
  EXPECT_EQ(Bytes(all.begin(), all.begin() + 271), Bytes(271, 0));
  Bytes n(all.begin() + 271, all.end());
  EXPECT_EQ(n[0], 1);    // SOUND_ON
  EXPECT_EQ(n[1], 1);    // TONE_ON
  EXPECT_EQ(n[2], 1);    // EXPLODE_ON
  EXPECT_EQ(n[3], '.');  // POINT_CHAR
  EXPECT_EQ(n[4], 127);  // NORMAL_ATTR on a colour screen
  EXPECT_EQ(Field(n, NewCnf::COLOUR_SET_1), Hex({0x1A, 0x1F, 0x1E, 0x1B, 0x1B, 0x3E}));
  EXPECT_EQ(Field(n, NewCnf::COLOUR_SET_3), Hex({0x31, 0x30, 0x30, 0x31, 0x31, 0x7E}));
  EXPECT_EQ(Field(n, NewCnf::COLOUR_SET_5), Hex({0x1E, 0x1E, 0x1F, 0x0E, 0x1C, 0x70, 0x19, 0x78}));
  EXPECT_EQ(Field(n, NewCnf::COLOUR_SET_11), Hex({0x05, 0x0D, 0x0F, 0x1E, 0x0E, 0x70, 0x07, 0x78}));
  EXPECT_EQ(Field(n, NewCnf::COLOUR_SET_14), Hex({0x02, 0x0A, 0x0F, 0x1E, 0x0C, 0x70, 0x07, 0x78}));
  EXPECT_EQ(Bytes(n.begin() + 111, n.begin() + 136), Bytes(25, 0));  // gap and SETTING_135
  // Text is stored as a length byte, the characters and zeros up to the field's end: 8 characters
  // leave two zeros in these 11 bytes, while the 10 of the time format below fill them.
  EXPECT_EQ(Bytes(n.begin() + 136, n.begin() + 147), Hex({8, 'm', 'm', '-', 'd', 'd', '-', 'y', 'y', 0, 0}));
  EXPECT_EQ(Bytes(n.begin() + 147, n.begin() + 158),
            Hex({10, 'h', 'h', ':', 'm', 'm', ':', 's', 's', 't', 'e'}));
  EXPECT_EQ(n[158], 0);
  EXPECT_EQ(n[159], 0);
  EXPECT_EQ(n[160], 1);     // PRINTER_PORT for LPT2
  EXPECT_EQ(n[161], 0x80);  // FLAG_80
  EXPECT_EQ(n[162], 1);
  EXPECT_EQ(n[163], 2);
  Bytes text1 = Field(n, NewCnf::TEXT_1);
  EXPECT_EQ(text1[0], 12);
  EXPECT_EQ(std::string(text1.begin() + 1, text1.begin() + 13), "ACME TRADING");
  EXPECT_EQ(Bytes(text1.begin() + 13, text1.end()), Bytes(8, 0));
  EXPECT_EQ(Field(n, NewCnf::TEXT_4), Bytes(11, 0));
  EXPECT_EQ(rec::GetText(n.data(), NewCnf::TEXT_3), "SPRINGFIELD IL");
  EXPECT_EQ(rec::GetText(n.data(), NewCnf::TEXT_2), "MAIN ST");
  EXPECT_EQ(Field(n, NewCnf::TEXT_5), Bytes(11, 0));
  EXPECT_EQ(n[249], 0x42);
  EXPECT_EQ(n[250], 0x43);
  EXPECT_EQ(n[251], 15);  // SHELL_ATTR on a colour screen
  EXPECT_EQ(Bytes(n.begin() + 252, n.end()), Bytes(19, 0));
  // The old data stays as the set's .OLD until the run deletes it.
  EXPECT_EQ(t.dir.Read("ACME.OLD").size(), 182u);
  EXPECT_EQ(t.m.screen.RowText(1).substr(0, 22), "CONVERT CONFIGURATION:");
}

TEST(ConfigConversion, PrinterPortsAndDateOrder) {
  // The device name is matched with its case: LPT2 gives 1 but lpt2 gives 0, as do LPT1, PRN and
  // the cut-short LPT. For the date, 0 gives dd.mm.yy, while 1 and 7 both give mm-dd-yy.
  struct Case {
    const char* device;
    std::uint8_t order;
    std::uint8_t port;
    const char* format;
  } cases[] = {
      {"LPT2", 1, 1, "mm-dd-yy"}, {"COM1", 7, 6, "mm-dd-yy"}, {"COM2", 0, 7, "dd.mm.yy"},
      {"lpt2", 1, 0, "mm-dd-yy"}, {"LPT1", 0, 0, "dd.mm.yy"}, {"PRN", 1, 0, "mm-dd-yy"},
      {"LPT", 1, 0, "mm-dd-yy"},
  };
  for (const auto& c : cases) {
    // Starts from 0xCC rather than zero, so that the 0 expected for sound off has to be written by
    // the mapping.
    Bytes n(NewCnf::kSize, 0xCC);
    MapConfigRecord(OldConfig(c.device, c.order, false).data(), n.data(), false);
    EXPECT_EQ(n[160], c.port) << c.device;
    EXPECT_EQ(rec::GetText(n.data(), NewCnf::DATE_FORMAT), c.format) << c.device;
    EXPECT_EQ(n[0], 0);
  }
}

TEST(ConfigConversion, MonochromeAndColourDifferOnlyInAttributesAndColourSets) {
  Bytes old = OldConfig("COM1", 1, true);
  Bytes colour(NewCnf::kSize), mono(NewCnf::kSize);
  MapConfigRecord(old.data(), colour.data(), false);
  MapConfigRecord(old.data(), mono.data(), true);
  EXPECT_EQ(mono[4], 15);
  EXPECT_EQ(mono[251], 7);
  EXPECT_EQ(Field(mono, NewCnf::COLOUR_SET_4), Hex({0x0F, 0x07, 0x0F, 0x70, 0x07, 0x70, 0x70, 0x70}));
  EXPECT_EQ(Field(mono, NewCnf::COLOUR_SET_9), Hex({0x07, 0x0F, 0x07, 0x70, 0x0F, 0x0F, 0x00, 0x00}));
  for (std::size_t i = 0; i < NewCnf::kSize; ++i) {
    // Bytes 4 and 251 are the attributes and 5 to 110 the colour sets; the rest must not depend on
    // the screen.
    bool attribute = i == 4 || i == 251 || (i >= 5 && i < 111);
    if (!attribute) {
      EXPECT_EQ(mono[i], colour[i]) << "byte " << i;
    }
  }
}

TEST(ConfigConversion, OldTextLengthBeyondItsFieldIsCut) {
  Bytes old = OldConfig("LPT2", 1, true);
  // Overwritten after SetText, so the 12 characters are intact and only the count is wrong; the
  // new length must be 12 again, not 200.
  old[OldCnf::TEXT_1.offset] = 200;  // a damaged length byte
  Bytes n(NewCnf::kSize);
  MapConfigRecord(old.data(), n.data(), false);
  EXPECT_EQ(n[NewCnf::TEXT_1.offset], 12);
}

}  // namespace
}  // namespace orv
