// A large new file is read in parts at the same time on the new side of a run: what the
// report says of it is what one reading from its first record to its last says, for
// plain records and for those that mark a total or the file (an amount that is not a
// whole number of cents, one out of range, running sums that pass a part's share of the
// range and come back, bytes behind the last record).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/layout.h"
#include "common/real6.h"
#include "convert/payroll/prt_layout.h"
#include "convert/reconcile/reconcile.h"
#include "support/test_run.h"

namespace orv::testing {
namespace {

using reconcile::FileReport;

// Enough records of 500 bytes for five parts.
constexpr long kRecords = static_cast<long>(5 * reconcile::kPartBytes / NewPrt::kLayout.size) + 7;

std::uint8_t* RecordOf(Bytes& file, long n) {
  return file.data() + static_cast<std::size_t>(n) * NewPrt::kLayout.size;
}

// A new payroll transaction file: the header's count, and amounts in whole cents that
// differ from record to record.
Bytes PayrollTransactions() {
  Bytes file(static_cast<std::size_t>(kRecords) * NewPrt::kLayout.size);
  rec::SetInt32(RecordOf(file, 0), NewPrtHeader::TRANS_COUNT, kRecords - 1);
  for (long n = 1; n < kRecords; ++n) {
    std::uint8_t* r = RecordOf(file, n);
    const double cents = static_cast<double>(100000 + n % 977 * 13);
    rec::SetReal6(r, NewPrt::EARNING, Real6::FromDouble(cents));
    rec::SetReal6(r, NewPrt::GROSS, Real6::FromDouble(cents));
    rec::SetReal6(r, NewPrt::TAXABLE_WAGES, Real6::FromDouble(cents - 500));
    rec::SetReal6(r, NewPrt::NET_PAY, Real6::FromDouble(cents - 2000));
  }
  return file;
}

void SetAmount(Bytes& file, long n, const Field& f, double v) {
  rec::SetReal6(RecordOf(file, n), f, Real6::FromDouble(v));
}

const reconcile::Amount* TotalOf(const FileReport& f, const std::string& key) {
  for (const reconcile::FileTotal& t : f.totals)
    if (t.total->key == key) return &t.value;
  ADD_FAILURE() << "no total " << key;
  return nullptr;
}

struct SplitCase {
  const char* name;
  std::function<void(Bytes&)> change;
  std::function<void(const FileReport&)> check;  // what one reading finds
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

const SplitCase kSplitCases[] = {
    {"PlainRecords", [](Bytes&) {},
     [](const FileReport& f) {
       EXPECT_TRUE(f.note.empty());
       EXPECT_FALSE(TotalOf(f, "payroll gross pay")->inexact);
     }},
    {"AnAmountOfPartCentsInAMiddlePart",
     [](Bytes& b) { SetAmount(b, kRecords / 2, NewPrt::GROSS, 1234.5); },
     [](const FileReport& f) {
       EXPECT_TRUE(TotalOf(f, "payroll gross pay")->inexact);
       EXPECT_FALSE(TotalOf(f, "payroll earnings")->inexact);
     }},
    {"AnAmountOutOfRange", [](Bytes& b) { SetAmount(b, kRecords / 3, NewPrt::NET_PAY, 1e37); },
     [](const FileReport& f) { EXPECT_TRUE(TotalOf(f, "payroll net pay")->overflow); }},
    {"SumsPastAPartsShareThatComeBack",
     [](Bytes& b) {
       SetAmount(b, 10, NewPrt::TAXABLE_WAGES, 9e35);
       SetAmount(b, kRecords - 10, NewPrt::TAXABLE_WAGES, -9e35);
     },
     [](const FileReport& f) {
       const reconcile::Amount* wages = TotalOf(f, "payroll taxable wages");
       EXPECT_FALSE(wages->overflow);
       EXPECT_FALSE(wages->inexact);
     }},
    {"SumsPastTheRange",
     [](Bytes& b) {
       SetAmount(b, 10, NewPrt::NET_PAY, 9e35);
       SetAmount(b, kRecords / 2, NewPrt::NET_PAY, 9e35);
       SetAmount(b, kRecords - 10, NewPrt::NET_PAY, -9e35);
     },
     [](const FileReport& f) { EXPECT_TRUE(TotalOf(f, "payroll net pay")->overflow); }},
    {"SumsPastTheRangeWithinOnePart",
     [](Bytes& b) {
       SetAmount(b, 10, NewPrt::NET_PAY, 9e35);
       SetAmount(b, kRecords / 2, NewPrt::NET_PAY, 9e35);
       SetAmount(b, kRecords / 2 + 5, NewPrt::NET_PAY, -9e35);
     },
     [](const FileReport& f) { EXPECT_TRUE(TotalOf(f, "payroll net pay")->overflow); }},
    {"SumsInRangeOnlyAfterTheEarlierParts",
     [](Bytes& b) {
       SetAmount(b, 10, NewPrt::NET_PAY, -9e35);
       SetAmount(b, kRecords / 2, NewPrt::NET_PAY, 9e35);
       SetAmount(b, kRecords / 2 + 5, NewPrt::NET_PAY, 9e35);
     },
     [](const FileReport& f) { EXPECT_FALSE(TotalOf(f, "payroll net pay")->overflow); }},
    {"BytesBehindTheLastRecord",
     [](Bytes& b) {
       b.insert(b.end(), {1, 2, 3, 4, 5, 6, 7});
     },
     [](const FileReport& f) {
       EXPECT_NE(f.note.find("the last 7 bytes are not counted"), std::string::npos) << f.note;
     }},
};

class SplitRead : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitRead, GivesWhatOneReadingGives) {
  ScratchDir dir;
  Bytes file = PayrollTransactions();
  GetParam().change(file);
  dir.Write("ACME.PRT", file);
  ASSERT_GE(file.size(), 2 * reconcile::kPartBytes);

  const FileReport whole = reconcile::ReadFile(
      dir / "ACME.PRT", *reconcile::KindOf(reconcile::Side::New, ".PRT"), nullptr);
  ASSERT_TRUE(whole.counted) << whole.note;
  EXPECT_EQ(whole.records, kRecords);
  GetParam().check(whole);

  const reconcile::SideReport side = reconcile::ReadNewSideOfRun(dir.path(), "ACME", {"ACME.PRT"});
  ASSERT_EQ(side.files.size(), 1u);
  const FileReport& split = side.files[0];
  EXPECT_EQ(split.name, whole.name);
  EXPECT_EQ(split.kind, whole.kind);
  EXPECT_EQ(split.counted, whole.counted);
  EXPECT_EQ(split.note, whole.note);
  EXPECT_EQ(split.problem, whole.problem);
  EXPECT_EQ(split.size, whole.size);
  EXPECT_EQ(split.records, whole.records);
  EXPECT_EQ(split.header_records, whole.header_records);
  ASSERT_EQ(split.totals.size(), whole.totals.size());
  for (std::size_t i = 0; i < whole.totals.size(); ++i) {
    const reconcile::FileTotal& s = split.totals[i];
    const reconcile::FileTotal& w = whole.totals[i];
    EXPECT_EQ(s.total, w.total);
    // Out of range, the cents mean nothing and are never shown.
    if (!w.value.overflow) {
      EXPECT_TRUE(s.value.cents == w.value.cents) << w.total->key;
    }
    EXPECT_EQ(s.value.inexact, w.value.inexact) << w.total->key;
    EXPECT_EQ(s.value.overflow, w.value.overflow) << w.total->key;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitRead, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::testing
