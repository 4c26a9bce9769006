#pragma once
// Run-wide state of one conversion run.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/runtime.h"
#include "convert/payroll/prf_layout.h"
#include "convert/number_map_keys.h"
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

  // Safe keeping of the old data. The old files (extensions, upper case) whose
  // converters finished without any failed file operation or reported error: only
  // these are deleted by the end of the run. And whether the set's .OLD holds the only
  // whole copy of a file whose conversion failed: then nothing deletes it.
  std::set<std::string> ConvertedOk;
  std::set<std::string> ConvertFailed;  // those whose converters did not finish cleanly
  bool OldHoldsUnconverted = false;
  // Whether the last existence test failed to read the attributes (a disk error, not
  // an absent file).
  bool ExistenceTestFailed = false;

  // The safe keeping of the set while it is converted (backup, state, lock), when the
  // run has one; and whether the end of the run did its work.
  SafeRun* Safety = nullptr;
  bool EndOfRunDone = false;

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

// Runs one converter and records its outcome: `sources` are the old files (upper-case
// extensions) whose data it converts or changes the new files of; `renames_to_old`
// says that it moves its old file to the set's .OLD; `uses` are the old files whose
// conversion it builds on (the vendor numbers for the A/P transactions, ...): when one
// of them failed, this conversion cannot be right either and counts as failed.
void RunConverter(Run& run, void (*convert)(Run&), std::initializer_list<const char*> sources,
                  bool renames_to_old, std::initializer_list<const char*> uses = {});

// Turns an old day, month and year into a DayNumber, repairing a missing day and an
// impossible day of the month; a date that stays impossible writes the message line
// and ends the program (ProgramEnd).
DayNumber RepairOldDate(Run& run, int& day, int& month, int& year, std::string_view label);

}  // namespace orv
