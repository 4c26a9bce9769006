// convert: turns one company's old data set into the new version's files.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/batch/batch.h"
#include "convert/driver.h"
#include "convert/safety/dry_run.h"
#include "convert/safety/safe_run.h"
#include "platform/command_line.h"
#include "platform/display_kind.h"
#include "platform/host/process.h"
#include "platform/program.h"

namespace {

namespace fs = std::filesystem;

// Checks the command line against one table of rules and sends the run one of four ways: a batch,
// a restore, a set converted without keys, or the program that asks for its answers. The table
// holds names, values and choices; which options go together is decided afterwards in Main and
// ConvertBatch. The --set way and the asking way both end in ConversionRun inside RunProgram, and
// differ in the answers placed in the Run beforehand. A conversion works on the current directory,
// so the plain --set way enters the set's directory first.
const orv::CommandLineRules kCommandLine{
    .installed_name = "orv-convert",
    .synopsis = {"[PARAMETER...]",
                 "--set NAME [--vendor-numbers alpha|keep]\n"
                 "         [--customer-numbers alpha|keep] [--display mono|colour]\n"
                 "         [--dry-run] [DIR]",
                 "--batch [--jobs N] [--vendor-numbers alpha|keep]\n"
                 "         [--customer-numbers alpha|keep] [--display mono|colour]\n"
                 "         [--dry-run] [--summary-json FILE] PATH...",
                 "--restore NAME [--force] [DIR]"},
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
        "  --set NAME      convert the set NAME in DIR (default the current directory)\n"
        "                  without reading a single key; the final screen goes to\n"
        "                  standard output. Example: convert --set ACME /srv/books/acme\n"
        "  --vendor-numbers alpha|keep, --customer-numbers alpha|keep\n"
        "                  with --set or --batch: the answers to \"Convert Vendor\n"
        "                  number to Alphabetic number\" and the customer question\n"
        "                  (alpha is Y, keep is N; not given: Y, as the prompt's\n"
        "                  default).\n"
        "                  Example: convert --set ACME --vendor-numbers keep\n"
        "  --display mono|colour\n"
        "                  with --set or --batch: the display kind whose colours the new\n"
        "                  configuration file holds (default: ORV_DISPLAY, else colour)\n"
        "  --dry-run       with --set: convert a copy in a temporary folder, show its\n"
        "                  screen and report, and leave DIR exactly as it was.\n"
        "                  With --batch: each set so, in a copy of its own; the table\n"
        "                  and the summary give what the batch would, marked as a dry\n"
        "                  run (\"Dry run: nothing in these directories was changed.\";\n"
        "                  \"dry_run\": true), with the batch's exit status.\n"
        "                  Example: convert --set ACME --dry-run\n"
        "                  Example: convert --batch --dry-run /srv/books\n"
        "  --batch         convert every data set under the folders PATH... (and their\n"
        "                  subfolders), each by a run of its own as --set does, several\n"
        "                  at a time, the sets of one folder one after the other; a\n"
        "                  progress bar on a terminal, else a line per set; at the end a\n"
        "                  table of the sets with their results. Sets converted before\n"
        "                  are not run again, so the same batch can be run again once\n"
        "                  its failures are mended. The answer options and --display\n"
        "                  apply to every set. Exit status 0 when every set is\n"
        "                  converted and its checks balance, else 1.\n"
        "                  Example: convert --batch --customer-numbers keep /srv/books\n"
        "  --jobs N        with --batch: N sets at a time (default: one per processor).\n"
        "                  Example: convert --batch --jobs 4 /srv/books\n"
        "  --summary-json FILE\n"
        "                  with --batch: also write the results to FILE as JSON:\n"
        "                  {\"sets\": [{\"name\", \"directory\", \"result\", \"balanced\",\n"
        "                  \"seconds\", \"message\"}...], \"dry_run\": false}, result one\n"
        "                  of converted, already-converted, refused, failed,\n"
        "                  unreadable (a folder that cannot be read: \"name\": null).\n"
        "                  Example: convert --batch --summary-json books.json /srv/books\n"
        "  --restore NAME  put the old files of the set NAME back from its backup (in\n"
        "                  DIR, default the current directory) and remove what the\n"
        "                  conversion made. A file changed since the conversion wrote\n"
        "                  it (your work) makes it refuse, naming the file.\n"
        "                  Example: convert --restore ACME\n"
        "  --force         with --restore: first move such changed files into a new\n"
        "                  folder NAME.orv-changed-YYYYMMDD-HHMMSS beside the set,\n"
        "                  then restore. Example: convert --restore ACME --force\n"
        "  -h, --help      this text\n"
        "  --version       the program's version\n"
        "\n"
        "Exit status: 0 the set was converted (or restored); 1 it was not converted\n"
        "completely (an error was shown, the run was aborted, memory ran out): run\n"
        "convert again, or use --restore; 2 refused (already converted, another run in\n"
        "this directory, no such set, bad arguments), nothing changed; 128+n stopped by\n"
        "signal n (in the terminal Ctrl-C is the interrupt: 130).\n",
    .options = {{.name = "--restore", .value = "NAME"},
                {.name = "--force"},
                {.name = "--set", .value = "NAME"},
                {.name = "--vendor-numbers", .value = "alpha|keep", .choices = {"alpha", "keep"}},
                {.name = "--customer-numbers", .value = "alpha|keep", .choices = {"alpha", "keep"}},
                {.name = "--display",
                 .value = "mono|colour",
                 .choices = {"mono", "colour", "color"}},
                {.name = "--dry-run"},
                {.name = "--batch"},
                {.name = "--jobs", .value = "N", .number = true, .min = 1, .max = 4096},
                {.name = "--summary-json", .value = "FILE"},
                // Not for people: where a dry run of --batch converts its copy and
                // leaves it for the batch to read (see dry_run.h).
                {.name = "--dry-run-folder", .value = "FOLDER"}},
    .min_operands = 0,
    .max_operands = orv::kAnyNumberOfOperands,
    .operands = "PARAMETER",
};

// The one directory a --set or --restore names, or the current one.
bool OneDirectory(const orv::CommandLine& line, const char* option, fs::path* dir, int* status) {
  // The table allows any number of operands because --batch takes many, so the limit of one is
  // kept here. On false, status holds the exit status to return and dir must not be used.
  if (line.Operands().size() > 1) {
    *status = line.UsageError(std::string(option) + " takes at most one directory");
    return false;
  }
  // With an error_code the filesystem calls report failure instead of throwing. If the current
  // directory cannot be found, current_path gives an empty path, which the directory test below
  // turns down.
  std::error_code ec;
  *dir = line.Operands().empty() ? fs::current_path(ec) : fs::path(line.Operands()[0]);
  // A missing path, a plain file and a path that cannot be examined all count as no directory
  // here. What passes is then made absolute, so it stays right if the current directory changes,
  // and is tidied as text alone: /srv/books/../acme becomes /srv/acme.
  if (!fs::is_directory(*dir, ec)) {
    *status = line.UsageError(dir->string() + " is not a directory");
    return false;
  }
  *dir = fs::absolute(*dir, ec).lexically_normal();
  return true;
}

// The conversion of one set without keys, in the current directory.
int ConvertGivenSet(char* program, const orv::GivenAnswers& given, int video_mode) {
  // The program gets an argument list of its own name and the closing null, counted as 1. The
  // options and the directory are not passed on, so DIR cannot be mistaken for one of the
  // product's parameters.
  char* args[] = {program, nullptr};
  // The answers must be in the Run before ConversionRun starts. The callback holds the caller's
  // answers by reference, not a copy.
  return orv::RunProgram(1, args, {"orv-convert", true, video_mode}, [&given](orv::Machine& m) {
    orv::Run run(m);
    run.Given = given;
    orv::ConversionRun(run);
  });
}

// convert --batch: the sets under the paths, each converted by this program with --set.
int ConvertBatch(const orv::CommandLine& line) {
  // Each of these options names a single set or folder, while a batch covers many sets.
  for (const char* not_with_batch : {"--set", "--restore", "--dry-run-folder"})
    if (line.Has(not_with_batch))
      return line.UsageError(std::string(not_with_batch) + " does not go with --batch");
  // The table's minimum is 0 operands, since the other modes can do without any, so the batch
  // makes its own demand here.
  if (line.Operands().empty()) return line.UsageError("--batch needs at least one PATH");
  orv::batch::BatchOptions options;
  options.paths.assign(line.Operands().begin(), line.Operands().end());
  // 0 stands for "not given". It cannot be confused with a typed number, because the table accepts
  // 1 to 4096 only, a range that also makes the cast to int lossless.
  options.jobs = static_cast<int>(line.Number("--jobs", 0));
  if (auto file = line.Value("--summary-json")) options.summary_json = *file;
  // Each answer is handed on as one argument with its value attached, for example
  // --vendor-numbers=keep. An answer that was not given is left out, so that each set's own run
  // applies its default.
  for (const char* answer : {"--vendor-numbers", "--customer-numbers", "--display"})
    if (auto v = line.Value(answer)) options.set_options.push_back(std::string(answer) + "=" + *v);
  options.program_name = line.Program();
  options.dry_run = line.Has("--dry-run");
  return orv::batch::RunBatch(options, stdout, stderr);
}

}  // namespace

