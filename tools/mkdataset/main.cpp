// mkdataset: writes a realistic old data set for trying out and testing the conversion.
//   mkdataset [--scale N] [--unusual | --stale-tax-tables --unusual-batches
//             --duplicate-account] DIR [NAME]
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/command_line.h"
#include "platform/program.h"
#include "tools/mkdataset/sample.h"

namespace {

// Main takes the first operand without checking the count, so min_operands must stay at 1 or more.
// The option names must match the strings that Main passes to Has and Number.
const orv::CommandLineRules kCommandLine{
    .installed_name = "mkdataset",
    .synopsis = {"[--scale N] [--unusual] [--stale-tax-tables]\n"
                 "                 [--unusual-batches] [--duplicate-account] DIR [NAME]"},
    .help =
        "Writes a sample old data set NAME (default ACME) into DIR, which is made when it\n"
        "does not exist: every old file of the set, with realistic records.\n"
        "\n"
        "  --scale N    multiplies the data records by N (for benchmarks)\n"
        "\n"
        "Situations that sets kept for years hold, which the plain set leaves out:\n"
        "  --stale-tax-tables   the withholding tables of another state (NY) in DIR, as\n"
        "                       an earlier conversion of another company left them\n"
        "  --unusual-batches    batches as old programs and hand repairs left them:\n"
        "                       records before the first batch head, batches closed\n"
        "                       twice, paid batches never closed (the last one too),\n"
        "                       closing and paid records out of their usual order,\n"
        "                       deleted heads and closings, marks in lower case\n"
        "  --duplicate-account  a chart account whose number stands twice, with a budget\n"
        "  --unusual            all three\n"
        "\n"
        "  -h, --help   this text\n"
        "  --version    the program's version\n",
    .options = {{.name = "--scale", .value = "N", .number = true, .min = 1, .max = 1000000},
                {.name = "--unusual"},
                {.name = "--stale-tax-tables"},
                {.name = "--unusual-batches"},
                {.name = "--duplicate-account"}},
    .min_operands = 1,
    .max_operands = 2,
    .operands = "DIR",
};

}  // namespace

namespace {

// Fills the Context from the command line and checks it before anything is created on disk. A
// directory that cannot be made or a writer that throws gives exit status 1.
int Main(int argc, char** argv) {
  const orv::CommandLine line = orv::CommandLine::Parse(argc, argv, kCommandLine);
  if (!line.Proceed()) return line.ExitStatus();
  orv::sample::Context c;
  c.dir = line.Operands()[0];
  if (line.Operands().size() > 1) c.name = line.Operands()[1];
  // Without --scale the factor is 1. The upper limit of 1000000 in kCommandLine keeps the cast to
  // int in range.
  c.scale = static_cast<int>(line.Number("--scale", 1));
  const bool unusual = line.Has("--unusual");
  // --unusual switches on all three situations, so giving a single one beside it changes nothing.
  c.stale_tax_tables = unusual || line.Has("--stale-tax-tables");
  c.unusual_batches = unusual || line.Has("--unusual-batches");
  c.duplicate_account = unusual || line.Has("--duplicate-account");
  // An operand can be present and still be an empty string, which the operand count does not
  // catch. With an empty directory, Context::File would give paths relative to the current
  // directory.
  if (c.dir.empty()) return line.UsageError("DIR is empty");
  // An empty name would leave files called by their extension alone, such as .PRF.
  if (c.name.empty()) return line.UsageError("NAME is empty");
  std::error_code ec;
  // A path that does not exist passes, since it is made below. The error_code overloads report a
  // failed lookup through ec instead of throwing.
  if (std::filesystem::exists(c.dir, ec) && !std::filesystem::is_directory(c.dir, ec))
    return line.UsageError(c.dir.string() + " is not a directory");
  // Makes missing parent directories too, and accepts a directory that is already there. The call
  // sets ec anew, so the test below does not see an error left by the lookups above.
  std::filesystem::create_directories(c.dir, ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot create %s: %s\n", line.Program().c_str(), c.dir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  // WriteRecords throws when a file cannot be written, which ends the run at that writer. Nothing
  // here removes the files that earlier writers finished.
  try {
    orv::sample::WriteAll(c);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s: %s\n", line.Program().c_str(), e.what(), std::strerror(errno));
    return 1;
  }
  // Reached only when every writer has returned. Groups sorts as WriteAll does, so the names
  // appear in the order the writers ran.
  std::printf("Wrote data set %s in %s:", c.name.c_str(), c.dir.c_str());
  for (const auto& g : orv::sample::Groups()) std::printf(" %s", g.c_str());
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return orv::RunMain(argv[0], [&] { return Main(argc, argv); });
}
