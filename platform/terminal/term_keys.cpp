#include "platform/terminal/term_keys.h"

#include <algorithm>
#include <optional>

#include "platform/screen/cp437.h"

namespace orv {

namespace {

constexpr std::uint8_t kEscByte = 0x1B;
// An unfinished escape sequence longer than this is garbage, not a key in the making.
constexpr std::size_t kMaxSequence = 256;

// The keys that escape sequences name.
enum class Named {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kIns,
  kDel,
  kPgUp,
  kPgDn,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kTab,
  kEnter,
  kBackspace,
  kEsc,
  kCount
};

// Modifier bits, as xterm counts them in its parameter (value - 1).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

struct BiosCodes {
  KeyCode plain, shift, ctrl, alt;
};

// What the BIOS keyboard service gives for each key, plain and with Shift, Ctrl or
// Alt (the gray keys with their character byte 00).
constexpr BiosCodes kBios[static_cast<int>(Named::kCount)] = {
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
};

KeyCode BiosOf(Named k, int mods) {
  const BiosCodes& c = kBios[static_cast<int>(k)];
  if (mods & (kAlt | kMeta)) return c.alt;
  if (mods & kCtrl) return c.ctrl;
  if (mods & kShift) return c.shift;
  return c.plain;
}

// Alt plus an ordinary character: the letters, the digits and the two keys beside
// them have Alt codes; any other character comes through as itself.
KeyCode AltChar(std::uint8_t ch) {
  if (KeyCode k = key::AltOf(ch); k != key::kNone) return k;
  if (ch == '-') return 0x8200;
  if (ch == '=') return 0x8300;
  return key::ForChar(ch);
}

// One decoded token: a named key with modifiers, an ordinary character, or a code
// that is final as it stands (mouse buttons, the odd control keys).
struct Token {
  enum Kind { kNothing, kNamed, kChar, kCode } kind = kNothing;
  Named name = Named::kEsc;
  int mods = 0;
  std::uint8_t ch = 0;
  KeyCode code = 0;

  static Token Of(Named n, int m = 0) { return {kNamed, n, m, 0, 0}; }
  static Token Char(std::uint8_t c) { return {kChar, Named::kEsc, 0, c, 0}; }
  static Token Code(KeyCode k) { return {kCode, Named::kEsc, 0, 0, k}; }
  static Token Nothing() { return {}; }

  Token WithAlt() const {
    Token t = *this;
    t.mods |= kAlt;
    return t;
  }
  KeyCode Bios() const {
    switch (kind) {
      case kNamed:
        return BiosOf(name, mods);
      case kChar:
        return (mods & kAlt) ? AltChar(ch) : key::ForChar(ch);
      case kCode:
        return code;
      case kNothing:
        break;
    }
    return key::kNone;
  }
};

// The outcome of decoding at one position: not enough bytes yet, or a token (possibly
// nothing, for a sequence that names no key) and the bytes it used.
struct Step {
  bool incomplete = false;
  std::size_t used = 0;
  Token token;
};

Step Incomplete() { return {true, 0, {}}; }
Step Took(std::size_t used, Token t) { return {false, used, t}; }

// The modifier bits of an xterm modifier parameter (2 = Shift, 3 = Alt, 5 = Ctrl ...).
int ModsOf(int param) { return param > 1 ? (param - 1) & 0x0F : 0; }

struct Params {
  std::vector<int> values;
  int At(std::size_t i, int fallback) const {
    return i < values.size() && values[i] >= 0 ? values[i] : fallback;
  }
};

// Parameters of the form "1;5" (empty fields are -1; sub-parameters after ':' are
// ignored). Returns nothing for anything else.
std::optional<Params> ParseParams(std::string_view s) {
  Params p;
  p.values.push_back(-1);
  bool sub = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      if (sub) continue;
      int& v = p.values.back();
      v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 100000);
    } else if (c == ';') {
      p.values.push_back(-1);
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else {
      return std::nullopt;
    }
  }
  return p;
}

