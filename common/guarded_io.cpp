#include "common/guarded_io.h"

#include <vector>

#include "common/error_report.h"
#include "common/keyboard.h"
#include "common/uppercase.h"
#include "platform/stop_signal.h"

namespace orv {

namespace {

// The acknowledgement of a reported error: " CORRECT AND" blinking on row 25 beside the
// pause's "  PRESS ANY KEY TO CONTINUE  ", then both blanked.
void AcknowledgeError(Runtime& rt) {
  Machine& m = rt.m;
  const std::uint8_t attr = rt.Cfg(NewCnf::NORMAL_ATTR);
  m.screen.FastWrite(" CORRECT AND", 25, 14, static_cast<std::uint8_t>(attr | 0x80));
  PressAnyKey(rt);
  m.screen.FastWrite(RepeatChar(' ', 12), 25, 14, attr);
}

}  // namespace

std::string FileForMessages(const Runtime& rt, std::string_view name) {
  // A converter reads its old records from the set's .OLD; the user knows that data
  // under the old file's own name.
  auto ends_old = [](std::string_view n) {
    if (n.size() < 4) return false;
    std::string tail(n.substr(n.size() - 4));
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail == ".OLD";
  };
  if (!rt.CurrentFile.empty() && ends_old(name)) return UpperCaseText(rt.CurrentFile);
  // As DOS names a file whatever case a program spelt it in ("ACME.glt" is ACME.GLT).
  return UpperCaseText(name);
}

std::uint16_t TakeIoCode(Runtime& rt) {
  Machine& m = rt.m;
  const std::uint16_t r = m.dos.IoResult();
  int c = 0;
  if (!m.dos.TakeCritical(&c)) return r;
  if (c == 0) c = 13;
  return static_cast<std::uint16_t>(c * 256 + (r % 256));
}

bool CheckIo(Runtime& rt) {
  const std::uint16_t code = TakeIoCode(rt);
  if (code == 0) return true;
  ReportError(rt, code, FileForMessages(rt, rt.m.dos.LastFailedName()));
  AcknowledgeError(rt);
  return false;
}

// Each guarded operation repeats a step while its check fails and AbortFlag is clear,
// and the whole operation while its closing check fails and AbortFlag is clear. Every
// report sets AbortFlag, so no step is ever tried twice.
template <typename Step>
static void Guarded(Runtime& rt, Step step) {
  do {
    step();
  } while (!CheckIo(rt) && !rt.AbortFlag);
}

void OpenRecordFile(Runtime& rt, RecordFile& f, std::string_view name, std::uint16_t record_size) {
  rt.AbortFlag = false;
  do {
    f.Assign(name);
    Guarded(rt, [&] { f.Reset(record_size); });
  } while (!CheckIo(rt) && !rt.AbortFlag);
}

void CreateRecordFile(Runtime& rt, RecordFile& f, std::string_view name,
                      std::uint16_t record_size) {
  rt.AbortFlag = false;
  do {
    f.Assign(name);
    bool ok = true;
    do {
      f.Rewrite(record_size);
      ok = CheckIo(rt);
    } while (!ok && !rt.AbortFlag);
    if (ok) {
      std::vector<std::uint8_t> zero(record_size, 0);
      std::int32_t n = 0;
      AppendRecord(rt, f, n, zero.data());
    }
  } while (!CheckIo(rt) && !rt.AbortFlag);
}

void AppendRecord(Runtime& rt, RecordFile& f, std::int32_t& record_no, const void* record) {
  do {
    bool ok = true;
    do {
      record_no = f.FileSize();
      f.Seek(record_no);
      ok = CheckIo(rt);
    } while (!ok && !rt.AbortFlag);
    if (ok) Guarded(rt, [&] { f.Write(record); });
  } while (!CheckIo(rt) && !rt.AbortFlag);
}

namespace {
template <typename Transfer>
void AtRecord(Runtime& rt, RecordFile& f, std::int32_t record_no, bool reading, Transfer transfer) {
  do {
    // A record beyond the end is not touched. Like every failure it is acknowledged
    // on row 25, so that the user sees it before the program goes on. (A record about
    // to be read may answer that itself; before a write, what the file was last seen to
    // hold may, or else the size is asked for.)
    const bool beyond = reading ? !f.HasRecords(record_no) : !f.Reaches(record_no);
    if (beyond && rt.m.dos.PendingResult() == 0) {
      rt.AbortFlag = true;
      ReportError(rt, doserr::kRangeCheck, FileForMessages(rt, f.Name()));
      AcknowledgeError(rt);
      break;
    }
    bool ok = true;
    do {
      f.Seek(record_no);
      ok = CheckIo(rt);
    } while (!ok && !rt.AbortFlag);
    if (ok) Guarded(rt, transfer);
  } while (!CheckIo(rt) && !rt.AbortFlag);
}
}  // namespace

void ReadRecordAt(Runtime& rt, RecordFile& f, std::int32_t record_no, void* record) {
  AtRecord(rt, f, record_no, true, [&] {
    // A read just past the last record transfers nothing and is no error.
    if (f.IsOpen() && f.EndsAt(record_no) && rt.m.dos.PendingResult() == 0) return;
    f.Read(record);
  });
}

void WriteRecordAt(Runtime& rt, RecordFile& f, std::int32_t record_no, const void* record) {
  AtRecord(rt, f, record_no, false, [&] { f.Write(record); });
}

void CloseRecordFile(Runtime& rt, RecordFile& f) {
  Guarded(rt, [&] { f.Close(); });
}

void RewriteHeader(Runtime& rt, std::string_view name, std::uint16_t record_size,
                   const void* record) {
  RecordFile f(rt.m.dos);
  OpenRecordFile(rt, f, name, record_size);
  WriteRecordAt(rt, f, 0, record);
  CloseRecordFile(rt, f);
}

Real6 FreeMemoryKB(const Runtime& rt) {
  // Once an allocation has failed, the host has nothing above the reserve to give.
  if (MemoryRanShort()) return Real6::FromDouble(0.0);
  std::int64_t free_bytes = rt.memory_reserve_bytes - rt.memory_used_bytes;
  if (free_bytes < 0) free_bytes = 0;
  return Real6::FromDouble(static_cast<double>(free_bytes) / 1024.0);
}

}  // namespace orv
