/*
 * Exercises the guarded record-file operations on files in a scratch directory, with scripted keys
 * answering the prompts. A failed operation sets AbortFlag, shows the error report and then waits
 * for an acknowledging key, so the tests that go this way schedule the key beforehand. Failures
 * that ordinary files do not readily produce are injected into the DOS layer. Afterwards the tests
 * compare the recorded screens, the flag and the bytes on disk.
 */
#include "common/guarded_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>

#include "common/error_report.h"
#include "runtime_fixture.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::RuntimeRig;

constexpr std::uint16_t kSize = 16;

Bytes Record(std::uint8_t fill) { return Bytes(kSize, fill); }

// A file of n records of kSize bytes, record i filled with i + 1.
void MakeFile(RuntimeRig& r, const std::string& name, int n) {
  std::vector<Bytes> records;
  for (int i = 0; i < n; ++i) records.push_back(Record(static_cast<std::uint8_t>(i + 1)));
  r.dir.WriteRecords(name, records);
}
// Schedules the acknowledging key a while after now (the pause first throws away the
// keys already waiting).
void AnswerLater(RuntimeRig& r, KeyCode k = key::ForChar('x'), int after_ms = 20'000) {
  // The default of 20 seconds lies well past the report's own 3 seconds. A key due during the tone
  // would end it and be used up there, leaving none for the prompt.
  r.con.Press(k, r.con.Millis() + after_ms);
}
int Reports(const RuntimeRig& r) { return r.con.Appearances(testing::ShowsAnyError); }
int Acknowledgements(const RuntimeRig& r) {
  return r.con.Appearances(testing::ShowsAcknowledgement);
}

class GuardedIoTest : public ::testing::Test {
 protected:
  // The orv:: is needed here and in the wrappers below: inside the class the plain name finds the
  // member, which hides the free function. The free functions serve the table test, which builds a
  // new rig for each row.
  void MakeFile(const std::string& name, int n) { orv::MakeFile(r, name, n); }
  void AnswerLater(KeyCode k = key::ForChar('x'), int after_ms = 20'000) {
    orv::AnswerLater(r, k, after_ms);
  }
  int Reports() const { return orv::Reports(r); }
  int Acknowledgements() const { return orv::Acknowledgements(r); }

  RuntimeRig r;
};