// The keys of "CSI n ~" sequences (and of rxvt's "CSI n $", "CSI n ^", "CSI n @").
// VT220's F13-F20 (25~ to 34~) are Shift-F3 to Shift-F10 on the Linux console and rxvt.
struct TildeEntry {
  int n;
  Named key;
  int mods;
};
constexpr TildeEntry kTilde[] = {
    {1, Named::kHome, 0},      {2, Named::kIns, 0},      {3, Named::kDel, 0},
    {4, Named::kEnd, 0},       {5, Named::kPgUp, 0},     {6, Named::kPgDn, 0},
    {7, Named::kHome, 0},      {8, Named::kEnd, 0},      {11, Named::kF1, 0},
    {12, Named::kF2, 0},       {13, Named::kF3, 0},      {14, Named::kF4, 0},
    {15, Named::kF5, 0},       {17, Named::kF6, 0},      {18, Named::kF7, 0},
    {19, Named::kF8, 0},       {20, Named::kF9, 0},      {21, Named::kF10, 0},
    {23, Named::kF11, 0},      {24, Named::kF12, 0},     {25, Named::kF3, kShift},
    {26, Named::kF4, kShift},  {28, Named::kF5, kShift}, {29, Named::kF6, kShift},
    {31, Named::kF7, kShift},  {32, Named::kF8, kShift}, {33, Named::kF9, kShift},
    {34, Named::kF10, kShift},
};

Token TildeKey(int n, int mods) {
  for (const TildeEntry& e : kTilde)
    if (e.n == n) return Token::Of(e.key, mods | e.mods);
  return Token::Nothing();
}

// A mouse button press as the mouse unit reports it; nothing for releases, motion and
// the wheel. `b` is the button byte of the report, without the X10 offset of 32.
Token MouseButton(int b, bool press) {
  if (!press || (b & 32) || (b & 64) || (b & 128)) return Token::Nothing();
  switch (b & 3) {
    case 0:
      return Token::Code(key::kMouseLeft);
    case 2:
      return Token::Code(key::kMouseRight);
    default:
      return Token::Nothing();
  }
}

// The arrow of a final byte A-D (or rxvt's a-d).
std::optional<Named> ArrowOf(char c) {
  constexpr Named kArrows[] = {Named::kUp, Named::kDown, Named::kRight, Named::kLeft};
  if (c >= 'A' && c <= 'D') return kArrows[c - 'A'];
  if (c >= 'a' && c <= 'd') return kArrows[c - 'a'];
  return std::nullopt;
}

// The key of a complete CSI sequence: `priv` its private marker (or 0), `params` the
// bytes between it and `final`.
Token CsiKey(char priv, std::string_view params, char final) {
  std::optional<Params> p = ParseParams(params);
  if (!p) return Token::Nothing();
  if (priv == '<') {  // SGR mouse report: CSI < b ; x ; y M (press) or m (release)
    if (final != 'M' && final != 'm') return Token::Nothing();
    return MouseButton(p->At(0, 0), final == 'M');
  }
  if (priv != 0) return Token::Nothing();
  // xterm puts the modifier second ("CSI 1;5D"); some older terminals put it alone.
  int mods = p->values.size() >= 2 ? ModsOf(p->At(1, 1)) : ModsOf(p->At(0, 1));
  if (std::optional<Named> arrow = ArrowOf(final)) {
    // rxvt sends Shift-arrows as CSI a-d.
    if (final >= 'a') mods |= kShift;
    return Token::Of(*arrow, mods);
  }
  switch (final) {
    case 'H':
      return Token::Of(Named::kHome, mods);
    case 'F':
      return Token::Of(Named::kEnd, mods);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Token::Of(static_cast<Named>(static_cast<int>(Named::kF1) + (final - 'P')), mods);
    case 'Z':
      return Token::Of(Named::kTab, mods | kShift);
    case '~':
      return TildeKey(p->At(0, 0), ModsOf(p->At(1, 1)));
    case '$':
      return TildeKey(p->At(0, 0), kShift);
    case '^':
      return TildeKey(p->At(0, 0), kCtrl);
    case '@':
      return TildeKey(p->At(0, 0), kCtrl | kShift);
    default:
      return Token::Nothing();  // focus reports, paste brackets, keys we do not know
  }
}

// A CSI sequence; `i` is the position after "Esc [".
Step ParseCsi(std::string_view s, std::size_t i) {
  if (i >= s.size()) return Incomplete();
  // The Linux console's F1-F5: CSI [ A to CSI [ E.
  if (s[i] == '[') {
    if (i + 1 >= s.size()) return Incomplete();
    char c = s[i + 1];
    if (c >= 'A' && c <= 'E')
      return Took(i + 2, Token::Of(static_cast<Named>(static_cast<int>(Named::kF1) + (c - 'A'))));
    return Took(i + 2, Token::Nothing());
  }
  // X10 mouse report: CSI M, then button, column and row, each plus 32.
  if (s[i] == 'M') {
    if (i + 4 > s.size()) return Incomplete();
    int b = static_cast<std::uint8_t>(s[i + 1]) - 32;
    return Took(i + 4, MouseButton(b, b >= 0 && (b & 3) != 3));
  }
  char priv = 0;
  std::size_t start = i;
  if (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?') {
    priv = s[i];
    start = ++i;
  }
  for (; i < s.size(); ++i) {
    auto c = static_cast<std::uint8_t>(s[i]);
    if ((c >= '0' && c <= '9') || c == ';' || c == ':') continue;
    // rxvt ends its modified keys with '$' (an intermediate byte elsewhere).
    if ((c >= 0x40 && c <= 0x7E) || c == '$')
      return Took(i + 1, CsiKey(priv, s.substr(start, i - start), static_cast<char>(c)));
    if (c >= 0x20 && c <= 0x2F) continue;  // intermediate bytes
    // A control byte inside a sequence: the sequence is broken; the byte starts anew.
    return Took(i, Token::Nothing());
  }
  // Garbage that never ends is dropped rather than kept for ever.
  if (s.size() > kMaxSequence) return Took(s.size(), Token::Nothing());
  return Incomplete();
}

