#include "convert/run.h"

namespace orv {

bool FileExists(Run& run, std::string_view name) {
  if (run.m.dos.IoResult() != 0) return false;
  return run.m.dos.GetAttr(name);
}

void DeleteIfExists(Run& run, std::string_view name) {
  if (FileExists(run, name)) run.m.dos.Erase(name);
}

DayNumber RepairOldDate(Run& run, int& day, int& month, int& year, std::string_view label) {
  RepairResult r = RepairDate(day, month, year);
  if (r.ok) return r.day_number;
  run.m.screen.WriteLn();
  run.m.screen.WriteLn(AbortLine(label, day, month, year));
  throw ProgramEnd{0};
}

}  // namespace orv
