#pragma once
// DOS and run-time error codes, and the one table that maps host errors to them.
#include <cstdint>

namespace orv {

namespace doserr {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kNotEnoughMemory = 8;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kNotSameDevice = 17;
inline constexpr std::uint16_t kWriteProtect =
    19;  // DOS error beside a write-protect critical error
inline constexpr std::uint16_t kDiskReadError = 100;
inline constexpr std::uint16_t kDiskWriteError = 101;
inline constexpr std::uint16_t kFileNotAssigned = 102;
inline constexpr std::uint16_t kFileNotOpen = 103;
inline constexpr std::uint16_t kRangeCheck = 201;
}  // namespace doserr

// DOS critical-error codes (as the critical-error handler records them).
namespace critical {
inline constexpr int kWriteProtect = 0;
inline constexpr int kDriveNotReady = 2;
inline constexpr int kCrcError = 4;
inline constexpr int kSectorNotFound = 8;
inline constexpr int kWriteFault = 10;
inline constexpr int kReadFault = 11;
inline constexpr int kGeneralFailure = 12;
}  // namespace critical

// What a host error becomes: the pending DOS result and, for a few, a critical error.
struct DosError {
  std::uint16_t code = 0;
  int critical = -1;  // -1: no critical error
};

// errno of a failed host call to the DOS result; `writing` tells a failed write
// (disk full, I/O error: 101) from a failed open or read.
DosError DosErrorOf(int host_errno, bool writing);

}  // namespace orv
