#pragma once
// Test support for the installer: scratch drives (host directories standing for DOS
// drive letters), an installation run on the in-process test machine, and reading
// the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "install/install_run.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/test_console.h"
#include "support/run_program.h"

namespace orv::install::testing {

namespace fs = std::filesystem;

// A scratch directory with one folder per drive letter: A (the distribution disk),
// C and E (hard disks).
class ScratchDrives {
 public:
  ScratchDrives() {
    std::random_device rd;
    root_ = fs::temp_directory_path() /
            ("orv-install-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    for (const char* d : {"a", "c", "e"}) fs::create_directories(root_ / d);
  }
  ~ScratchDrives() {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  ScratchDrives(const ScratchDrives&) = delete;
  ScratchDrives& operator=(const ScratchDrives&) = delete;

  const fs::path& root() const { return root_; }
  // The host directory of a drive letter.
  fs::path Drive(char letter) const {
    return root_ / std::string(1, static_cast<char>(std::tolower(letter)));
  }
  std::string Setting() const {
    return "A=" + Drive('A').string() + ";C=" + Drive('C').string() + ";E=" + Drive('E').string();
  }

  static void Write(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every file and directory below the scratch root, relative, sorted.
  std::vector<std::string> Tree() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root_))
      names.push_back(e.path().lexically_relative(root_).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path root_;
};

// A ZIP archive made by Info-ZIP zip with the options given, from the files (name,
// data). Made in a folder below `scratch` ("zip-input", where a test may put more, such
// as links), which is removed again.
inline std::string ZipMadeWith(const fs::path& scratch, const std::vector<std::string>& options,
                               const std::vector<std::pair<std::string, std::string>>& files) {
  const fs::path dir = scratch / "zip-input";
  fs::create_directories(dir);
  std::vector<std::string> args = {"zip", "-q"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back((dir / "made.zip").string());
  for (const auto& [name, data] : files) {
    ScratchDrives::Write(dir / name, data);
    args.push_back(name);
  }
  orv::testing::ProgramRun r = orv::testing::RunBuilt("/usr/bin/env", args, dir, "");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::string zip = ScratchDrives::Read(dir / "made.zip");
  fs::remove_all(dir);
  return zip;
}

// The same with every entry encrypted by the password when one is given.
inline std::string MadeByZip(const fs::path& scratch,
                             const std::vector<std::pair<std::string, std::string>>& files,
                             const std::string& password = {}) {
  std::vector<std::string> options;
  if (!password.empty()) options = {"-P", password};
  return ZipMadeWith(scratch, options, files);
}

// The test console with hooks that run before every key is taken, at every wait and
// whenever the screen is shown: tests look at the screen or the files there, or change
// the disk in the drive.
struct HookedConsole : TestConsole {
  std::function<void()> before_take;
  std::function<void(int)> on_delay;
  std::function<void()> on_present;
  KeyCode TakeKey() override {
    if (before_take) before_take();
    return TestConsole::TakeKey();
  }
  void Delay(int ms) override {
    if (on_delay) on_delay(ms);
    TestConsole::Delay(ms);
  }
  void Present(const Screen& s) override {
    if (on_present) on_present();
    TestConsole::Present(s);
  }
};

// An installation on the test machine, its current drive C.
struct InstallFixture {
  InstallFixture()
      : dos(DriveMap::Parse(drives.Setting()), drives.Drive('C')), m(con, dos), run(m) {}

  ScratchDrives drives;
  HookedConsole con;
  Dos dos;
  Machine m;
  InstallRun run;

  // Row text of the screen (1-based), without trailing blanks.
  std::string Row(int row) const {
    std::string r = m.screen.RowText(row);
    r.erase(r.find_last_not_of(' ') + 1);
    return r;
  }
  // The text at absolute screen position (col, row), len characters.
  std::string At(int col, int row, int len) const {
    return m.screen.RowText(row).substr(static_cast<std::size_t>(col - 1),
                                        static_cast<std::size_t>(len));
  }
  // Whether any tone of the frequency was sounded.
  bool Beeped(int hz = 800) const {
    for (const auto& t : con.tones)
      if (t.hz == hz) return true;
    return false;
  }
  int BeepCount(int hz = 800) const {
    int n = 0;
    for (const auto& t : con.tones) n += t.hz == hz;
    return n;
  }
};

}  // namespace orv::install::testing
