// orvdump: prints the records of an old or new file of a data set as text, sums up a
// data set before and after its conversion so that one can see the books balance, and
// exports the converted books in open formats.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/program.h"
#include "tools/orvdump/export.h"
#include "tools/orvdump/file_kind.h"
#include "tools/orvdump/identify.h"
#include "tools/orvdump/record_dump.h"
#include "tools/orvdump/summary.h"

namespace {

using namespace orv::dump;

// The options are declared in kCommandLine and their combinations checked in Main and Export,
// apart from this text, so a change to an option or an exit status has to be made here as well.
constexpr char kHelp[] =
    "Prints the records of one file of a data set, old (before the conversion) or\n"
    "new (after it), one record per line with the fields named as in the record\n"
    "layouts of the conversion; or sums up a data set's files.\n"
    "\n"
    "Record dump (FILE):\n"
    "  --format text  one line per record: #N FIELD=value ... (the default); a\n"
    "                 first line starting with # names the file's kind and its\n"
    "                 record counts\n"
    "  --format csv   a line of column names (RECORD first), then one line per\n"
    "                 record\n"
    "  --format json  one JSON object per line and record:\n"
    "                 {\"RECORD\":N,\"FIELD\":value,...}\n"
    "  --headers      the header records instead of the data records\n"
    "  --hex          a last column BYTES with the whole record in hexadecimal\n"
    "  --from N, --to N\n"
    "                 only the records numbered N and up, or up to N (record 0 is\n"
    "                 the file's first record)\n"
    "  Amounts are shown exactly as the file holds them: old packed-decimal\n"
    "  amounts in currency units, new amounts as the file holds them (money of the\n"
    "  new files in whole cents, where the conversion puts it in cents). Dates of\n"
    "  the new files are dd-mm-yyyy (\"none\" for no date); old dates kept as three\n"
    "  numbers are one column dd-mm-yy of the numbers as stored (day 00: no date).\n"
    "  Repeated fields are FIELD[n], fields of a distribution line, tax slot or\n"
    "  schedule FIELD[n].SUBFIELD. Texts are in the PC character set and printed\n"
    "  as UTF-8.\n"
    "\n"
    "Which layout a file has:\n"
    "  The extension names the candidates; old and new files share .CNF, .GLT,\n"
    "  .APT, .ARF, .ART, .PRF, .PRT and .TAX, and a set's .OLD may hold any old\n"
    "  file that a converter moved aside. Of these, a layout fits when the file\n"
    "  size is a whole number of its records and the records are plausible for it\n"
    "  (text lengths within their fields, packed-decimal digits 0 to 9, day\n"
    "  numbers that are dates, and for a new file a header record 0 that is zero\n"
    "  outside its header fields). When both an old and a new layout fit, give\n"
    "  --old or --new; --as EXT reads the file as one with that extension (for a\n"
    "  copy under another name). --list shows the layouts.\n"
    "\n"
    "Summary (--summary):\n"
    "  DIR NAME       for every file of the set NAME in DIR (NAME.EXT in any case\n"
    "                 of letters, and the withholding tables FEDERAL.TAX,\n"
    "                 STATE-*.TAX and CITY-*.TAX): its kind, record counts and\n"
    "                 totals.\n"
    "  --before DIR --after DIR NAME\n"
    "                 both directories' summaries (the before side counts the old\n"
    "                 files, the after side the new files that the conversion\n"
    "                 writes from them), then the checks: each total that an old\n"
    "                 and a new file both have, before and after, and whether it\n"
    "                 balances. Where a rule of the conversion changes a total\n"
    "                 (paid batches closed twice or never, budgets no account\n"
    "                 takes), the difference is shown as explained, with its\n"
    "                 reason and old records, and counts as balanced. Money is\n"
    "                 compared in cents on both sides. Every old record is also\n"
    "                 compared with the new record(s) it became, field by field,\n"
    "                 and the trial balance and the totals of every vendor,\n"
    "                 customer and employee are shown old beside new. --format\n"
    "                 html gives the page the conversion writes as report.html.\n"
    "                 Keep a copy of the set\n"
    "                 before converting it, for example:\n"
    "                   cp -r books books.before && (cd books && convert)\n"
    "                   orvdump --summary --before books.before --after books ACME\n"
    "  The G/L debits and credits are compared side by side (the new file holds\n"
    "  one record per side, marked D or C); A/P and A/R debits and credits by the\n"
    "  lines marked D and C; A/P payments (added by the conversion for paid\n"
    "  batches) apart; payroll earnings, gross pay, deductions, the slot-6 tax,\n"
    "  employer amounts and slot wages; employee amounts; customer amounts; counts\n"
    "  of records and batches.\n"
    "\n"
    "Export (--export FORMAT --output DIR NAME [SETDIR]):\n"
    "  The converted set NAME in SETDIR (default the current folder) in an open\n"
    "  format, written into DIR (made when missing; never the set's folder, never\n"
    "  over a file):\n"
    "  --export journal    books.journal for hledger and ledger: the chart's\n"
    "                      accounts declared (GROUP:NUMBER-NAME-WORDS, the group\n"
    "                      from the type letter), one transaction per batch of G/L\n"
    "                      lines with its date, reference, description and entry\n"
    "                      numbers, in cents exactly:\n"
    "                      hledger -f DIR/books.journal balance\n"
    "  --export beancount  books.beancount, the same books:\n"
    "                      bean-check DIR/books.beancount\n"
    "  --export csv        one UTF-8 CSV per kind (accounts, gl-lines, vendors,\n"
    "                      customers, ap-items, ar-items, employees, pays): a header\n"
    "                      row, one row per live record, ISO dates, money as\n"
    "                      decimals, old vendor and customer numbers beside the new\n"
    "                      ones; for a spreadsheet\n"
    "  --currency CODE     the commodity of the journal and beancount amounts (USD)\n"
    "  A batch whose debits and credits differ is balanced against the account\n"
    "  Equity:Conversion-Differences and listed on standard error and in\n"
    "  DIR/export-summary.txt; the chart's amounts are kept with the accounts, not\n"
    "  posted. An old or half-converted set is refused. See orvdump(1).\n"
    "\n"
    "  -h, --help     this text\n"
    "  --version      the program's version\n"
    "\n"
    "Exit status: 0 done (a comparison: every check balances); 1 a comparison with\n"
    "a check that does not balance, or a file of the set that could not be read or\n"
    "told apart, or an export not done (nothing of it is left); 2 wrong arguments,\n"
    "or a FILE that cannot be read or has no known layout, or an export refused\n"
    "(nothing written).\n";

// The parser's table checks single values only: `.choices` limits the words an option takes and
// `.min = 0` keeps negative record numbers out, which leaves -1 free to mean no limit in
// DumpOptions. Which options go together, and how many operands each mode takes, is decided in
// Main and Export; that is why any number of operands passes here.
const orv::CommandLineRules kCommandLine{
    .installed_name = "orvdump",
    .synopsis = {"[--old | --new] [--as EXT] [--format text|csv|json]\n"
                 "               [--headers] [--hex] [--from N] [--to N] FILE",
                 "--summary [--format text|csv|json] DIR NAME",
                 "--summary [--format text|csv|json|html] --before DIR --after DIR\n"
                 "         NAME",
                 "--export journal|beancount|csv --output DIR\n"
                 "         [--currency CODE] NAME [SETDIR]",
                 "--list"},
    .help = kHelp,
    .options = {{.name = "--summary"},
                {.name = "--list"},
                {.name = "--old"},
                {.name = "--new"},
                {.name = "--headers"},
                {.name = "--hex"},
                {.name = "--format",
                 .value = "text|csv|json|html",
                 .choices = {"text", "csv", "json", "html"}},
                {.name = "--as", .value = "EXT"},
                {.name = "--from", .value = "N", .number = true, .min = 0},
                {.name = "--to", .value = "N", .number = true, .min = 0},
                {.name = "--before", .value = "DIR"},
                {.name = "--after", .value = "DIR"},
                {.name = "--export",
                 .value = "journal|beancount|csv",
                 .choices = {"journal", "beancount", "csv"}},
                {.name = "--output", .value = "DIR"},
                {.name = "--currency", .value = "CODE"}},
    .max_operands = orv::kAnyNumberOfOperands,
};

// "html" also ends as Format::Text, because the page is no Format of its own. Main therefore
// compares the option's string with "html" wherever the page matters, and does not rely on the
// value set here.
void ParseFormat(const std::string& s, Format* f) {
  if (s == "csv")
    *f = Format::Csv;
  else if (s == "json")
    *f = Format::Json;
  else
    *f = Format::Text;
}

// The column widths stand in both format strings, the one for the heading and the one for the
// rows, and must be changed together to keep the columns aligned.
void List() {
  std::printf("%-5s %-4s %-6s %-22s %-7s %s\n", "EXT", "SIDE", "BYTES", "LAYOUT", "HEADERS",
              "KIND");
  for (const FileKind* k : AllKinds())
    std::printf("%-5s %-4s %-6u %-22s %-7d %s\n", k->ext, SideName(k->side).c_str(),
                k->layout->size, k->layout->name, k->headers, k->title);
}

// The bytes of a regular file, mapped rather than read so that a file of any size costs
// no memory of its own.
class MappedFile {
 public:
  // Empty, with `error` set, when the file is no regular file or cannot be read.
  MappedFile(const std::string& path, std::string* error) {
    struct stat st {};
    // The type is checked by path before the file is opened, because opening a FIFO for reading
    // would block until some writer opens it too.
    if (::stat(path.c_str(), &st) != 0) {
      *error = "cannot open " + path + ": " + std::strerror(errno);
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      *error = path + " is a directory, not a file of a data set";
      return;
    }
    if (!S_ISREG(st.st_mode)) {
      *error = path + " is not a regular file (a FIFO, a device or a socket)";
      return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *error = "cannot open " + path + ": " + std::strerror(errno);
      return;
    }
    // The size comes from the open descriptor, since the path may have come to name another file
    // after the first check. An empty file is not mapped, as mmap refuses a length of 0; it leaves
    // data_ null and sets no error, so the caller goes on with an empty span.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      size_ = static_cast<std::size_t>(st.st_size);
      // The mapping stays valid after its descriptor is closed, so fd can be closed below while
      // the bytes remain readable until the destructor unmaps them.
      void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        // A failed mapping puts size_ back to 0, so that a null data_ is never paired with a
        // length.
        size_ = 0;
      } else {
        data_ = static_cast<const std::uint8_t*>(p);
      }
    }
    ::close(fd);
  }
  // munmap needs the length that was given to mmap, so size_ must not change once data_ is set.
  // The cast only satisfies munmap's parameter type; the pages were mapped for reading and are not
  // written.
  ~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  // A copy would unmap the same pages a second time. With the copy operations deleted there are no
  // implicit moves either, so one object owns the mapping for its whole life.
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  // The span points into the mapping and must not be used after this object is destroyed.
  std::span<const std::uint8_t> Bytes() const { return {data_, data_ ? size_ : 0}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Maps the file, identifies its layout from name and bytes, then prints its records. Errors and
// warnings go to standard error, so standard output carries only the dump and can be piped on. The
// result is the exit status: 2 when the file cannot be read or has no known layout, 1 when the
// output could not be written, 0 otherwise.
int Dump(const std::string& program, const std::string& file, const IdentifyOptions& id_options,
         const DumpOptions& options) {
  // Only the last part of the path is passed on, since the extension names the candidates:
  // books/ACME.GLT is identified and shown as ACME.GLT.
  const std::string name = std::filesystem::path(file).filename().string();
  std::string error;
  // Declared in the function's own scope because both Identify and DumpRecords read from the
  // mapping.
  const MappedFile mapped(file, &error);
  if (!error.empty()) {
    std::cerr << program << ": " << error << "\n";
    return 2;
  }
  const Identification id = Identify(name, mapped.Bytes(), id_options);
  if (!id.kind) {
    std::cerr << program << ": " << id.error << "\n";
    return 2;
  }
  // A warning comes with a usable kind, so the dump goes on and the exit status is not affected.
  if (!id.warning.empty()) std::cerr << program << ": " << id.warning << "\n";
  DumpRecords(name, *id.kind, mapped.Bytes(), options, std::cout);
  // Output may still sit in the stream's buffer, and an error such as a full disk shows only once
  // it is written. Without the flush before the test, a cut-off dump could end with status 0.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << program << ": cannot write the records: " << std::strerror(errno) << "\n";
    return 1;
  }
  return 0;
}

