// orvdump: prints the records of an old or new file of a data set as text, and sums up
// a data set before and after its conversion so that one can see the books balance.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "tools/orvdump/file_kind.h"
#include "tools/orvdump/identify.h"
#include "tools/orvdump/record_dump.h"
#include "tools/orvdump/summary.h"

namespace {

using namespace orv::dump;

constexpr char kHelp[] =
    "Prints the records of one file of a data set, old (before the conversion) or new\n"
    "(after it), one record per line with the fields named as in the record layouts of\n"
    "the conversion; or sums up a data set's files.\n"
    "\n"
    "Record dump (FILE):\n"
    "  --format text  one line per record: #N FIELD=value ... (the default); a first line\n"
    "                 starting with # names the file's kind and its record counts\n"
    "  --format csv   a line of column names (RECORD first), then one line per record\n"
    "  --format json  one JSON object per line and record: {\"RECORD\":N,\"FIELD\":value,...}\n"
    "  --headers      the header records instead of the data records\n"
    "  --hex          a last column BYTES with the whole record in hexadecimal\n"
    "  --from N, --to N   only the records numbered N and up, or up to N (record 0 is\n"
    "                 the file's first record)\n"
    "  Amounts are shown exactly as the file holds them: old packed-decimal amounts in\n"
    "  currency units, new amounts as the file holds them (money of the new files in\n"
    "  whole cents, where the conversion puts it in cents). Dates of the new files are\n"
    "  dd-mm-yyyy (\"none\" for no date); old dates kept as three numbers are one column\n"
    "  dd-mm-yy of the numbers as stored (day 00: no date). Repeated fields are FIELD[n],\n"
    "  fields of a distribution line, tax slot or schedule FIELD[n].SUBFIELD. Texts are\n"
    "  in the PC character set and printed as UTF-8.\n"
    "\n"
    "Which layout a file has:\n"
    "  The extension names the candidates; old and new files share .CNF, .GLT, .APT,\n"
    "  .ARF, .ART, .PRF, .PRT and .TAX, and a set's .OLD may hold any old file that a\n"
    "  converter moved aside. Of these, a layout fits when the file size is a whole\n"
    "  number of its records and the records are plausible for it (text lengths within\n"
    "  their fields, packed-decimal digits 0 to 9, day numbers that are dates, and for a\n"
    "  new file a header record 0 that is zero outside its header fields). When both an\n"
    "  old and a new layout fit, give --old or --new; --as EXT reads the file as one\n"
    "  with that extension (for a copy under another name). --list shows the layouts.\n"
    "\n"
    "Summary (--summary):\n"
    "  DIR NAME       for every file of the set NAME in DIR (NAME.EXT in any case of\n"
    "                 letters, and the withholding tables FEDERAL.TAX, STATE-*.TAX and\n"
    "                 CITY-*.TAX): its kind, record counts and totals.\n"
    "  --before DIR --after DIR NAME\n"
    "                 both directories' summaries (the before side counts the old files,\n"
    "                 the after side the new files that the conversion writes from them),\n"
    "                 then the checks: each total that an old and a new file both have,\n"
    "                 before and after, and whether it balances. Where a rule of the\n"
    "                 conversion changes a total (paid batches closed twice or never,\n"
    "                 budgets no account takes), the difference is shown as explained,\n"
    "                 with its reason and old records, and counts as balanced.\n"
    "                 Money is compared in cents on both sides. Every old record is\n"
    "                 also compared with the new record(s) it became, field by field,\n"
    "                 and the trial balance and the totals of every vendor, customer\n"
    "                 and employee are shown old beside new. --format html gives the\n"
    "                 page the conversion writes as report.html. Keep a copy of the set\n"
    "                 before converting it, for example:\n"
    "                   cp -r books books.before && (cd books && convert)\n"
    "                   orvdump --summary --before books.before --after books ACME\n"
    "  The G/L debits and credits are compared side by side (the new file holds one\n"
    "  record per side, marked D or C); A/P and A/R debits and credits by the lines\n"
    "  marked D and C; A/P payments (added by the conversion for paid batches) apart;\n"
    "  payroll earnings, gross pay, deductions, the slot-6 tax, employer amounts and\n"
    "  slot wages; employee amounts; customer amounts; counts of records and batches.\n"
    "\n"
    "Exit status: 0 done (a comparison: every check balances); 1 a comparison with a\n"
    "check that does not balance, or a file of the set that could not be read or told\n"
    "apart; 2 wrong arguments, or a FILE that cannot be read or has no known layout.\n";

const orv::CommandLineRules kCommandLine{
    .installed_name = "orvdump",
    .synopsis = {"[--old | --new] [--as EXT] [--format text|csv|json] [--headers] [--hex]\n"
                 "               [--from N] [--to N] FILE",
                 "--summary [--format text|csv|json] DIR NAME",
                 "--summary [--format text|csv|json|html] --before DIR --after DIR NAME", "--list"},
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
                {.name = "--after", .value = "DIR"}},
    .max_operands = orv::kAnyNumberOfOperands,
};

