/*
 * Turns bytes of any kind into JSON string text that is valid UTF-8. SequenceAt judges one
 * sequence at a time; the other functions walk the input by the length it returns, and the two
 * that replace bad bytes step one byte where it returns 0. AppendHostName adds a hex copy when a
 * name had to be altered, and leaves the separators around its output to the caller.
 */
#include "convert/reconcile/json_out.h"

#include <cstdint>
#include <cstdio>

namespace orv::reconcile {

namespace {

// The length of the valid UTF-8 sequence at bytes[i], or 0 when the byte there starts
// none (a stray continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF, or a sequence cut short).
std::size_t SequenceAt(std::string_view bytes, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[i + k]); };
  const std::uint8_t c = b(0);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  // C0 and C1 are left out because they could only start overlong forms.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // After E0 a second byte below A0 would be overlong; after ED one above 9F would give a
    // surrogate.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end.
  if (i + n > bytes.size()) return 0;
  if (b(1) < lo || b(1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (b(k) < 0x80 || b(k) > 0xBF) return 0;
  return n;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = SequenceAt(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = SequenceAt(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so E2 41 gives U+FFFD and then "A".
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = SequenceAt(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    }
    const char c = bytes[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out.append(bytes.substr(i, n));
    }
    i += n;
  }
  out += '"';
}

void AppendHostName(std::string& out, std::string_view key, std::string_view name) {
  AppendJsonString(out, key);
  out += ':';
  AppendJsonString(out, name);
  if (IsValidUtf8(name)) return;
  out += ',';
  std::string bytes_key(key);
  bytes_key += "_bytes";
  AppendJsonString(out, bytes_key);
  static constexpr char kHex[] = "0123456789abcdef";
  out += ":\"";
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // High digit first, so byte E9 gives "e9".
    out += kHex[u >> 4];
    out += kHex[u & 15];
  }
  out += '"';
}

}  // namespace orv::reconcile
