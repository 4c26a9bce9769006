// mkdistdisks: writes a sample distribution of the product, one folder per disk, for
// trying out and testing the installer.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/command_line.h"
#include "platform/program.h"
#include "tools/mkdistdisks/distribution.h"

namespace {

// Exactly one operand is asked for, which Main relies on when it takes the front of the list.
const orv::CommandLineRules kCommandLine{
    .installed_name = "mkdistdisks",
    .synopsis = {"[--one-folder] DIR"},
    .help =
        "Writes the sample distribution disks of ORVANTA 1.0 into DIR: the folders DISK1\n"
        "(INSTALL.EXE, INSTZIP.EXE), DISK2 (MAINZIP.EXE) and DISK3 to DISK10 (GLZIP.EXE,\n"
        "CKZIP.EXE, FUZIP.EXE, ARZIP.EXE, APZIP.EXE, PRZIP.EXE, INZIP.EXE, PSZIP.EXE).\n"
        "Each archive is a ZIP archive behind a small DOS program, as on the real disks.\n"
        "\n"
        "  --one-folder  every file goes into DIR itself, as if all disks had been\n"
        "                copied into one directory\n"
        "  -h, --help    this text\n"
        "  --version     the program's version\n",
    .options = {{.name = "--one-folder"}},
    .min_operands = 1,
    .max_operands = 1,
    .operands = "DIR",
};

// Replaces an existing file and returns false when opening, writing or closing failed, since the
// stream keeps its error state. It closes before the test so that an error while flushing counts
// too.
bool WriteFile(const std::filesystem::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

namespace {

// Writes the disks one after the other and stops with status 1 at the first folder or file that
// fails, leaving what was already written in place.
int Main(int argc, char** argv) {
  const orv::CommandLine line = orv::CommandLine::Parse(argc, argv, kCommandLine);
  if (!line.Proceed()) return line.ExitStatus();
  const bool one_folder = line.Has("--one-folder");
  const std::string& dir = line.Operands().front();
  if (dir.empty()) return line.UsageError("DIR is empty");
  namespace fs = std::filesystem;
  std::error_code exists_ec;
  // Only an existing path that is no directory is refused; a missing one is made in the loop.
  if (fs::exists(dir, exists_ec) && !fs::is_directory(dir, exists_ec))
    return line.UsageError(dir + " is not a directory");
  for (const orv::tools::Disk& disk : orv::tools::SampleDistribution()) {
    // For example, GLZIP.EXE of DISK3 goes to DIR/DISK3/GLZIP.EXE, or to DIR/GLZIP.EXE with
    // --one-folder. In one folder, file names must differ across all disks, or a later file
    // replaces an earlier one.
    fs::path folder = one_folder ? fs::path(dir) : fs::path(dir) / disk.folder;
    std::error_code ec;
    // A folder that already exists is no error, so the tool can run again over its own output, and
    // --one-folder can come here once per disk with the same path.
    fs::create_directories(folder, ec);
    if (ec) {
      std::fprintf(stderr, "%s: cannot create %s: %s\n", line.Program().c_str(), folder.c_str(),
                   ec.message().c_str());
      return 1;
    }
    for (const orv::tools::DiskFile& f : disk.files) {
      if (!WriteFile(folder / f.name, f.data)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", line.Program().c_str(),
                     (folder / f.name).c_str(), std::strerror(errno));
        return 1;
      }
      // Printed after the write succeeded, so standard output lists only files that were written,
      // while errors go to standard error.
      std::printf("%s\n", (folder / f.name).c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return orv::RunMain(argv[0], [&] { return Main(argc, argv); });
}
