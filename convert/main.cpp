// convert: turns one company's old data set into the new version's files.
#include <filesystem>
#include <string>
#include <vector>

#include "convert/driver.h"
#include "convert/safety/safe_run.h"
#include "platform/command_line.h"
#include "platform/program.h"

namespace {

const orv::CommandLineSpec kCommandLine{
    .installed_name = "orv-convert",
    .synopsis = {"[PARAMETER...]", "--restore NAME [DIR]"},
    .help =
        "Converts one company's data set, in the current directory, to the new version's\n"
        "files. It asks for the data set's name (the part of the file names before the\n"
        "dot) and converts every file of that set it finds.\n"
        "\n"
        "Before it changes anything, every file of the set is copied into the backup\n"
        "folder NAME.orv-backup beside the set, with a manifest of their sizes and\n"
        "SHA-256 sums. A run that was interrupted (killed, out of disk, ended by an\n"
        "error) is put back from there by the next run, which then converts afresh. A\n"
        "set that is already converted is refused, with nothing changed.\n"
        "\n"
        "With standard input not a terminal, keys are read from it (see orv-convert(1)\n"
        "for the notation) and the final screen is written to standard output as text;\n"
        "each error also goes to standard error as one line.\n"
        "\n"
        "  --restore NAME  put the old files of the set NAME back from its backup (in DIR,\n"
        "                  default the current directory) and remove what the\n"
        "                  conversion made\n"
        "  -h, --help      this text\n"
        "  --version       the program's version\n"
        "\n"
        "Exit status: 0 the set was converted (or restored); 1 it was not converted\n"
        "completely (an error was shown, the run was aborted or stopped): run convert\n"
        "again, or use --restore; 2 refused (already converted, another run in this\n"
        "directory, no such set, bad arguments), nothing changed; 128+n stopped by\n"
        "signal n.\n",
    .options = {{.name = "--restore", .value = "NAME"}},
    .min_operands = 0,
    .max_operands = orv::kAnyNumberOfOperands,
    .operands = "PARAMETER",
};

}  // namespace

int main(int argc, char** argv) {
  const orv::CommandLine line = orv::CommandLine::Parse(argc, argv, kCommandLine);
  if (!line.Proceed()) return line.ExitStatus();

  if (auto name = line.Value("--restore")) {
    if (line.Operands().size() > 1) return line.UsageError("--restore takes at most one directory");
    std::error_code ec;
    const std::filesystem::path dir =
        line.Operands().empty() ? std::filesystem::current_path(ec) : std::filesystem::path(line.Operands()[0]);
    if (!std::filesystem::is_directory(dir, ec)) return line.UsageError(dir.string() + " is not a directory");
    return orv::RestoreSet(std::filesystem::absolute(dir, ec), *name, stdout, stderr);
  }

  // The product's own parameters (the third one names the start-up marker file) are
  // the operands, without the options.
  std::vector<char*> args{argv[0]};
  for (const std::string& op : line.Operands()) args.push_back(const_cast<char*>(op.c_str()));
  args.push_back(nullptr);
  return orv::RunProgram(static_cast<int>(args.size()) - 1, args.data(), {"orv-convert", kCommandLine.help},
                         [](orv::Machine& m) {
                           orv::Run run(m);
                           orv::ConversionRun(run);
                         });
}
