#pragma once
// The chart-of-accounts table in memory: the accounts of a .GLA file sorted by account
// number, found by a bounded binary search, their records read through the guarded I/O.
// Loading stops, with a message, before free memory falls to the MinFreeKB reserve.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/real6.h"
#include "common/runtime.h"
#include "convert/gl/gl_layouts.h"
#include "convert/run.h"

namespace orv {

// The table's capacity: slots 1 to 2000.
inline constexpr int kChartSlots = 2000;

inline constexpr std::string_view kChartWaitTitle = "Please Wait";
inline constexpr std::string_view kChartWaitText = "Loading Chart of Accounts";
inline constexpr std::string_view kChartErrorTitle = "ERROR";
inline constexpr std::string_view kChartMemoryText = "NEED MORE MEMORY TO LOAD CHART OF ACCOUNTS";
inline constexpr std::string_view kChartFullText = "CHART OF ACCOUNTS HAS MORE THAN 2000 ACCOUNTS";

// One account, in a heap block of its own; zero bytes before its fields are set.
struct ChartEntry {
  std::int32_t ACCOUNT_NO = 0;
  std::array<std::uint8_t, 31> ACCOUNT_NAME{};  // LString[30]
  char ACCOUNT_TYPE = 0;
  Real6 BALANCE{};
  std::int32_t RECORD_NO = 0;  // the record number of the account in .GLA

  std::string Name() const;
};

// The table and its working state. The entries' bytes are drawn from the run's memory
// reserve while they are loaded and given back when the table lets them go.
struct ChartOfAccounts {
  explicit ChartOfAccounts(Runtime& runtime) : rt(runtime) {}
  ~ChartOfAccounts() { Clear(); }
  ChartOfAccounts(const ChartOfAccounts&) = delete;
  ChartOfAccounts& operator=(const ChartOfAccounts&) = delete;

  Runtime& rt;
  // Slots 1 to ChartCount hold the entries, without gaps; slot 0 is not used.
  std::array<std::unique_ptr<ChartEntry>, kChartSlots + 1> ChartTable;
  std::int16_t ChartCount = 0;
  // The index FindAccount examined last: the account found after a successful search.
  std::int16_t ChartIndex = 0;
  // One .GLA account record: the buffer of the loader, ReadAccountRecord and the budget.
  std::array<std::uint8_t, NewGla::kSize> AccountRecord{};

  const ChartEntry& Entry(int index) const { return *ChartTable[index]; }
  // A new zero-filled entry, its bytes taken from the memory reserve.
  std::unique_ptr<ChartEntry> NewEntry();
  // Empties every slot and gives the entries' bytes back.
  void Clear();
};

// The run's table, made empty on first use.
ChartOfAccounts& ChartOf(Run& run);

// Fills the table from TableSetName + ".GLA" behind a "Please Wait" pop-up. AbortFlag
// is set when the file cannot be opened, a record cannot be read, memory ran short or
// more accounts are in use than the table has slots.
void LoadChart(Run& run);
// Sorts slots 1 to ChartCount by ACCOUNT_NO, keeping equal numbers in file order.
void SortChart(Run& run);
// Whether an entry with that number exists (at most 16 probes); sets ChartIndex.
bool FindAccount(Run& run, std::int32_t account_no);
// Reads the .GLA record of entry `index` into AccountRecord; true on success.
bool ReadAccountRecord(Run& run, std::int16_t index);

}  // namespace orv