// Every failure of a guarded operation: one report with its message, one acknowledgement
// on row 25 with both texts side by side, AbortFlag set; nothing stays pending.
TEST(GuardedIo, EachFailureEndsInOneReportAndOneAcknowledgement) {
  struct Case {
    const char* what;
    const char* message;
    // Runs one failing operation; the loop after the table supplies the rig, the key and the file,
    // and makes the common checks.
    std::function<void(RuntimeRig&, RecordFile&)> act;
  };
  const Case cases[] = {
      {"open of a missing file", "File not found",
       [](RuntimeRig& t, RecordFile& f) { OpenRecordFile(t.rt, f, "MISSING.DAT", kSize); }},
      {"read beyond the end", "Range check error",
       [](RuntimeRig& t, RecordFile& f) {
         MakeFile(t, "FIVE.DAT", 5);
         OpenRecordFile(t.rt, f, "FIVE.DAT", kSize);
         Bytes buf = Record(0xEE);
         // Five records are numbered 0 to 4, and 5 is the end of the file, which is still a valid
         // position. 6 lies beyond it and fails, leaving the buffer's 0xEE bytes untouched.
         ReadRecordAt(t.rt, f, 6, buf.data());
         EXPECT_EQ(buf, Record(0xEE));
       }},
      {"write beyond the end", "Range check error",
       [](RuntimeRig& t, RecordFile& f) {
         MakeFile(t, "FIVE.DAT", 5);
         OpenRecordFile(t.rt, f, "FIVE.DAT", kSize);
         Bytes buf = Record(0xEE);
         // The refused write must not stretch the file: it stays at 5 * 16 = 80 bytes.
         WriteRecordAt(t.rt, f, 6, buf.data());
         CloseRecordFile(t.rt, f);
         EXPECT_EQ(t.dir.Read("FIVE.DAT").size(), 5u * kSize);
       }},
      {"write to a file that is not open", "File not open",
       [](RuntimeRig& t, RecordFile& f) {
         Bytes buf = Record(1);
         WriteRecordAt(t.rt, f, 0, buf.data());
       }},
      {"close of a file that is not open", "File not open",
       [](RuntimeRig& t, RecordFile& f) { CloseRecordFile(t.rt, f); }},
      {"append to a write-protected disk", "Write-protected disk",
       [](RuntimeRig& t, RecordFile& f) {
         CreateRecordFile(t.rt, f, "NEW.DAT", kSize);
         // The create has to succeed, since the planned fault is meant for the append alone and a
         // failure here would add a report of its own. ASSERT leaves only this lambda, not the
         // whole test.
         ASSERT_FALSE(t.rt.AbortFlag);
         // The append's position step and then its write: the write fails.
         t.dos.InjectFault(
             {t.dos.OpCount() + 2, "", doserr::kWriteProtect, critical::kWriteProtect});
         std::int32_t n = -1;
         Bytes buf = Record(7);
         AppendRecord(t.rt, f, n, buf.data());
         // The number is expected even though the write failed: the create left one record, so the
         // append's position was 1.
         EXPECT_EQ(n, 1);
       }},
      {"pending result of an earlier unchecked delete", "File not found",
       [](RuntimeRig& t, RecordFile& f) {
         // Nobody checks this erase, so its error stays pending. The create then reports it as its
         // own failure and makes no file.
         t.dos.Erase("NOTHERE.DAT");
         CreateRecordFile(t.rt, f, "NEW.DAT", kSize);
         EXPECT_FALSE(t.dir.Exists("NEW.DAT"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RuntimeRig r;
    // The key must be scheduled before the action, because a failing operation returns only after
    // its prompt has been answered.
    AnswerLater(r);
    RecordFile f(r.dos);
    c.act(r, f);
    EXPECT_TRUE(r.rt.AbortFlag);
    EXPECT_EQ(Reports(r), 1);
    // Together with the count above, this shows that the single report is also the one with the
    // expected message.
    EXPECT_EQ(r.con.Appearances([&](const Screen& s) { return testing::ShowsError(s, c.message); }),
              1);
    EXPECT_EQ(Acknowledgements(r), 1);
    // The key that answered the prompt was read while both texts stood side by side,
    // blinking in NORMAL_ATTR.
    ASSERT_FALSE(r.con.key_screens.empty());
    const Screen& at_key = r.con.key_screens.back();
    EXPECT_TRUE(testing::ShowsAcknowledgement(at_key));
    EXPECT_EQ(at_key.At(14, 25).attr, 127 | 128);
    EXPECT_EQ(at_key.At(26, 25).attr, 127 | 128);
    // After the key, the row is blank again and its attribute is back to 127 without the blink bit
    // 128.
    EXPECT_EQ(r.m.screen.RowText(25), std::string(80, ' '));
    EXPECT_EQ(r.m.screen.At(14, 25).attr, 127);
    // The error was taken when it was reported, so another check succeeds and adds no second
    // report.
    EXPECT_TRUE(CheckIo(r.rt));
    EXPECT_EQ(Reports(r), 1);
  }
}

TEST_F(GuardedIoTest, EscAtTheAcknowledgementGivesTheSameOutcome) {
  AnswerLater(key::kEsc);
  RecordFile f(r.dos);
  OpenRecordFile(r.rt, f, "MISSING.DAT", kSize);
  EXPECT_TRUE(r.rt.AbortFlag);
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(Acknowledgements(), 1);
  EXPECT_TRUE(CheckIo(r.rt));
}

// With a critical error, its number goes into the high byte and only the low byte of the result is
// kept: 0x115 with drive not ready gives 0x0215, and 101, which is 0x65, with a write fault gives
// 0x0A65. With -1 there is no critical error and the result passes unchanged.
TEST_F(GuardedIoTest, CriticalErrorsCombineWithTheResultsLowByte) {
  struct Case {
    std::uint16_t pending;
    int critical;
    std::uint16_t code;
  };
  const Case cases[] = {
      {0, -1, 0},
      {2, -1, 2},
      {103, -1, 103},
      {0x13, critical::kWriteProtect, 0x0D13},
      {0x15, critical::kWriteProtect, 0x0D15},
      {0x115, critical::kDriveNotReady, 0x0215},
      {101, critical::kWriteFault, 0x0A65},
  };
  for (const Case& c : cases) {
    RecordFile f(r.dos);
    f.Assign("X.DAT");
    r.dos.InjectFault({0, "X.DAT", c.pending ? c.pending : doserr::kAccessDenied, c.critical});
    // The first row skips the Rewrite, so its planned fault has nothing to hit and the code stays
    // 0.
    if (c.pending) f.Rewrite(kSize);
    EXPECT_EQ(TakeIoCode(r.rt), c.code) << c.pending;
    EXPECT_EQ(TakeIoCode(r.rt), 0) << "taken once";
    // Every row uses the same file name, so a fault left over from one row could otherwise strike
    // in the next.
    r.dos.ClearFaults();
  }
  EXPECT_EQ(ErrorMessage(0x0D13), "Write-protected disk");
}

// An existence test that a planned fault hits answers "absent" and leaves nothing for
// the next check, not even a critical error.
TEST_F(GuardedIoTest, AFaultOnAnAttributeReadLeavesNothingPending) {
  MakeFile("HERE.DAT", 1);
  r.dos.InjectFault({0, "HERE.DAT", doserr::kWriteProtect, critical::kWriteProtect});
  EXPECT_FALSE(r.dos.GetAttr("HERE.DAT"));
  EXPECT_EQ(TakeIoCode(r.rt), 0);
  EXPECT_TRUE(CheckIo(r.rt));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(GuardedIoTest, CreateGivesExactlyOneZeroRecord) {
  RecordFile f(r.dos);
  CreateRecordFile(r.rt, f, "NEW.DAT", 200);
  CloseRecordFile(r.rt, f);
  EXPECT_FALSE(r.rt.AbortFlag);
  EXPECT_EQ(r.dir.Read("NEW.DAT"), Bytes(200, 0));
  EXPECT_EQ(Reports(), 0);
}

// The lower-case name must reach the existing OLD.DAT, as DOS names ignore case. Its three records
// give way to the single zero record, and AbortFlag is set beforehand to show that the create
// clears it.
TEST_F(GuardedIoTest, CreateTruncatesAnExistingFileAndClearsAbortFlag) {
  MakeFile("OLD.DAT", 3);
  r.rt.AbortFlag = true;
  RecordFile f(r.dos);
  CreateRecordFile(r.rt, f, "old.dat", kSize);
  CloseRecordFile(r.rt, f);
  EXPECT_FALSE(r.rt.AbortFlag);
  EXPECT_EQ(r.dir.Read("OLD.DAT"), Bytes(kSize, 0));
}

// Position 5 equals the size, so the read gets no bytes and the buffer keeps its content, whereas
// 6 is an error in the table above. Records 4 and 0 then hold the fills 5 and 1.
TEST_F(GuardedIoTest, ReadJustPastTheLastRecordReadsNothingAndIsNoError) {
  MakeFile("FIVE.DAT", 5);
  RecordFile f(r.dos);
  OpenRecordFile(r.rt, f, "FIVE.DAT", kSize);
  Bytes buf = Record(0xEE);
  ReadRecordAt(r.rt, f, 5, buf.data());
  EXPECT_EQ(buf, Record(0xEE));
  EXPECT_FALSE(r.rt.AbortFlag);
  ReadRecordAt(r.rt, f, 4, buf.data());
  EXPECT_EQ(buf, Record(5));
  ReadRecordAt(r.rt, f, 0, buf.data());
  EXPECT_EQ(buf, Record(1));
  CloseRecordFile(r.rt, f);
  EXPECT_FALSE(r.rt.AbortFlag);
  EXPECT_EQ(Reports(), 0);
}

// Record 0 already exists from the create and is replaced. Record 1 equals the size at that
// moment, so writing it extends the file to 32 bytes.
TEST_F(GuardedIoTest, WriteOverwritesRecordZeroAndAppendsAtTheSize) {
  RecordFile f(r.dos);
  CreateRecordFile(r.rt, f, "NEW.DAT", kSize);
  Bytes a = Record(0xA1), b = Record(0xB2);
  WriteRecordAt(r.rt, f, 0, a.data());
  WriteRecordAt(r.rt, f, 1, b.data());
  CloseRecordFile(r.rt, f);
  EXPECT_FALSE(r.rt.AbortFlag);
  Bytes both(a.size() + b.size());
  // The inner copy returns the place just after a, where b is to begin.
  std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), both.begin()));
  EXPECT_EQ(r.dir.Read("NEW.DAT"), both);
}

// The existing records are 0 to 2, so the new one is 3. Starting n at -1 shows that the call sets
// it.
TEST_F(GuardedIoTest, AppendGivesTheNewRecordsNumber) {
  MakeFile("THREE.DAT", 3);
  RecordFile f(r.dos);
  OpenRecordFile(r.rt, f, "THREE.DAT", kSize);
  std::int32_t n = -1;
  Bytes rec = Record(0x44);
  AppendRecord(r.rt, f, n, rec.data());
  CloseRecordFile(r.rt, f);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(r.dir.Records("THREE.DAT", kSize).back(), rec);
  EXPECT_EQ(r.dir.Read("THREE.DAT").size(), 4u * kSize);
}

// The two later records must survive, so the header has to be written without truncating the file.
TEST_F(GuardedIoTest, RewriteHeaderReplacesRecordZeroOnly) {
  MakeFile("SET.GLT", 3);
  Bytes header = Record(0x5A);
  RewriteHeader(r.rt, "SET.GLT", kSize, header.data());
  EXPECT_FALSE(r.rt.AbortFlag);
  auto records = r.dir.Records("SET.GLT", kSize);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], header);
  EXPECT_EQ(records[1], Record(2));
  EXPECT_EQ(records[2], Record(3));
}

