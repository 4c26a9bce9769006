#include "convert/end_of_run.h"

#include <iterator>
#include <string>
#include <vector>

#include "common/guarded_io.h"
#include "common/startup.h"
#include "convert/safety/safe_run.h"

namespace orv {

bool EndOfRun(Run& run) {
  if (run.AbortFlag) return false;
  // An old file that holds data is deleted only when its conversion went without any
  // failure; the leftovers without data of their own go in any case. Last the
  // start-up's marker: "ORV.TMP", or the name the third parameter gave it, which would
  // otherwise stay behind.
  std::vector<std::string> going;
  for (const char* ext : {".CUS", ".APK", ".PRK", ".EMP", ".TAX", ".APV", ".CHR", ".OLD", ".BAK"}) {
    const std::string e = ext;
    if (e == ".OLD" ? OldMayGo(run) : e == ".APK" || e == ".BAK" || run.Outcomes.ConvertedOk(e))
      going.push_back(run.SetFile(ext));
  }
  going.push_back(MarkerFileName(run.m));
  // What the converters wrote is on disk before any old file goes.
  if (run.Safety) run.Safety->BeforeDeletingOld(going);
  for (const std::string& name : going) DeleteIfExists(run, name);

  // Each but the last clears AbortFlag after it, so that one that fails does not keep
  // the others from being made.
  for (const EmptyFile& e : kEmptyFiles) {
    RecordFile f(run.m.dos);
    CreateRecordFile(run, f, run.SetFile(e.ext), e.size);
    if (!run.AbortFlag) CloseRecordFile(run, f);
    if (&e != &kEmptyFiles[std::size(kEmptyFiles) - 1]) run.AbortFlag = false;
  }
  return true;
}

}  // namespace orv
