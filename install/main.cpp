// install: copies the product from its distribution disks onto the computer.
#include "install/form.h"
#include "install/install_run.h"
#include "install/sequence.h"
#include "platform/command_line.h"
#include "platform/machine.h"
#include "platform/program.h"

namespace {
const orv::CommandLineRules kCommandLine{
    .installed_name = "orv-install",
    .synopsis = {""},
    .help =
        "Installs the product from its distribution disks. Drive letters stand for host\n"
        "directories through the setting ORV_DRIVES, for example\n"
        "  ORV_DRIVES=\"A=/path/to/disk;C=/path/to/c\"\n"
        "The archives are unpacked with the unzip program. See orv-install(1).\n"
        "\n"
        "  -h, --help  this text\n"
        "  --version   the program's version\n",
};
}  // namespace

int main(int argc, char** argv) {
  const orv::CommandLine line = orv::CommandLine::Parse(argc, argv, kCommandLine);
  // A command line that is complete in itself ends here, before a Machine exists.
  if (!line.Proceed()) return line.ExitStatus();
  return orv::RunProgram(argc, argv, {"orv-install"}, [](orv::Machine& m) {
    // One run object serves both calls: the form fills in the settings that the sequence reads.
    // Aborted is not tested between them, so the sequence is entered after Esc too and must act on
    // the flag itself. RunInstallSequence does not return; code placed after it would not run.
    orv::install::InstallRun run(m);
    orv::install::RunInstallForm(run);
    orv::install::RunInstallSequence(run);
  });
}
