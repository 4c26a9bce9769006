// When this test program is started as an archive program with the setting
// ORV_TEST_RECORD_ARGS, it writes its working directory and its parameter words to
// that file, one a line, and ends before any test runs. The tests of the archive
// start copy the program onto a distribution disk for this.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const bool kRecorded = [] {
  const char* out = std::getenv("ORV_TEST_RECORD_ARGS");
  if (!out) return false;
  std::ifstream cmd("/proc/self/cmdline", std::ios::binary);
  std::string all(std::istreambuf_iterator<char>(cmd), {});
  std::ofstream f(out, std::ios::trunc);
  char cwd[4096] = {};
  f << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
  std::size_t start = all.find('\0');  // skip the program name
  while (start != std::string::npos && start + 1 < all.size()) {
    std::size_t end = all.find('\0', start + 1);
    f << all.substr(start + 1, end - start - 1) << "\n";
    start = end;
  }
  f.close();
  std::puts("parameters recorded");
  std::fflush(stdout);
  std::_Exit(0);
}();

}  // namespace