// --export FORMAT --output DIR NAME [SETDIR]: the books in open formats.
int Export(const orv::CommandLine& line) {
  // Main hands over to Export before it looks at these options, so they are refused here;
  // otherwise they would be ignored without a word. The first match in this list is the one named,
  // whatever the order on the command line.
  for (const char* o : {"--summary", "--list", "--old", "--new", "--headers", "--hex", "--format",
                        "--as", "--from", "--to", "--before", "--after"})
    if (line.Has(o)) return line.UsageError(std::string(o) + " does not go with --export");
  ExportRequest request;
  const std::string format = line.Value("--export").value_or("journal");
  // The parser has already limited the value to the three choices, so the last branch stands for
  // "journal" alone.
  request.format = format == "csv"         ? ExportFormat::Csv
                   : format == "beancount" ? ExportFormat::Beancount
                                           : ExportFormat::Journal;
  // A missing --output and one with an empty value both end as an empty path and get the same
  // message.
  request.output = line.Value("--output").value_or("");
  if (request.output.empty()) return line.UsageError("--export needs --output DIR");
  // The code is checked for every format, csv included, before anything is exported.
  request.currency = line.Value("--currency").value_or("USD");
  if (!ValidCurrency(request.currency))
    return line.UsageError(
        "--currency takes a code of 2 to 24 capital letters and digits, "
        "such as USD");
  const std::vector<std::string>& operands = line.Operands();
  if (operands.empty() || operands.size() > 2)
    return line.UsageError("--export takes the set's NAME and, optionally, its folder SETDIR");
  request.set_name = operands[0];
  if (request.set_name.empty()) return line.UsageError("the set's NAME is empty");
  // With a single operand set_dir keeps the default that ExportRequest gives it.
  if (operands.size() == 2) request.set_dir = operands[1];
  // RunExport's result is the exit status as it stands, unlike the bool of the summary functions,
  // which Main has to translate.
  return RunExport(request, std::cout, std::cerr);
}

}  // namespace

