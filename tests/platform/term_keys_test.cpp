/*
 * Checks TermKeyDecoder, which turns the bytes a terminal sends into 16-bit key codes. Tests pass
 * bytes to Feed with a time in milliseconds and collect keys with Poll at a later time, so no real
 * clock is involved. Recorded tables cover several terminals, whole and split at each byte;
 * further tables cover typed text and damaged input. The timeout tests pin down when an unfinished
 * sequence is given up and what becomes of it.
 */
#include "platform/terminal/term_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

using Keys = std::vector<KeyCode>;

// Everything the decoder makes of `bytes` arriving at once, with the time then up.
Keys DecodeAll(const std::string& bytes, bool utf8 = true) {
  // Polling a full timeout after the feed settles any unfinished tail, so the result holds all
  // that the bytes will ever give.
  TermKeyDecoder d(utf8);
  d.Feed(bytes, 0);
  return d.Poll(TermKeyDecoder::kEscTimeoutMs);
}

// What the decoder gives before the Esc timeout has passed.
Keys DecodeNow(const std::string& bytes) {
  // Feed and poll share the same instant, so whatever depends on the timer is still held back.
  TermKeyDecoder d;
  d.Feed(bytes, 0);
  return d.Poll(0);
}

// The terminal and key names only label failures. The decoder is not told which terminal it
// serves, so a byte sequence must mean the same in every table: "\x1b[25~" is Shift-F3 in two of
// them.
struct Recorded {
  const char* terminal;
  const char* key;
  // A literal is split where a hex digit follows an escape, as in "\x1b" "d"; written together,
  // the d would be read as part of the escape.
  std::string bytes;
  Keys keys;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Recorded. Without it a failure would not name the terminal and key this way.
void PrintTo(const Recorded& r, std::ostream* os) { *os << r.terminal << " " << r.key; }

class RecordedSequences : public testing::TestWithParam<Recorded> {};

// Complete sequences are decoded at once, without waiting for the Esc timeout, and
// give the same keys when the time is up.
TEST_P(RecordedSequences, DecodeToBiosCodes) {
  const Recorded& r = GetParam();
  EXPECT_EQ(DecodeNow(r.bytes), r.keys);
  EXPECT_EQ(DecodeAll(r.bytes), r.keys);
}

// Sequences arrive split anywhere on a slow line; the parts together are the same key.
TEST_P(RecordedSequences, SplitAtEveryByte) {
  const Recorded& r = GetParam();
  // Both parts hold at least one byte. One-byte keys cannot be split, so the loop does not run for
  // them.
  for (std::size_t cut = 1; cut < r.bytes.size(); ++cut) {
    TermKeyDecoder d;
    d.Feed(r.bytes.substr(0, cut), 0);
    // The first part may already give keys: the paste sequence cut after its x returns the x here.
    // They are kept and joined with the rest.
    Keys got = d.Poll(1);
    d.Feed(r.bytes.substr(cut), 2);
    // The timeout counts from the second part, which was fed at 2.
    Keys rest = d.Poll(2 + TermKeyDecoder::kEscTimeoutMs);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, r.keys) << "split after byte " << cut;
  }
}

