// orvdump --export through the built programs and the real readers of each format:
// hledger (and ledger) check the journal, bean-check the beancount file, Python's csv
// module the CSV files; the per-account totals of hledger and beancount are compared with the
// totals of the G/L lines read from the record dump of the same set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/layout.h"
#include "common/real6.h"
#include "convert/gl/gl_layouts.h"
#include "csv_reader.h"
#include "json_reader.h"
#include "support/converted_set.h"
#include "support/dir_snapshot.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv::testing {
namespace {

namespace fs = std::filesystem;

// The full path of a program on PATH, or "" when it is not installed.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path p = fs::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "";
}

#define REQUIRE_TOOL(var, name)         \
  const std::string var = OnPath(name); \
  if (var.empty()) GTEST_SKIP() << name << " is not installed (CI installs it)"

ProgramRun Orvdump(const std::vector<std::string>& args, const fs::path& cwd) {
  return RunBuilt(BuiltProgram("orvdump"), args, cwd, "");
}

// "-1234.56", "-1234.5" or "-1234" (with any text after a blank) in cents.
std::int64_t CentsOf(std::string t) {
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  t = t.substr(0, t.find(' '));
  std::size_t dot = t.find('.');
  if (dot == std::string::npos) {
    dot = t.size();
    t += '.';
  }
  EXPECT_LE(t.size() - dot, 3u) << t;
  while (t.size() - dot < 3) t += '0';
  t.erase(dot, 1);
  return std::stoll(t);
}

// The trial balance of a converted set: per account number, the debits less the credits
// of its G/L lines in cents, read from the record dump of the new .GLT (STATUS 0, or 9
// for a repaired date). Worked out apart from the export, so that a fault of the export
// shows; the one place to point at the reconciliation's own trial balance.
std::map<std::int32_t, std::int64_t> ExpectedAccountTotals(const fs::path& set_dir) {
  std::map<std::int32_t, std::int64_t> totals;
  const ProgramRun dump = Orvdump({"--new", "--format", "csv", "ACME.GLT"}, set_dir);
  EXPECT_EQ(dump.exit_code, 0) << dump.out;
  for (const auto& row : CsvRows(dump.out)) {
    if (row.at("STATUS") != "0" && row.at("STATUS") != "9") continue;
    const std::int64_t cents = std::stoll(row.at("AMOUNT"));
    totals[std::stoi(row.at("ACCOUNT_NO"))] += row.at("DR_CR") == "D" ? cents : -cents;
  }
  // A set converted by the program has the reconciliation's trial balance (its old side
  // from the backup): each account's debits less its credits there are the same totals,
  // so that what the readers print is held to the trial balance.
  const fs::path old_side = set_dir / "ACME.orv-backup" / "old";
  if (!fs::is_directory(old_side)) return totals;
  const ProgramRun report = Orvdump({"--summary", "--format", "json", "--before",
                                     old_side.string(), "--after", set_dir.string(), "ACME"},
                                    set_dir);
  EXPECT_EQ(report.exit_code, 0) << report.out.substr(0, 2000);
  std::map<std::int32_t, std::int64_t> trial;
  const Json tb = ParseJson(report.out)["proof"]["trial_balance"];
  for (const Json& a : tb.items) {
    const std::int64_t net = std::stoll(a["new_debits"].text) - std::stoll(a["new_credits"].text);
    if (net != 0) trial[std::stoi(a["account"].text)] = net;
  }
  for (const auto& [number, cents] : totals)
    if (cents != 0 && number != 0) {
      EXPECT_EQ(trial.count(number) ? trial.at(number) : 0, cents)
          << "the trial balance and the lines of account " << number;
    }
  for (const auto& [number, net] : trial) {
    EXPECT_EQ(totals.count(number) ? totals.at(number) : 0, net)
        << "the lines and the trial balance of account " << number;
  }
  return totals;
}

// Per-account totals as a reader prints them (account name -> cents), taken apart into
// the chart's accounts by number and the conversion differences.
struct ReaderTotals {
  std::map<std::int32_t, std::int64_t> by_number;
  std::int64_t differences = 0;
};

