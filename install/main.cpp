// install: copies the product from its distribution disks onto the computer.
#include <cstdio>

#include "platform/machine.h"
#include "platform/program.h"

namespace {
constexpr char kUsage[] =
    "Usage: orv-install\n"
    "\n"
    "Installs the product from its distribution disks. Drive letters stand for host\n"
    "directories through the setting ORV_DRIVES (see README.md).\n"
    "\n"
    "  --help     this text\n"
    "  --version  the program's version\n";
}  // namespace

int main(int argc, char** argv) {
  return orv::RunProgram(argc, argv, {"orv-install", kUsage}, [](orv::Machine& m) {
    m.screen.WriteLn("The installer is not built yet.");
  });
}
