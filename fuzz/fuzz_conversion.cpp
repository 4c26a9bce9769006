// Fuzzing a whole conversion over random bytes: the input is cut into the old files of
// one data set, which the run then converts on the test machine. Whatever the bytes,
// the run must end normally (or through the defined end on an impossible date).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/driver.h"
#include "support/test_run.h"

namespace {
const char* const kExtensions[] = {".CNF", ".CHR", ".BUD", ".GLT", ".APV", ".APC", ".APT", ".ARF",
                                   ".CUS", ".ART", ".PRF", ".PRK", ".TAX", ".EMP", ".PRT"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  if (size < 2) return 0;
  testing::TestRun t;
  // The backup and the flushes are made as in every run; the disk itself is spared.
  HostTrace trace;
  trace.skip_sync = true;
  t.dos.trace = &trace;
  t.con.esc_after_ms = 20;
  t.con.idle_key = key::kEnter;
  t.con.Type("ACME\n");
  // Byte 0 picks the files of the set (bit k: extension k); the rest is shared out
  // among them, each one taking a length from its next byte times its record-size step.
  std::size_t pos = 2;
  const unsigned mask = data[0] | (data[1] << 8);
  for (unsigned k = 0; k < std::size(kExtensions) && pos < size; ++k) {
    if (!(mask & (1u << k))) continue;
    std::size_t len = std::min<std::size_t>(size - pos, static_cast<std::size_t>(data[pos]) * 37);
    ++pos;
    len = std::min(len, size - pos);
    std::ofstream out(t.dir / (std::string("ACME") + kExtensions[k]), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + pos), static_cast<std::streamsize>(len));
    pos += len;
  }
  try {
    ConversionRun(t.run);
  } catch (const ProgramEnd&) {
  }
  t.dos.CloseAll();
  return 0;
}