namespace {

// Chooses one mode and returns its exit status. --list and --export are settled first; the options
// of the remaining modes are then gathered in one place, and the dump and the summary each refuse
// those that belong to the other. Wrong combinations are thus reported before a file of the set is
// opened.
int Main(int argc, char** argv) {
  const orv::CommandLine line = orv::CommandLine::Parse(argc, argv, kCommandLine);
  if (!line.Proceed()) return line.ExitStatus();
  // Answered before the other options are looked at, so --list needs no operand and no file.
  if (line.Has("--list")) {
    List();
    return 0;
  }
  if (line.Has("--export")) return Export(line);
  // Reached only without --export, where nothing would use these two values.
  if (line.Has("--output") || line.Has("--currency"))
    return line.UsageError("--output and --currency go with --export");
  const bool summary = line.Has("--summary");
  IdentifyOptions id_options;
  DumpOptions dump_options;
  // The options are walked one by one instead of asked for with Has, so that of --old and --new
  // the later in the list wins: --old followed by --new leaves Side::New.
  for (const orv::GivenOption& o : line.Options()) {
    if (o.name == "--old") id_options.side = Side::Old;
    if (o.name == "--new") id_options.side = Side::New;
  }
  dump_options.headers = line.Has("--headers");
  dump_options.hex = line.Has("--hex");
  if (const auto as = line.Value("--as")) {
    // An empty value has to be turned away before front() is called, which is undefined for an
    // empty string.
    if (as->empty()) return line.UsageError("--as takes an extension such as .GLT");
    // The kinds' extensions are written with their dot, so GLT and .GLT both become .GLT.
    id_options.as_ext = as->front() == '.' ? *as : "." + *as;
  }
  // The defaults of DumpOptions are passed as fallbacks, so an option that is not given leaves -1.
  // The summary's check below depends on this to tell whether --from or --to was given.
  dump_options.from = line.Number("--from", dump_options.from);
  dump_options.to = line.Number("--to", dump_options.to);
  const std::string before = line.Value("--before").value_or("");
  const std::string after = line.Value("--after").value_or("");
  // From here on an empty string means "not given", so an option given with an empty value has to
  // be refused first. Otherwise `--before ""` would pass for a summary of one directory.
  if ((line.Has("--before") && before.empty()) || (line.Has("--after") && after.empty()))
    return line.UsageError("--before and --after take a directory");
  const std::vector<std::string>& positional = line.Operands();
  Format format = Format::Text;  // the command line has checked the value
  ParseFormat(line.Value("--format").value_or("text"), &format);
  dump_options.format = format;

  if (!summary) {
    // Tested on the option's string, because ParseFormat has already turned html into Format::Text
    // and the dump would print plain text.
    if (line.Value("--format").value_or("") == "html")
      return line.UsageError("--format html is a form of the summary with --before and --after");
    if (!before.empty() || !after.empty())
      return line.UsageError("--before and --after go with --summary");
    if (positional.size() != 1) return line.UsageError("give one FILE to dump");
    return Dump(line.Program(), positional[0], id_options, dump_options);
  }
  // Dump options are recognised by having left their defaults. Record numbers start at 0, so the
  // test is >= 0: `--from 0` counts as given and is refused too.
  if (id_options.side || !id_options.as_ext.empty() || dump_options.headers || dump_options.hex ||
      dump_options.from >= 0 || dump_options.to >= 0)
    return line.UsageError(
        "--old, --new, --as, --headers, --hex, --from and --to are options of the record dump");
  // True when exactly one of the two is given. After this line, testing `before` alone tells a
  // single directory from a comparison.
  if (before.empty() != after.empty()) return line.UsageError("--before and --after go together");
  // A directory of the summary that is no directory is a wrong argument, not a set that
  // could not be read.
  const auto not_a_directory = [&line](const std::string& dir) {
    // With an error code is_directory reports a missing or unreadable path as false instead of
    // throwing. The lambda returns 0 for a directory and otherwise the status of the usage error,
    // which its callers return at once.
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return 0;
    return line.UsageError(dir + " is not a directory");
  };
  const bool page = line.Value("--format").value_or("") == "html";
  if (before.empty()) {
    if (page) return line.UsageError("--format html goes with --before and --after");
    if (positional.size() != 2) return line.UsageError("--summary takes DIR and NAME");
    if (int status = not_a_directory(positional[0])) return status;
    // The command line gives DIR before NAME while PrintSummary takes the name first, hence the
    // swapped indices. Its true means that all files were read and becomes status 0.
    return PrintSummary(positional[1], positional[0], format, std::cout) ? 0 : 1;
  }
  if (positional.size() != 1)
    return line.UsageError("--summary --before DIR --after DIR takes the set's NAME");
  // The before directory is checked first, so it is the one reported when both are wrong.
  for (const std::string& dir : {before, after})
    if (int status = not_a_directory(dir)) return status;
  // The page has its own function, since `format` holds Text for html and would select the plain
  // report.
  if (page) return PrintComparisonPage(positional[0], before, after, std::cout) ? 0 : 1;
  return PrintComparison(positional[0], before, after, format, std::cout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return orv::RunMain(argv[0], [&] { return Main(argc, argv); });
}
