#pragma once
// The guarded record-file operations: each step's pending result is checked, a
// failure is reported and acknowledged on row 25, and AbortFlag tells the caller that
// the operation gave up.
#include <cstdint>
#include <string_view>

#include "common/real6.h"
#include "common/runtime.h"
#include "platform/dos/dos.h"

namespace orv {

// Takes the pending result (with the critical-error record) and reports it; true when
// nothing was pending.
bool CheckIo(Runtime& rt);
void OpenRecordFile(Runtime& rt, RecordFile& f, std::string_view name, std::uint16_t record_size);
void CreateRecordFile(Runtime& rt, RecordFile& f, std::string_view name, std::uint16_t record_size);
void AppendRecord(Runtime& rt, RecordFile& f, std::int32_t& record_no, const void* record);
void ReadRecordAt(Runtime& rt, RecordFile& f, std::int32_t record_no, void* record);
void WriteRecordAt(Runtime& rt, RecordFile& f, std::int32_t record_no, const void* record);
void CloseRecordFile(Runtime& rt, RecordFile& f);
// Open, write record 0, close, one after the other whatever AbortFlag says.
void RewriteHeader(Runtime& rt, std::string_view name, std::uint16_t record_size, const void* record);
// The largest free block of dynamic memory in KB (the table loaders' reserve).
Real6 FreeMemoryKB(const Runtime& rt);

}  // namespace orv