void ParseFormat(const std::string& s, Format* f) {
  if (s == "csv")
    *f = Format::Csv;
  else if (s == "json")
    *f = Format::Json;
  else
    *f = Format::Text;
}

void List() {
  std::printf("%-5s %-4s %-6s %-22s %-7s %s\n", "EXT", "SIDE", "BYTES", "LAYOUT", "HEADERS",
              "KIND");
  for (const FileKind* k : AllKinds())
    std::printf("%-5s %-4s %-6u %-22s %-7d %s\n", k->ext, SideName(k->side).c_str(),
                k->layout->size, k->layout->name, k->headers, k->title);
}

int Dump(const std::string& file, const IdentifyOptions& id_options, const DumpOptions& options) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "orvdump: cannot open " << file << "\n";
    return 2;
  }
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  const std::string name = std::filesystem::path(file).filename().string();
  const Identification id = Identify(name, bytes, id_options);
  if (!id.kind) {
    std::cerr << "orvdump: " << id.error << "\n";
    return 2;
  }
  if (!id.warning.empty()) std::cerr << "orvdump: " << id.warning << "\n";
  DumpRecords(name, *id.kind, bytes, options, std::cout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const orv::CommandLine line = orv::CommandLine::Parse(argc, argv, kCommandLine);
  if (!line.Proceed()) return line.ExitStatus();
  if (line.Has("--list")) {
    List();
    return 0;
  }
  const bool summary = line.Has("--summary");
  IdentifyOptions id_options;
  DumpOptions dump_options;
  for (const orv::GivenOption& o : line.Options()) {
    if (o.name == "--old") id_options.side = Side::Old;
    if (o.name == "--new") id_options.side = Side::New;
  }
  dump_options.headers = line.Has("--headers");
  dump_options.hex = line.Has("--hex");
  if (const auto as = line.Value("--as")) {
    if (as->empty()) return line.UsageError("--as takes an extension such as .GLT");
    id_options.as_ext = as->front() == '.' ? *as : "." + *as;
  }
  dump_options.from = line.Number("--from", dump_options.from);
  dump_options.to = line.Number("--to", dump_options.to);
  const std::string before = line.Value("--before").value_or("");
  const std::string after = line.Value("--after").value_or("");
  if ((line.Has("--before") && before.empty()) || (line.Has("--after") && after.empty()))
    return line.UsageError("--before and --after take a directory");
  const std::vector<std::string>& positional = line.Operands();
  Format format = Format::Text;  // the command line has checked the value
  ParseFormat(line.Value("--format").value_or("text"), &format);
  dump_options.format = format;

  if (!summary) {
    if (line.Value("--format").value_or("") == "html")
      return line.UsageError("--format html is a form of the summary with --before and --after");
    if (!before.empty() || !after.empty())
      return line.UsageError("--before and --after go with --summary");
    if (positional.size() != 1) return line.UsageError("give one FILE to dump");
    return Dump(positional[0], id_options, dump_options);
  }
  if (id_options.side || !id_options.as_ext.empty() || dump_options.headers || dump_options.hex ||
      dump_options.from >= 0 || dump_options.to >= 0)
    return line.UsageError(
        "--old, --new, --as, --headers, --hex, --from and --to are options of the record dump");
  if (before.empty() != after.empty()) return line.UsageError("--before and --after go together");
  const bool page = line.Value("--format").value_or("") == "html";
  if (before.empty()) {
    if (page) return line.UsageError("--format html goes with --before and --after");
    if (positional.size() != 2) return line.UsageError("--summary takes DIR and NAME");
    return PrintSummary(positional[1], positional[0], format, std::cout) ? 0 : 1;
  }
  if (positional.size() != 1)
    return line.UsageError("--summary --before DIR --after DIR takes the set's NAME");
  if (page) return PrintComparisonPage(positional[0], before, after, std::cout) ? 0 : 1;
  return PrintComparison(positional[0], before, after, format, std::cout) ? 0 : 1;
}
