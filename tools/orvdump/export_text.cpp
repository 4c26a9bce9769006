/*
 * Turns the books' own values into text that ledger programs can read: account names,
 * descriptions, quoted strings, amounts and dates. The Append functions add to a caller's string,
 * and the forms that return a string mostly wrap them. Ledger texts are trimmed, then copied in
 * runs of plain ASCII with the other characters mapped one at a time; beancount strings are
 * escaped instead and keep their outer blanks. No state is kept between calls.
 */
#include "tools/orvdump/export_text.h"

#include <cctype>
#include <cstdint>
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

void AppendMapped(std::string& out, std::uint8_t c, std::string_view stops) {
  // A stop moves to its fullwidth form by a fixed offset: ';' is 3Bh, and 3Bh + FEE0h gives
  // U+FF1B. A zero byte becomes a blank.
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
  // Only letters and digits go into the name as they stand; '3' gives "Equity:Type-3", while byte
  // 2Ah gives "Equity:Type-Code-2A".
  if ((type >= '0' && type <= '9') || (type >= 'A' && type <= 'Z') || (type >= 'a' && type <= 'z'))
    return std::string("Equity:Type-") + static_cast<char>(type);
  char code[24];
  std::snprintf(code, sizeof code, "Equity:Type-Code-%02X", type);
  return code;
}

std::string AccountLeaf(std::int32_t number, std::string_view name) {
  // Built by appending: g++ 12 at -O3 warns on "N" + a string (-Wrestrict).
  std::string out;
  if (number < 0) out += 'N';
  // Widened before the minus, since the lowest 32-bit number has no positive counterpart in 32
  // bits.
  out += std::to_string(number < 0 ? -static_cast<std::int64_t>(number) : number);
  // The "-" is written only when another word follows, so "CASH (OLD)" under 1000 gives
  // "1000-CASH-OLD" with nothing trailing, and a name without letters or digits leaves the number
  // alone.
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

namespace {

// Zero bytes are trimmed like blanks, because the mapping would turn them into blanks. The result
// points into the caller's text.
std::string_view TrimmedView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\0')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
  return s.substr(b, e - b);
}

bool Holds(std::string_view set, std::uint8_t c) {
  for (const char s : set)
    if (static_cast<std::uint8_t>(s) == c) return true;
  return false;
}

// Applies first_stops to the character at index 0 and stops to the rest. For the description
// "*A;B", the run ends at once and '*' becomes U+FF0A; then "A" is copied, ';' becomes U+FF1B and
// "B" ends the text. A stop must be punctuation, as a blank or a letter would be copied unchanged.
void AppendMappedText(std::string& out, std::string_view t, std::string_view first_stops,
                      std::string_view stops) {
  std::size_t i = 0;
  while (i < t.size()) {
    // The common case, printable ASCII that ends no field, is copied a run at a time.
    std::size_t run = i;
    while (run < t.size()) {
      const auto c = static_cast<std::uint8_t>(t[run]);
      if (c < 0x20 || c >= 0x7F) break;
      // Only punctuation ends a field: letters, digits and blanks go on at once.
      if (std::ispunct(c) && (Holds(stops, c) || (run == 0 && Holds(first_stops, c)))) break;
      ++run;
    }
    out.append(t.data() + i, run - i);
    if (run == t.size()) break;
    // At index 0 only first_stops is looked up, so it must also contain every character of stops;
    // otherwise such a character would come out unmapped.
    AppendMapped(out, static_cast<std::uint8_t>(t[run]), run == 0 ? first_stops : stops);
    i = run + 1;
  }
}

}  // namespace

void AppendLedgerText(std::string& out, std::string_view cp437, std::string_view stops) {
  AppendMappedText(out, TrimmedView(cp437), stops, stops);
}

void AppendLedgerDescription(std::string& out, std::string_view cp437) {
  // Trimming comes first, so index 0 is the first character that is not blank. A '*', '!' or '('
  // further on stays as it is.
  AppendMappedText(out, TrimmedView(cp437), ";*!(", ";");
}

std::string LedgerText(std::string_view cp437, std::string_view stops) {
  std::string out;
  AppendLedgerText(out, cp437, stops);
  return out;
}

std::string LedgerDescription(std::string_view cp437) {
  std::string out;
  AppendLedgerDescription(out, cp437);
  return out;
}

std::string BeanString(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    // In UTF-8 the bytes of a longer character are all 80h or above, so none can be mistaken for a
    // quote or a backslash.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void AppendBeanString(std::string& out, std::string_view cp437) {
  out += '"';
  for (const char ch : cp437) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c == '"' || c == '\\') out += '\\';
    if (c >= 0x20 && c < 0x7F)
      out += ch;
    else
      AppendUtf8(out, c == 0 ? U' ' : Cp437ToUnicode(c));
  }
  out += '"';
}

void AppendCents(std::string& out, __int128 cents) {
  // Filled from the end backwards. The largest magnitude, 2^127, has 39 digits, so with point and
  // sign 41 characters are needed.
  char buf[48];
  char* p = buf + sizeof buf;
  const bool negative = cents < 0;
  // The cast comes before the minus so that the lowest value does not overflow.
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(cents) : cents;
  auto digits = [&p](auto v, bool point) {  // v in 64 bits: no 128-bit division
    for (int i = 0; point && i < 2; ++i) {
      *--p = static_cast<char>('0' + static_cast<int>(v % 10));
      v /= 10;
    }
    if (point) *--p = '.';
    // Runs at least once, so 5 cents gives "0.05": two digits, the point, then a zero.
    do {
      *--p = static_cast<char>('0' + static_cast<int>(v % 10));
      v /= 10;
    } while (v != 0);
  };
  if (u <= UINT64_MAX) {
    digits(static_cast<std::uint64_t>(u), true);
  } else {
    for (int i = 0; i < 2; ++i) {
      *--p = static_cast<char>('0' + static_cast<int>(u % 10));
      u /= 10;
    }
    *--p = '.';
    do {
      *--p = static_cast<char>('0' + static_cast<int>(u % 10));
      u /= 10;
    } while (u != 0);
  }
  if (negative) *--p = '-';
  out.append(p, static_cast<std::size_t>(buf + sizeof buf - p));
}

std::string CentsText(__int128 cents) {
  std::string out;
  AppendCents(out, cents);
  return out;
}

std::string IsoDate(DayNumber day) {
  if (day < 0) return "";
  const Date d = DateOfDayNumber(day);
  // The fixed buffer below has room for four year digits only.
  if (d.year > 9999) {
    char wide[32];
    std::snprintf(wide, sizeof wide, "%d-%02d-%02d", d.year, d.month, d.day);
    return wide;
  }
  char buf[10] = {static_cast<char>('0' + d.year / 1000 % 10),
                  static_cast<char>('0' + d.year / 100 % 10),
                  static_cast<char>('0' + d.year / 10 % 10),
                  static_cast<char>('0' + d.year % 10),
                  '-',
                  static_cast<char>('0' + d.month / 10),
                  static_cast<char>('0' + d.month % 10),
                  '-',
                  static_cast<char>('0' + d.day / 10),
                  static_cast<char>('0' + d.day % 10)};
  // The buffer has no terminating zero, so the length must be passed.
  return std::string(buf, sizeof buf);
}

}  // namespace orv::dump
