// convert: turns one company's old data set into the new version's files.
#include "convert/driver.h"
#include "platform/program.h"

namespace {
constexpr char kUsage[] =
    "Usage: orv-convert\n"
    "\n"
    "Converts one company's data set, in the current directory, to the new version's\n"
    "files. It asks for the data set's name (the part of the file names before the\n"
    "dot) and converts every file of that set it finds. Back up the data set first and\n"
    "never run it twice on the same set.\n"
    "\n"
    "With standard input not a terminal, keys are read from it (see README.md for the\n"
    "notation) and the final screen is written to standard output as text.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the program's version\n";
}  // namespace

int main(int argc, char** argv) {
  return orv::RunProgram(argc, argv, {"orv-convert", kUsage}, [](orv::Machine& m) {
    orv::Run run(m);
    orv::ConversionRun(run);
  });
}
