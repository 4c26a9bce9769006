#include "convert/gl/chart_table.h"

#include <algorithm>

#include "common/error_report.h"
#include "common/guarded_io.h"
#include "common/layout.h"
#include "common/message_box.h"
#include "platform/screen/window.h"
#include "platform/stop_signal.h"

namespace orv {

std::string ChartEntry::Name() const {
  std::size_t n = std::min<std::size_t>(ACCOUNT_NAME[0], ACCOUNT_NAME.size() - 1);
  return std::string(reinterpret_cast<const char*>(ACCOUNT_NAME.data() + 1), n);
}

std::unique_ptr<ChartEntry> ChartOfAccounts::NewEntry() {
  rt.memory_used_bytes += static_cast<std::int64_t>(sizeof(ChartEntry));
  return std::make_unique<ChartEntry>();
}

void ChartOfAccounts::Clear() {
  for (auto& slot : ChartTable) {
    if (slot) rt.memory_used_bytes -= static_cast<std::int64_t>(sizeof(ChartEntry));
    slot.reset();
  }
  ChartCount = 0;
}

ChartOfAccounts& ChartOf(Run& run) {
  if (!run.Chart) run.Chart = std::make_shared<ChartOfAccounts>(run);
  return *run.Chart;
}

namespace {

// Whether the largest free block is still above the reserve (a real division by 1024,
// so only more than 49,152 bytes pass).
bool AboveReserve(const Run& run) { return FreeMemoryKB(run).ToDouble() > Run::MinFreeKB; }

std::string GlaName(const Run& run) { return run.TableSetName + ".GLA"; }

}  // namespace

void LoadChart(Run& run) {
  // Memory that runs short while loading is this loader's to show ("NEED MORE MEMORY");
  // the program ends at the first safe point after it.
  const MemoryShortageShownHere shown_here;
  ChartOfAccounts& t = ChartOf(run);
  Machine& m = run.m;
  run.AbortFlag = false;
  PopupWindow wait_box, error_box;
  ShowMessage(run, kChartWaitTitle, kChartWaitText, wait_box);
  t.Clear();

  RecordFile f(m.dos);
  OpenRecordFile(run, f, GlaName(run), NewGla::kSize);
  if (!run.AbortFlag) {
    bool read_failed = false;
    bool full = false;
    std::int32_t n = 0;
    while (n < f.FileSize() - 1 && AboveReserve(run)) {
      ++n;
      // A read that was given up leaves AccountRecord as it was (the record before):
      // that record is passed over, and the flag stays set for the caller.
      run.AbortFlag = false;
      ReadRecordAt(run, f, n, t.AccountRecord.data());
      if (run.AbortFlag) {
        read_failed = true;
        continue;
      }
      const std::uint8_t* r = t.AccountRecord.data();
      if (rec::GetInt32(r, NewGla::STATUS) != 0) continue;
      // No entry beyond the table's slots: loading stops at the first account that does
      // not fit.
      if (t.ChartCount == kChartSlots) {
        full = true;
        break;
      }
      std::unique_ptr<ChartEntry> e = t.NewEntry();
      e->ACCOUNT_NO = rec::GetInt32(r, NewGla::ACCOUNT_NO);
      std::string name = rec::GetText(r, NewGla::ACCOUNT_NAME);
      e->ACCOUNT_NAME[0] = static_cast<std::uint8_t>(name.size());
      std::copy(name.begin(), name.end(), e->ACCOUNT_NAME.begin() + 1);
      e->ACCOUNT_TYPE = static_cast<char>(rec::GetByte(r, NewGla::ACCOUNT_TYPE));
      e->BALANCE = rec::GetReal6(r, NewGla::BALANCE);
      e->RECORD_NO = n;
      ++t.ChartCount;
      t.ChartTable[t.ChartCount] = std::move(e);
    }
    run.AbortFlag = read_failed;
    // A short file would flash the pop-up too briefly to be read.
    if (f.FileSize() < 5) m.Delay(200);
    CloseRecordFile(run, f);

    // Short of memory the table keeps the entries loaded so far, unsorted; a full table
    // is sorted, so that the accounts it holds can be found.
    const bool memory_ok = AboveReserve(run);
    if (memory_ok) SortChart(run);
    if (!memory_ok || full) {
      ShowMessage(run, kChartErrorTitle, memory_ok ? kChartFullText : kChartMemoryText, error_box);
      ErrorTone(run);
      run.AbortFlag = true;
    }
  }
  error_box.Erase(m.screen);
  wait_box.Erase(m.screen);
  m.Refresh();
}

void SortChart(Run& run) {
  ChartOfAccounts& t = ChartOf(run);
  if (t.ChartCount < 2) return;
  std::stable_sort(t.ChartTable.begin() + 1, t.ChartTable.begin() + 1 + t.ChartCount,
                   [](const std::unique_ptr<ChartEntry>& a, const std::unique_ptr<ChartEntry>& b) {
                     return a->ACCOUNT_NO < b->ACCOUNT_NO;
                   });
}

bool FindAccount(Run& run, std::int32_t account_no) {
  ChartOfAccounts& t = ChartOf(run);
  if (t.ChartCount < 1 || account_no <= 0) return false;
  int lo = 0, hi = t.ChartCount, probes = 0;
  bool found = false;
  do {
    ++probes;
    int mid = lo + (hi - lo + 1) / 2;
    mid = std::clamp(mid, 1, static_cast<int>(t.ChartCount));
    t.ChartIndex = static_cast<std::int16_t>(mid);
    const std::int32_t here = t.Entry(mid).ACCOUNT_NO;
    if (here == account_no) {
      found = true;
    } else if (here > account_no) {
      hi = mid;
    } else {
      lo = mid;
    }
  } while (!found && probes <= 15 && lo != hi);
  return found;
}

bool ReadAccountRecord(Run& run, std::int16_t index) {
  ChartOfAccounts& t = ChartOf(run);
  if (index < 1 || index > t.ChartCount) return false;
  RecordFile f(run.m.dos);
  OpenRecordFile(run, f, GlaName(run), NewGla::kSize);
  if (run.AbortFlag) return false;
  ReadRecordAt(run, f, t.Entry(index).RECORD_NO, t.AccountRecord.data());
  const bool ok = !run.AbortFlag;
  CloseRecordFile(run, f);
  return ok;
}

}  // namespace orv
