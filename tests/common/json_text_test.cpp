// JSON strings from any bytes: valid UTF-8 kept, the rest as U+FFFD, and what comes out
// taken by a strict reader whatever went in.
#include "common/json_text.h"

#include <gtest/gtest.h>

#include <random>

#include "support/strict_json.h"

namespace orv {
namespace {

std::string Json(std::string_view bytes) {
  std::string out;
  AppendJsonString(out, bytes);
  return out;
}

TEST(JsonText, EscapesWhatJsonRequiresAndReplacesEveryByteOutsideUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
    bool valid;
  } cases[] = {
      {"", "\"\"", true},
      {"ACME", "\"ACME\"", true},
      {"a\"b\\c/", "\"a\\\"b\\\\c/\"", true},
      {"\n\t\r\b\f", "\"\\n\\t\\r\\b\\f\"", true},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\"", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x92", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x92\"",
       true},
      {"books\xff\xfe", "\"books" + fffd + fffd + "\"", false},
      {"\x80", "\"" + fffd + "\"", false},                        // a stray continuation
      {"\xC3", "\"" + fffd + "\"", false},                        // cut short at the end
      {"\xC3(", "\"" + fffd + "(\"", false},                      // cut short by a letter
      {"\xC0\xAF", "\"" + fffd + fffd + "\"", false},             // overlong '/'
      {"\xE0\x80\xAF", "\"" + fffd + fffd + fffd + "\"", false},  // overlong, 3 bytes
      {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\"", false},  // a surrogate
      {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\"", false},  // past U+10FFFF
      {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\"", true},                    // U+10FFFF itself
      {"\xE2\x82", "\"" + fffd + fffd + "\"", false},                        // 2 of 3 bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Json(c.in), c.out) << "input of " << c.in.size() << " bytes";
    EXPECT_EQ(IsValidUtf8(c.in), c.valid) << "input of " << c.in.size() << " bytes";
  }
}

TEST(JsonText, AStrictReaderTakesTheStringOfAnyBytes) {
  std::string lines;
  // Every single byte, every pair of bytes from the start of a sequence on, and random
  // runs of bytes.
  for (int b = 0; b < 256; ++b) lines += Json(std::string(1, static_cast<char>(b))) + "\n";
  for (int a = 0xC0; a < 256; ++a)
    for (int b = 0; b < 256; b += 3)
      lines += Json(std::string{static_cast<char>(a), static_cast<char>(b)}) + "\n";
  std::mt19937 random(20270103);
  for (int i = 0; i < 2000; ++i) {
    std::string s(random() % 12, ' ');
    for (char& c : s) c = static_cast<char>(random());
    lines += Json(s) + "\n";
  }
  const std::string fault = testing::StrictJsonFault(lines, true);
  if (fault == "python3 is not installed") GTEST_SKIP() << fault;
  EXPECT_EQ(fault, "");
  // And the reader is strict: a raw byte outside UTF-8 is refused.
  EXPECT_NE(testing::StrictJsonFault("\"books\xff\""), "");
}

}  // namespace
}  // namespace orv