// In "\x1b[1;5D" the second number is the modifier: 2 is Shift, 3 Alt, 5 Ctrl, 6 Ctrl with Shift.
// Shift is dropped on arrows but gives function keys a code of their own. Mouse reports give a key
// only for a left or right press: a final m is a release, 16 added for Ctrl is ignored, and 32
// (motion) or 64 (wheel) gives nothing. The X10 form adds 32 to the button, so a space is left and
// a double quote is right. An empty key list means the bytes are swallowed, not typed.
const Recorded kXterm[] = {
    {"xterm", "Up", "\x1b[A", {key::kUp}},
    {"xterm", "Down", "\x1b[B", {key::kDown}},
    {"xterm", "Right", "\x1b[C", {key::kRight}},
    {"xterm", "Left", "\x1b[D", {key::kLeft}},
    {"xterm", "Up (application mode)", "\x1bOA", {key::kUp}},
    {"xterm", "Left (application mode)", "\x1bOD", {key::kLeft}},
    {"xterm", "Home", "\x1b[H", {key::kHome}},
    {"xterm", "End", "\x1b[F", {key::kEnd}},
    {"xterm", "Home (application mode)", "\x1bOH", {key::kHome}},
    {"xterm", "End (application mode)", "\x1bOF", {key::kEnd}},
    {"xterm", "Ins", "\x1b[2~", {key::kIns}},
    {"xterm", "Del", "\x1b[3~", {key::kDel}},
    {"xterm", "PgUp", "\x1b[5~", {key::kPgUp}},
    {"xterm", "PgDn", "\x1b[6~", {key::kPgDn}},
    {"xterm", "F1", "\x1bOP", {key::kF1}},
    {"xterm", "F2", "\x1bOQ", {key::kF2}},
    {"xterm", "F3", "\x1bOR", {key::kF3}},
    {"xterm", "F4", "\x1bOS", {key::kF4}},
    {"xterm", "F5", "\x1b[15~", {key::kF5}},
    {"xterm", "F6", "\x1b[17~", {key::kF6}},
    {"xterm", "F7", "\x1b[18~", {key::kF7}},
    {"xterm", "F8", "\x1b[19~", {key::kF8}},
    {"xterm", "F9", "\x1b[20~", {key::kF9}},
    {"xterm", "F10", "\x1b[21~", {key::kF10}},
    {"xterm", "F11", "\x1b[23~", {0x8500}},
    {"xterm", "F12", "\x1b[24~", {0x8600}},
    {"xterm", "Shift-Tab", "\x1b[Z", {key::kShiftTab}},
    {"xterm", "Ctrl-Left", "\x1b[1;5D", {key::kCtrlLeft}},
    {"xterm", "Ctrl-Right", "\x1b[1;5C", {key::kCtrlRight}},
    {"xterm", "Ctrl-Home", "\x1b[1;5H", {key::kCtrlHome}},
    {"xterm", "Ctrl-End", "\x1b[1;5F", {key::kCtrlEnd}},
    {"xterm", "Ctrl-PgUp", "\x1b[5;5~", {0x8400}},
    {"xterm", "Ctrl-PgDn", "\x1b[6;5~", {0x7600}},
    {"xterm", "Shift-Left", "\x1b[1;2D", {key::kLeft}},
    {"xterm", "Alt-Up", "\x1b[1;3A", {0x9800}},
    {"xterm", "Ctrl-Shift-Left", "\x1b[1;6D", {key::kCtrlLeft}},
    {"xterm", "Shift-F1", "\x1b[1;2P", {0x5400}},
    {"xterm", "Ctrl-F4", "\x1b[1;5S", {0x6100}},
    {"xterm", "Ctrl-F5", "\x1b[15;5~", {0x6200}},
    {"xterm", "Alt-F10", "\x1b[21;3~", {0x7100}},
    {"xterm", "Shift-F10", "\x1b[21;2~", {0x5D00}},
    {"xterm", "Enter", "\r", {key::kEnter}},
    {"xterm", "keypad Enter (application mode)", "\x1bOM", {key::kEnter}},
    {"xterm", "keypad 7 (application mode)", "\x1bOw", {key::ForChar('7')}},
    {"xterm", "keypad minus (application mode)", "\x1bOm", {key::ForChar('-')}},
    {"xterm", "Backspace", "\x7f", {key::kBackspace}},
    {"xterm", "Tab", "\t", {key::kTab}},
    {"xterm",
     "Alt-D (meta sends Esc)",
     "\x1b"
     "d",
     {key::kAltD}},
    {"xterm",
     "Alt-Shift-D",
     "\x1b"
     "D",
     {key::kAltD}},
    {"xterm", "mouse left press", "\x1b[<0;10;5M", {key::kMouseLeft}},
    {"xterm", "mouse left release", "\x1b[<0;10;5m", {}},
    {"xterm", "mouse right press", "\x1b[<2;80;25M", {key::kMouseRight}},
    {"xterm", "mouse middle press", "\x1b[<1;3;3M", {}},
    {"xterm", "mouse Ctrl-left press", "\x1b[<16;3;3M", {key::kMouseLeft}},
    {"xterm", "mouse drag", "\x1b[<32;11;5M", {}},
    {"xterm", "mouse wheel up", "\x1b[<64;3;3M", {}},
    {"xterm", "mouse wheel down", "\x1b[<65;3;3M", {}},
    {"xterm", "X10 mouse left press", "\x1b[M !!", {key::kMouseLeft}},
    {"xterm", "X10 mouse right press", "\x1b[M\"!!", {key::kMouseRight}},
    {"xterm", "X10 mouse release", "\x1b[M#!!", {}},
    {"xterm", "focus in", "\x1b[I", {}},
    {"xterm", "focus out", "\x1b[O", {}},
    {"xterm", "paste brackets", "\x1b[200~x\x1b[201~", {key::ForChar('x')}},
};