// An SS3 sequence; `i` is the position after "Esc O". Older terminals put a
// modifier parameter between the O and the final byte.
Step ParseSs3(std::string_view s, std::size_t i) {
  std::size_t start = i;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  if (i >= s.size())
    return s.size() > kMaxSequence ? Took(s.size(), Token::Nothing()) : Incomplete();
  char final = s[i];
  std::optional<Params> p = ParseParams(s.substr(start, i - start));
  int mods = p->values.size() >= 2 ? ModsOf(p->At(1, 1)) : ModsOf(p->At(0, 1));
  std::size_t used = i + 1;
  if (std::optional<Named> arrow = ArrowOf(final)) {
    // rxvt sends Ctrl-arrows as SS3 a-d.
    if (final >= 'a') mods |= kCtrl;
    return Took(used, Token::Of(*arrow, mods));
  }
  switch (final) {
    case 'H':
      return Took(used, Token::Of(Named::kHome, mods));
    case 'F':
      return Took(used, Token::Of(Named::kEnd, mods));
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Took(
          used, Token::Of(static_cast<Named>(static_cast<int>(Named::kF1) + (final - 'P')), mods));
    case 'M':  // keypad Enter in application mode
      return Took(used, Token::Of(Named::kEnter, mods));
    case 'X':
      return Took(used, Token::Char('='));
    default:
      break;
  }
  // The keypad in application mode: SS3 j-y are * + , - . / and 0-9.
  if (final >= 'j' && final <= 'y') {
    static constexpr char kKeypad[] = "*+,-./0123456789";
    return Took(used, Token::Char(static_cast<std::uint8_t>(kKeypad[final - 'j'])));
  }
  // A control byte after the parameters breaks the sequence; the byte starts anew.
  if (static_cast<std::uint8_t>(final) < 0x20) return Took(i, Token::Nothing());
  return Took(used, Token::Nothing());
}

