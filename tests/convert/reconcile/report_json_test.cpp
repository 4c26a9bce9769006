// The JSON report as programs read it: every report, of the run and of orvdump, on sets
// with every kind of file, some files or a fault, is valid under docs/report.schema.json
// and lists the same checks; host names that are not UTF-8 keep their bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/reconcile/json_out.h"
#include "support/converted_set.h"
#include "support/report_schema.h"
#include "tools/json_reader.h"

namespace orv::testing {
namespace {

// Opened in binary so the bytes arrive unchanged. A file that can't be opened gives an empty
// string, so a missing report shows up only in what the caller does with the text.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each byte that belongs to no valid sequence gets its own U+FFFD (ef bf bd), so the count
// matters: the two bytes e2 82 become two marks and the surrogate ed a0 80 becomes three.
// Characters that need a JSON escape are still valid UTF-8, and 7f passes through as it is.
TEST(ReportJson, StringsAreUtf8WithEachStrayByteReplaced) {
  const struct {
    std::string bytes, json;
    bool valid;
  } cases[] = {
      {"ACME.GLT", "\"ACME.GLT\"", true},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\"", true},
      {"\xe2\x82\xac 5", "\"\xe2\x82\xac 5\"", true},
      {"\xf0\x9f\x93\x92", "\"\xf0\x9f\x93\x92\"", true},
      {"a\xff"
       "b",
       "\"a\xef\xbf\xbd"
       "b\"",
       false},
      {"\x82\x41",
       "\"\xef\xbf\xbd"
       "A\"",
       false},                                              // a code-page 437 letter
      {"\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\"", false},  // cut short
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\"", false},  // overlong
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false},  // surrogate
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false},
      {"say \"x\"\\\n\t\x7f", "\"say \\\"x\\\"\\\\\\n\\t\x7f\"", true},
  };
  for (const auto& c : cases) {
    std::string out;
    reconcile::AppendJsonString(out, c.bytes);
    EXPECT_EQ(out, c.json) << c.bytes;
    EXPECT_EQ(reconcile::IsValidUtf8(c.bytes), c.valid) << c.bytes;
  }
  // The hex member is added only when the name is not valid UTF-8, and it holds the whole name,
  // not just the stray byte: the 7 bytes of /tmp/b plus ff give 14 digits.
  std::string member;
  reconcile::AppendHostName(member, "dir", "/tmp/b\xff");
  EXPECT_EQ(member, "\"dir\":\"/tmp/b\xef\xbf\xbd\",\"dir_bytes\":\"2f746d702f62ff\"");
  member.clear();
  reconcile::AppendHostName(member, "file", "ACME.GLT");
  EXPECT_EQ(member, "\"file\":\"ACME.GLT\"");
}

// What is done to the converted set before it is compared.
struct SetCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<std::string> mkdataset;
  const char* answers;
  std::vector<std::string> old_files_kept;  // empty: all of them
  // Runs once the conversion has written its own report and before orvdump compares; null leaves
  // the set as converted.
  void (*after)(const ScratchDir& set);
  // What orvdump must find. The run's own report is balanced in every case, since it was written
  // before the change.
  bool balanced;
};