// F1 to F5 have a second bracket, which must not end the sequence: "\x1b[[A" would otherwise leave
// a typed A behind. Keypad 5 has no code here, and its G must not appear as text.
const Recorded kLinuxConsole[] = {
    {"linux", "F1", "\x1b[[A", {key::kF1}},
    {"linux", "F2", "\x1b[[B", {key::kF2}},
    {"linux", "F3", "\x1b[[C", {key::kF3}},
    {"linux", "F4", "\x1b[[D", {key::kF4}},
    {"linux", "F5", "\x1b[[E", {key::kF5}},
    {"linux", "F6", "\x1b[17~", {key::kF6}},
    {"linux", "F10", "\x1b[21~", {key::kF10}},
    {"linux", "Shift-F3", "\x1b[25~", {0x5600}},
    {"linux", "Shift-F10", "\x1b[34~", {0x5D00}},
    {"linux", "Home", "\x1b[1~", {key::kHome}},
    {"linux", "End", "\x1b[4~", {key::kEnd}},
    {"linux", "Ins", "\x1b[2~", {key::kIns}},
    {"linux", "Del", "\x1b[3~", {key::kDel}},
    {"linux", "PgUp", "\x1b[5~", {key::kPgUp}},
    {"linux", "PgDn", "\x1b[6~", {key::kPgDn}},
    {"linux", "Up", "\x1b[A", {key::kUp}},
    {"linux", "Left", "\x1b[D", {key::kLeft}},
    {"linux", "keypad 5", "\x1b[G", {}},
    {"linux", "Backspace", "\x7f", {key::kBackspace}},
    {"linux", "Enter", "\r", {key::kEnter}},
    {"linux", "Alt-X", "\x1bx", {key::kAltX}},
};

