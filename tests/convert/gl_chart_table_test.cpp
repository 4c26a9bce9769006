// The chart-of-accounts table: loading with its pop-ups, waits and limits, the sort,
// the bounded search and the record read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/gl/chart_table.h"
#include "gl_fixtures.h"
#include "platform/program.h"
#include "support/watching_run.h"

namespace orv::testing {
namespace {

// The chart table's run, with its files and entries at hand.
struct TableRun : WatchedRun {
  void WriteGla(const std::vector<Bytes>& accounts) {
    std::vector<Bytes> all{Bytes(NewGla::kSize, 0)};
    all.insert(all.end(), accounts.begin(), accounts.end());
    dir.WriteRecords("ACME.GLA", all);
  }
  ChartOfAccounts& T() { return *run.Chart; }
  std::vector<std::int32_t> Numbers() {
    std::vector<std::int32_t> v;
    for (int i = 1; i <= T().ChartCount; ++i) v.push_back(T().Entry(i).ACCOUNT_NO);
    return v;
  }
  std::vector<std::int32_t> RecordNos() {
    std::vector<std::int32_t> v;
    for (int i = 1; i <= T().ChartCount; ++i) v.push_back(T().Entry(i).RECORD_NO);
    return v;
  }
};

TEST(GlChartTable, HeaderOnlyGivesAnEmptyTable) {
  TableRun t;
  t.WriteGla({});
  LoadChart(t.run);
  EXPECT_FALSE(t.run.AbortFlag);
  EXPECT_EQ(t.T().ChartCount, 0);
  for (std::int32_t n : {1, 100, 32767}) EXPECT_FALSE(FindAccount(t.run, n)) << n;
}

TEST(GlChartTable, SortsFindsAndKeepsRecordNumbers) {
  TableRun t;
  t.WriteGla({GlaRecord(300, "EQUIPMENT", 'A', 5), GlaRecord(100, "CASH", 'A', 1234),
              GlaRecord(999, "GONE", 'A', 0, /*status=*/9), GlaRecord(200, "BANK", 'B', -7)});
  LoadChart(t.run);
  EXPECT_FALSE(t.run.AbortFlag);
  EXPECT_EQ(t.Numbers(), (std::vector<std::int32_t>{100, 200, 300}));
  EXPECT_EQ(t.RecordNos(), (std::vector<std::int32_t>{2, 4, 1}));  // 999 passed over, 200 stays 4
  const ChartEntry& cash = t.T().Entry(1);
  EXPECT_EQ(cash.Name(), "CASH");
  EXPECT_EQ(cash.ACCOUNT_TYPE, 'A');
  EXPECT_EQ(cash.BALANCE, Real6::FromDouble(1234));
  EXPECT_EQ(t.T().Entry(2).BALANCE, Real6::FromDouble(-7));

  ASSERT_TRUE(FindAccount(t.run, 100));
  EXPECT_EQ(t.T().ChartIndex, 1);
  ASSERT_TRUE(FindAccount(t.run, 300));
  EXPECT_EQ(t.T().ChartIndex, 3);
  ASSERT_TRUE(FindAccount(t.run, 200));
  EXPECT_EQ(t.T().ChartIndex, 2);
  for (std::int32_t absent : {999, 50, 250, 301, 32767})
    EXPECT_FALSE(FindAccount(t.run, absent)) << absent;

  ASSERT_TRUE(ReadAccountRecord(t.run, 3));
  EXPECT_EQ(rec::GetInt32(t.T().AccountRecord.data(), NewGla::ACCOUNT_NO), 300);
  EXPECT_EQ(rec::GetText(t.T().AccountRecord.data(), NewGla::ACCOUNT_NAME), "EQUIPMENT");
}

TEST(GlChartTable, ZeroAndNegativeNumbersAreNotSearched) {
  TableRun t;
  t.WriteGla({GlaRecord(-5, "MINUS", 'A', 0), GlaRecord(0, "ZERO", 'A', 0),
              GlaRecord(7, "SEVEN", 'A', 0)});
  LoadChart(t.run);
  ASSERT_EQ(t.Numbers(), (std::vector<std::int32_t>{-5, 0, 7}));
  ASSERT_TRUE(FindAccount(t.run, 7));
  const std::int16_t before = t.T().ChartIndex;
  EXPECT_FALSE(FindAccount(t.run, 0));
  EXPECT_FALSE(FindAccount(t.run, -5));
  EXPECT_EQ(t.T().ChartIndex, before);
}

TEST(GlChartTable, EqualNumbersKeepFileOrder) {
  TableRun t;
  t.WriteGla({GlaRecord(150, "SECOND", 'A', 0), GlaRecord(150, "FIRST?", 'A', 0),
              GlaRecord(120, "LOW", 'A', 0), GlaRecord(150, "THIRD", 'A', 0)});
  LoadChart(t.run);
  EXPECT_EQ(t.Numbers(), (std::vector<std::int32_t>{120, 150, 150, 150}));
  EXPECT_EQ(t.RecordNos(), (std::vector<std::int32_t>{3, 1, 2, 4}));
  ASSERT_TRUE(FindAccount(t.run, 150));
  EXPECT_EQ(t.T().Entry(t.T().ChartIndex).ACCOUNT_NO, 150);
}

// Every number present in a table of the full size is found within the probe limit.
TEST(GlChartTable, FullSizeTableFindsEveryAccount) {
  TableRun t;
  std::vector<Bytes> accounts;
  for (int i = kChartSlots; i >= 1; --i) accounts.push_back(GlaRecord(i * 3, "A", 'A', 0));
  t.WriteGla(accounts);
  LoadChart(t.run);
  EXPECT_FALSE(t.run.AbortFlag);
  ASSERT_EQ(t.T().ChartCount, kChartSlots);
  for (int i = 1; i <= kChartSlots; ++i) {
    ASSERT_TRUE(FindAccount(t.run, i * 3)) << i * 3;
    EXPECT_EQ(t.T().ChartIndex, i);
  }
  EXPECT_FALSE(FindAccount(t.run, 1));
  EXPECT_FALSE(FindAccount(t.run, 3 * kChartSlots + 1));
  EXPECT_FALSE(FindAccount(t.run, 3001));
}

TEST(GlChartTable, PopUpDuringTheLoadAndShortFileWait) {
  struct Case {
    int accounts;  // records = accounts + 1
    bool waits;
  };
  for (Case c : {Case{0, true}, Case{3, true}, Case{4, false}, Case{10, false}}) {
    SCOPED_TRACE(c.accounts);
    TableRun t;
    std::vector<Bytes> accounts;
    for (int i = 1; i <= c.accounts; ++i) accounts.push_back(GlaRecord(i, "A", 'A', 0));
    t.WriteGla(accounts);
    t.m.screen.Write("CONVERT Budget:");
    const std::string row12 = t.m.screen.RowText(12);
    const std::int64_t start = t.con.Millis();
    LoadChart(t.run);
    EXPECT_EQ(t.con.Millis() - start, c.waits ? 200 : 0);
    if (c.waits) {
      ASSERT_FALSE(t.con.at_delay.empty());
      EXPECT_TRUE(Contains(t.con.at_delay.back(), " Please Wait ")) << t.con.at_delay.back();
      EXPECT_TRUE(Contains(t.con.at_delay.back(), "Loading Chart of Accounts"))
          << t.con.at_delay.back();
    }
    // The pop-up is gone and the screen beneath it is back.
    EXPECT_EQ(t.m.screen.RowText(12), row12);
    EXPECT_EQ(Row(t.m, 1), "CONVERT Budget:");
    EXPECT_EQ(t.m.screen.CursorCol(), 16);
    EXPECT_TRUE(t.con.tones.empty());
  }
}

TEST(GlChartTable, MissingFileLeavesTheTableEmpty) {
  TableRun t;
  t.run.TableSetName = "NOSUCH";
  t.WriteGla({GlaRecord(100, "CASH", 'A', 0)});
  LoadChart(t.run);
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_EQ(t.T().ChartCount, 0);
  EXPECT_FALSE(FindAccount(t.run, 100));
  ASSERT_FALSE(t.con.at_tone.empty());
  EXPECT_TRUE(Contains(t.con.at_tone[0], "File not found")) << t.con.at_tone[0];
  EXPECT_EQ(Row(t.m, 12), "");
}

TEST(GlChartTable, MemoryReserveStopsTheLoadUnsorted) {
  TableRun t;
  const auto entry = static_cast<std::int64_t>(sizeof(ChartEntry));
  // Room for two entries above the 48 KB reserve: the test passes only above 49,152 bytes.
  t.run.memory_reserve_bytes = 48 * 1024 + 2 * entry;
  t.WriteGla(
      {GlaRecord(300, "C", 'A', 0), GlaRecord(100, "A", 'A', 0), GlaRecord(200, "B", 'A', 0)});
  LoadChart(t.run);
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_EQ(t.Numbers(), (std::vector<std::int32_t>{300, 100}));  // file order, unsorted
  EXPECT_EQ(t.run.memory_used_bytes, 2 * entry);
  ASSERT_FALSE(t.con.at_tone.empty());
  EXPECT_TRUE(Contains(t.con.at_tone[0], " ERROR ")) << t.con.at_tone[0];
  EXPECT_TRUE(Contains(t.con.at_tone[0], "NEED MORE MEMORY TO LOAD CHART OF ACCOUNTS"))
      << t.con.at_tone[0];
  EXPECT_EQ(t.con.tones.front().hz, 68);  // the error tone
  EXPECT_EQ(Row(t.m, 12), "");            // both pop-ups removed

  // One byte more room and the whole chart fits.
  TableRun u;
  u.run.memory_reserve_bytes = 48 * 1024 + 3 * entry + 1;
  u.WriteGla(
      {GlaRecord(300, "C", 'A', 0), GlaRecord(100, "A", 'A', 0), GlaRecord(200, "B", 'A', 0)});
  LoadChart(u.run);
  EXPECT_FALSE(u.run.AbortFlag);
  EXPECT_EQ(u.Numbers(), (std::vector<std::int32_t>{100, 200, 300}));
}

TEST(GlChartTable, MemoryThatRanShortOnTheHostIsShownByTheLoaderAndThenEndsTheRun) {
  TableRun t;
  t.WriteGla({GlaRecord(300, "C", 'A', 0), GlaRecord(100, "A", 'A', 0)});
  const HostMemoryShort memory_short;
  LoadChart(t.run);
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_EQ(t.T().ChartCount, 0);
  ASSERT_FALSE(t.con.at_tone.empty());
  EXPECT_TRUE(Contains(t.con.at_tone[0], "NEED MORE MEMORY TO LOAD CHART OF ACCOUNTS"))
      << t.con.at_tone[0];
  // The message shown, the next safe point ends the run as not done.
  try {
    StopIfAsked();
    ADD_FAILURE() << "the run goes on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 1);
  }
}

TEST(GlChartTable, EntriesGiveTheirMemoryBack) {
  TableRun t;
  t.WriteGla({GlaRecord(1, "A", 'A', 0), GlaRecord(2, "B", 'A', 0)});
  LoadChart(t.run);
  EXPECT_EQ(t.run.memory_used_bytes, 2 * static_cast<std::int64_t>(sizeof(ChartEntry)));
  LoadChart(t.run);  // a second load starts from an empty table
  EXPECT_EQ(t.T().ChartCount, 2);
  EXPECT_EQ(t.run.memory_used_bytes, 2 * static_cast<std::int64_t>(sizeof(ChartEntry)));
  t.run.Chart.reset();
  EXPECT_EQ(t.run.memory_used_bytes, 0);
}

TEST(GlChartTable, NoEntryBeyondTheSlots) {
  struct Case {
    int live;
    bool full;
  };
  for (Case c : {Case{kChartSlots, false}, Case{kChartSlots + 3, true}}) {
    SCOPED_TRACE(c.live);
    TableRun t;
    std::vector<Bytes> accounts;
    accounts.push_back(GlaRecord(1, "DELETED", 'A', 0, 9));  // passed over, uses no slot
    for (int i = c.live; i >= 1; --i) accounts.push_back(GlaRecord(i + 10, "A", 'A', 0));
    t.WriteGla(accounts);
    LoadChart(t.run);
    ASSERT_EQ(t.T().ChartCount, kChartSlots);
    EXPECT_EQ(t.run.AbortFlag, c.full);
    EXPECT_EQ(t.run.memory_used_bytes, kChartSlots * static_cast<std::int64_t>(sizeof(ChartEntry)));
    // The first 2000 accounts of the file are loaded and sorted, so they can be found.
    EXPECT_EQ(t.T().Entry(1).ACCOUNT_NO, c.live - kChartSlots + 11);
    EXPECT_EQ(t.T().Entry(kChartSlots).ACCOUNT_NO, c.live + 10);
    EXPECT_TRUE(FindAccount(t.run, c.live + 10));
    if (c.full) {
      EXPECT_FALSE(FindAccount(t.run, 11));  // beyond the slots: not loaded
      ASSERT_FALSE(t.con.at_tone.empty());
      EXPECT_EQ(t.con.tones.front().hz, 68);  // the error tone
      EXPECT_TRUE(Contains(t.con.at_tone[0], "CHART OF ACCOUNTS HAS MORE THAN 2000 ACCOUNTS"))
          << t.con.at_tone[0];
      EXPECT_TRUE(Contains(t.con.at_tone[0], " ERROR ")) << t.con.at_tone[0];
    } else {
      EXPECT_TRUE(t.con.at_tone.empty());
    }
    EXPECT_EQ(Row(t.m, 12), "");
  }
}

// A record whose read is given up does not enter the table (its buffer still holds the
// record before); the records after it load with their own numbers.
TEST(GlChartTable, AbandonedReadLeavesTheRecordOut) {
  TableRun t;
  t.WriteGla({GlaRecord(100, "A", 'A', 0), GlaRecord(200, "B", 'A', 0), GlaRecord(300, "C", 'A', 0),
              GlaRecord(400, "D", 'A', 0)});
  // The open is one operation, then each record costs a seek and a read: the read of
  // record 2 is the fifth operation.
  Fault f;
  f.at_op = t.dos.OpCount() + 5;
  f.code = doserr::kDiskReadError;
  t.dos.InjectFault(f);
  LoadChart(t.run);
  EXPECT_EQ(t.Numbers(), (std::vector<std::int32_t>{100, 300, 400}));
  EXPECT_EQ(t.RecordNos(), (std::vector<std::int32_t>{1, 3, 4}));
  EXPECT_TRUE(t.run.AbortFlag);  // the loader's caller learns that a read gave up
  ASSERT_FALSE(t.con.at_tone.empty());
  EXPECT_TRUE(Contains(t.con.at_tone[0], "Disk read error")) << t.con.at_tone[0];
}

TEST(GlChartTable, ReadAccountRecordFailsWhenTheFileCannotBeOpened) {
  TableRun t;
  t.WriteGla({GlaRecord(100, "CASH", 'A', 0)});
  LoadChart(t.run);
  ASSERT_TRUE(FindAccount(t.run, 100));
  std::filesystem::remove(t.dir / "ACME.GLA");
  EXPECT_FALSE(ReadAccountRecord(t.run, t.T().ChartIndex));
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_FALSE(ReadAccountRecord(t.run, 0));  // no such entry
}

}  // namespace
}  // namespace orv::testing