const SetCase kSets[] = {
    {"Plain", {}, "yy", {}, nullptr, true},
    {"OtherAnswers", {}, "nn", {}, nullptr, true},
    {"Unusual", {"--unusual"}, "yy", {}, nullptr, true},
    {"GlOnly", {}, "", {"ACME.CHR", "ACME.GLT"}, nullptr, true},
    {"PayrollOnly",
     {},
     "yy",
     {"ACME.PRF", "ACME.PRK", "ACME.TAX", "ACME.EMP", "ACME.PRT"},
     nullptr,
     true},
    {"NewFileGone",
     {},
     "yy",
     {},
     [](const ScratchDir& d) { std::filesystem::remove(d / "ACME.ART"); },
     false},
    {"NewFileCut",
     {},
     "yy",
     {},
     [](const ScratchDir& d) {
       // Cuts off less than one record, so the file ends inside its last one. The size is
       // unsigned: a file under 3 bytes would wrap around here.
       Bytes f = d.Read("ACME.GLT");
       f.resize(f.size() - 3);
       d.Write("ACME.GLT", f);
     },
     false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SetCase.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class EveryReport : public ::testing::TestWithParam<SetCase> {};

TEST_P(EveryReport, IsValidUnderTheSchemaWithTheSameChecks) {
  ORV_SKIP_WITHOUT_SCHEMA_VALIDATOR();
  const SetCase& c = GetParam();
  ConvertedSet s;
  std::vector<std::string> args = c.mkdataset;
  args.push_back(s.old_files.path().string());
  ASSERT_EQ(RunBuilt(BuiltProgram("mkdataset"), args, s.old_files.path(), "").exit_code, 0);
  // Must come before the conversion, so that the run itself sees only the files kept.
  if (!c.old_files_kept.empty())
    for (const std::string& name : s.old_files.Files())
      if (std::find(c.old_files_kept.begin(), c.old_files_kept.end(), name) ==
          c.old_files_kept.end())
        std::filesystem::remove(s.old_files / name);
  s.Convert(c.answers);
  // A fatal failure inside a helper returns only from that helper, so the test has to stop itself
  // here.
  if (HasFatalFailure()) return;
  if (c.after) c.after(s.set);

  const std::filesystem::path run_report = s.set / "ACME.orv-backup" / "report.json";
  const std::filesystem::path dump_report = s.set / "orvdump.json";
  const ProgramRun dump =
      RunBuilt(BuiltProgram("orvdump"),
               {"--summary", "--format", "json", "--before", s.old_files.path().string(), "--after",
                s.set.path().string(), "ACME"},
               s.set.path(), "");
  EXPECT_EQ(dump.exit_code, c.balanced ? 0 : 1);
  {
    // The block closes the stream, so the whole report is on disk before the validator opens it.
    std::ofstream out(dump_report, std::ios::binary);
    out << dump.out;
  }
  EXPECT_EQ(SchemaFaults({run_report, dump_report}), "");

  // The same checks in the same order, whatever files the set holds.
  const Json run = ParseJson(ReadText(run_report));
  const Json mine = ParseJson(dump.out);
  EXPECT_TRUE(run["balanced"].boolean) << "the run itself converted correctly";
  EXPECT_EQ(mine["balanced"].boolean, c.balanced);
  // A second set with all its files, converted without changes, supplies the list of checks to
  // compare with.
  ConvertedSet full;
  ASSERT_EQ(RunBuilt(BuiltProgram("mkdataset"), {full.old_files.path().string()},
                     full.old_files.path(), "")
                .exit_code,
            0);
  full.Convert("yy");
  if (HasFatalFailure()) return;
  const Json all = ParseJson(ReadText(full.set / "ACME.orv-backup" / "report.json"));
  // Fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(mine["checks"].items.size(), all["checks"].items.size());
  for (std::size_t i = 0; i < all["checks"].items.size(); ++i)
    EXPECT_EQ(mine["checks"].items[i]["id"].text, all["checks"].items[i]["id"].text);
}

INSTANTIATE_TEST_SUITE_P(Sets, EveryReport, ::testing::ValuesIn(kSets),
                         [](const auto& info) { return std::string(info.param.name); });

// Folders whose names are not UTF-8: the report stands valid, and their bytes are kept.
TEST(ReportJson, FoldersNamedInAnotherCharacterSet) {
  ORV_SKIP_WITHOUT_SCHEMA_VALIDATOR();
  ScratchDir top;
  // 82 is a continuation byte with nothing before it and ff never occurs in UTF-8, so both folder
  // names are invalid.
  const std::filesystem::path before = top / "b\x82";
  const std::filesystem::path after = top / "a\xff";
  std::filesystem::create_directories(before);
  ASSERT_EQ(RunBuilt(BuiltProgram("mkdataset"), {before.string()}, top.path(), "").exit_code, 0);
  // The conversion works in the copy, which leaves the old files in the first folder for orvdump
  // to compare with.
  std::filesystem::copy(before, after);
  ASSERT_EQ(RunBuilt(BuiltProgram("convert"), {}, after, "ACME\nyy").exit_code, 0);
  const ProgramRun dump = RunBuilt(BuiltProgram("orvdump"),
                                   {"--summary", "--format", "json", "--before", before.string(),
                                    "--after", after.string(), "ACME"},
                                   top.path(), "");
  EXPECT_EQ(dump.exit_code, 0) << dump.out;
  {
    std::ofstream out(top / "r.json", std::ios::binary);
    out << dump.out;
  }
  EXPECT_EQ(SchemaFaults({top / "r.json", after / "ACME.orv-backup" / "report.json"}), "");
  const Json j = ParseJson(dump.out);
  EXPECT_EQ(j["old"]["dir"].text, (top / "b\xef\xbf\xbd").string());
  std::string hex;
  // The bytes must be unsigned: 82 as a negative char would index before the table. Here it gives
  // "8" and then "2".
  for (const unsigned char ch : before.string()) {
    static constexpr char kHex[] = "0123456789abcdef";
    hex += kHex[ch >> 4];
    hex += kHex[ch & 15];
  }
  EXPECT_EQ(j["old"]["dir_bytes"].text, hex);
  // The folder's bad name does not spread to its files: their own names are valid, so they carry
  // no hex member.
  EXPECT_FALSE(j["new"]["files"].items[0].Has("file_bytes"));
}

}  // namespace
}  // namespace orv::testing
