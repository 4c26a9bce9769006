/*
 * Steps the converters share: testing for and deleting files, running a converter and booking its
 * outcome, and turning old dates into day numbers. They work together through Run: RunConverter
 * sets the CurrentFile that RepairOldDate names in its error line, and raises the flag that
 * OldMayGo consults before .OLD is deleted.
 */
#include "convert/run.h"

#include "common/guarded_io.h"
#include "convert/safety/safe_run.h"

namespace orv {

bool FileExists(Run& run, std::string_view name) {
  Dos& dos = run.m.dos;
  if (dos.PendingResult() != 0) CheckIo(run);
  const bool exists = dos.GetAttr(name);
  run.ExistenceTestFailed = dos.AttrFailed();
  if (run.ExistenceTestFailed) {
    dos.RaiseAttrFailure();
    CheckIo(run);
  }
  return exists;
}

void DeleteIfExists(Run& run, std::string_view name) {
  if (FileExists(run, name)) run.m.dos.Erase(name);
}

bool OldMayGo(const Run& run) {
  return run.Safety != nullptr || !run.Outcomes.old_holds_unconverted;
}

void DeleteOld(Run& run) {
  if (OldMayGo(run)) DeleteIfExists(run, run.SetFile(".OLD"));
}

void RunConverter(Run& run, Outcome (*convert)(Run&), std::initializer_list<const char*> sources,
                  bool renames_to_old, std::initializer_list<const char*> uses) {
  run.CurrentFile = sources.size() > 0 ? run.SetFile(*sources.begin()) : std::string();
  Outcome outcome = convert(run);
  // Reached even when the outcome is an error, but not when convert throws, as RepairOldDate does.
  if (run.Safety) run.Safety->AfterConverter();
  // Merged after the converter's own outcome; a used file never told counts as done.
  for (const char* u : uses) outcome.Then(run.Outcomes.Of(u));
  for (const char* s : sources) run.Outcomes.Tell(s, outcome);
  // Also set when only a used file failed; a later success does not clear it.
  if (!outcome.Ok() && renames_to_old) run.Outcomes.old_holds_unconverted = true;
}

DayNumber RepairOldDate(Run& run, int& day, int& month, int& year, std::string_view label) {
  RepairResult r = RepairDate(day, month, year);
  if (r.ok) return r.day_number;
  run.m.screen.WriteLn();
  const std::string line = AbortLine(label, day, month, year);
  run.m.screen.WriteLn(line);
  // For set ABC and source .XYZ the line starts with "ABC.XYZ: ".
  run.m.ErrorLine(run.CurrentFile.empty() ? line : run.CurrentFile + ": " + line);
  if (run.Safety) {
    // What to do next, on the screen that stays in view and for whoever does not see it.
    const std::string next =
        run.DataSetName + " was not converted: " + run.Safety->RecoveryNote() + ".";
    run.m.screen.WriteLn(next);
    run.m.ErrorLine(next);
  }
  // The run ends here, not done.
  throw ProgramEnd{1};
}

}  // namespace orv
