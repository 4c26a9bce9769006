#include "tools/orvdump/export_text.h"

#include <cstdio>

#include "platform/screen/cp437.h"

namespace orv::dump {

namespace {

// Whether a byte of the PC character set is a letter or a digit (Unicode's L and Nd):
// ASCII letters and digits, the accented letters 80h to 9Ah and A0h to A7h, the f with
// a hook 9Fh and the Greek letters of E0h to EEh but the infinity sign.
bool IsWordByte(std::uint8_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if ((c >= 0x80 && c <= 0x9A) || c == 0x9F || (c >= 0xA0 && c <= 0xA7)) return true;
  return c >= 0xE0 && c <= 0xEE && c != 0xEC;
}

std::string Trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\0')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
  return std::string(s.substr(b, e - b));
}

void AppendMapped(std::string& out, std::uint8_t c, std::string_view stops) {
  if (c < 0x80 && c > 0x20 && stops.find(static_cast<char>(c)) != std::string_view::npos) {
    AppendUtf8(out, static_cast<char32_t>(c) + 0xFEE0);
  } else {
    AppendUtf8(out, c == 0 ? U' ' : Cp437ToUnicode(c));
  }
}

}  // namespace

std::string GroupOfType(std::uint8_t type) {
  switch (type) {
    case 'A':
      return "Assets";
    case 'L':
      return "Liabilities";
    case 'C':
      return "Equity";
    case 'I':
      return "Income";
    case 'E':
      return "Expenses";
    case '1':
      return "Equity:Subtotal-Lines";
    case '2':
      return "Equity:Total-Lines";
    default:
      break;
  }
  if ((type >= '0' && type <= '9') || (type >= 'A' && type <= 'Z') || (type >= 'a' && type <= 'z'))
    return std::string("Equity:Type-") + static_cast<char>(type);
  char code[24];
  std::snprintf(code, sizeof code, "Equity:Type-Code-%02X", type);
  return code;
}

std::string AccountLeaf(std::int32_t number, std::string_view name) {
  std::string out = number < 0 ? "N" + std::to_string(-static_cast<std::int64_t>(number))
                               : std::to_string(number);
  bool gap = true;  // a "-" goes before the next word
  for (const char ch : name) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (!IsWordByte(c)) {
      gap = true;
      continue;
    }
    if (gap) out += '-';
    gap = false;
    AppendUtf8(out, Cp437ToUnicode(c));
  }
  return out;
}

std::string LedgerText(std::string_view cp437, std::string_view stops) {
  const std::string t = Trimmed(cp437);
  std::string out;
  for (const char ch : t) AppendMapped(out, static_cast<std::uint8_t>(ch), stops);
  return out;
}

std::string LedgerDescription(std::string_view cp437) {
  const std::string t = Trimmed(cp437);
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i)
    AppendMapped(out, static_cast<std::uint8_t>(t[i]), i == 0 ? ";*!(" : ";");
  return out;
}

std::string BeanString(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string CentsText(__int128 cents) {
  const bool negative = cents < 0;
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(cents) : cents;
  const int fraction = static_cast<int>(u % 100);
  u /= 100;
  std::string whole;
  do {
    whole.insert(whole.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  } while (u != 0);
  char tail[4];
  std::snprintf(tail, sizeof tail, ".%02d", fraction);
  return (negative ? "-" : "") + whole + tail;
}

std::string IsoDate(DayNumber day) {
  if (day < 0) return "";
  const Date d = DateOfDayNumber(day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

}  // namespace orv::dump
