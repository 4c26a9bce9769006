#include "convert/payroll/employee_table.h"

#include <algorithm>

#include "common/error_report.h"
#include "common/guarded_io.h"
#include "common/layout.h"
#include "common/message_box.h"
#include "platform/screen/window.h"
#include "platform/stop_signal.h"

namespace orv {

std::unique_ptr<EmployeeEntry> EmployeeTable::NewEntry() {
  rt.memory_used_bytes += static_cast<std::int64_t>(sizeof(EmployeeEntry));
  return std::make_unique<EmployeeEntry>();
}

void EmployeeTable::Clear() {
  for (auto& slot : Slots) {
    if (slot) rt.memory_used_bytes -= static_cast<std::int64_t>(sizeof(EmployeeEntry));
    slot.reset();
  }
  EmployeeCount = 0;
}

EmployeeTable& EmployeeTableOf(Run& run) {
  if (!run.Employees) run.Employees = std::make_shared<EmployeeTable>(run);
  return *run.Employees;
}

namespace {

// Whether the largest free block is still above the reserve (a real division by 1024,
// so only more than 49,152 bytes pass).
bool AboveReserve(const Run& run) { return FreeMemoryKB(run).ToDouble() > Run::MinFreeKB; }

std::string PraName(const Run& run) { return run.TableSetName + ".PRA"; }

template <std::size_t N>
void CopyLString(std::array<std::uint8_t, N>& to, const std::uint8_t* r, const Field& f) {
  const std::string text = rec::GetText(r, f);
  to[0] = static_cast<std::uint8_t>(std::min(text.size(), N - 1));
  std::copy_n(text.begin(), to[0], to.begin() + 1);
}

}  // namespace

void LoadEmployees(Run& run) {
  // Memory that runs short while loading is this loader's to show ("NEED MORE MEMORY");
  // the program ends at the first safe point after it.
  const MemoryShortageShownHere shown_here;
  EmployeeTable& t = EmployeeTableOf(run);
  Machine& m = run.m;
  run.AbortFlag = false;
  PopupWindow wait_box, error_box;
  ShowMessage(run, kEmployeeWaitTitle, kEmployeeWaitText, wait_box);
  t.Clear();

  RecordFile f(m.dos);
  OpenRecordFile(run, f, PraName(run), NewEmp::kSize);
  if (!run.AbortFlag) {
    bool read_failed = false;
    bool full = false;
    EmployeeEntry* last = nullptr;
    for (std::int32_t n = 1; n <= f.FileSize() - 1; ++n) {
      if (!AboveReserve(run)) break;
      // A read that was given up leaves EmployeeRecord as it was (the record before):
      // that record is passed over, and the flag stays set for the caller.
      run.AbortFlag = false;
      ReadRecordAt(run, f, n, t.EmployeeRecord.data());
      if (run.AbortFlag) {
        read_failed = true;
        continue;
      }
      const std::uint8_t* r = t.EmployeeRecord.data();
      if (rec::GetInt32(r, NewEmp::STATUS) != kEmployeeActive) continue;
      // No entry beyond the table's slots: loading stops at the first active employee
      // that does not fit.
      if (t.EmployeeCount == kEmployeeSlots) {
        full = true;
        break;
      }
      std::unique_ptr<EmployeeEntry> e = t.NewEntry();
      CopyLString(e->EMPLOYEE_NO, r, NewEmp::EMPLOYEE_NO);
      e->RECORD_NO = n;
      CopyLString(e->NAME, r, NewEmp::NAME);
      e->CODE_4 = rec::GetByte(r, NewEmp::CODE_4);
      CopyLString(e->ZIP, r, NewEmp::ZIP);
      if (last) last->next = e.get();
      last = e.get();
      ++t.EmployeeCount;
      t.Slots[t.EmployeeCount] = std::move(e);
    }
    run.AbortFlag = read_failed;
    // A short file would flash the pop-up too briefly to be read.
    if (f.FileSize() < 5) m.Delay(200);
    CloseRecordFile(run, f);

    // Short of memory the table keeps the entries loaded so far, unsorted; a full table
    // is sorted, so that the employees it holds can be found.
    const bool memory_ok = AboveReserve(run);
    if (memory_ok) SortEmployees(run, 'A');
    if (!memory_ok || full) {
      ShowMessage(run, kEmployeeErrorTitle, memory_ok ? kEmployeeFullText : kEmployeeMemoryText,
                  error_box);
      ErrorTone(run);
      run.AbortFlag = true;
    }
  }
  error_box.Erase(m.screen);
  wait_box.Erase(m.screen);
  m.Refresh();
}

void SortEmployees(Run& run, char key) {
  EmployeeTable& t = EmployeeTableOf(run);
  std::string_view (EmployeeEntry::*text)() const = nullptr;
  switch (key) {
    case 'A':
      text = &EmployeeEntry::Number;
      break;
    case 'N':
      text = &EmployeeEntry::Name;
      break;
    case 'Z':
      text = &EmployeeEntry::Zip;
      break;
    default:
      return;
  }
  if (t.EmployeeCount < 2) return;
  // Texts compare byte by byte (as unsigned characters), a prefix before the longer
  // text; a stable sort keeps equal keys in load order, as the exchange sort does.
  std::stable_sort(
      t.Slots.begin() + 1, t.Slots.begin() + 1 + t.EmployeeCount,
      [text](const std::unique_ptr<EmployeeEntry>& a, const std::unique_ptr<EmployeeEntry>& b) {
        return ((*a).*text)() < ((*b).*text)();
      });
}

bool FindEmployee(Run& run, std::string_view number) {
  EmployeeTable& t = EmployeeTableOf(run);
  if (t.EmployeeCount < 1 || number.empty()) return false;
  int lo = 0, hi = t.EmployeeCount, probes = 0;
  bool found = false;
  do {
    ++probes;
    int mid = (hi - lo + 1) / 2 + lo;
    mid = std::clamp(mid, 1, static_cast<int>(t.EmployeeCount));
    t.CurrentEmployee = static_cast<std::int16_t>(mid);
    const std::string_view here = t.Entry(mid).Number();
    if (here == number) {
      found = true;
    } else if (here > number) {
      hi = mid;
    } else {
      lo = mid;
    }
  } while (!found && probes <= 15 && lo != hi);
  return found;
}

namespace {

// Opens .PRA on a file of its own, transfers EmployeeRecord at the entry's record and
// closes it; false when the open or the transfer was given up.
template <typename Transfer>
bool AtEmployee(Run& run, std::int16_t index, Transfer transfer) {
  EmployeeTable& t = EmployeeTableOf(run);
  if (index < 1 || index > t.EmployeeCount) return false;
  RecordFile f(run.m.dos);
  OpenRecordFile(run, f, PraName(run), NewEmp::kSize);
  if (run.AbortFlag) return false;
  transfer(f, t.Entry(index).RECORD_NO, t.EmployeeRecord.data());
  const bool ok = !run.AbortFlag;
  CloseRecordFile(run, f);
  return ok;
}

}  // namespace

bool ReadEmployee(Run& run, std::int16_t index) {
  return AtEmployee(run, index, [&run](RecordFile& f, std::int32_t n, std::uint8_t* r) {
    ReadRecordAt(run, f, n, r);
  });
}

bool WriteEmployee(Run& run, std::int16_t index) {
  return AtEmployee(run, index, [&run](RecordFile& f, std::int32_t n, std::uint8_t* r) {
    WriteRecordAt(run, f, n, r);
  });
}

}  // namespace orv