namespace {

int Main(int argc, char** argv) {
  // Main returns the exit status on every path. The order of the tests below matters, as later
  // ones rely on what earlier ones have ruled out.
  const orv::CommandLine line = orv::CommandLine::Parse(argc, argv, kCommandLine);
  if (!line.Proceed()) return line.ExitStatus();
  // The batch must branch off before the checks that follow: they would refuse its own --jobs, and
  // would refuse --vendor-numbers or --dry-run for want of --set.
  if (line.Has("--batch")) return ConvertBatch(line);
  for (const char* only_with_batch : {"--jobs", "--summary-json"})
    if (line.Has(only_with_batch))
      return line.UsageError(std::string(only_with_batch) + " goes with --batch");
  const bool with_set = line.Has("--set");
  // This also keeps --dry-run away from --restore and from the run that asks for its answers,
  // neither of which looks at the option.
  for (const char* only_with_set :
       {"--vendor-numbers", "--customer-numbers", "--display", "--dry-run"})
    if (line.Has(only_with_set) && !with_set)
      return line.UsageError(std::string(only_with_set) + " goes with --set");
  // Together with the loop above this makes a chain: --dry-run-folder needs --dry-run, which in
  // turn needs --set.
  if (line.Has("--dry-run-folder") && !line.Has("--dry-run"))
    return line.UsageError("--dry-run-folder goes with --dry-run");
  if (line.Has("--force") && !line.Has("--restore"))
    return line.UsageError("--force goes with --restore");
  // Without this check --restore would win, being tested first below, and the --set would be
  // dropped without a word.
  if (with_set && line.Has("--restore"))
    return line.UsageError("--set and --restore do not go together");

  int status = 0;
  fs::path dir;
  // A restore is given the directory as a path, so the current directory is not changed here and
  // no Machine or Run is set up in this function.
  if (auto name = line.Value("--restore")) {
    if (!OneDirectory(line, "--restore", &dir, &status)) return status;
    return orv::RestoreSet(dir, *name, stdout, stderr, nullptr, line.Has("--force"),
                           line.Program());
  }

  if (auto name = line.Value("--set")) {
    std::string why;
    // A name the prompt could not take is refused, never cut to another set's name.
    if (!orv::ValidSetName(*name, &why)) {
      std::fprintf(stderr, "%s: \"%s\" cannot be a data set's name: %s.\n", line.Program().c_str(),
                   name->c_str(), why.c_str());
      // The help text's status for a refusal. The name is tested before the directory, so nothing
      // has been entered or converted yet.
      return 2;
    }
    if (!OneDirectory(line, "--set", &dir, &status)) return status;
    orv::GivenAnswers given;
    given.set_name = *name;
    // The table lets only alpha and keep through, so one comparison decides: alpha gives true,
    // keep gives false. Without the option the field keeps the default that GivenAnswers has.
    if (auto v = line.Value("--vendor-numbers")) given.vendor_alpha = *v == "alpha";
    if (auto c = line.Value("--customer-numbers")) given.customer_alpha = *c == "alpha";
    // The display setting is the starting value and --display overrides it. The table admits mono,
    // colour and color, so whatever is not mono means colour.
    int video = orv::VideoModeFromDisplaySetting();
    if (auto d = line.Value("--display"))
      video = *d == "mono" ? orv::kVideoMono : orv::kVideoColour;
    // Only prepared here, because a dry run hands it to DryRun while a real run calls it after
    // changing directory. It captures by reference, so copy_of, set further down, still reaches
    // the conversion; a capture by value would miss it.
    auto convert = [&] { return ConvertGivenSet(argv[0], given, video); };
    if (line.Has("--dry-run")) {
      // The batch reads what became of the copy itself; a dry run of one set tells it.
      if (!line.Has("--dry-run-folder")) given.copy_of = dir.string();
      // The current directory is left alone on this path: DryRun receives the set's directory and
      // the conversion as a callable.
      return orv::DryRun(dir, *name, convert, stdout, stderr,
                         line.Value("--dry-run-folder").value_or(""), line.Program());
    }
    // This has to succeed before convert is called, since the conversion takes its files from the
    // current directory; going on after a failure could convert a set of the same name somewhere
    // else. The result is an error number, 0 for success.
    if (const int e = orv::host::ChangeDirectory(dir); e != 0) {
      std::fprintf(stderr, "%s: %s: %s\n", line.Program().c_str(), dir.c_str(), std::strerror(e));
      return 2;
    }
    return convert();
  }

  // The product's own parameters (the third one names the start-up marker file) are
  // the operands, without the options.
  std::vector<char*> args{argv[0]};
  // The pointers borrow the text held by line, which lives until Main returns and so outlasts the
  // RunProgram call. The cast is needed because an argv-style list takes char pointers that are
  // not const.
  for (const std::string& op : line.Operands()) args.push_back(const_cast<char*>(op.c_str()));
  args.push_back(nullptr);
  // The closing null is not counted, as with main's own argc: two operands make a list of four
  // pointers and a count of 3.
  return orv::RunProgram(static_cast<int>(args.size()) - 1, args.data(), {"orv-convert"},
                         [](orv::Machine& m) {
                           // Nothing is put into Given here, which is what sets this run apart
                           // from one started with --set.
                           orv::Run run(m);
                           orv::ConversionRun(run);
                         });
}

}  // namespace

// The whole of Main, parsing included, runs inside the callable given to RunMain, and what RunMain
// returns is the exit status of the process.
int main(int argc, char** argv) {
  return orv::RunMain(argv[0], [&] { return Main(argc, argv); });
}
