#pragma once
#include <cstdint>

#include "convert/ap/transaction_record.h"
#include "convert/ar/ar_layouts.h"
#include "convert/gl/gl_layouts.h"
#include "convert/run.h"

namespace orv {

// The new version's files that no converter writes: created empty (one record of zero
// bytes) by the end of the run. The register files take the record sizes of the
// transaction files they go with; the check file has 108-byte records.
struct EmptyFile {
  const char* ext;
  std::uint16_t size;
};
inline constexpr std::uint16_t kCheckFileRecordSize = 108;
inline constexpr EmptyFile kEmptyFiles[] = {{".GLR", NewGlt::kSize},
                                            {".APR", NewApt::kSize},
                                            {".ARR", NewArt::kSize},
                                            {".CKF", kCheckFileRecordSize}};

// After the payroll group: unless the run gave up, deletes the old files the new
// version does not use (those with data of their own only when the run was told that
// their conversion went cleanly) and the start-up marker, and creates the new version's
// four empty files. Whether it did that work.
bool EndOfRun(Run& run);

}  // namespace orv
