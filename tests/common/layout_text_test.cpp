// The texts of records (LString fields): read, written and copied from record to record,
// with length bytes beyond a field's room, and a copy onto the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/layout.h"

namespace orv {

// Outside the unnamed namespace: the layout's table is then not a variable of this file alone
// that goes unused.
#define ORV_TEXTS(F)      \
  F(SHORT, 0, 5, LString) \
  F(LONG, 5, 31, LString) \
  F(REPEATED, 36, 4, LString, 2)
ORV_LAYOUT(TextFieldsRecord, 44, ORV_TEXTS);

namespace {

struct CopyCase {
  const char* what;
  const Field& from;
  std::uint8_t length;  // the source's length byte as the old file holds it
  const Field& to;
  std::string expected;
};

TEST(RecordTexts, CopiedAsTheyStandCutToBothFields) {
  const CopyCase cases[] = {
      {"fits", TextFieldsRecord::SHORT, 3, TextFieldsRecord::LONG, "ABC"},
      {"empty", TextFieldsRecord::LONG, 0, TextFieldsRecord::SHORT, ""},
      {"cut to the target's room", TextFieldsRecord::LONG, 20, TextFieldsRecord::SHORT, "ABCD"},
      {"a length byte beyond the source's room", TextFieldsRecord::SHORT, 200,
       TextFieldsRecord::LONG, "ABCD"},
      {"the whole of a long field", TextFieldsRecord::LONG, 30, TextFieldsRecord::LONG,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> from(TextFieldsRecord::kSize, 0), to(TextFieldsRecord::kSize, 0xEE);
    std::uint8_t* p = from.data() + c.from.offset;
    p[0] = c.length;
    for (int k = 1; k < c.from.width; ++k) p[k] = static_cast<std::uint8_t>('A' + k - 1);
    rec::CopyText(to.data(), c.to, from.data(), c.from);
    EXPECT_EQ(rec::GetText(to.data(), c.to), c.expected);
    EXPECT_EQ(rec::TextView(to.data(), c.to), c.expected);
    EXPECT_EQ(rec::TextView(from.data(), c.from).substr(0, c.expected.size()), c.expected);
    // Only the length byte and the characters are written.
    const std::size_t written = 1 + c.expected.size();
    for (std::size_t k = 0; k < to.size(); ++k) {
      const bool inside = k >= c.to.offset && k < c.to.offset + written;
      if (!inside) {
        EXPECT_EQ(to[k], 0xEE) << "byte " << k;
      }
    }
  }
}

TEST(RecordTexts, ACopyOntoTheSameRecordAndRepeatedFields) {
  std::vector<std::uint8_t> r(TextFieldsRecord::kSize, 0);
  rec::SetText(r.data(), TextFieldsRecord::LONG, "HELLO WORLD");
  rec::CopyText(r.data(), TextFieldsRecord::LONG, r.data(), TextFieldsRecord::LONG);
  EXPECT_EQ(rec::GetText(r.data(), TextFieldsRecord::LONG), "HELLO WORLD");
  rec::SetText(r.data(), TextFieldsRecord::REPEATED, "XYZW", 1);
  EXPECT_EQ(rec::TextView(r.data(), TextFieldsRecord::REPEATED, 1), "XYZ");
  EXPECT_EQ(rec::TextView(r.data(), TextFieldsRecord::REPEATED, 0), "");
  rec::SetText(r.data(), TextFieldsRecord::SHORT, "");
  EXPECT_EQ(r[TextFieldsRecord::SHORT.offset], 0);
}

}  // namespace
}  // namespace orv
