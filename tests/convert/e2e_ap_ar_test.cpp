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
#include "convert/ar/ar_layouts.h"
#include "support/run_program.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::BuiltProgram;
using testing::Bytes;
using testing::RunBuilt;
using testing::ScratchDir;

std::string Text(const Bytes& r, const Field& f) { return rec::GetText(r.data(), f); }
// Reads the description of a record's first line. CheckTransactions uses it for A/R records as
// well, so it relies on NewApt::LINE_1 fitting both layouts.
std::string LineText(const Bytes& r) {
  return rec::GetText(LineOf(r.data(), NewApt::LINE_1), TransactionLine::DESCRIPTION);
}

// The sample set with the files of the given extensions, converted by the built program
// with the keys typed; the old files are kept for the checks.
struct SampleRun {
  ScratchDir d;
  std::map<std::string, std::vector<Bytes>> old;  // data records of each old file
  std::string screen;

  // Builds the sample set, drops the files whose extension is not in `keep`, saves the old records
  // and then converts. The records have to be read first, because the run deletes ACME.APV and
  // ACME.CUS and puts new files under the names ACME.APT and ACME.ART.
  SampleRun(const std::set<std::string>& keep, const std::string& keys) {
    auto made = RunBuilt(BuiltProgram("mkdataset"), {d.path().string()}, d.path(), "");
    EXPECT_EQ(made.exit_code, 0) << made.out;
    for (const std::string& name : d.Files()) {
      if (!keep.count(std::filesystem::path(name).extension().string()))
        std::filesystem::remove(d / name);
    }
    Keep(".APV", OldApv::kSize, 1);
    Keep(".APT", OldApt::kSize, 2);
    Keep(".CUS", OldCus::kSize, 1);
    Keep(".ART", OldArt::kSize, 2);
    // ACME and Enter answer the file name prompt; `keys` then answers the yes/no questions in the
    // order they are asked.
    auto r = RunBuilt(BuiltProgram("convert"), {}, d.path(), "ACME\n" + keys);
    EXPECT_EQ(r.exit_code, 0);
    screen = r.out;
  }

  // Stores the data records under the extension, without the leading header records: one in
  // account files, two in transaction files. A file that is not in the set gets no entry, so
  // old.at() on it throws.
  void Keep(const std::string& ext, std::size_t size, int headers) {
    if (!d.Exists("ACME" + ext)) return;
    std::vector<Bytes> recs = d.Records("ACME" + ext, size);
    recs.erase(recs.begin(), recs.begin() + std::min<std::size_t>(headers, recs.size()));
    old[ext] = recs;
  }

  // The numbers of a new account file, in order.
  std::vector<std::string> Numbers(const std::string& name, std::size_t size,
                                   const Field& number) const {
    std::vector<std::string> out;
    const std::vector<Bytes> recs = d.Records(name, size);
    for (std::size_t i = 1; i < recs.size(); ++i) out.push_back(Text(recs[i], number));
    return out;
  }

  // The new number of each old number: the new account records follow the live old
  // ones in order.
  std::map<std::int16_t, std::string> NewNumbers(const std::string& old_ext,
                                                 const Field& old_number,
                                                 const std::vector<std::string>& numbers) const {
    std::map<std::int16_t, std::string> map;
    std::size_t n = 0;
    for (const Bytes& o : old.at(old_ext)) {
      if (rec::GetInt16(o.data(), OldApv::DELETED) != 0) continue;  // offset 0 in every old file
      if (n >= numbers.size()) break;
      // Deleted accounts use up no new number. The first live sample vendor, 10, maps to SMITH
      // when the answer is yes and to "    10" when it is no. emplace keeps the first entry if an
      // old number comes twice, but n moves on all the same.
      map.emplace(rec::GetInt16(o.data(), old_number), numbers[n++]);
    }
    EXPECT_EQ(n, numbers.size());
    return map;
  }

