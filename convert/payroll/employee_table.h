#pragma once
// The employee table in memory: the active employees of a .PRA file sorted by employee
// number, found by a bounded binary search, their records read and written back through
// the guarded I/O, one open and close per call. Loading stops, with a message, before
// free memory falls to the MinFreeKB reserve or the table's slots run out.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/runtime.h"
#include "convert/payroll/employee_layout.h"
#include "convert/run.h"

namespace orv {

// The table's capacity: slots 1 to 1000.
inline constexpr int kEmployeeSlots = 1000;

inline constexpr std::string_view kEmployeeWaitTitle = "Please Wait";
inline constexpr std::string_view kEmployeeWaitText = "Loading Employee Accounts";
inline constexpr std::string_view kEmployeeErrorTitle = "ERROR";
inline constexpr std::string_view kEmployeeMemoryText =
    "NEED MORE MEMORY TO LOAD EMPLOYEE ACCOUNTS";
inline constexpr std::string_view kEmployeeFullText =
    "MORE THAN 1000 EMPLOYEE ACCOUNTS: ONLY 1000 LOADED";

// One active employee, in a heap block of its own; zero bytes before its fields are set.
struct EmployeeEntry {
  std::array<std::uint8_t, 7> EMPLOYEE_NO{};  // LString[6]
  std::int32_t RECORD_NO = 0;                 // the record number of the employee in .PRA
  std::array<std::uint8_t, 31> NAME{};        // LString[30]
  std::uint8_t spare = 0;
  std::uint8_t CODE_4 = 0;
  std::array<std::uint8_t, 11> ZIP{};   // LString[10]
  const EmployeeEntry* next = nullptr;  // the entry loaded after this one

  std::string_view Number() const { return Text(EMPLOYEE_NO); }
  std::string_view Name() const { return Text(NAME); }
  std::string_view Zip() const { return Text(ZIP); }

 private:
  template <std::size_t N>
  static std::string_view Text(const std::array<std::uint8_t, N>& s) {
    return {reinterpret_cast<const char*>(s.data() + 1), std::min<std::size_t>(s[0], N - 1)};
  }
};

// The table and its working state. The entries' bytes are drawn from the run's memory
// reserve while they are loaded and given back when the table lets them go.
struct EmployeeTable {
  explicit EmployeeTable(Runtime& runtime) : rt(runtime) {}
  ~EmployeeTable() { Clear(); }
  EmployeeTable(const EmployeeTable&) = delete;
  EmployeeTable& operator=(const EmployeeTable&) = delete;

  Runtime& rt;
  // Slots 1 to EmployeeCount hold the entries, without gaps; slot 0 is not used.
  std::array<std::unique_ptr<EmployeeEntry>, kEmployeeSlots + 1> Slots;
  std::int16_t EmployeeCount = 0;
  // The index where the last FindEmployee stopped: the match when it found one.
  std::int16_t CurrentEmployee = 0;
  // One .PRA employee record: the buffer of the loader, ReadEmployee and WriteEmployee.
  std::array<std::uint8_t, NewEmp::kSize> EmployeeRecord{};

  const EmployeeEntry& Entry(int index) const { return *Slots[index]; }
  // A new zero-filled entry, its bytes taken from the memory reserve.
  std::unique_ptr<EmployeeEntry> NewEntry();
  // Empties every slot and gives the entries' bytes back.
  void Clear();
};

// The run's table, made empty on first use.
EmployeeTable& EmployeeTableOf(Run& run);

// Fills the table from TableSetName + ".PRA" behind a "Please Wait" pop-up, with the
// records whose STATUS is 0. AbortFlag is set when the file cannot be opened, a record
// cannot be read, memory ran short or more employees are active than the table has
// slots.
void LoadEmployees(Run& run);
// Sorts slots 1 to EmployeeCount by EMPLOYEE_NO ('A'), NAME ('N') or ZIP ('Z'), as
// texts, keeping equal keys in load order; any other key leaves the order unchanged.
void SortEmployees(Run& run, char key);
// Whether an entry with exactly this EMPLOYEE_NO exists (at most 16 probes); sets
// CurrentEmployee to the last index probed.
bool FindEmployee(Run& run, std::string_view number);
// Reads the .PRA record of entry `index` into EmployeeRecord; true on success.
bool ReadEmployee(Run& run, std::int16_t index);
// Writes EmployeeRecord to the .PRA record of entry `index`; true on success.
bool WriteEmployee(Run& run, std::int16_t index);

}  // namespace orv
