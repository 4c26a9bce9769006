#pragma once
// Test support: a scratch directory standing for the current directory, and a run of
// the conversion on the in-process test machine.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "convert/run.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/stop_signal.h"
#include "platform/test_console.h"

namespace orv {

// An outcome as a failing test shows it.
inline void PrintTo(const Outcome& o, std::ostream* os) {
  if (o.Ok())
    *os << "done";
  else
    *os << o.file << ": " << o.code;
}

}  // namespace orv

namespace orv::testing {

using Bytes = std::vector<std::uint8_t>;

class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("orv-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  void WriteRecords(const std::string& name, const std::vector<Bytes>& records) const {
    Bytes all;
    for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
    Write(name, all);
  }
  Bytes Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // The file's records of a size (a trailing partial record is left out).
  std::vector<Bytes> Records(const std::string& name, std::size_t size) const {
    Bytes all = Read(name);
    std::vector<Bytes> out;
    for (std::size_t off = 0; off + size <= all.size(); off += size)
      out.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(off),
                       all.begin() + static_cast<std::ptrdiff_t>(off + size));
    return out;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  // The names of the files in the directory, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// One row of the screen without its trailing blanks.
inline std::string Row(const Screen& s, int row) {
  std::string r = s.RowText(row);
  return r.erase(r.find_last_not_of(' ') + 1);
}

// The threads this process has now: for tests that a piece of work leaves none behind.
inline long ThreadCount() {
  long n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    n += task.exists();
  return n;
}

// A conversion run on the test machine whose current directory is a given directory.
struct RunIn {
  explicit RunIn(const std::filesystem::path& dir) : dos(DriveMap{}, dir), m(con, dos), run(m) {}
  TestConsole con;
  Dos dos;
  Machine m;
  Run run;
};

// A conversion run on the test machine whose current directory is a scratch directory.
struct TestRun {
  TestRun() : dos(DriveMap{}, dir.path()), m(con, dos), run(m) {}
  ScratchDir dir;
  TestConsole con;
  Dos dos;
  Machine m;
  Run run;
};

// While one lives, memory has run short on the host: an allocation has failed, as
// operator new tells it (by calling the new-handler). Forgotten again at its end.
struct HostMemoryShort {
  HostMemoryShort() {
    ClearMemoryShortage();
    std::get_new_handler()();
  }
  ~HostMemoryShort() { ClearMemoryShortage(); }
  HostMemoryShort(const HostMemoryShort&) = delete;
  HostMemoryShort& operator=(const HostMemoryShort&) = delete;
};

// While one lives, the process may write files no larger than `bytes` (a full disk, as
// a write sees it): a write past that fails with EFBIG, SIGXFSZ ignored. The limit and
// the signal are put back at its end.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &was_);
    ignored_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was_;
    small.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &was_);
    std::signal(SIGXFSZ, ignored_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return set_; }

 private:
  struct rlimit was_ {};
  void (*ignored_)(int) = SIG_DFL;
  bool set_ = false;
};

}  // namespace orv::testing