// The last character carries the modifier: "7~" is Home, "7^" Ctrl-Home, and "7@" adds a Shift
// that is dropped. For arrows the letter case does this: "\x1bOA" is Up, "\x1bOa" Ctrl-Up and
// "\x1b[a" Shift-Up. An extra Esc in front of a whole sequence means Alt, so "\x1b\x1b[A" is one
// key, not Esc and Up.
const Recorded kRxvt[] = {
    {"rxvt", "Home", "\x1b[7~", {key::kHome}},
    {"rxvt", "End", "\x1b[8~", {key::kEnd}},
    {"rxvt", "Ctrl-Home", "\x1b[7^", {key::kCtrlHome}},
    {"rxvt", "Ctrl-End", "\x1b[8^", {key::kCtrlEnd}},
    {"rxvt", "Shift-Del", "\x1b[3$", {key::kDel}},
    {"rxvt", "Ctrl-Shift-Home", "\x1b[7@", {key::kCtrlHome}},
    {"rxvt", "Ctrl-Left", "\x1bOd", {key::kCtrlLeft}},
    {"rxvt", "Ctrl-Right", "\x1bOc", {key::kCtrlRight}},
    {"rxvt", "Ctrl-Up", "\x1bOa", {0x8D00}},
    {"rxvt", "Ctrl-Down", "\x1bOb", {0x9100}},
    {"rxvt", "Shift-Left", "\x1b[d", {key::kLeft}},
    {"rxvt", "Shift-Up", "\x1b[a", {key::kUp}},
    {"rxvt", "Alt-Up", "\x1b\x1b[A", {0x9800}},
    {"rxvt", "Alt-F1", "\x1b\x1b[11~", {0x6800}},
    {"rxvt", "F1", "\x1b[11~", {key::kF1}},
    {"rxvt", "F4", "\x1b[14~", {key::kF4}},
    {"rxvt", "F10", "\x1b[21~", {key::kF10}},
    {"rxvt", "Ctrl-F1", "\x1b[11^", {0x5E00}},
    {"rxvt", "Shift-F3", "\x1b[25~", {0x5600}},
    {"rxvt", "Shift-Tab", "\x1b[Z", {key::kShiftTab}},
    {"rxvt", "Backspace (^H)", "\x08", {key::kBackspace}},
    {"rxvt", "Enter", "\r", {key::kEnter}},
};

// F1 has to be known in two forms, "\x1b[11~" and "\x1bOP". Alt-0 comes after Alt-9 in the codes,
// not before Alt-1: Alt-1 is 0x7800, Alt-9 0x8000 and Alt-0 0x8100.
const Recorded kPutty[] = {
    {"putty", "Home", "\x1b[1~", {key::kHome}},
    {"putty", "End", "\x1b[4~", {key::kEnd}},
    {"putty", "Ins", "\x1b[2~", {key::kIns}},
    {"putty", "Del", "\x1b[3~", {key::kDel}},
    {"putty", "PgUp", "\x1b[5~", {key::kPgUp}},
    {"putty", "PgDn", "\x1b[6~", {key::kPgDn}},
    {"putty", "F1", "\x1b[11~", {key::kF1}},
    {"putty", "F2", "\x1b[12~", {key::kF2}},
    {"putty", "F3", "\x1b[13~", {key::kF3}},
    {"putty", "F4", "\x1b[14~", {key::kF4}},
    {"putty", "F5", "\x1b[15~", {key::kF5}},
    {"putty", "F10", "\x1b[21~", {key::kF10}},
    {"putty", "F1 (xterm R6 keys)", "\x1bOP", {key::kF1}},
    {"putty", "Up", "\x1b[A", {key::kUp}},
    // Its default Ctrl-arrows flip the cursor-key mode; they cannot be told from an
    // arrow in application mode and count as plain arrows.
    {"putty", "Ctrl-Left (mode flip)", "\x1bOD", {key::kLeft}},
    {"putty", "Ctrl-Left (xterm-style bitmap)", "\x1b[1;5D", {key::kCtrlLeft}},
    {"putty", "Shift-Tab", "\x1b[Z", {key::kShiftTab}},
    {"putty", "Backspace", "\x7f", {key::kBackspace}},
    {"putty", "Backspace (Control-H)", "\x08", {key::kBackspace}},
    {"putty", "Enter", "\r", {key::kEnter}},
    {"putty",
     "Alt-D",
     "\x1b"
     "d",
     {key::kAltD}},
    {"putty",
     "Alt-0",
     "\x1b"
     "0",
     {0x8100}},
};

// Each line runs both RecordedSequences tests on every row of one table. A new table needs a line
// of its own here, or its rows are not run.
INSTANTIATE_TEST_SUITE_P(Xterm, RecordedSequences, testing::ValuesIn(kXterm));
INSTANTIATE_TEST_SUITE_P(LinuxConsole, RecordedSequences, testing::ValuesIn(kLinuxConsole));
INSTANTIATE_TEST_SUITE_P(Rxvt, RecordedSequences, testing::ValuesIn(kRxvt));
INSTANTIATE_TEST_SUITE_P(Putty, RecordedSequences, testing::ValuesIn(kPutty));