// The three steps run whatever AbortFlag says: a missing file gives the open's report
// and then one for each step on the file that is not open.
TEST_F(GuardedIoTest, RewriteHeaderOfAMissingFileRunsAllThreeSteps) {
  // Each of the three failures needs its own key. At 20, 40 and 60 seconds they are far enough
  // apart that none falls due before the prompt it is meant for.
  for (int i = 1; i <= 3; ++i) AnswerLater(key::ForChar('x'), i * 20'000);
  Bytes header = Record(0x5A);
  RewriteHeader(r.rt, "GONE.GLT", kSize, header.data());
  EXPECT_TRUE(r.rt.AbortFlag);
  EXPECT_FALSE(r.dir.Exists("GONE.GLT"));
  EXPECT_EQ(
      r.con.Appearances([](const Screen& s) { return testing::ShowsError(s, "File not found"); }),
      1);
  EXPECT_EQ(
      r.con.Appearances([](const Screen& s) { return testing::ShowsError(s, "File not open"); }),
      2);
  EXPECT_EQ(Acknowledgements(), 3);
}

TEST_F(GuardedIoTest, ReadOnlyFileCannotBeOpenedForReadAndWrite) {
  MakeFile("RO.DAT", 1);
  ::chmod((r.dir / "RO.DAT").c_str(), 0444);
  AnswerLater();
  RecordFile f(r.dos);
  // Permission to read is not enough, because the open asks for both; the failure comes here and
  // not at a first write.
  OpenRecordFile(r.rt, f, "RO.DAT", kSize);
  EXPECT_TRUE(r.rt.AbortFlag);
  EXPECT_EQ(r.con.Appearances(
                [](const Screen& s) { return testing::ShowsError(s, "File access denied"); }),
            1);
}

TEST_F(GuardedIoTest, FreeMemoryIsTheReserveLeftInKilobytes) {
  EXPECT_GT(FreeMemoryKB(r.rt).ToDouble(), 1e6);  // never in a real user's way
  r.rt.memory_reserve_bytes = 100 * 1024;
  // 51.5 KB used out of 100 leaves 48.5. Further down, use beyond the reserve gives 0 and not a
  // negative amount.
  r.rt.memory_used_bytes = 51 * 1024 + 512;
  EXPECT_EQ(FreeMemoryKB(r.rt).ToDouble(), 48.5);
  r.rt.memory_used_bytes = 200 * 1024;
  EXPECT_EQ(FreeMemoryKB(r.rt).ToDouble(), 0.0);
}

}  // namespace
}  // namespace orv
