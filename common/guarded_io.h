#pragma once
// The guarded record-file operations: each step's pending result is checked, a
// failure is reported and acknowledged on row 25, and AbortFlag tells the caller that
// the operation gave up.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/real6.h"
#include "common/runtime.h"
#include "platform/dos/dos.h"

namespace orv {

// Takes the pending result and clears it. After a DOS critical error (recorded beside
// it, and cleared here too) the code is C x 256 + the result's low byte, C being the
// critical-error code or 13 for code 0, write protection.
std::uint16_t TakeIoCode(Runtime& rt);
// The name a message gives for a file that failed, upper-cased as DOS names files: the
// set's .OLD is named by the old file whose records it holds (Runtime::CurrentFile).
std::string FileForMessages(const Runtime& rt, std::string_view name);
// Takes the code; 0 gives true. Otherwise it is reported, acknowledged on row 25 with
// " CORRECT AND" beside the pause's prompt, and the answer is false.
bool CheckIo(Runtime& rt);
void OpenRecordFile(Runtime& rt, RecordFile& f, std::string_view name, std::uint16_t record_size);
void CreateRecordFile(Runtime& rt, RecordFile& f, std::string_view name, std::uint16_t record_size);
void AppendRecord(Runtime& rt, RecordFile& f, std::int32_t& record_no, const void* record);
void ReadRecordAt(Runtime& rt, RecordFile& f, std::int32_t record_no, void* record);
void WriteRecordAt(Runtime& rt, RecordFile& f, std::int32_t record_no, const void* record);
void CloseRecordFile(Runtime& rt, RecordFile& f);
// Open, write record 0, close, one after the other whatever AbortFlag says.
void RewriteHeader(Runtime& rt, std::string_view name, std::uint16_t record_size,
                   const void* record);
// The largest free block of dynamic memory in KB (the table loaders' reserve): what the
// run's heap has left, and none once an allocation of the host's has failed.
Real6 FreeMemoryKB(const Runtime& rt);

}  // namespace orv
