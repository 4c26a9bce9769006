// The fault sweep: a complete conversion of the sample data set, once for every file
// operation of the run, with that one operation failing. After each run, every old file
// of the set is either converted exactly as a clean run converts it, or its old records
// are still on disk byte for byte; and the program ended normally, with exit code 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "convert/driver.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::ScratchDir;

// The new files that hold what an old file of the set became.
const std::map<std::string, std::vector<std::string>> kMadeFrom = {
    {".CNF", {".CNF"}}, {".CHR", {".GLA"}}, {".BUD", {".GLA"}}, {".GLT", {".GLT"}},
    {".APV", {".APA"}}, {".APC", {".APF"}}, {".APT", {".APT"}}, {".ARF", {".ARF"}},
    {".CUS", {".ARA"}}, {".ART", {".ART"}}, {".PRF", {".PRF"}}, {".PRK", {".PRF"}},
    {".EMP", {".PRA"}}, {".PRT", {".PRT", ".PRA"}},
};

using Files = std::map<std::string, Bytes>;

Files ReadAll(const ScratchDir& d) {
  Files f;
  for (const std::string& n : d.Files()) f[n] = d.Read(n);
  return f;
}

struct Outcome {
  Files files;
  bool ended_normally = true;
  std::string screen;
  long ops = 0;
};

// One whole run on the test machine: the name, then Enter for every question and
// every acknowledgement.
Outcome Convert(const Files& old, const Fault* fault) {
  testing::TestRun t;
  for (const auto& [name, bytes] : old) t.dir.Write(name, bytes);
  t.con.esc_after_ms = 50;
  t.con.idle_key = key::kEnter;
  t.con.Type("ACME\n");
  if (fault) t.dos.InjectFault(*fault);
  Outcome o;
  try {
    ConversionRun(t.run);
  } catch (const ProgramEnd&) {
    o.ended_normally = false;
  }
  t.dos.CloseAll();
  o.ops = t.dos.OpCount();
  o.screen = t.m.screen.Text();
  o.files = ReadAll(t.dir);
  return o;
}

// A plausible failure for the nth operation.
Fault FaultFor(long n) {
  switch (n % 5) {
    case 0:
      return {.at_op = n, .file = "", .code = doserr::kFileNotFound, .critical = -1};
    case 1:
      return {.at_op = n, .file = "", .code = doserr::kAccessDenied, .critical = -1};
    case 2:
      return {.at_op = n, .file = "", .code = doserr::kDiskWriteError, .critical = -1};  // disk full
    case 3:
      return {.at_op = n, .file = "", .code = doserr::kWriteProtect, .critical = critical::kWriteProtect};
    default:
      return {.at_op = n, .file = "", .code = doserr::kDiskReadError, .critical = critical::kReadFault};
  }
}

std::string ExtOf(const std::string& name) {
  auto dot = name.rfind('.');
  std::string e = dot == std::string::npos ? "" : name.substr(dot);
  for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return e;
}

TEST(FaultSweep, NoOperationFailureLosesOldRecords) {
  ScratchDir tmpl;
  auto made = testing::RunBuilt(testing::BuiltProgram("mkdataset"), {tmpl.path().string()}, tmpl.path(), "");
  ASSERT_EQ(made.exit_code, 0) << made.out;
  const Files old = ReadAll(tmpl);
  const Outcome clean = Convert(old, nullptr);
  ASSERT_TRUE(clean.ended_normally);
  ASSERT_GT(clean.ops, 0);

  long runs = 0, failures = 0;
  std::set<std::string> covered_files;
  for (long n = 1; n <= clean.ops; ++n) {
    const Fault fault = FaultFor(n);
    const Outcome o = Convert(old, &fault);
    ++runs;
    EXPECT_TRUE(o.ended_normally) << "operation " << n;
    for (const auto& [name, bytes] : old) {
      const std::string ext = ExtOf(name);
      covered_files.insert(ext);
      // Still on disk byte for byte, under any name?
      bool kept = false;
      for (const auto& [now_name, now_bytes] : o.files) kept = kept || now_bytes == bytes;
      if (kept) continue;
      // Or converted exactly as the clean run converted it.
      std::vector<std::string> made;
      if (ext == ".TAX") {
        // The tax tables become the federal, state and city files, named by their kind.
        for (const auto& [clean_name, clean_bytes] : clean.files)
          if (ExtOf(clean_name) == ".TAX" && clean_name != name) made.push_back(clean_name);
      } else if (kMadeFrom.count(ext)) {
        for (const std::string& made_ext : kMadeFrom.at(ext)) made.push_back("ACME" + made_ext);
      }
      bool exact = !made.empty();
      std::string differ;
      for (const std::string& made_name : made) {
        auto a = o.files.find(made_name);
        auto b = clean.files.find(made_name);
        bool same = a != o.files.end() && b != clean.files.end() && a->second == b->second;
        if (!same) differ += " " + made_name;
        exact = exact && same;
      }
      if (!exact) {
        ++failures;
        ADD_FAILURE() << "operation " << n << " (DOS error " << fault.code << "): the records of " << name
                      << " are lost; not as a clean run makes them:" << differ << "\n"
                      << o.screen;
      }
    }
    if (failures > 10) break;
  }
  std::printf("fault sweep: %ld runs, %ld of %ld operations of a clean run covered, old files: %zu\n", runs,
              runs, clean.ops, covered_files.size());
}

}  // namespace
}  // namespace orv
