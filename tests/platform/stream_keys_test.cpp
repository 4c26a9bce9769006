/*
 * Checks StreamKeyDecoder, which turns a stream of text with key names in braces into key codes.
 * Feed returns the keys that are settled so far and keeps an unfinished tail for the next call;
 * Finish gives out what is left at the end of the stream.
 */
#include "platform/terminal/stream_keys.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

std::vector<KeyCode> Decode(std::string_view s) {
  StreamKeyDecoder d;
  auto out = d.Feed(s);
  auto rest = d.Finish();
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

TEST(StreamKeys, NotationTable) {
  // A doubled brace stands for one literal brace, and a group with an unknown name comes through
  // as its own characters.
  struct Case {
    const char* in;
    std::vector<KeyCode> want;
  } cases[] = {
      {"A\n", {key::ForChar('A'), key::kEnter}},
      {"a\r\nb\r", {key::ForChar('a'), key::kEnter, key::ForChar('b'), key::kEnter}},
      {"\x1b", {key::kEsc}},
      {"{F10}{esc}{Alt-D}", {key::kF10, key::kEsc, key::kAltD}},
      {"{Up}{Shift-Tab}{Del}{Ctrl-Left}", {key::kUp, key::kShiftTab, key::kDel, key::kCtrlLeft}},
      {"{{x}", {key::ForChar('{'), key::ForChar('x'), key::ForChar('}')}},
      {"{nokey}", {key::ForChar('{'), key::ForChar('n'), key::ForChar('o'), key::ForChar('k'), key::ForChar('e'),
                   key::ForChar('y'), key::ForChar('}')}},
      {"\x7f\x08", {key::kBackspace, key::kBackspace}},
      {"\xc3\xa9", {key::ForChar(0x82)}},  // é in code page 437
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.in), c.want) << c.in;
}

TEST(StreamKeys, GroupsSplitAcrossReadsAreJoined) {
  StreamKeyDecoder d;
  EXPECT_TRUE(d.Feed("{F1").empty());
  // The CR is held back, since an LF may follow; the pair then gives one Enter.
  EXPECT_EQ(d.Feed("0}\r"), (std::vector<KeyCode>{key::kF10}));
  EXPECT_EQ(d.Feed("\n"), (std::vector<KeyCode>{key::kEnter}));
  EXPECT_EQ(d.Feed("\xc3"), std::vector<KeyCode>{});
  EXPECT_EQ(d.Feed("\xbc"), (std::vector<KeyCode>{key::ForChar(0x81)}));
}

}  // namespace
}  // namespace orv
