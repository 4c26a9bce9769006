// install: copies the product from its distribution disks onto the computer.
#include "install/form.h"
#include "install/install_run.h"
#include "install/sequence.h"
#include "platform/machine.h"
#include "platform/program.h"

namespace {
constexpr char kUsage[] =
    "Usage: orv-install\n"
    "\n"
    "Installs the product from its distribution disks. Drive letters stand for host\n"
    "directories through the setting ORV_DRIVES, for example\n"
    "  ORV_DRIVES=\"A=/path/to/disk;C=/path/to/c\"\n"
    "(see README.md). The archives are unpacked with the unzip program.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the program's version\n";
}  // namespace

int main(int argc, char** argv) {
  return orv::RunProgram(argc, argv, {"orv-install", kUsage}, [](orv::Machine& m) {
    orv::install::InstallRun run(m);
    orv::install::RunInstallForm(run);
    orv::install::RunInstallSequence(run);
  });
}
