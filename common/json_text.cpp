/*
 * Turns arbitrary bytes into JSON strings or valid UTF-8. SequenceLength decides for the whole
 * code what is valid; the other functions walk the bytes with it, taking a sequence at a time, or
 * a single byte where it answers 0. AppendJsonName builds on AppendJsonString and adds a
 * hexadecimal copy when the name would lose bytes. The Append functions add to the end of out and
 * leave its earlier text alone.
 */
#include "common/json_text.h"

#include <cstdint>

namespace orv {

namespace {

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when its first
// byte is not the start of one.
std::size_t SequenceLength(std::string_view s) {
  // The text must not be empty, as b(0) is read at once. The cast keeps bytes from 0x80 up from
  // comparing as negative where char is signed.
  const auto b = [&s](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;  // a continuation byte, C0, C1 or F5 to FF
  }
  // A sequence cut short by the end gives 0, and this test must come before b(1) is read.
  if (s.size() < n) return 0;
  if (b(1) < low || b(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  return n;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = SequenceLength(bytes);
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  while (!bytes.empty()) {
    const std::size_t n = SequenceLength(bytes);
    // Only one byte is skipped, so reading resumes at the next: ED A0 80, a surrogate, gives three
    // replacement characters.
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
      bytes.remove_prefix(1);
      continue;
    }
    if (n == 1) {
      const char c = bytes.front();
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (static_cast<std::uint8_t>(c) < 0x20) {
            out += "\\u00";
            out += kHex[static_cast<std::uint8_t>(c) >> 4];
            out += kHex[static_cast<std::uint8_t>(c) & 15];
          } else {
            out += c;
          }
      }
    } else {
      out.append(bytes.substr(0, n));
    }
    bytes.remove_prefix(n);
  }
  out += '"';
}

// Adds no quotes or escapes, so control characters and quotes stay as they are.
std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const std::size_t n = SequenceLength(bytes);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
    }
  }
  return out;
}

void AppendJsonName(std::string& out, std::string_view key, std::string_view name, bool spaced) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char* colon = spaced ? ": " : ":";
  AppendJsonString(out, key);
  out += colon;
  AppendJsonString(out, name);
  // Writes no braces and no comma around the members; the caller places them in its object. A
  // valid name needs only the first member.
  if (IsValidUtf8(name)) return;
  out += spaced ? ", " : ",";
  std::string bytes_key(key);
  bytes_key += "_bytes";
  AppendJsonString(out, bytes_key);
  out += colon;
  out += '"';
  for (const char c : name) {
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[static_cast<unsigned char>(c) & 15];
  }
  out += '"';
}

}  // namespace orv