  // Each live old transaction gave one new record, in order, carrying `expected` of its
  // old number; A/P payment records follow a paid batch with the vendor of the record
  // before. Returns the number of payment records.
  int CheckTransactions(const std::string& old_ext, const Field& old_number,
                        const std::string& new_name, const Field& new_number,
                        const std::map<std::int16_t, std::string>& expected) const {
    // Both transaction files are cut with the A/P record size, so the A/R record must be as long;
    // the next check fails if the file is not a whole number of such records.
    const std::vector<Bytes> lines = d.Records(new_name, NewApt::kSize);
    EXPECT_EQ(d.Read(new_name).size(), lines.size() * NewApt::kSize);
    std::size_t n = 1;
    int payments = 0;
    for (const Bytes& o : old.at(old_ext)) {
      if (rec::GetInt16(o.data(), OldApt::DELETED) != 0) continue;
      if (n >= lines.size()) break;
      // at() throws for a transaction whose old number has no live account, which fails the test.
      const std::string number = expected.at(rec::GetInt16(o.data(), old_number));
      EXPECT_EQ(Text(lines[n], new_number), number) << new_name << " record " << n;
      EXPECT_FALSE(number.empty());
      // Steps past the transaction itself, then past the payment records behind it; rfind at
      // position 0 is a prefix test. A transaction at record 3 followed by one payment leaves n at
      // 5 and adds 1 to payments.
      for (++n; n < lines.size() && LineText(lines[n]).rfind("A/P Payment", 0) == 0;
           ++n, ++payments) {
        EXPECT_EQ(Text(lines[n], new_number), number);
        EXPECT_EQ(LineText(lines[n]), "A/P Payment, Vendor#" + number);
      }
    }
    EXPECT_EQ(n, lines.size()) << new_name;
    return payments;
  }

  // Follows the numbers from the new vendor file through the old one to the transactions, and
  // returns them so that each test can compare them with its own list. Needs .APV and .APT in the
  // set.
  std::vector<std::string> CheckAp() const {
    const std::vector<std::string> vendors = Numbers("ACME.APA", NewApa::kSize, NewApa::VENDOR_NO);
    const auto map = NewNumbers(".APV", OldApv::VENDOR_NO, vendors);
    EXPECT_EQ(CheckTransactions(".APT", OldApt::VENDOR_NO, "ACME.APT", NewApt::VENDOR_NO, map), 7);
    EXPECT_EQ(rec::GetInt32(d.Records("ACME.APT", NewApt::kSize).at(0).data(),
                            NewTransactionHeader::BATCH_COUNT),
              18);
    EXPECT_TRUE(d.Exists("ACME.APF"));
    EXPECT_FALSE(d.Exists("ACME.APV"));  // deleted at the end of the run
    EXPECT_FALSE(d.Exists("ACME.APC"));
    return vendors;
  }

  std::vector<std::string> CheckAr() const {
    const std::vector<std::string> customers =
        Numbers("ACME.ARA", NewAra::kSize, NewAra::CUSTOMER_NO);
    const auto map = NewNumbers(".CUS", OldCus::CUSTOMER_NO, customers);
    EXPECT_EQ(CheckTransactions(".ART", OldArt::CUSTOMER_NO, "ACME.ART", NewArt::CUSTOMER_NO, map),
              0);
    EXPECT_EQ(rec::GetInt32(d.Records("ACME.ART", NewArt::kSize).at(0).data(),
                            NewTransactionHeader::BATCH_COUNT),
              6);
    EXPECT_EQ(d.Records("ACME.ARF", NewArf::kSize).size(), 2u);
    EXPECT_FALSE(d.Exists("ACME.CUS"));  // deleted at the end of the run
    return customers;
  }
};

const std::set<std::string> kApFiles = {".APV", ".APC", ".APT"};
const std::set<std::string> kApArFiles = {".APV", ".APC", ".APT", ".ARF", ".CUS", ".ART"};

// Listed in record order, one for each entry of kTextVendors at the same position, so SMITH2
// belongs to vendor 11. The numbers are at most six characters and differ within the list.
const std::vector<std::string> kAlphaVendors = {"SMITH",  "SMITH2", "SMITHE", "SMITH3",
                                                "ACE HA", "ACME P", "ACME Q", "PRAIRI",
                                                "LINCOL", "JONESC", "JONESD"};
const std::vector<std::string> kAlphaCustomers = {"ACME C", "ACME D", "SMITH",
                                                  "BAKERS", "PRAIRI", "LINCOL"};
