// The Accounts Payable and Accounts Receivable groups as the user meets them: the built
// convert in stream mode on the sample data set, with both answers to the number
// questions.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/layout.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::BuiltProgram;
using testing::Bytes;
using testing::RunBuilt;
using testing::ScratchDir;

// The sample set, keeping only the files with the given extensions.
void MakeSample(const ScratchDir& d, const std::set<std::string>& keep) {
  auto made = RunBuilt(BuiltProgram("mkdataset"), {d.path().string()}, d.path(), "");
  ASSERT_EQ(made.exit_code, 0) << made.out;
  for (const std::string& name : d.Files()) {
    if (!keep.count(std::filesystem::path(name).extension().string()))
      std::filesystem::remove(d / name);
  }
}

std::vector<Bytes> DataRecords(const ScratchDir& d, const std::string& name, std::size_t size,
                               int headers) {
  std::vector<Bytes> recs = d.Records(name, size);
  recs.erase(recs.begin(), recs.begin() + std::min<std::size_t>(headers, recs.size()));
  return recs;
}

std::string Text(const Bytes& r, const Field& f) { return rec::GetText(r.data(), f); }

// The new number of each old account number, from the old account file and the new one
// (whose records follow the live old records in order).
template <typename OldLayout>
std::map<std::int16_t, std::string> NewNumbers(const std::vector<Bytes>& old_accounts,
                                               const std::vector<Bytes>& new_accounts,
                                               const Field& old_number, const Field& new_number) {
  std::map<std::int16_t, std::string> numbers;
  std::size_t n = 1;  // new record 0 is the header
  for (const Bytes& o : old_accounts) {
    if (rec::GetInt16(o.data(), OldLayout::DELETED) != 0) continue;
    EXPECT_LT(n, new_accounts.size());
    if (n >= new_accounts.size()) break;
    numbers.emplace(rec::GetInt16(o.data(), old_number), Text(new_accounts[n++], new_number));
  }
  EXPECT_EQ(n, new_accounts.size());
  return numbers;
}

struct ApOutcome {
  std::string screen;
  std::vector<std::string> vendor_numbers;  // of the new vendor file, in order
};

// Converts the A/P files of the sample with the given answer to the vendor question and
// checks that every transaction carries the number its vendor got in the vendor file.
ApOutcome ConvertApSample(const std::string& answer) {
  ScratchDir d;
  MakeSample(d, {".APV", ".APC", ".APT"});
  const std::vector<Bytes> old_vendors = DataRecords(d, "ACME.APV", OldApv::kSize, 1);
  const std::vector<Bytes> old_lines = DataRecords(d, "ACME.APT", OldApt::kSize, 2);
  auto r = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n" + answer);
  EXPECT_EQ(r.exit_code, 0);

  ApOutcome out{r.out, {}};
  const std::vector<Bytes> vendors = d.Records("ACME.APA", NewApa::kSize);
  for (std::size_t i = 1; i < vendors.size(); ++i)
    out.vendor_numbers.push_back(Text(vendors[i], NewApa::VENDOR_NO));
  const auto numbers =
      NewNumbers<OldApv>(old_vendors, vendors, OldApv::VENDOR_NO, NewApa::VENDOR_NO);

  // Each live old line gave one new record, in order; a payment record follows a paid
  // batch and carries the vendor of the record before it.
  const std::vector<Bytes> lines = d.Records("ACME.APT", NewApt::kSize);
  std::size_t n = 1;
  std::string last_vendor;
  int payments = 0;
  for (const Bytes& o : old_lines) {
    if (rec::GetInt16(o.data(), OldApt::DELETED) != 0) continue;
    if (n >= lines.size()) break;
    const std::string vendor = numbers.at(rec::GetInt16(o.data(), OldApt::VENDOR_NO));
    EXPECT_EQ(Text(lines[n], NewApt::VENDOR_NO), vendor) << "new record " << n;
    EXPECT_FALSE(vendor.empty());
    ++n;
    while (n < lines.size() &&
           rec::GetText(LineOf(lines[n].data(), NewApt::LINE_1), TransactionLine::DESCRIPTION)
                   .rfind("A/P Payment", 0) == 0) {
      EXPECT_EQ(Text(lines[n], NewApt::VENDOR_NO), vendor);
      EXPECT_EQ(rec::GetText(LineOf(lines[n].data(), NewApt::LINE_1), TransactionLine::DESCRIPTION),
                "A/P Payment, Vendor#" + vendor);
      ++payments;
      ++n;
    }
  }
  EXPECT_EQ(n, lines.size());
  EXPECT_EQ(payments, 7);
  EXPECT_EQ(rec::GetInt32(lines.at(0).data(), NewTransactionHeader::BATCH_COUNT), 18);
  EXPECT_TRUE(d.Exists("ACME.APF"));
  EXPECT_FALSE(d.Exists("ACME.APV"));  // deleted at the end of the run
  EXPECT_FALSE(d.Exists("ACME.APC"));
  return out;
}

TEST(ConvertProgramAp, VendorNumbersMadeAlphabeticReachTheTransactions) {
  const ApOutcome out = ConvertApSample("y");
  EXPECT_EQ(out.vendor_numbers,
            (std::vector<std::string>{"SMITH", "SMITH2", "SMITHE", "SMITH3", "ACE HA", "ACME P",
                                      "ACME Q", "PRAIRI", "LINCOL", "JONESC", "JONESD"}));
  EXPECT_NE(out.screen.find("\nCONVERT VENDOR ACCOUNTS:13\n"), std::string::npos) << out.screen;
  EXPECT_NE(out.screen.find("\nCONVERT A/P CONFIGURATION: Initializing checkwriting parameters.\n"),
            std::string::npos);
  EXPECT_NE(out.screen.find("\nCONVERT A/P TRANSACTION:15\n"), std::string::npos);
}

TEST(ConvertProgramAp, VendorNumbersKeptAsTextReachTheTransactions) {
  const ApOutcome out = ConvertApSample("n");
  ASSERT_EQ(out.vendor_numbers.size(), 11u);
  EXPECT_EQ(out.vendor_numbers.front(), "    10");
  EXPECT_EQ(out.vendor_numbers.back(), "    20");
}

TEST(ConvertProgramAp, EnterAnswersYes) {
  const ApOutcome out = ConvertApSample("\n");
  ASSERT_FALSE(out.vendor_numbers.empty());
  EXPECT_EQ(out.vendor_numbers.front(), "SMITH");
}

}  // namespace
}  // namespace orv
