// The A/R configuration converter: .ARF from 391-byte to 400-byte records.
#include "convert/ar/ar_config.h"

#include <gtest/gtest.h>

#include "ar_fixtures.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::ExpectGapsZero;
using testing::kNoise;
using testing::TestRun;
using testing::WithHeaders;

// Values for one old configuration record. The tests expect these defaults back from the converted
// record, so a changed default needs the matching expectation changed with it. The second note is
// 32 characters long, and the check of the bytes behind it counts on that length.
struct OldArConfig {
  std::string texts[4] = {"ACME TRADING CO", "Net 30 days", "Thank you for your business",
                          "Past due: 1.5%/month"};
  std::int16_t gl_1 = 1200, gl_2 = 4000;
  std::string note_1 = "Statements are mailed on the first of each month";
  std::string note_2 = "Call 217-555-0100 with questions";
  std::uint8_t code = 9;
};

Bytes ArfRecord(const OldArConfig& c) {
  // The record starts as noise, not zeros, so a converter that copied bytes outside the named
  // fields would fail the checks for zero gaps.
  Bytes r(OldArf::kSize, kNoise);
  std::uint8_t* p = r.data();
  const Field* texts[] = {&OldArf::AR_TEXT_1, &OldArf::AR_TEXT_2, &OldArf::AR_TEXT_3,
                          &OldArf::AR_TEXT_4};
  for (int i = 0; i < 4; ++i) rec::SetText(p, *texts[i], c.texts[i]);
  rec::SetInt16(p, OldArf::GL_ACCOUNT_1, c.gl_1);
  rec::SetInt16(p, OldArf::GL_ACCOUNT_2, c.gl_2);
  rec::SetText(p, OldArf::AR_NOTE_1, c.note_1);
  rec::SetText(p, OldArf::AR_NOTE_2, c.note_2);
  rec::SetByte(p, OldArf::AR_CODE, c.code);
  return r;
}

// Runs the converter over a file of one header record followed by the data, and reads the result
// back under the same name in the new record size. In the returned list the header is at index 0
// and the data starts at index 1.
std::vector<Bytes> Convert(TestRun& t, const std::vector<Bytes>& data) {
  t.run.DataSetName = "ACME";
  t.dir.WriteRecords("ACME.ARF", WithHeaders(OldArf::kSize, 1, data));
  ConvertArConfig(t.run);
  return t.dir.Records("ACME.ARF", NewArf::kSize);
}

TEST(ConvertArConfig, EveryFieldOfTheNewRecord) {
  TestRun t;
  OldArConfig old;
  std::vector<Bytes> recs = Convert(t, {ArfRecord(old)});
  // One header and one data record. The assertion ends the test here if the size is wrong, before
  // recs[0] and recs[1] are used.
  ASSERT_EQ(t.dir.Read("ACME.ARF").size(), 2u * NewArf::kSize);
  EXPECT_EQ(recs[0], Bytes(NewArf::kSize, 0));
  const std::uint8_t* n = recs[1].data();
  EXPECT_EQ(rec::GetText(n, NewArf::AR_TEXT_1), "ACME TRADING CO");
  EXPECT_EQ(rec::GetText(n, NewArf::AR_TEXT_2), "Net 30 days");
  EXPECT_EQ(rec::GetText(n, NewArf::AR_TEXT_3), "Thank you for your business");
  EXPECT_EQ(rec::GetText(n, NewArf::AR_TEXT_4), "Past due: 1.5%/month");
  EXPECT_EQ(rec::GetInt32(n, NewArf::GL_ACCOUNT_1), 1200);
  EXPECT_EQ(rec::GetInt32(n, NewArf::GL_ACCOUNT_2), 4000);
  EXPECT_EQ(rec::GetText(n, NewArf::AR_NOTE_1), "Statements are mailed on the first of each month");
  EXPECT_EQ(rec::GetText(n, NewArf::AR_NOTE_2), "Call 217-555-0100 with questions");
  EXPECT_EQ(rec::GetByte(n, NewArf::AR_CODE), 9);
  // Nothing in OldArConfig feeds these settings: the converter has to supply the values itself,
  // whatever the old record holds.
  const std::pair<const Field*, int> settings[] = {
      {&NewArf::AR_SETTING_1, 5}, {&NewArf::AR_SETTING_2, 1}, {&NewArf::AR_SETTING_3, 66},
      {&NewArf::AR_SETTING_4, 4}, {&NewArf::AR_SETTING_5, 1}, {&NewArf::AR_SETTING_6, 42},
      {&NewArf::AR_SETTING_7, 0}, {&NewArf::AR_SETTING_8, 0}, {&NewArf::AR_SETTING_9, 2},
  };
  for (auto [f, v] : settings) EXPECT_EQ(rec::GetByte(n, *f), v) << f->name;
  ExpectGapsZero(recs[1], NewArf::kLayout);
  // The bytes behind the texts are zero too: the buffer starts from zero bytes.
  const std::uint8_t* note_2 = rec::Bytes(n, NewArf::AR_NOTE_2);
  // The length byte and 32 characters take offsets 0 to 32 of the field, so offsets 33 to 50 are
  // the unused rest.
  EXPECT_EQ(Bytes(note_2 + 33, note_2 + 51), Bytes(18, 0));
  EXPECT_EQ(t.dir.Files(), (std::vector<std::string>{"ACME.ARF", "ACME.OLD"}));
  EXPECT_EQ(testing::Row(t.m.screen, 1), "CONVERT A/R CONFIGURATION:");
}