std::int32_t NumberOfAccount(const std::string& account) {
  std::string leaf = account.substr(account.rfind(':') + 1);
  leaf = leaf.substr(0, leaf.find('-'));
  return leaf[0] == 'N' ? -std::stoi(leaf.substr(1)) : std::stoi(leaf);
}

ReaderTotals SplitTotals(const std::vector<std::pair<std::string, std::string>>& rows) {
  ReaderTotals t;
  for (const auto& [account, amount] : rows) {
    std::string a = account.substr(0, account.find_last_not_of(' ') + 1);
    if (a == "Equity:Conversion-Differences")
      t.differences += CentsOf(amount);
    else
      t.by_number[NumberOfAccount(a)] += CentsOf(amount);
  }
  return t;
}

ReaderTotals HledgerTotals(const std::string& hledger, const fs::path& journal) {
  const ProgramRun r = RunBuilt(
      hledger, {"-f", journal.string(), "balance", "--flat", "--empty", "--no-total", "-O", "csv"},
      journal.parent_path(), "");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& row : CsvRows(r.out)) rows.emplace_back(row.at("account"), row.at("balance"));
  return SplitTotals(rows);
}

ReaderTotals LedgerTotals(const std::string& ledger, const fs::path& journal) {
  const ProgramRun r =
      RunBuilt(ledger,
               {"-f", journal.string(), "--strict", "--pedantic", "--flat", "--no-total",
                "--balance-format", "%(account)|%(quantity(display_total))\n", "balance"},
               journal.parent_path(), "");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::pair<std::string, std::string>> rows;
  std::stringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t bar = line.find('|');
    EXPECT_NE(bar, std::string::npos) << line;  // a warning of the strict checks
    if (bar != std::string::npos) rows.emplace_back(line.substr(0, bar), line.substr(bar + 1));
  }
  return SplitTotals(rows);
}

ReaderTotals BeancountTotals(const std::string& bean_query, const fs::path& file) {
  const ProgramRun r = RunBuilt(
      bean_query,
      {"-f", "csv", file.string(), "select account, sum(number) as total group by account"},
      file.parent_path(), "");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& row : CsvRows(r.out)) rows.emplace_back(row.at("account"), row.at("total"));
  return SplitTotals(rows);
}

