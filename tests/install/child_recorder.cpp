// When this test program is started as an archive program with the setting
// ORV_TEST_RECORD_ARGS, it writes its working directory and its parameter words to
// that file, one a line, and ends before any test runs. With ORV_TEST_RECORD_SESSION
// it writes what it was started with: whether it leads a session of its own, whether
// a terminal can be opened and whether its standard input is /dev/null. The tests of
// the archive start copy the program onto a distribution disk for this.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void RecordArgs(const char* out) {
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
}

void RecordSession(const char* out) {
  std::ofstream f(out, std::ios::trunc);
  f << (::getsid(0) == ::getpid() ? "own session" : "in the caller's session") << "\n";
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  f << (tty >= 0 ? "a terminal" : "no terminal") << "\n";
  if (tty >= 0) ::close(tty);
  struct stat in, null;
  bool is_null = ::fstat(STDIN_FILENO, &in) == 0 && ::stat("/dev/null", &null) == 0 &&
                 in.st_rdev == null.st_rdev && S_ISCHR(in.st_mode);
  f << (is_null ? "input /dev/null" : "other input") << "\n";
}

const bool kRecorded = [] {
  const char* args = std::getenv("ORV_TEST_RECORD_ARGS");
  const char* session = std::getenv("ORV_TEST_RECORD_SESSION");
  if (!args && !session) return false;
  if (args) RecordArgs(args);
  if (session) RecordSession(session);
  std::puts("parameters recorded");
  std::fflush(stdout);
  std::_Exit(0);
}();

}  // namespace
