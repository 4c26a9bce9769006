#pragma once
#include "convert/run.h"

namespace orv {

// After the payroll group: unless the run gave up, deletes the old files the new
// version does not use and the start-up marker, and creates the new version's four
// empty files.
void EndOfRun(Run& run);

}  // namespace orv