// The reader's totals equal the trial balance cent for cent, account by account, and
// the conversion differences are what the lines lack to balance, with the lines of
// account 0.
void ExpectTrialBalance(const std::map<std::int32_t, std::int64_t>& expected,
                        const ReaderTotals& got, const std::string& reader) {
  std::int64_t all = 0;
  for (const auto& [number, cents] : expected) {
    all += cents;
    if (cents == 0 || number == 0) continue;
    const auto it = got.by_number.find(number);
    ASSERT_NE(it, got.by_number.end()) << reader << ": account " << number;
    EXPECT_EQ(it->second, cents) << reader << ": account " << number;
  }
  for (const auto& [number, cents] : got.by_number)
    if (cents != 0) {
      EXPECT_TRUE(expected.count(number)) << reader << ": account " << number;
    }
  // Lines of account 0 are posted to the differences too.
  const auto zero = expected.find(0);
  EXPECT_EQ(got.differences, (zero == expected.end() ? 0 : zero->second) - all) << reader;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The ledger exports of a set pass their readers' checks and give the trial balance.
void CheckLedgerExports(const fs::path& set_dir, const fs::path& out_dir) {
  REQUIRE_TOOL(hledger, "hledger");
  REQUIRE_TOOL(bean_check, "bean-check");
  REQUIRE_TOOL(bean_query, "bean-query");
  const auto expected = ExpectedAccountTotals(set_dir);

  const ProgramRun j = Orvdump(
      {"--export", "journal", "--output", (out_dir / "j").string(), "ACME", set_dir.string()},
      set_dir);
  ASSERT_EQ(j.exit_code, 0) << j.out;
  const fs::path journal = out_dir / "j" / "books.journal";
  const ProgramRun check =
      RunBuilt(hledger, {"-f", journal.string(), "--strict", "check", "accounts"}, out_dir, "");
  EXPECT_EQ(check.exit_code, 0) << check.out;
  ExpectTrialBalance(expected, HledgerTotals(hledger, journal), "hledger");
  if (const std::string ledger = OnPath("ledger"); !ledger.empty())
    ExpectTrialBalance(expected, LedgerTotals(ledger, journal), "ledger");

  const ProgramRun b = Orvdump(
      {"--export", "beancount", "--output", (out_dir / "b").string(), "ACME", set_dir.string()},
      set_dir);
  ASSERT_EQ(b.exit_code, 0) << b.out;
  const fs::path bean = out_dir / "b" / "books.beancount";
  const ProgramRun bc = RunBuilt(bean_check, {bean.string()}, out_dir, "");
  EXPECT_EQ(bc.exit_code, 0) << bc.out;
  EXPECT_EQ(bc.out, "");
  ExpectTrialBalance(expected, BeancountTotals(bean_query, bean), "beancount");
}

// Each CSV file loads with Python's csv module, every row as long as the header, one row
// per live record of its file (counted from the record dump).
void CheckCsvExport(const fs::path& set_dir, const fs::path& out_dir) {
  REQUIRE_TOOL(python, "python3");
  const ProgramRun c = Orvdump(
      {"--export", "csv", "--output", (out_dir / "c").string(), "ACME", set_dir.string()}, set_dir);
  ASSERT_EQ(c.exit_code, 0) << c.out;
  const char* const kScript =
      "import csv, glob, os, sys\n"
      "for f in sorted(glob.glob(os.path.join(sys.argv[1], '*.csv'))):\n"
      "    with open(f, encoding='utf-8', newline='') as fh:\n"
      "        rows = list(csv.reader(fh, strict=True))\n"
      "    assert all(len(r) == len(rows[0]) for r in rows), f\n"
      "    assert rows[0][0] == 'RECORD', f\n"
      "    print(os.path.basename(f), len(rows) - 1)\n";
  const ProgramRun py = RunBuilt(python, {"-c", kScript, (out_dir / "c").string()}, out_dir, "");
  ASSERT_EQ(py.exit_code, 0) << py.out;
  std::map<std::string, long> rows;
  std::stringstream lines(py.out);
  for (std::string name; lines >> name;) lines >> rows[name];
  const std::map<std::string, std::string> kFiles = {
      {"accounts.csv", "ACME.GLA"},  {"gl-lines.csv", "ACME.GLT"}, {"vendors.csv", "ACME.APA"},
      {"customers.csv", "ACME.ARA"}, {"ap-items.csv", "ACME.APT"}, {"ar-items.csv", "ACME.ART"},
      {"employees.csv", "ACME.PRA"}, {"pays.csv", "ACME.PRT"}};
  for (const auto& [csv, file] : kFiles) {
    if (!fs::exists(set_dir / file)) {
      EXPECT_FALSE(rows.count(csv)) << csv;
      continue;
    }
    const ProgramRun dump = Orvdump({"--new", "--format", "csv", file}, set_dir);
    ASSERT_EQ(dump.exit_code, 0) << dump.out;
    long live = 0;
    for (const auto& row : CsvRows(dump.out))
      live += row.at("STATUS") == "0" || row.at("STATUS") == "9";
    EXPECT_EQ(rows[csv], live) << csv;
  }
}

class SampleSetExport : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(SampleSetExport, ReadersCheckTheBooksAndTheirTotalsAreTheTrialBalance) {
  ConvertedSet books;
  ASSERT_NO_FATAL_FAILURE(books.MakeAndConvert(GetParam(), "yy"));
  ScratchDir out;
  CheckLedgerExports(books.set.path(), out.path());
  CheckCsvExport(books.set.path(), out.path());
}

INSTANTIATE_TEST_SUITE_P(EveryOption, SampleSetExport,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--unusual"},
                                           std::vector<std::string>{"--stale-tax-tables"},
                                           std::vector<std::string>{"--unusual-batches"},
                                           std::vector<std::string>{"--duplicate-account"},
                                           std::vector<std::string>{"--scale", "2500"}));

