#pragma once
// Run-wide state of the product's runtime services, one per program run, passed by
// reference. The members keep the product's names.
#include <cstdint>
#include <string>

#include "common/calendar.h"
#include "common/config_record.h"
#include "platform/machine.h"

namespace orv {

struct Outcome;  // common/outcome.h

struct Runtime {
  explicit Runtime(Machine& machine)
      : m(machine), ConfigRecord(DefaultConfigRecord(machine.Monochrome())) {}

  Machine& m;
  // The product's run-time settings; `convert` never loads a configuration file, so
  // these are the values the configuration converter writes for the current screen.
  ConfigRecordBytes ConfigRecord;

  // The run-wide give-up flag.
  bool AbortFlag = false;
  // The first error reported in the run (0 when none was), and the file it named: what
  // the end of a run that did not finish tells the user to mend.
  std::uint16_t FirstReportedCode = 0;
  std::string FirstReportedFile;
  // Where a reported error is recorded as the outcome of the work under way, when it is
  // watched (OutcomeWatch in common/outcome.h): its first error.
  Outcome* ReportsTo = nullptr;
  // The file whose data the work under way converts, as the user knows it ("ACME.GLT"
  // while its records are read from the set's .OLD), for messages that name a file.
  std::string CurrentFile;

  // Key reader state.
  std::int16_t LastKey = 0;
  bool PendingEnter = false;
  std::uint8_t ClockHour = 0;

  // Start-up state.
  std::int32_t StartTime = 0;
  bool SavedBreak = false;
  std::uint8_t StartAttr = 7;
  std::uint16_t DosVersion = 0x0500;
  DayNumber FirstOfMonth = 0;
  DayNumber LastOfMonth = 0;

  // Help.
  std::string HelpFileName;
  std::string HelpDir;

  // Dynamic memory for the in-memory tables. There is no DOS heap to measure here:
  // the tables draw on this reserve, which tests can shrink to reach the loaders'
  // "need more memory" paths. The default never gets in a real user's way.
  std::int64_t memory_reserve_bytes = std::int64_t{1} << 40;
  std::int64_t memory_used_bytes = 0;

  // Settings read from ConfigRecord.
  std::uint8_t Cfg(const Field& f, int i = 0) const { return ConfigRecord[f.offset + i]; }
};

}  // namespace orv