// Length of the UTF-8 sequence that starts with b; 0 for a byte that starts none.
int Utf8Length(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// A character typed beyond ASCII, as the code page has it: the character with scan
// code 0, as the BIOS gives a character typed by its number on the keypad.
Token TypedChar(std::uint8_t ch) { return ch ? Token::Code(ch) : Token::Nothing(); }

// A key that is not an escape sequence, at position i.
Step ParseChar(std::string_view s, std::size_t i, bool utf8, bool settled) {
  auto b = static_cast<std::uint8_t>(s[i]);
  switch (b) {
    case '\r':
      // A terminal that sends CR LF for Enter sends them together: one Enter.
      return Took(i + 1 < s.size() && s[i + 1] == '\n' ? i + 2 : i + 1, Token::Of(Named::kEnter));
    case '\n':
      return Took(i + 1, Token::Of(Named::kEnter));
    case 0x7F:
    case 0x08:
      return Took(i + 1, Token::Of(Named::kBackspace));
    case '\t':
      return Took(i + 1, Token::Of(Named::kTab));
    case 0x00:
      return Took(i + 1, Token::Code(0x0300));  // Ctrl-@ (Ctrl-2, Ctrl-Space)
    case 0x1C:
      return Took(i + 1, Token::Code(0x2B1C));  // Ctrl-Backslash
    case 0x1D:
      return Took(i + 1, Token::Code(0x1B1D));  // Ctrl-]
    case 0x1E:
      return Took(i + 1, Token::Code(0x071E));  // Ctrl-^
    case 0x1F:
      return Took(i + 1, Token::Code(0x0C1F));  // Ctrl-_
    default:
      break;
  }
  if (b < 0x80) return Took(i + 1, Token::Char(b));  // printable ASCII and Ctrl-letters
  if (!utf8) {
    return Took(i + 1, b >= 0xA0 ? TypedChar(UnicodeToCp437(b)) : Token::Nothing());
  }
  int len = Utf8Length(b);
  if (len == 0) return Took(i + 1, Token::Nothing());
  char32_t cp = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    if (i + k >= s.size()) return settled ? Took(s.size(), Token::Nothing()) : Incomplete();
    auto c = static_cast<std::uint8_t>(s[i + k]);
    if ((c & 0xC0) != 0x80) return Took(i + k, Token::Nothing());
    cp = (cp << 6) | (c & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    return Took(i + len, Token::Nothing());  // overlong forms and surrogates are no text
  return Took(i + len, TypedChar(UnicodeToCp437(cp)));
}

// An escape sequence (Esc [ or Esc O) at position i, or nothing when there is none.
Step ParseSequence(std::string_view s, std::size_t i) {
  if (s[i + 1] == '[') return ParseCsi(s, i + 2);
  return ParseSs3(s, i + 2);
}

bool StartsSequence(std::string_view s, std::size_t i) {
  return i + 1 < s.size() && static_cast<std::uint8_t>(s[i]) == kEscByte &&
         (s[i + 1] == '[' || s[i + 1] == 'O');
}

// One key at the start of s. `settled`: no more bytes will come for what is there,
// so an unfinished sequence must be taken as it stands.
Step ParseAt(std::string_view s, bool utf8, bool settled) {
  if (static_cast<std::uint8_t>(s[0]) != kEscByte) return ParseChar(s, 0, utf8, settled);
  if (s.size() == 1) return settled ? Took(1, Token::Of(Named::kEsc)) : Incomplete();
  auto next = static_cast<std::uint8_t>(s[1]);
  if (next == '[' || next == 'O') {
    // "Esc [" or "Esc O" before a control byte starts no sequence: Alt plus that
    // character, then the control key.
    if (s.size() > 2 && (static_cast<std::uint8_t>(s[2]) < 0x20 || s[2] == 0x7F))
      return Took(2, Token::Char(next).WithAlt());
    Step st = ParseSequence(s, 0);
    if (!st.incomplete) return st;
    if (!settled) return st;
    // Only "Esc [" or "Esc O": Alt plus that character. A longer unfinished sequence
    // is a broken one and gives nothing.
    if (s.size() == 2) return Took(2, Token::Char(next).WithAlt());
    return Took(s.size(), Token::Nothing());
  }
  if (next == kEscByte) {
    // Esc before a whole sequence is Alt plus that key (rxvt's Alt-arrows).
    if (s.size() == 2) return settled ? Took(1, Token::Of(Named::kEsc)) : Incomplete();
    if (StartsSequence(s, 1)) {
      Step st = ParseSequence(s, 1);
      if (st.incomplete && !settled) return st;
      if (!st.incomplete) {
        if (st.token.kind == Token::kNamed) st.token = st.token.WithAlt();
        return st;
      }
    }
    return Took(1, Token::Of(Named::kEsc));
  }
  // Esc before an ordinary key is Alt plus that key; a key without an Alt code of
  // its own comes through as itself.
  Step st = ParseChar(s, 1, utf8, settled);
  if (!st.incomplete && (st.token.kind == Token::kChar || st.token.kind == Token::kNamed))
    st.token = st.token.WithAlt();
  return st;
}

}  // namespace

void TermKeyDecoder::Decode(bool settled) {
  std::string_view s = pending_;
  std::size_t i = 0;
  while (i < s.size()) {
    Step st = ParseAt(s.substr(i), utf8_, settled);
    if (st.incomplete) break;
    if (KeyCode k = st.token.Bios(); st.token.kind != Token::kNothing && k != key::kNone)
      keys_.push_back(k);
    i += std::max<std::size_t>(st.used, 1);
  }
  pending_.erase(0, i);
}

void TermKeyDecoder::Settle(std::int64_t now_ms) {
  if (!pending_.empty() && now_ms - last_ms_ >= kEscTimeoutMs) Decode(true);
}

void TermKeyDecoder::Feed(std::string_view bytes, std::int64_t now_ms) {
  Settle(now_ms);
  pending_.append(bytes);
  last_ms_ = now_ms;
  Decode(false);
}

std::vector<KeyCode> TermKeyDecoder::Poll(std::int64_t now_ms) {
  Settle(now_ms);
  std::vector<KeyCode> out;
  out.swap(keys_);
  return out;
}

int TermKeyDecoder::MsUntilDue(std::int64_t now_ms) const {
  if (pending_.empty()) return -1;
  std::int64_t left = last_ms_ + kEscTimeoutMs - now_ms;
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, kEscTimeoutMs));
}

void TermKeyDecoder::Reset() {
  pending_.clear();
  keys_.clear();
}

}  // namespace orv