TEST(ConvertArConfig, ASecondNoteOfSixtyCharactersKeepsItsFirstFifty) {
  TestRun t;
  Bytes old = ArfRecord(OldArConfig{});
  std::uint8_t* note = rec::Bytes(old.data(), OldArf::AR_NOTE_2);
  // The length byte and characters are stored directly, so the record really claims 60 characters,
  // in note[1] to note[60].
  note[0] = 60;
  const std::string sixty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
  std::copy(sixty.begin(), sixty.end(), note + 1);
  std::vector<Bytes> recs = Convert(t, {old});
  // The stored length must be cut along with the text: a length byte still saying 60 would reach
  // past the 50 characters kept.
  EXPECT_EQ(rec::Bytes(recs.at(1).data(), NewArf::AR_NOTE_2)[0], 50);
  EXPECT_EQ(rec::GetText(recs[1].data(), NewArf::AR_NOTE_2), sixty.substr(0, 50));
  // AR_CODE lies behind the long note and is still read from its own place.
  EXPECT_EQ(rec::GetByte(recs[1].data(), NewArf::AR_CODE), 9);
}

TEST(ConvertArConfig, AccountsAreWidenedWithTheirSign) {
  TestRun t;
  OldArConfig old;
  old.gl_1 = -1;
  old.gl_2 = -32768;
  std::vector<Bytes> recs = Convert(t, {ArfRecord(old)});
  const Bytes& n = recs.at(1);
  // The two accounts are compared as raw little-endian bytes. -1 becomes FF FF FF FF, and -32768,
  // which is 00 80 in 16 bits, becomes 00 80 FF FF. Widening without the sign would leave zeros in
  // the upper two bytes.
  EXPECT_EQ(Bytes(n.begin() + 124, n.begin() + 132),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0xFF}));
}

TEST(ConvertArConfig, EveryDataRecordIsConverted) {
  TestRun t;
  OldArConfig a, b;
  b.texts[0] = "SECOND";
  std::vector<Bytes> recs = Convert(t, {ArfRecord(a), ArfRecord(b)});
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(rec::GetText(recs[2].data(), NewArf::AR_TEXT_1), "SECOND");
  // Each record starts from zero bytes: nothing of the first stands behind the shorter text.
  const std::uint8_t* text = rec::Bytes(recs[2].data(), NewArf::AR_TEXT_1);
  // "SECOND" and its length byte take 7 of the field's 31 bytes. The first record's text has 15
  // characters, so a buffer used again without clearing would show its tail here.
  EXPECT_EQ(Bytes(text + 7, text + 31), Bytes(24, 0));
}

}  // namespace
}  // namespace orv