// A converted set's new files written from field values: names and texts that the ledger
// syntaxes cannot hold as they stand, an account number twice, a type letter the groups
// do not know, lines of account 0 and of an account outside the chart, a batch that does
// not balance, a batch of 150 lines that balances only as a whole and one of 99 lines.
struct Fixture {
  ScratchDir set;
  std::vector<Bytes> glt{Bytes(NewGlt::kSize, 0)};

  static Bytes Account(std::int32_t no, const std::string& name_cp437, char type,
                       std::int64_t cents) {
    Bytes r(NewGla::kSize, 0);
    rec::SetInt32(r.data(), NewGla::ACCOUNT_NO, no);
    rec::SetText(r.data(), NewGla::ACCOUNT_NAME, name_cp437);
    rec::SetByte(r.data(), NewGla::ACCOUNT_TYPE, static_cast<std::uint8_t>(type));
    rec::SetReal6(r.data(), NewGla::BALANCE, Real6::FromDouble(static_cast<double>(cents)));
    return r;
  }
  void Line(std::int32_t entry, int day, const std::string& description, const std::string& ref,
            std::int32_t account, char dr_cr, std::int64_t cents) {
    Bytes r(NewGlt::kSize, 0);
    rec::SetInt32(r.data(), NewGlt::ENTRY_NO, entry);
    rec::SetByte(r.data(), NewGlt::SOURCE, 'G');
    rec::SetInt32(r.data(), NewGlt::TRANS_DATE, DayNumberOf(day, 3, 1988));
    rec::SetText(r.data(), NewGlt::DESCRIPTION, description);
    rec::SetText(r.data(), NewGlt::REF_CODE, ref);
    rec::SetText(r.data(), NewGlt::LINE_TEXT, "TEXT");
    rec::SetInt32(r.data(), NewGlt::ACCOUNT_NO, account);
    rec::SetByte(r.data(), NewGlt::DR_CR, static_cast<std::uint8_t>(dr_cr));
    rec::SetReal6(r.data(), NewGlt::AMOUNT, Real6::FromDouble(static_cast<double>(cents)));
    rec::SetByte(r.data(), NewGlt::LINE_MARK, ' ');
    glt.push_back(r);
  }
  void Write() {
    Bytes header(NewGla::kSize, 0);
    rec::SetText(header.data(), GlaHeader::TITLE_1, "CAF\x90 & CO");
    set.WriteRecords(
        "ACME.GLA",
        {header,
         Account(1000,
                 "CAF\x90 \x9A"
                 "BER: CASH  (1)",
                 'A', 12345),
         Account(1010, "PETTY CASH", 'A', 100), Account(1010, "PETTY, STORE 2", 'A', 200),
         Account(2000, "PAYABLES", 'L', -500), Account(-9, "MINUS NINE", 'X', 0),
         Account(1299, "TOTAL", '1', 0), Account(4000, "SALES", 'I', 0)});
    Bytes h(NewGlt::kSize, 0);
    rec::SetInt32(h.data(), GltHeader::BATCH_COUNT, 6);
    glt[0] = h;
    set.WriteRecords("ACME.GLT", glt);
  }
};