// Numbers kept as text are right-aligned in six columns: 10 gets four blanks in front, 100 gets
// three.
const std::vector<std::string> kTextVendors = {"    10", "    11", "    12", "    13",
                                               "    14", "    15", "    16", "    17",
                                               "    18", "    19", "    20"};
const std::vector<std::string> kTextCustomers = {"   100", "   101", "   102",
                                                 "   103", "   104", "   105"};

TEST(ConvertProgramApAr, VendorNumbersMadeAlphabeticReachTheTransactions) {
  SampleRun r(kApFiles, "y");
  EXPECT_EQ(r.CheckAp(), kAlphaVendors);
  // The counter stops at 13 although eleven vendors come out, so it is not a count of the new
  // accounts. The line breaks on both sides pin the whole line.
  EXPECT_NE(r.screen.find("\nCONVERT VENDOR ACCOUNTS:13\n"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("\nCONVERT A/P CONFIGURATION: Initializing checkwriting parameters.\n"),
            std::string::npos);
  EXPECT_NE(r.screen.find("\nCONVERT A/P TRANSACTION:15\n"), std::string::npos);
}

TEST(ConvertProgramApAr, VendorNumbersKeptAsTextReachTheTransactions) {
  SampleRun r(kApFiles, "n");
  EXPECT_EQ(r.CheckAp(), kTextVendors);
}

TEST(ConvertProgramApAr, EnterAnswersYes) {
  SampleRun r(kApFiles, "\n");
  EXPECT_EQ(r.CheckAp(), kAlphaVendors);
}

TEST(ConvertProgramApAr, VendorsAnsweredNoAndCustomersYesEachGroupFollowsItsOwnAnswer) {
  SampleRun r(kApArFiles, "ny");
  EXPECT_EQ(r.CheckAp(), kTextVendors);
  EXPECT_EQ(r.CheckAr(), kAlphaCustomers);
  EXPECT_NE(r.screen.find("\nCONVERT A/R CONFIGURATION:\nCONVERT CUSTOMER ACCOUNTS:9\nCONVERT A/R "
                          "TRANSACTION:10\n"),
            std::string::npos)
      << r.screen;
}

TEST(ConvertProgramApAr, VendorsAnsweredYesAndCustomersNoEachGroupFollowsItsOwnAnswer) {
  // The reverse of the test above, so an answer shared by both groups or taken in the wrong order
  // would show.
  SampleRun r(kApArFiles, "yn");
  EXPECT_EQ(r.CheckAp(), kAlphaVendors);
  EXPECT_EQ(r.CheckAr(), kTextCustomers);
}

// Numbers are unique within a group only: vendor 10 and customer 102 both become SMITH.
TEST(ConvertProgramApAr, ACustomerMayGetTheAlphabeticNumberOfAVendor) {
  SampleRun r(kApArFiles, "yy");
  const std::vector<std::string> vendors = r.CheckAp();
  const std::vector<std::string> customers = r.CheckAr();
  EXPECT_EQ(customers, kAlphaCustomers);
  EXPECT_EQ(vendors.front(), "SMITH");
  EXPECT_EQ(customers[2], "SMITH");
}

TEST(ConvertProgramApAr, TransactionsWithoutACustomerFileKeepTheirCustomersAfterTheVendorsYes) {
  // The set has no .CUS, so only the vendor question takes a key, and its "y" must not reach the
  // customers.
  SampleRun r({".APV", ".APC", ".APT", ".ARF", ".ART"}, "y");
  EXPECT_EQ(r.CheckAp(), kAlphaVendors);
  // No customer question was asked; the customer numbers are kept as text.
  EXPECT_EQ(r.screen.find("CONVERT CUSTOMER ACCOUNTS:"), std::string::npos);
  const std::vector<Bytes> lines = r.d.Records("ACME.ART", NewArt::kSize);
  ASSERT_EQ(lines.size(), 10u);
  std::set<std::string> numbers;
  // Record 0 is the header; the other nine transactions carry six different customers.
  for (std::size_t i = 1; i < lines.size(); ++i)
    numbers.insert(Text(lines[i], NewArt::CUSTOMER_NO));
  EXPECT_EQ(numbers,
            (std::set<std::string>{"   100", "   101", "   102", "   103", "   104", "   105"}));
}

}  // namespace
}  // namespace orv
