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

bool OldMayGo(const Run& run) { return run.Safety != nullptr || !run.OldHoldsUnconverted; }

void DeleteOld(Run& run) {
  if (OldMayGo(run)) DeleteIfExists(run, run.SetFile(".OLD"));
}

void RunConverter(Run& run, void (*convert)(Run&), std::initializer_list<const char*> sources,
                  bool renames_to_old, std::initializer_list<const char*> uses) {
  const long failures = run.m.dos.FailureCount(), reports = run.ReportCount;
  run.CurrentFile = sources.size() > 0 ? run.SetFile(*sources.begin()) : std::string();
  convert(run);
  if (run.Safety) run.Safety->AfterConverter();
  // A failure still pending belongs to this converter too.
  bool failed = run.m.dos.FailureCount() != failures || run.ReportCount != reports ||
                run.m.dos.PendingResult() != 0;
  for (const char* u : uses) failed = failed || run.ConvertFailed.count(u) != 0;
  for (const char* s : sources) {
    if (failed) {
      run.ConvertedOk.erase(s);
      run.ConvertFailed.insert(s);
    } else {
      run.ConvertedOk.insert(s);
    }
  }
  if (failed && renames_to_old) run.OldHoldsUnconverted = true;
}

DayNumber RepairOldDate(Run& run, int& day, int& month, int& year, std::string_view label) {
  RepairResult r = RepairDate(day, month, year);
  if (r.ok) return r.day_number;
  run.m.screen.WriteLn();
  const std::string line = AbortLine(label, day, month, year);
  run.m.screen.WriteLn(line);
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