TEST(ExportFixture, NamesTextsAndLinesThatDoNotBalanceAreKept) {
  Fixture f;
  // Batch 1: balances; a description with ';' and a leading '(' , a code with ')', a
  // line of another date.
  f.Line(101, 1, "(NOTE) RENT; MARCH", "A)B", 1000, 'D', 10000);
  f.Line(102, 2, "(NOTE) RENT; MARCH", "A)B", 2000, 'C', 10000);
  // Batch 2: does not balance; a line of account 0, one outside the chart, one to -9.
  f.Line(201, 3, "ODD LINES", "", 1010, 'D', 5000);
  f.Line(202, 3, "ODD LINES", "", 0, 'C', 1500);
  f.Line(203, 3, "ODD LINES", "", 7777, 'C', 2500);
  f.Line(204, 3, "ODD LINES", "", -9, 'C', 700);
  // Batch 3: 150 lines, entries 301 to 399 and 400 to 450, balancing only as a whole.
  for (int line = 1; line <= 150; ++line)
    f.Line(300 + line, 4, "LONG BATCH", "", line == 150 ? 4000 : 1000, line == 150 ? 'C' : 'D',
           line == 150 ? 149 * 100 : 100);
  // Batch 4 (entries from 401, below the last of batch 3): balances.
  f.Line(401, 5, "NEXT", "", 1000, 'D', 1);
  f.Line(402, 5, "NEXT", "", 4000, 'C', 1);
  // Batch 5 of 99 lines (501 to 599), then batch 6 from 601: two batches.
  for (int line = 1; line <= 99; ++line)
    f.Line(500 + line, 6, "FULL BATCH", "", line == 99 ? 4000 : 1000, line == 99 ? 'C' : 'D',
           line == 99 ? 98 : 1);
  f.Line(601, 7, "AFTER IT", "", 1000, 'D', 2);
  f.Line(602, 7, "AFTER IT", "", 4000, 'C', 2);
  f.Write();
  ScratchDir out;
  CheckLedgerExports(f.set.path(), out.path());

  const std::string journal = ReadText(out / "j" / "books.journal");
  EXPECT_NE(journal.find("account Assets:1000-CAF\u00c9-\u00dcBER-CASH-1\n"), std::string::npos);
  EXPECT_NE(journal.find("; name: CAF\u00c9 \u00dcBER: CASH  (1)"), std::string::npos);
  EXPECT_NE(journal.find("also-named: PETTY\uff0c STORE 2"), std::string::npos);
  EXPECT_NE(journal.find("account Equity:Type-X:N9-MINUS-NINE"), std::string::npos);
  EXPECT_NE(journal.find("account Equity:Subtotal-Lines:1299-TOTAL"), std::string::npos);
  EXPECT_NE(journal.find("account Equity:Not-In-Chart:7777"), std::string::npos);
  EXPECT_NE(
      journal.find("1988-03-01 (A\uff09B) \uff08NOTE) RENT\uff1b MARCH  ; batch: 1, source: G\n"),
      std::string::npos);
  EXPECT_NE(journal.find("date:1988-03-02"), std::string::npos);
  EXPECT_EQ(Occurrences(journal, "; batch: 5,"), 1u);  // 99 lines, then the next batch
  EXPECT_EQ(Occurrences(journal, "; batch: 6,"), 1u);
  EXPECT_EQ(Occurrences(journal, "; batch: 3,"), 1u);             // the long batch stays one
  EXPECT_EQ(Occurrences(journal, "conversion-difference:"), 1u);  // batch 2 only
  EXPECT_NE(journal.find("Equity:Conversion-Differences  -15.00 USD  ; entry: 202"),
            std::string::npos);  // the line of account 0, kept with its amount

  CheckCsvExport(f.set.path(), out.path());
  const std::string accounts = ReadText(out / "c" / "accounts.csv");
  EXPECT_NE(accounts.find(",1000,CAF\u00c9 \u00dcBER: CASH  (1),A,123.45,"), std::string::npos)
      << accounts;
  EXPECT_NE(accounts.find(",1010,\"PETTY, STORE 2\",A,2.00,"), std::string::npos);
  EXPECT_NE(ReadText(out / "c" / "gl-lines.csv")
                .find(",101,G,1988-03-01,(NOTE) RENT; MARCH,A)B,TEXT,1000,D,100.00,\" \"\r\n"),
            std::string::npos);

  const std::string bean = ReadText(out / "b" / "books.beancount");
  EXPECT_NE(bean.find("* \"(NOTE) RENT; MARCH\"\n  batch: 1\n  source: \"G\"\n  ref: \"A)B\"\n"),
            std::string::npos);
  EXPECT_NE(bean.find("name: \"CAF\u00c9 \u00dcBER: CASH  (1)\""), std::string::npos);

  // The difference is listed on standard error and in the summary.
  const ProgramRun again = Orvdump(
      {"--export", "journal", "--output", (out / "again").string(), "ACME", f.set.path().string()},
      f.set.path());
  ASSERT_EQ(again.exit_code, 0) << again.out;
  EXPECT_NE(again.out.find("batch 2 (entries 201 to 204, 1988-03-03 ODD LINES) does not balance: "
                           "debits 50.00, credits 47.00; -3.00 posted to "
                           "Equity:Conversion-Differences"),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("G/L line 202 (record 4, credit 15.00) has account 0"),
            std::string::npos);
  const std::string summary = ReadText(out / "again" / "export-summary.txt");
  EXPECT_NE(summary.find("batch 2 (entries 201 to 204"), std::string::npos);
  EXPECT_NE(summary.find("Batches that do not balance: 1; -3.00 posted"), std::string::npos);
  EXPECT_NE(summary.find("in 6 transactions (one per batch; the file's header counts 6"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("account 1010 stands twice in the chart"), std::string::npos);
}

// What the export refuses: nothing is written, and the exit status is 2.
TEST(ExportRefuses, OldSetsAndOutputFoldersThatWouldOverwrite) {
  ScratchDir old_set;
  ASSERT_EQ(
      RunBuilt(BuiltProgram("mkdataset"), {old_set.path().string()}, old_set.path(), "").exit_code,
      0);
  ScratchDir out;
  ProgramRun r = Orvdump(
      {"--export", "journal", "--output", (out / "x").string(), "ACME", old_set.path().string()},
      out.path());
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_NE(r.out.find("is not converted: it holds files of the old version: ACME.APC"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(out / "x"));

  ConvertedSet books;
  ASSERT_NO_FATAL_FAILURE(books.MakeAndConvert({}, "nn"));
  const fs::path dir = books.set.path();
  const auto before = TakeSnapshot(dir);

  // A file of the user's in the output folder is never replaced.
  out.Write("books.beancount", Bytes{'m', 'i', 'n', 'e'});
  r = Orvdump({"--export", "beancount", "--output", out.path().string(), "ACME", dir.string()},
              out.path());
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_NE(r.out.find("already holds books.beancount; nothing was written"), std::string::npos);
  EXPECT_EQ(out.Read("books.beancount"), (Bytes{'m', 'i', 'n', 'e'}));
  EXPECT_FALSE(out.Exists("export-summary.txt"));

  // Never into the set's own folder or its backup.
  for (const fs::path& target : {dir, dir / "ACME.orv-backup" / "x"}) {
    r = Orvdump({"--export", "csv", "--output", target.string(), "ACME", dir.string()}, out.path());
    EXPECT_EQ(r.exit_code, 2) << r.out;
  }
  EXPECT_EQ(TakeSnapshot(dir), before);

  // A new file cut short: the books would not be whole.
  ScratchDir cut;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) fs::copy_file(e.path(), cut / e.path().filename().string());
  Bytes glt = cut.Read("ACME.GLT");
  glt.resize(glt.size() - 10);
  cut.Write("ACME.GLT", glt);
  r = Orvdump(
      {"--export", "journal", "--output", (out / "z").string(), "ACME", cut.path().string()},
      out.path());
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_NE(r.out.find("cannot be read as the new version's files"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(out / "z"));

  // A set whose conversion has not finished.
  std::ofstream(dir / "ACME.orv-backup" / "state", std::ios::trunc) << "in progress\nnow\n";
  r = Orvdump({"--export", "journal", "--output", (out / "y").string(), "ACME", dir.string()},
              out.path());
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_NE(r.out.find("has not finished"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(out / "y"));
}

}  // namespace
}  // namespace orv::testing