struct Typed {
  const char* what;
  // A std::string can hold a zero byte, which Ctrl-Space needs; a plain C string would end there.
  std::string bytes;
  Keys keys;
};

void PrintTo(const Typed& t, std::ostream* os) { *os << t.what; }

class TypedBytes : public testing::TestWithParam<Typed> {};

// The time is up when the keys are collected, so rows that end in the middle of a sequence are
// settled too.
TEST_P(TypedBytes, Decode) { EXPECT_EQ(DecodeAll(GetParam().bytes), GetParam().keys); }

// The high byte is the scan code and the low byte the character: 'a' is 0x1E61 and Ctrl-A 0x1E01.
// Letters decoded from UTF-8 have scan code 0, so é is 0x0082. CR LF makes one Enter, but LF CR
// makes two. Esc Esc x is Esc and Alt-X, unlike two Escs before a full arrow sequence. A control
// byte inside a sequence drops the sequence but still counts itself, so "\x1b[1\r" gives Enter.
// Unknown sequences are swallowed up to their final byte, however long, and the z after 40 digits
// and a tilde is typed as usual.
const Typed kTyped[] = {
    {"letters keep the scan code of their key", "aZ", {0x1E61, 0x2C5A}},
    {"digits and space", "1 0", {0x0231, 0x3920, 0x0B30}},
    {"Ctrl-A", "\x01", {0x1E01}},
    {"Ctrl-C is a key, not a signal", "\x03", {key::kCtrlC}},
    {"Ctrl-Z", "\x1a", {0x2C1A}},
    {"Ctrl-Space", std::string(1, '\0'), {0x0300}},
    {"Ctrl-Backslash", "\x1c", {0x2B1C}},
    {"LF is Enter", "\n", {key::kEnter}},
    {"CR LF together is one Enter", "\r\n", {key::kEnter}},
    {"two CRs are two Enters", "\r\r", {key::kEnter, key::kEnter}},
    {"LF CR are two Enters", "\n\r", {key::kEnter, key::kEnter}},
    {"Alt-letters",
     "\x1b"
     "a\x1bz",
     {key::kAltA, 0x2C00}},
    {"Alt-digits",
     "\x1b"
     "1\x1b"
     "9",
     {0x7800, 0x8000}},
    {"Alt-minus and Alt-equals", "\x1b-\x1b=", {0x8200, 0x8300}},
    {"Alt with a character that has no Alt code", "\x1b.", {key::ForChar('.')}},
    {"Alt-Enter", "\x1b\r", {0x1C00}},
    {"Alt-Backspace", "\x1b\x7f", {0x0E00}},
    {"Esc Esc", "\x1b\x1b", {key::kEsc, key::kEsc}},
    {"Esc then Alt-X", "\x1b\x1bx", {key::kEsc, key::kAltX}},
    {"keys between text",
     "a\x1b[Ab\x1b[3~c",
     {key::ForChar('a'), key::kUp, key::ForChar('b'), key::kDel, key::ForChar('c')}},
    {"UTF-8 letters of the code page", "\xc3\xa9\xc3\xbc\xc3\x9f", {0x0082, 0x0081, 0x00E1}},
    {"UTF-8 pound and Greek letters", "\xc2\xa3\xce\xb1\xcf\x80", {0x009C, 0x00E0, 0x00E3}},
    {"UTF-8 without a code-page character",
     "\xe2\x82\xac"
     "a",
     {key::ForChar('a')}},
    {"UTF-8 of a control-code glyph is no typed character", "\xe2\x98\xba", {}},
    {"overlong UTF-8 is no character",
     "\xe0\x80\xa1"
     "a",
     {key::ForChar('a')}},
    {"stray continuation byte",
     "\x80"
     "a",
     {key::ForChar('a')}},
    {"broken UTF-8 sequence",
     "\xc3"
     "a",
     {key::ForChar('a')}},
    {"Alt plus a UTF-8 letter", "\x1b\xc3\xa9", {0x0082}},
    {"unknown CSI key", "\x1b[99~x", {key::ForChar('x')}},
    {"kitty key report", "\x1b[97;5u", {}},
    {"sequence broken by Esc", "\x1b[1;\x1b[B", {key::kDown}},
    {"sequence broken by a control byte", "\x1b[1\r", {key::kEnter}},
    {"Esc [ before a control byte", "\x1b[\r", {key::ForChar('['), key::kEnter}},
    {"Esc O before a control byte", "\x1bO\t", {0x1800, key::kTab}},
    {"long unknown sequence", "\x1b[" + std::string(40, '1') + "~z", {key::ForChar('z')}},
    {"endless garbage sequence", "\x1b[" + std::string(300, '1'), {}},
};

