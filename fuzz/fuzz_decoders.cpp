// Fuzzing the decoders of outside bytes: packed-decimal amounts, number texts, old
// dates, code-page upper-casing, and the key decoders of the terminal and of piped input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/bcd.h"
#include "common/calendar.h"
#include "common/numtext.h"
#include "common/uppercase.h"
#include "platform/terminal/stream_keys.h"
#include "platform/terminal/term_keys.h"

// Runs the decoders one after another over the same bytes, each block starting again at the front
// of the input, and drops their results, so a run can fail only by crashing, hanging or tripping a
// sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  // BcdToReal gets a bare pointer without a length, so the size has to be checked here.
  if (size >= 10) {
    Real6 r = BcdToReal(data);
    std::string t = RealToText(r);
    (void)TextToReal(t);
    (void)ToCents(r);
    (void)CentsToAmount(r);
    (void)RealToTextLong(r);
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)TextToReal(text);
  (void)TextToAmount(text);
  bool fits = true;
  (void)TextToWhole(text, &fits);
  (void)TextToRealLong(text);
  (void)TrimRight(text);
  (void)UpperCaseText(text);
  if (size >= 6) {
    std::int16_t d, m, y;
    std::memcpy(&d, data, 2);
    std::memcpy(&m, data + 2, 2);
    std::memcpy(&y, data + 4, 2);
    // Widening keeps the sign: bytes FF FF become -1.
    int day = d, month = m, year = y;
    RepairResult rr = RepairDate(day, month, year);
    if (rr.ok) (void)DateOfDayNumber(rr.day_number);
    (void)AbortLine("Invalid transaction date:", day, month, year);
    // Takes any 32-bit day number, not just one RepairDate accepted; the six-byte check covers
    // these four.
    std::int32_t n;
    std::memcpy(&n, data, 4);
    (void)DateOfDayNumber(n);
  }
  StreamKeyDecoder sk;
  (void)sk.Feed(text);
  (void)sk.Finish();
  TermKeyDecoder tk;
  // Seven-byte pieces can split a key sequence between feeds; ten bytes arrive as 7 and 3.
  for (std::size_t i = 0; i < size; i += 7) {
    tk.Feed(text.substr(i, 7), static_cast<std::int64_t>(i));
    (void)tk.Poll(static_cast<std::int64_t>(i) * 3);
  }
  (void)tk.Poll(1'000'000);
  return 0;
}
