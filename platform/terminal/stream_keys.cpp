/*
 * Turns piped bytes into key codes. Feed appends its bytes to pending_ and has Decode take as many
 * whole keys as it can; the undecoded tail stays there for the next call, so a key may be split
 * across reads. Finish runs the same Decode with at_end set, which turns off each wait for more
 * bytes. Brace groups are looked up through KeyOfName.
 */
#include "platform/terminal/stream_keys.h"

#include <cctype>
#include <cstdint>

#include "platform/screen/cp437.h"

namespace orv {

namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

struct Named {
  const char* name;
  KeyCode code;
};

// Names must be lower case here, since KeyOfName lowers its input before comparing.
constexpr Named kNames[] = {
    {"esc", key::kEsc},          {"escape", key::kEsc},        {"enter", key::kEnter},
    {"return", key::kEnter},     {"tab", key::kTab},           {"shift-tab", key::kShiftTab},
    {"backspace", key::kBackspace}, {"bs", key::kBackspace},   {"up", key::kUp},
    {"down", key::kDown},        {"left", key::kLeft},         {"right", key::kRight},
    {"home", key::kHome},        {"end", key::kEnd},           {"pgup", key::kPgUp},
    {"pgdn", key::kPgDn},        {"ins", key::kIns},           {"insert", key::kIns},
    {"del", key::kDel},          {"delete", key::kDel},        {"f1", key::kF1},
    {"f2", key::kF2},            {"f3", key::kF3},             {"f4", key::kF4},
    {"f5", key::kF5},            {"f6", key::kF6},             {"f7", key::kF7},
    {"f8", key::kF8},            {"f9", key::kF9},             {"f10", key::kF10},
    {"ctrl-left", key::kCtrlLeft}, {"ctrl-right", key::kCtrlRight},
    {"ctrl-home", key::kCtrlHome}, {"ctrl-end", key::kCtrlEnd}, {"ctrl-c", key::kCtrlC},
    {"mouse", key::kMouseLeft},
};

// Length of the UTF-8 sequence that starts with b (1 for a byte that starts none).
int Utf8Length(std::uint8_t b) {
  // C0 and C1 could start only overlong forms, and F5 up would exceed U+10FFFF, so they count as
  // single bytes.
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;
}

}  // namespace

KeyCode KeyOfName(std::string_view name) {
  std::string n = Lower(name);
  for (const Named& k : kNames)
    if (n == k.name) return k.code;
  // "Alt-X" arrives here as "alt-x": five characters, with n[4] = 'x' passed to AltOf.
  if (n.size() == 5 && n.rfind("alt-", 0) == 0) return key::AltOf(static_cast<std::uint8_t>(n[4]));
  return key::kNone;
}

void StreamKeyDecoder::Decode(bool at_end, std::vector<KeyCode>& out) {
  std::size_t i = 0;
  const std::string& s = pending_;
  while (i < s.size()) {
    auto b = static_cast<std::uint8_t>(s[i]);
    if (b == '\r') {
      // A CR at the end of a block waits, or an LF opening the next one would give a second Enter.
      if (i + 1 >= s.size() && !at_end) break;
      out.push_back(key::kEnter);
      i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
    } else if (b == '\n') {
      out.push_back(key::kEnter);
      ++i;
    } else if (b == 0x7F || b == 0x08) {
      out.push_back(key::kBackspace);
      ++i;
    } else if (b == '{') {
      if (i + 1 < s.size() && s[i + 1] == '{') {
        out.push_back(key::ForChar('{'));
        i += 2;
        continue;
      }
      std::size_t close = s.find('}', i + 1);
      if (close == std::string::npos) {
        // The longest group in the table, "{ctrl-right}", takes 12 bytes, so one still open after
        // 16 names no key.
        if (!at_end && s.size() - i < 16) break;  // may still be completed
        out.push_back(key::ForChar('{'));
        ++i;
        continue;
      }
      KeyCode k = KeyOfName(std::string_view(s).substr(i + 1, close - i - 1));
      if (k == key::kNone) {
        // Only the brace is used up and the rest is decoded afresh: "{x{Up}" gives {, x and Up.
        out.push_back(key::ForChar('{'));
        ++i;
      } else {
        out.push_back(k);
        i = close + 1;
      }
    } else if (b >= 0x80) {
      int len = Utf8Length(b);
      if (len > 1 && i + static_cast<std::size_t>(len) > s.size() && !at_end) break;
      char32_t cp = 0;
      bool ok = len > 1 && i + static_cast<std::size_t>(len) <= s.size();
      if (ok) {
        // The mask keeps the lead byte's payload bits: for C3 A9, C3 & 1F = 3, then 3 << 6 | 29 =
        // E9.
        cp = b & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
          auto c = static_cast<std::uint8_t>(s[i + k]);
          if ((c & 0xC0) != 0x80) ok = false;
          cp = (cp << 6) | (c & 0x3F);
        }
      }
      std::uint8_t ch = ok ? UnicodeToCp437(cp) : 0;
      if (ok && ch != 0) {
        out.push_back(key::ForChar(ch));
        i += static_cast<std::size_t>(len);
      } else {
        // Advances one byte, not len, so a valid key right after a broken sequence is still
        // decoded.
        out.push_back(key::ForChar(b));
        ++i;
      }
    } else {
      out.push_back(key::ForChar(b));
      ++i;
    }
  }
  pending_.erase(0, i);
}

std::vector<KeyCode> StreamKeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<KeyCode> out;
  Decode(false, out);
  return out;
}

std::vector<KeyCode> StreamKeyDecoder::Finish() {
  std::vector<KeyCode> out;
  Decode(true, out);
  pending_.clear();
  return out;
}

}  // namespace orv
