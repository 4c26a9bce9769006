/*
 * Builds the whole sample distribution in memory, as folder names and file contents, and leaves
 * the writing to the caller. Each archive is filled through a ZipWriter of its own and turned into
 * bytes by Archive; the module disks all come from one table.
 */
#include "tools/mkdistdisks/distribution.h"

#include "install/zip_archive.h"

namespace orv::tools {

namespace {

using install::DosStubProgram;
using install::ZipWriter;

// A DOS text: lines ended by CR LF.
std::string DosText(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\r\n";
  return t;
}

// Call it after the last Add, because the returned string holds only the entries added up to then.
std::string Archive(ZipWriter& zip) {
  return zip.Build(DosStubProgram("This archive is unpacked by the ORVANTA install program."));
}

struct Module {
  const char* archive;
  const char* program;
  const char* title;
};

// The order of the rows decides the disk numbers, so a row put in the middle moves every later
// module to another disk. The help text of mkdistdisks lists the same archives by hand and has to
// be kept in step.
constexpr Module kModules[] = {
    {"GLZIP.EXE", "GL", "General Ledger"},      {"CKZIP.EXE", "CK", "Account Reconciliation"},
    {"FUZIP.EXE", "FU", "Financial Utilities"}, {"ARZIP.EXE", "AR", "Accounts Receivable"},
    {"APZIP.EXE", "AP", "Accounts Payable"},    {"PRZIP.EXE", "PR", "Payroll"},
    {"INZIP.EXE", "IN", "Inventory"},           {"PSZIP.EXE", "PS", "POS/Invoicing"},
};

}  // namespace

std::vector<Disk> SampleDistribution() {
  std::vector<Disk> disks;

  ZipWriter samples;
  samples.Add("DEMO.TXT", DosText({"ORVANTA 1.0 sample demo files.",
                                   "The demo company's data set is made by the data-set maker."}));
  samples.AddDirectory("SAMPLES");
  samples.Add("SAMPLES/README.TXT", DosText({"Sample reports and forms of the demo company."}));
  disks.push_back(
      {"DISK1",
       {{"INSTALL.EXE", DosStubProgram("ORVANTA Version 1.0 Install Program (sample disk).")},
        {"INSTZIP.EXE", Archive(samples)}}});

  ZipWriter main;
  main.Add("ORV.EXE", DosStubProgram("ORVANTA 1.0 main program (sample distribution)."));
  main.Add("ORV.HLP", DosText({"ORVANTA 1.0 help (sample distribution)."}));
  main.Add("README.TXT", DosText({"ORVANTA Version 1.0", "Type ORV to start up the software."}));
  disks.push_back({"DISK2", {{"MAINZIP.EXE", Archive(main)}}});

  // DISK1 and DISK2 are made above, so the first row, GLZIP.EXE, lands on DISK3 and the eighth,
  // PSZIP.EXE, on DISK10.
  int n = 3;
  for (const Module& mod : kModules) {
    ZipWriter zip;
    const std::string base = mod.program;
    zip.Add(base + ".EXE", DosStubProgram(std::string("ORVANTA 1.0 ") + mod.title +
                                          " module (sample distribution)."));
    zip.Add(base + ".TXT", DosText({std::string("ORVANTA 1.0 ") + mod.title + " module."}));
    disks.push_back({"DISK" + std::to_string(n++), {{mod.archive, Archive(zip)}}});
  }
  return disks;
}

}  // namespace orv::tools
