// The texts of records (LString fields): read, written and copied from record to record,
// with length bytes beyond a field's room, and a copy onto the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/layout.h"

namespace orv {
namespace {

#define ORV_TEXTS(F)      \
  F(SHORT, 0, 5, LString) \
  F(LONG, 5, 31, LString) \
  F(REPEATED, 36, 4, LString, 2)
ORV_LAYOUT(Texts, 44, ORV_TEXTS);

struct CopyCase {
  const char* what;
  const Field& from;
  std::uint8_t length;  // the source's length byte as the old file holds it
  const Field& to;
  std::string expected;
};

TEST(RecordTexts, CopiedAsTheyStandCutToBothFields) {
  const CopyCase cases[] = {
      {"fits", Texts::SHORT, 3, Texts::LONG, "ABC"},
      {"empty", Texts::LONG, 0, Texts::SHORT, ""},
      {"cut to the target's room", Texts::LONG, 20, Texts::SHORT, "ABCD"},
      {"a length byte beyond the source's room", Texts::SHORT, 200, Texts::LONG, "ABCD"},
      {"the whole of a long field", Texts::LONG, 30, Texts::LONG,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> from(Texts::kSize, 0), to(Texts::kSize, 0xEE);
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
  std::vector<std::uint8_t> r(Texts::kSize, 0);
  rec::SetText(r.data(), Texts::LONG, "HELLO WORLD");
  rec::CopyText(r.data(), Texts::LONG, r.data(), Texts::LONG);
  EXPECT_EQ(rec::GetText(r.data(), Texts::LONG), "HELLO WORLD");
  rec::SetText(r.data(), Texts::REPEATED, "XYZW", 1);
  EXPECT_EQ(rec::TextView(r.data(), Texts::REPEATED, 1), "XYZ");
  EXPECT_EQ(rec::TextView(r.data(), Texts::REPEATED, 0), "");
  rec::SetText(r.data(), Texts::SHORT, "");
  EXPECT_EQ(r[Texts::SHORT.offset], 0);
}

}  // namespace
}  // namespace orv