INSTANTIATE_TEST_SUITE_P(Keys, TypedBytes, testing::ValuesIn(kTyped));

TEST(TermKeys, Iso8859Terminal) {
  // With UTF-8 off each byte is a whole character, translated to the code page: 0xE9 (é) becomes
  // 0x82.
  EXPECT_EQ(DecodeAll("\xe9\xfc\xa3", false), (Keys{0x0082, 0x0081, 0x009C}));
  // 0x9B is the one-byte form of Esc [, yet it does not start a sequence here: the A stays a
  // letter and does not become Up.
  EXPECT_EQ(DecodeAll("\x9b"
                      "A",
                      false),
            Keys{key::ForChar('A')});           // C1 controls: no key
  EXPECT_EQ(DecodeAll("\xa4", false), Keys{});  // no such character
}

// The Esc timeout: a lone Esc waits; once the time is up it is the Esc key.
TEST(TermKeysTimeout, LoneEscAfterTimeout) {
  TermKeyDecoder d;
  d.Feed("\x1b", 100);
  EXPECT_EQ(d.Poll(100), Keys{});
  // A caller can use this as its longest wait before the next poll. It counts from the feed at
  // 100, so one millisecond before the end it returns 1.
  EXPECT_EQ(d.MsUntilDue(100), TermKeyDecoder::kEscTimeoutMs);
  EXPECT_EQ(d.Poll(100 + TermKeyDecoder::kEscTimeoutMs - 1), Keys{});
  EXPECT_EQ(d.MsUntilDue(100 + TermKeyDecoder::kEscTimeoutMs - 1), 1);
  EXPECT_EQ(d.Poll(100 + TermKeyDecoder::kEscTimeoutMs), Keys{key::kEsc});
  // -1 means that nothing is pending, so there is no time to wait for.
  EXPECT_EQ(d.MsUntilDue(200), -1);
  EXPECT_EQ(d.Poll(500), Keys{});
}

TEST(TermKeysTimeout, EscThenLetterSoonIsAlt) {
  TermKeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("d", TermKeyDecoder::kEscTimeoutMs - 1);
  // The arrival times of the bytes decide, not the time of the poll: polling long after the
  // timeout still gives Alt-D.
  EXPECT_EQ(d.Poll(1000), Keys{key::kAltD});
}

TEST(TermKeysTimeout, EscThenLetterLaterIsTwoKeys) {
  // No poll in between: the late byte itself shows that the Esc stood alone.
  TermKeyDecoder d;
  d.Feed("\x1b", 0);
  // A gap of exactly the timeout is already too long; one millisecond less, as in the test before,
  // still joins the two.
  d.Feed("d", TermKeyDecoder::kEscTimeoutMs);
  EXPECT_EQ(d.Poll(TermKeyDecoder::kEscTimeoutMs), (Keys{key::kEsc, key::ForChar('d')}));
}

