#pragma once
// Run-wide state of one conversion run.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/outcome.h"
#include "common/runtime.h"
#include "convert/number_map_keys.h"
#include "convert/payroll/prf_layout.h"
#include "platform/program.h"

namespace orv {

inline constexpr std::size_t kNumberMapBytes = 18000;

class SafeRun;          // convert/safety/safe_run.h
struct ChartOfAccounts;  // convert/gl/chart_table.h
struct EmployeeTable;    // convert/payroll/employee_table.h

// Answers given beforehand (on the command line) instead of typed: the data set's name
// and the two questions; a question without an answer takes the one its prompt shows
// by default.
struct GivenAnswers {
  std::optional<std::string> set_name;
  std::optional<bool> vendor_alpha;
  std::optional<bool> customer_alpha;
  // A dry run: the directory whose set this run converts a copy of, for the messages
  // that would otherwise tell how to put the set back from a backup only the copy has.
  std::optional<std::string> copy_of;
};

// The outcomes a run is told. Each old file (its extension, upper case) that a converter
// read or changed the new files of has the outcome that converter returned (the first
// error of those it builds on, when one of them failed): only a file converted cleanly
// is deleted by the end of the run. The run's own steps between the converters (the
// existence tests, the deletes, the end of the run) have one outcome together.
struct RunOutcomes {
  std::map<std::string, Outcome> files;
  Outcome steps;
  // Whether the set's .OLD holds the only whole copy of a file whose conversion failed:
  // then nothing deletes it.
  bool old_holds_unconverted = false;
  // Whether the end of the run did its work.
  bool end_of_run_done = false;

  // Records what the conversion of an old file came to; a file told twice (the
  // employee file, which the payroll transactions post into) keeps its first error.
  void Tell(const std::string& ext, const Outcome& outcome) {
    files.try_emplace(ext).first->second.Then(outcome);
  }
  // The outcome told for an old file; done when none was told (it was not converted).
  Outcome Of(const std::string& ext) const {
    auto it = files.find(ext);
    return it == files.end() ? Outcome{} : it->second;
  }
  // Whether the file was converted, and cleanly.
  bool ConvertedOk(const std::string& ext) const {
    auto it = files.find(ext);
    return it != files.end() && it->second.Ok();
  }
  // A clean run: every outcome told is done, and the end of the run did its work.
  bool Clean() const {
    if (!end_of_run_done || !steps.Ok()) return false;
    for (const auto& [ext, outcome] : files)
      if (!outcome.Ok()) return false;
    return true;
  }
};

struct Run : Runtime {
  explicit Run(Machine& machine) : Runtime(machine) {}

  GivenAnswers Given;
  std::string DataSetName;  // at most 8 characters, without leading and trailing blanks
  bool AlphaNumbers = false;
  std::array<std::uint8_t, kNumberMapBytes> NumberMap{};
  std::string PayrollState;  // at most 2 characters

  // Entries 1 to NumberMapCount of NumberMap are in use (convert/number_map.h). Entries
  // past the table's 2000 are kept, in the same 9-byte form, in NumberMapOverflow.
  std::int32_t NumberMapCount = 0;
  std::vector<std::array<std::uint8_t, 9>> NumberMapOverflow;
  // The alphabetic numbers those entries hold, kept with them for the clash test.
  AlphaNumberKeys NumberMapKeys;
  // GL_ACCOUNT_1 of the last A/P configuration record converted; 0 when none was.
  std::int32_t ApConfigAccount = 0;
  // Whether the customer converter ran, so that NumberMap holds customers' numbers.
  bool CustomersConverted = false;

  // The base name whose files the in-memory tables load (at most 40 characters).
  std::string TableSetName;
  // The in-memory tables stop loading before the largest free block falls to this many KB.
  static constexpr std::uint8_t MinFreeKB = 48;
  // The chart-of-accounts table: loaded by the budget phase, kept for the rest of the run.
  std::shared_ptr<ChartOfAccounts> Chart;

  // Payroll: the old and the new configuration record as the payroll configuration
  // converter read and wrote them (zero bytes when it did not run), and the employee
  // table that the payroll transactions load, kept for the rest of the run.
  std::array<std::uint8_t, OldPrf::kSize> OldPayrollConfig{};
  std::array<std::uint8_t, NewPrf::kSize> PayrollConfig{};
  std::shared_ptr<EmployeeTable> Employees;

  // What the run has been told of its work, as the converters and the run's own steps
  // returned it: what the end of the run and the safe keeping decide from.
  RunOutcomes Outcomes;
  // Whether the last existence test failed to read the attributes (a disk error, not
  // an absent file).
  bool ExistenceTestFailed = false;

  // The safe keeping of the set while it is converted (backup, state, lock), when the
  // run has one.
  SafeRun* Safety = nullptr;

  // The name of a file of the set: DataSetName followed by the extension.
  std::string SetFile(std::string_view ext) const { return DataSetName + std::string(ext); }
};

// A file exists when its attributes can be read (a directory counts). The test takes
// a pending result left by an earlier unchecked operation and reports it (a failure of
// the converters' unchecked work must not pass unseen), and then tests the file, so
// that a file that is there is never taken for absent. An attribute read that fails
// with a disk error is reported too, and sets ExistenceTestFailed.
bool FileExists(Run& run, std::string_view name);
// A plain DOS delete, only when the file exists; a failure stays pending.
void DeleteIfExists(Run& run, std::string_view name);
// Deletes the set's .OLD. Without a backup of the set, a .OLD that holds the only whole
// copy of a failed conversion is kept (OldMayGo says which).
void DeleteOld(Run& run);
bool OldMayGo(const Run& run);

// Runs one converter and records the outcome it returns: `sources` are the old files
// (upper-case extensions) whose data it converts or changes the new files of;
// `renames_to_old` says that it moves its old file to the set's .OLD; `uses` are the old
// files whose conversion it builds on (the vendor numbers for the A/P transactions,
// ...): when one of them failed, this conversion cannot be right either and counts as
// failed, with that file's error.
void RunConverter(Run& run, Outcome (*convert)(Run&), std::initializer_list<const char*> sources,
                  bool renames_to_old, std::initializer_list<const char*> uses = {});

// Turns an old day, month and year into a DayNumber, repairing a missing day and an
// impossible day of the month; a date that stays impossible writes the message line
// and ends the program (ProgramEnd).
DayNumber RepairOldDate(Run& run, int& day, int& month, int& year, std::string_view label);

}  // namespace orv
