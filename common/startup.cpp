#include "common/startup.h"

#include <array>

#include "common/calendar.h"
#include "common/guarded_io.h"
#include "common/keyboard.h"
#include "common/outcome.h"
#include "platform/dos/dos.h"

namespace orv {

std::string MarkerFileName(const Machine& m) {
  std::string param;
  if (m.args.size() >= 3)
    for (char c : m.args[2])
      if (c != '\\' && c != '/' && c != ':') param += c;
  return "ORV" + param + ".TMP";
}

int LastDayOfMonth(int month, int year) {
  switch (month) {
    case 2:
      // Divisible by 4 is a leap year in this century; the calendar's rule also knows
      // 2100, which is not, so that 29 February 2100 is never the last day.
      return IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

namespace {

// Writes the marker file unless one exists; its failures are taken and dropped. A
// result already pending is the caller's (a converter's unchecked work that failed):
// it is left for the caller's next check, and no marker is written.
void WriteMarker(Runtime& rt) {
  Machine& m = rt.m;
  if (m.dos.PendingResult() != 0) return;
  const std::string name = MarkerFileName(m);
  if (m.dos.GetAttr(name)) return;
  if (m.dos.AttrFailed()) {
    // Not reported, like every failure of the marker; but the work under way met a
    // failed file operation, and that work does not count as done.
    m.dos.RaiseAttrFailure();
    NoteError(rt, TakeIoCode(rt), FileForMessages(rt, name));
  }
  RecordFile f(m.dos);
  f.Assign(name);
  f.Rewrite(MarkerTimeRecord::kSize);
  std::array<std::uint8_t, MarkerTimeRecord::kSize> time_record{};
  rec::SetInt32(time_record.data(), MarkerTimeRecord::START_TIME, rt.StartTime);
  f.Write(time_record.data());
  rt.StartAttr = m.screen.TextAttr();
  std::array<std::uint8_t, MarkerAttrRecord::kSize> attr_record{};
  rec::SetByte(attr_record.data(), MarkerAttrRecord::START_ATTR, rt.StartAttr);
  rec::SetInt32(attr_record.data(), MarkerAttrRecord::START_TIME, rt.StartTime);
  f.Write(attr_record.data());
  f.Close();
  rt.m.dos.DropResult();  // with a critical error beside it, which must not reach the next check
}

}  // namespace

void StartUp(Runtime& rt) {
  Machine& m = rt.m;
  // Keys arrive here as whole codes, so no half-read extended key can be pending.
  rt.LastKey = 0;

  rt.SavedBreak = m.dos.ctrl_break_check;
  m.dos.ctrl_break_check = false;

  const CivilTime now = m.Now();
  rt.StartTime = (now.hour * 60 + now.minute) * 60 + now.second;
  rt.ClockHour = static_cast<std::uint8_t>(now.hour);

  WriteMarker(rt);

  m.dos.write_verify = true;

  // Windows open and close with the exploding effect. The line editor starts on the
  // first character in insert mode, F10 ends the input as Enter does, and one-key
  // questions show "_" where the answer goes and echo the key typed.
  m.window_options.explode = true;
  m.editor.cursor_at_start = true;
  m.editor.insert_mode = true;
  m.editor.f10_accepts = true;
  m.editor.answer_marker = true;
  m.editor.echo_answer = true;

  rt.AbortFlag = false;
  rt.PendingEnter = false;

  // The line editor reads its keys through the product's key reader.
  Runtime* self = &rt;
  m.editor.read_key = [self] { return GetKey(*self); };

  const int last = LastDayOfMonth(now.month, now.year);
  rt.FirstOfMonth = DayNumberOf(1, now.month, now.year);
  rt.LastOfMonth = DayNumberOf(last, now.month, now.year);
}

}  // namespace orv