TEST(TermKeysTimeout, TimeCountsFromTheLastByte) {
  // A sequence trickling in byte by byte stays one key as long as no gap is too long.
  TermKeyDecoder d;
  const std::string seq = "\x1b[15;5~";
  std::int64_t t = 0;
  // The last byte is left for after the loop. Six gaps of one millisecond under the timeout add up
  // to far more than one timeout, so a timer running from the first byte would break the sequence.
  for (std::size_t i = 0; i + 1 < seq.size(); ++i) {
    d.Feed(seq.substr(i, 1), t);
    t += TermKeyDecoder::kEscTimeoutMs - 1;
    EXPECT_EQ(d.Poll(t), Keys{}) << "after byte " << i;
  }
  d.Feed(seq.substr(seq.size() - 1), t);
  EXPECT_EQ(d.Poll(t), Keys{0x6200});
}

TEST(TermKeysTimeout, TextBeforeEscIsNotHeldBack) {
  TermKeyDecoder d;
  d.Feed("ab\x1b", 0);
  // Only the Esc has to wait. Holding back the letters as well would delay ordinary typing.
  EXPECT_EQ(d.Poll(0), (Keys{key::ForChar('a'), key::ForChar('b')}));
  EXPECT_EQ(d.Poll(TermKeyDecoder::kEscTimeoutMs), Keys{key::kEsc});
}

struct Unfinished {
  const char* what;
  std::string bytes;
  Keys keys;  // what it is once the time is up
};

void PrintTo(const Unfinished& u, std::ostream* os) { *os << u.what; }

class UnfinishedAtTimeout : public testing::TestWithParam<Unfinished> {};

// The two polls sit one millisecond apart on either side of the limit, so the test fails if the
// input is settled early or late.
TEST_P(UnfinishedAtTimeout, SettledWhenTimeIsUp) {
  const Unfinished& u = GetParam();
  TermKeyDecoder d;
  d.Feed(u.bytes, 0);
  EXPECT_EQ(d.Poll(TermKeyDecoder::kEscTimeoutMs - 1), Keys{}) << "decided too early";
  EXPECT_EQ(d.Poll(TermKeyDecoder::kEscTimeoutMs), u.keys);
  // Nothing of it is left behind to spoil the next key.
  d.Feed("q", 100);
  EXPECT_EQ(d.Poll(100), Keys{key::ForChar('q')});
}

// What has been read decides the outcome. Esc with just O or [ can still be an Alt key, so it
// gives 0x1800 or a plain bracket. Once more of a sequence has arrived, as in "\x1b[1;5", all of
// it is dropped, so that its digits are not typed into a field. With two Escs before a broken
// sequence the first remains as the Esc key and the second goes with the dropped part.
const Unfinished kUnfinished[] = {
    {"Esc", "\x1b", {key::kEsc}},
    {"Esc Esc", "\x1b\x1b", {key::kEsc, key::kEsc}},
    {"Esc O is Alt-O", "\x1bO", {0x1800}},
    {"Esc [ is Alt-[, which has no code", "\x1b[", {key::ForChar('[')}},
    {"broken CSI", "\x1b[1;5", {}},
    {"broken SGR mouse report", "\x1b[<0;10", {}},
    {"broken X10 mouse report", "\x1b[M !", {}},
    {"broken Linux console key", "\x1b[[", {}},
    {"broken UTF-8", "\xe2\x82", {}},
    {"Esc before broken CSI", "\x1b\x1b[2", {key::kEsc}},
};

// The prefix Keys is used for TypedBytes as well; the full test names still differ by their
// fixture.
INSTANTIATE_TEST_SUITE_P(Keys, UnfinishedAtTimeout, testing::ValuesIn(kUnfinished));

TEST(TermKeys, ResetForgetsUnfinishedAndUnpolled) {
  TermKeyDecoder d;
  // This leaves both kinds of state behind: two finished letters not yet polled, and an open
  // sequence.
  d.Feed("ab\x1b[1", 0);
  d.Reset();
  EXPECT_EQ(d.MsUntilDue(0), -1);
  // Had "\x1b[1" survived the reset, this byte would complete it to "\x1b[1~", which is Home. A
  // plain tilde shows that it is gone.
  d.Feed("~", 1);
  EXPECT_EQ(d.Poll(100), Keys{key::ForChar('~')});
}

}  // namespace
}  // namespace orv
