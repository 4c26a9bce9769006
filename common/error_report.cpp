/*
 * Turns an error code into a line of text and takes the user through it: the text goes to the
 * error line, then into a pop-up with a tone and a timed wait. The waits only look for a key and
 * leave it queued, so one press cuts short the tone and the closing pause alike, and is taken once
 * at the end. A report leaves AbortFlag set, which ends the retry loops of the guarded file
 * operations.
 */
#include "common/error_report.h"

#include "common/keyboard.h"
#include "common/numtext.h"
#include "common/outcome.h"
#include "common/popup.h"

namespace orv {

namespace {

struct Message {
  int code;
  const char* text;
};

constexpr Message kByLow[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
};

// Numbered separately from the low-byte table: 8 is "Sector not found" here but "Not enough
// memory" there.
constexpr Message kByHigh[] = {
    {1, "Invalid drive number"},
    {2, "Drive not ready"},
    {3, "Unknown command"},
    {4, "CRC error in data"},
    {5, "Bad drive request structure length"},
    {6, "Disk seek error"},
    {7, "Unknown media type"},
    {8, "Sector not found"},
    {9, "Printer out of paper"},
    {10, "Device write fault"},
    {11, "Device read fault"},
    {12, "General hardware failure"},
    {13, "Write-protected disk"},
    {255, "Data file in use - try again later"},
};

// A code without an entry, such as 7 in the low table, still gets a text, "ERROR #" and the
// number.
template <std::size_t N>
std::string Lookup(const Message (&table)[N], int code) {
  for (const Message& m : table)
    if (m.code == code) return m.text;
  return "ERROR #" + RealToTextLong(Real6::FromDouble(code));
}

}  // namespace

std::string ErrorMessage(std::uint16_t code) {
  // A high byte that is not 0 hides the low one: 3333 is 13 x 256 + 5 and gives "Write-protected
  // disk", not "File access denied".
  int high = code >> 8, low = code & 0xFF;
  std::string msg = high != 0 ? Lookup(kByHigh, high) : Lookup(kByLow, low);
  if (msg.size() > 79) msg.resize(79);
  return msg;
}

// The box is len + 4 columns wide: a length of 14 gives columns 32 to 49.
Rect CentredBox(int len) { return Rect{39 - len / 2, 11, len / 2 + len % 2 + 42, 13}; }

void WaitOrKey(Runtime& rt, int n) {
  while (n > 0 && !rt.m.KeyPressed()) {
    rt.m.Delay(1);
    --n;
  }
}

void ErrorTone(Runtime& rt) {
  Machine& m = rt.m;
  if (rt.Cfg(NewCnf::TONE_ON)) {
    m.Sound(68);
    if (!m.KeyPressed()) WaitOrKey(rt, 600);
    m.Sound(48);
    if (!m.KeyPressed()) WaitOrKey(rt, 600);
    m.NoSound();
    // Silence after the two tones; with no key the whole takes about 2 seconds, against 1 without
    // the tone.
    if (!m.KeyPressed()) WaitOrKey(rt, 800);
  } else {
    if (!m.KeyPressed()) WaitOrKey(rt, 1000);
  }
}

void ReportError(Runtime& rt, std::uint16_t code, std::string_view file) {
  if (code == 0) return;
  Machine& m = rt.m;
  const std::string msg = ErrorMessage(code);
  m.ErrorLine(file.empty() ? msg : std::string(file) + ": " + msg);
  {
    BoxWindowOptions options(rt);
    PopupWindow w;
    const BoxShown shown = OpenTextBox(rt, w, "ERROR", msg, ErrorBoxColours(rt));
    if (shown != BoxShown::kNotMade) {
      if (shown == BoxShown::kShown) m.screen.SetCursorVisible(true);  // the normal cursor
      ErrorTone(rt);
      if (!m.KeyPressed()) WaitOrKey(rt, 1000);
      // Takes the key that ended the waits, so that it does not answer the next prompt.
      if (m.KeyPressed()) GetKey(rt);
      w.Erase(m.screen);
    }
  }
  // Set even when no window could be made.
  rt.AbortFlag = true;
  // Later errors leave the first code and file in place; 0 can mean "none yet" because code 0
  // returned above.
  if (rt.FirstReportedCode == 0) {
    rt.FirstReportedCode = code;
    rt.FirstReportedFile.assign(file);
  }
  NoteError(rt, code, file);
}

}  // namespace orv
