// The employee table: loading with its pop-ups, waits and limits, the three sort keys,
// the bounded search and the record read and write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/payroll/employee_table.h"
#include "payroll_fixtures.h"
#include "platform/program.h"

namespace orv::testing {
namespace {

struct TableRun : PayrollRun {
  void WritePra(const std::vector<NewEmployee>& employees) {
    std::vector<Bytes> all{Bytes(NewEmp::kSize, 0)};
    for (const NewEmployee& e : employees) all.push_back(PraRecord(e));
    dir.WriteRecords("ACME.PRA", all);
  }
  EmployeeTable& T() { return *run.Employees; }
  std::vector<std::string> Numbers() {
    std::vector<std::string> v;
    for (int i = 1; i <= T().EmployeeCount; ++i) v.emplace_back(T().Entry(i).Number());
    return v;
  }
  std::vector<std::int32_t> RecordNos() {
    std::vector<std::int32_t> v;
    for (int i = 1; i <= T().EmployeeCount; ++i) v.push_back(T().Entry(i).RECORD_NO);
    return v;
  }
};

NewEmployee Emp(const std::string& number, const std::string& name = "X",
                const std::string& zip = "0", std::int32_t status = 0) {
  NewEmployee e;
  e.number = number;
  e.name = name;
  e.zip = zip;
  e.status = status;
  return e;
}

const std::int64_t kEntryBytes = static_cast<std::int64_t>(sizeof(EmployeeEntry));

TEST(PayrollEmployeeTable, LoadsActiveEmployeesSortedWithTheirRecordNumbers) {
  TableRun t;
  t.WritePra({Emp("    30", "CAROL", "30003"), Emp("    10", "ALICE", "10001"),
              Emp("    99", "NO DATE", "9", 9), Emp("    20", "BOB", "20002"),
              Emp("    40", "DELETED", "4", 1)});
  LoadEmployees(t.run);
  EXPECT_FALSE(t.run.AbortFlag);
  EXPECT_EQ(t.Numbers(), (std::vector<std::string>{"    10", "    20", "    30"}));
  EXPECT_EQ(t.RecordNos(), (std::vector<std::int32_t>{2, 4, 1}));
  EXPECT_EQ(t.T().Entry(1).Name(), "ALICE");
  EXPECT_EQ(t.T().Entry(1).Zip(), "10001");
  EXPECT_EQ(t.T().Entry(1).CODE_4, 'W');
  EXPECT_EQ(t.run.memory_used_bytes, 3 * kEntryBytes);
  // The entries stay linked in load order.
  EXPECT_EQ(t.T().Entry(3).next, &t.T().Entry(1));
  EXPECT_EQ(t.T().Entry(1).next, &t.T().Entry(2));
  EXPECT_EQ(t.T().Entry(2).next, nullptr);
  // The loader reads through EmployeeRecord: it holds the last record of the file.
  EXPECT_EQ(rec::GetText(t.T().EmployeeRecord.data(), NewEmp::NAME), "DELETED");
  EXPECT_FALSE(FindEmployee(t.run, "    99"));
  EXPECT_FALSE(FindEmployee(t.run, "    40"));
}

TEST(PayrollEmployeeTable, PopUpDuringTheLoadAndShortFileWait) {
  struct Case {
    int employees;  // records = employees + 1
    bool waits;
  };
  for (Case c : {Case{0, true}, Case{3, true}, Case{4, false}, Case{10, false}}) {
    SCOPED_TRACE(c.employees);
    TableRun t;
    std::vector<NewEmployee> employees;
    for (int i = 1; i <= c.employees; ++i) employees.push_back(Emp(std::to_string(i)));
    t.WritePra(employees);
    t.m.screen.Write("CONVERT PAYROLL TRANSACTION:");
    const std::string row12 = t.m.screen.RowText(12);
    const std::int64_t start = t.con.Millis();
    LoadEmployees(t.run);
    EXPECT_EQ(t.con.Millis() - start, c.waits ? 200 : 0);
    if (c.waits) {
      ASSERT_FALSE(t.con.at_delay.empty());
      EXPECT_TRUE(Contains(t.con.at_delay.back(), " Please Wait ")) << t.con.at_delay.back();
      EXPECT_TRUE(Contains(t.con.at_delay.back(), "Loading Employee Accounts"))
          << t.con.at_delay.back();
    }
    EXPECT_EQ(t.T().EmployeeCount, c.employees);
    EXPECT_EQ(t.m.screen.RowText(12), row12);
    EXPECT_EQ(RowOf(t.m, 1), "CONVERT PAYROLL TRANSACTION:");
    EXPECT_EQ(t.m.screen.CursorCol(), 29);
    EXPECT_TRUE(t.con.tones.empty());
    if (c.employees == 0) {
      EXPECT_FALSE(FindEmployee(t.run, "1"));
    }
  }
}

// Right-aligned numerics sort in numeric order; a blank comes before digits, digits
// before letters, a prefix before the longer text.
TEST(PayrollEmployeeTable, SortsByEachKeyAsTextsKeepingEqualKeysInLoadOrder) {
  TableRun t;
  t.WritePra({Emp("    12", "MILLER", "30301"), Emp("A7", "ADAMS", "10001"),
              Emp("   100", "MILLER", "10001"), Emp("     9", "ZIMMER", "9"),
              Emp("A", "BAKER", "")});
  LoadEmployees(t.run);
  EXPECT_EQ(t.Numbers(), (std::vector<std::string>{"     9", "    12", "   100", "A", "A7"}));

  auto names = [&t] {
    std::vector<std::string> v;
    for (int i = 1; i <= t.T().EmployeeCount; ++i)
      v.push_back(std::string(t.T().Entry(i).Name()) + "/" + std::string(t.T().Entry(i).Number()));
    return v;
  };
  SortEmployees(t.run, 'N');
  EXPECT_EQ(names(), (std::vector<std::string>{"ADAMS/A7", "BAKER/A", "MILLER/    12",
                                               "MILLER/   100", "ZIMMER/     9"}));
  SortEmployees(t.run, 'Z');
  EXPECT_EQ(t.Numbers(), (std::vector<std::string>{"A", "A7", "   100", "    12", "     9"}));
  const std::vector<std::string> before = t.Numbers();
  SortEmployees(t.run, 'a');  // not a key: the order stays
  SortEmployees(t.run, 'X');
  EXPECT_EQ(t.Numbers(), before);
  SortEmployees(t.run, 'A');
  EXPECT_EQ(t.Numbers(), (std::vector<std::string>{"     9", "    12", "   100", "A", "A7"}));
  // The slots moved, the entries and their links did not.
  EXPECT_EQ(t.T().Entry(2).next, &t.T().Entry(5));
}

// Texts compare as unsigned bytes: a character of the upper half sorts after letters.
TEST(PayrollEmployeeTable, UpperHalfCharactersSortLast) {
  TableRun t;
  t.WritePra({Emp("\x9A"
                  "1"),
              Emp("Z9"), Emp("    12")});
  LoadEmployees(t.run);
  EXPECT_EQ(t.Numbers(), (std::vector<std::string>{"    12", "Z9",
                                                   "\x9A"
                                                   "1"}));
  EXPECT_TRUE(FindEmployee(t.run,
                           "\x9A"
                           "1"));
  EXPECT_EQ(t.T().CurrentEmployee, 3);
}

TEST(PayrollEmployeeTable, FindsEveryNumberOfAFullTable) {
  TableRun t;
  std::vector<NewEmployee> employees;
  for (int i = kEmployeeSlots; i >= 1; --i) {
    std::string n = std::to_string(i * 3);
    employees.push_back(Emp(std::string(6 - n.size(), ' ') + n));
  }
  t.WritePra(employees);
  LoadEmployees(t.run);
  ASSERT_EQ(t.T().EmployeeCount, kEmployeeSlots);
  EXPECT_FALSE(t.run.AbortFlag);
  for (int i = 1; i <= kEmployeeSlots; ++i) {
    std::string n = std::to_string(i * 3);
    ASSERT_TRUE(FindEmployee(t.run, std::string(6 - n.size(), ' ') + n)) << n;
    EXPECT_EQ(t.T().CurrentEmployee, i);
    EXPECT_EQ(t.T().Entry(i).RECORD_NO, kEmployeeSlots + 1 - i);
  }
  EXPECT_FALSE(FindEmployee(t.run, "     4"));
  EXPECT_FALSE(FindEmployee(t.run, "  3001"));
}

TEST(PayrollEmployeeTable, SearchMissesStopAtTheEdgesOrEmptyNumbers) {
  TableRun t;
  t.WritePra({Emp("    20"), Emp("    30"), Emp("    40")});
  LoadEmployees(t.run);
  // Smaller than every entry: the search ends at entry 1.
  EXPECT_FALSE(FindEmployee(t.run, "     1"));
  EXPECT_EQ(t.T().CurrentEmployee, 1);
  EXPECT_FALSE(FindEmployee(t.run, "    99"));
  EXPECT_EQ(t.T().CurrentEmployee, 3);
  EXPECT_FALSE(FindEmployee(t.run, "    25"));
  // An empty number is not searched: CurrentEmployee stays.
  ASSERT_TRUE(FindEmployee(t.run, "    30"));
  EXPECT_FALSE(FindEmployee(t.run, ""));
  EXPECT_EQ(t.T().CurrentEmployee, 2);
  // Exactly the number: no trimming, no case folding.
  EXPECT_FALSE(FindEmployee(t.run, "30"));
}

TEST(PayrollEmployeeTable, EqualNumbersKeepFileOrder) {
  TableRun t;
  t.WritePra(
      {Emp("     5", "SECOND"), Emp("     7", "FIRST"), Emp("     7", "THIRD"), Emp("     1")});
  LoadEmployees(t.run);
  EXPECT_EQ(t.RecordNos(), (std::vector<std::int32_t>{4, 1, 2, 3}));
  EXPECT_TRUE(FindEmployee(t.run, "     7"));
  EXPECT_EQ(t.T().Entry(t.T().CurrentEmployee).Number(), "     7");
}

TEST(PayrollEmployeeTable, ReadAndWriteTheEmployeeRecord) {
  TableRun t;
  t.WritePra({Emp("     2", "BOB"), Emp("     1", "ALICE")});
  LoadEmployees(t.run);
  ASSERT_TRUE(FindEmployee(t.run, "     2"));
  ASSERT_TRUE(ReadEmployee(t.run, t.T().CurrentEmployee));
  EXPECT_EQ(rec::GetText(t.T().EmployeeRecord.data(), NewEmp::NAME), "BOB");
  rec::SetReal6(t.T().EmployeeRecord.data(), NewEmp::TOTAL, Real6::FromDouble(12345), 7);
  ASSERT_TRUE(WriteEmployee(t.run, t.T().CurrentEmployee));
  auto recs = t.dir.Records("ACME.PRA", NewEmp::kSize);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(Num(recs[1].data(), NewEmp::TOTAL, 7), 12345);
  EXPECT_EQ(recs[2], PraRecord(Emp("     1", "ALICE")));
  EXPECT_FALSE(ReadEmployee(t.run, 0));
  EXPECT_FALSE(ReadEmployee(t.run, 3));
}

TEST(PayrollEmployeeTable, MissingFileLeavesTheTableEmpty) {
  TableRun t;
  t.run.TableSetName = "NOSUCH";
  t.WritePra({Emp("     1")});
  LoadEmployees(t.run);
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_EQ(t.T().EmployeeCount, 0);
  EXPECT_FALSE(FindEmployee(t.run, "     1"));
  ASSERT_FALSE(t.con.at_tone.empty());
  EXPECT_TRUE(Contains(t.con.at_tone[0], "File not found")) << t.con.at_tone[0];
  EXPECT_EQ(RowOf(t.m, 12), "");
}

TEST(PayrollEmployeeTable, ReadAndWriteFailWhenTheFileCannotBeOpened) {
  TableRun t;
  t.WritePra({Emp("     1")});
  LoadEmployees(t.run);
  std::filesystem::remove(t.dir / "ACME.PRA");
  EXPECT_FALSE(ReadEmployee(t.run, 1));
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_FALSE(WriteEmployee(t.run, 1));
  EXPECT_FALSE(t.dir.Exists("ACME.PRA"));  // the write opens, it does not create
}

TEST(PayrollEmployeeTable, MemoryReserveStopsTheLoadUnsorted) {
  TableRun t;
  // Room for two entries above the 48 KB reserve: the test passes only above 49,152 bytes.
  t.run.memory_reserve_bytes = 48 * 1024 + 2 * kEntryBytes;
  t.WritePra({Emp("     3"), Emp("     1"), Emp("     2")});
  LoadEmployees(t.run);
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_EQ(t.Numbers(), (std::vector<std::string>{"     3", "     1"}));  // file order, unsorted
  EXPECT_EQ(t.run.memory_used_bytes, 2 * kEntryBytes);
  ASSERT_FALSE(t.con.at_tone.empty());
  EXPECT_TRUE(Contains(t.con.at_tone[0], " ERROR ")) << t.con.at_tone[0];
  EXPECT_TRUE(Contains(t.con.at_tone[0], "NEED MORE MEMORY TO LOAD EMPLOYEE ACCOUNTS"))
      << t.con.at_tone[0];
  EXPECT_EQ(t.con.tones.front().hz, 68);  // the error tone
  EXPECT_EQ(RowOf(t.m, 12), "");          // both pop-ups removed

  // One byte more room and every employee fits.
  TableRun u;
  u.run.memory_reserve_bytes = 48 * 1024 + 3 * kEntryBytes + 1;
  u.WritePra({Emp("     3"), Emp("     1"), Emp("     2")});
  LoadEmployees(u.run);
  EXPECT_FALSE(u.run.AbortFlag);
  EXPECT_EQ(u.Numbers(), (std::vector<std::string>{"     1", "     2", "     3"}));
}

TEST(PayrollEmployeeTable, MemoryThatRanShortOnTheHostIsShownByTheLoaderAndThenEndsTheRun) {
  TableRun t;
  t.WritePra({Emp("     3"), Emp("     1")});
  const HostMemoryShort memory_short;
  LoadEmployees(t.run);
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_EQ(t.T().EmployeeCount, 0);
  ASSERT_FALSE(t.con.at_tone.empty());
  EXPECT_TRUE(Contains(t.con.at_tone[0], "NEED MORE MEMORY TO LOAD EMPLOYEE ACCOUNTS"))
      << t.con.at_tone[0];
  try {
    StopIfAsked();
    ADD_FAILURE() << "the run goes on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 1);
  }
}

TEST(PayrollEmployeeTable, EntriesGiveTheirMemoryBack) {
  TableRun t;
  t.WritePra({Emp("1"), Emp("2")});
  LoadEmployees(t.run);
  EXPECT_EQ(t.run.memory_used_bytes, 2 * kEntryBytes);
  LoadEmployees(t.run);  // a second load starts from an empty table
  EXPECT_EQ(t.T().EmployeeCount, 2);
  EXPECT_EQ(t.run.memory_used_bytes, 2 * kEntryBytes);
  t.run.Employees.reset();
  EXPECT_EQ(t.run.memory_used_bytes, 0);
}

// More active employees than slots: no entry beyond the slots; the load stops with a
// message, and the employees loaded are sorted so that they can be found.
TEST(PayrollEmployeeTable, NoEntryBeyondTheSlots) {
  struct Case {
    int active;
    bool full;
  };
  for (Case c : {Case{kEmployeeSlots, false}, Case{kEmployeeSlots + 2, true}}) {
    SCOPED_TRACE(c.active);
    TableRun t;
    std::vector<NewEmployee> employees{
        Emp("     1", "NO DATE", "0", 9)};  // passed over, uses no slot
    for (int i = c.active; i >= 1; --i) {
      std::string n = std::to_string(i + 10);
      employees.push_back(Emp(std::string(6 - n.size(), ' ') + n));
    }
    t.WritePra(employees);
    LoadEmployees(t.run);
    ASSERT_EQ(t.T().EmployeeCount, kEmployeeSlots);
    EXPECT_EQ(t.run.AbortFlag, c.full);
    EXPECT_EQ(t.run.memory_used_bytes, kEmployeeSlots * kEntryBytes);
    EXPECT_TRUE(FindEmployee(t.run, "  " + std::to_string(c.active + 10)));
    if (c.full) {
      EXPECT_FALSE(FindEmployee(t.run, "    11"));  // beyond the slots: not loaded
      EXPECT_FALSE(FindEmployee(t.run, "    12"));
      EXPECT_TRUE(FindEmployee(t.run, "    13"));
      ASSERT_FALSE(t.con.at_tone.empty());
      EXPECT_EQ(t.con.tones.front().hz, 68);
      EXPECT_TRUE(Contains(t.con.at_tone[0], " ERROR ")) << t.con.at_tone[0];
      EXPECT_TRUE(Contains(t.con.at_tone[0], "MORE THAN 1000 EMPLOYEE ACCOUNTS: ONLY 1000 LOADED"))
          << t.con.at_tone[0];
    } else {
      EXPECT_TRUE(t.con.at_tone.empty());
    }
    EXPECT_EQ(RowOf(t.m, 12), "");
  }
}

// A record whose read is given up does not enter the table (its buffer still holds the
// record before); the records after it load with their own numbers.
TEST(PayrollEmployeeTable, AbandonedReadLeavesTheRecordOut) {
  TableRun t;
  t.WritePra({Emp("     1"), Emp("     2"), Emp("     3")});
  // The open is one operation, then each record costs a seek and a read: the read of
  // record 2 is the fifth operation.
  Fault f;
  f.at_op = t.dos.OpCount() + 5;
  f.code = doserr::kDiskReadError;
  t.dos.InjectFault(f);
  LoadEmployees(t.run);
  EXPECT_TRUE(t.run.AbortFlag);
  EXPECT_EQ(t.Numbers(), (std::vector<std::string>{"     1", "     3"}));
  EXPECT_EQ(t.RecordNos(), (std::vector<std::int32_t>{1, 3}));
  ASSERT_FALSE(t.con.at_tone.empty());
  EXPECT_TRUE(Contains(t.con.at_tone[0], "Disk read error")) << t.con.at_tone[0];
}

}  // namespace
}  // namespace orv::testing
