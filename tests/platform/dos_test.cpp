#include "platform/dos/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "platform/dos/exec.h"
#include "platform/machine.h"
#include "platform/test_console.h"
#include "support/test_run.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::ScratchDir;

TEST(DosNames, MatchExistingFilesInAnyCaseAndCreateInUpperCase) {
  ScratchDir d;
  d.Write("acme.glt", Bytes(10, 1));
  Dos dos(DriveMap{}, d.path());
  EXPECT_TRUE(dos.GetAttr("ACME.GLT"));
  EXPECT_TRUE(dos.GetAttr("Acme.Glt"));
  EXPECT_EQ(dos.HostPath("ACME.GLT")->filename(), "acme.glt");
  RecordFile f(dos);
  f.Assign("new.gla");
  f.Rewrite(4);
  f.Close();
  EXPECT_EQ(dos.IoResult(), 0);
  EXPECT_TRUE(d.Exists("NEW.GLA"));
}

TEST(DosNames, DirectoryCountsAsExistingAndNamesMayNotClimbAboveTheRoot) {
  ScratchDir d;
  std::filesystem::create_directory(d / "SUB");
  Dos dos(DriveMap{}, d.path());
  std::uint8_t attr = 0;
  EXPECT_TRUE(dos.GetAttr("sub", &attr));
  EXPECT_EQ(attr & 0x10, 0x10);
  EXPECT_FALSE(dos.HostPath("..\\outside").has_value());
  RecordFile f(dos);
  f.Assign("..\\X.GLR");
  f.Rewrite(69);
  EXPECT_EQ(dos.IoResult(), doserr::kPathNotFound);
}

TEST(DosNames, DriveLettersMapToHostDirectories) {
  ScratchDir a, c;
  a.Write("INSTALL.EXE", Bytes(3, 0));
  Dos dos(DriveMap::Parse("A=" + a.path().string() + ";c=" + c.path().string()), c.path());
  EXPECT_EQ(dos.CurrentDrive(), 'C');
  EXPECT_TRUE(dos.GetAttr("A:\\install.exe"));
  EXPECT_FALSE(dos.GetAttr("B:\\INSTALL.EXE"));
  EXPECT_EQ(dos.DiskFree('B'), -1);
  EXPECT_GT(dos.DiskFree('A'), 0);
  dos.MkDir("C:\\ORV");
  dos.ChDir("C:\\ORV");
  EXPECT_EQ(dos.IoResult(), 0);
  EXPECT_EQ(dos.CurrentDir(), "C:\\ORV");
  EXPECT_TRUE(std::filesystem::is_directory(c / "ORV"));
}

TEST(DosPendingResult, LaterOperationsDoNothingWhileAResultIsPending) {
  ScratchDir d;
  d.Write("A.DAT", Bytes(8, 7));
  Dos dos(DriveMap{}, d.path());
  dos.Rename("MISSING.DAT", "B.DAT");
  EXPECT_EQ(dos.PendingResult(), doserr::kFileNotFound);
  // A failed rename never leads to truncating the file that failed to move.
  RecordFile f(dos);
  f.Assign("A.DAT");
  f.Rewrite(4);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.Eof());
  EXPECT_FALSE(dos.GetAttr("A.DAT"));  // answers "absent" while a result is pending
  EXPECT_EQ(dos.IoResult(), doserr::kFileNotFound);
  EXPECT_EQ(dos.IoResult(), 0);
  EXPECT_EQ(d.Read("A.DAT"), Bytes(8, 7));
}

TEST(DosRename, NeverReplacesAnExistingFile) {
  ScratchDir d;
  d.Write("A.GLT", Bytes{1});
  d.Write("A.OLD", Bytes{2});
  Dos dos(DriveMap{}, d.path());
  dos.Rename("A.GLT", "A.OLD");
  EXPECT_EQ(dos.IoResult(), doserr::kAccessDenied);
  EXPECT_EQ(d.Read("A.OLD"), Bytes{2});
  EXPECT_EQ(d.Read("A.GLT"), Bytes{1});
}

TEST(DosErase, ReadOnlyFilesAndDirectoriesAreRefused) {
  ScratchDir d;
  d.Write("RO.DAT", Bytes{1});
  ::chmod((d / "RO.DAT").c_str(), 0444);
  std::filesystem::create_directory(d / "DIR");
  Dos dos(DriveMap{}, d.path());
  std::uint8_t attr = 0;
  ASSERT_TRUE(dos.GetAttr("RO.DAT", &attr));
  EXPECT_EQ(attr & 1, 1);
  dos.Erase("RO.DAT");
  EXPECT_EQ(dos.IoResult(), doserr::kAccessDenied);
  dos.Erase("DIR");
  EXPECT_EQ(dos.IoResult(), doserr::kAccessDenied);
  dos.Erase("NONE.DAT");
  EXPECT_EQ(dos.IoResult(), doserr::kFileNotFound);
  RecordFile f(dos);
  f.Assign("RO.DAT");
  f.Reset(1);  // opened for reading and writing
  EXPECT_EQ(dos.IoResult(), doserr::kAccessDenied);
}

TEST(RecordFileIo, ReadsWholeRecordsAndStopsAtTheLastWholeOne) {
  ScratchDir d;
  Bytes data;
  for (int i = 0; i < 10; ++i) data.push_back(static_cast<std::uint8_t>(i));
  d.Write("R.DAT", data);  // three records of 3 and a partial one
  Dos dos(DriveMap{}, d.path());
  RecordFile f(dos);
  f.Assign("R.DAT");
  f.Reset(3);
  EXPECT_EQ(f.FileSize(), 3);
  std::vector<Bytes> got;
  while (!f.Eof()) {
    Bytes r(3);
    f.Read(r.data());
    got.push_back(r);
  }
  EXPECT_EQ(dos.IoResult(), 0);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2], (Bytes{6, 7, 8}));
  // Reading at the partial record is a short read.
  f.Seek(3);
  Bytes r(3, 0xEE);
  f.Read(r.data());
  EXPECT_EQ(dos.IoResult(), doserr::kDiskReadError);
  f.Close();
}

TEST(RecordFileIo, MixedReadsAndWritesStayCoherentAcrossTheBuffer) {
  ScratchDir d;
  Dos dos(DriveMap{}, d.path());
  RecordFile f(dos);
  f.Assign("MIX.DAT");
  f.Rewrite(100);
  const int n = 2000;  // well beyond one buffer
  for (int i = 0; i < n; ++i) {
    Bytes r(100, static_cast<std::uint8_t>(i));
    f.Write(r.data());
  }
  for (int i : {5, 1999, 700, 0}) {
    f.Seek(i);
    Bytes r(100);
    f.Read(r.data());
    EXPECT_EQ(r[0], static_cast<std::uint8_t>(i));
    Bytes w(100, 0xAB);
    f.Seek(i);
    f.Write(w.data());
  }
  f.Seek(700);
  Bytes r(100);
  f.Read(r.data());
  EXPECT_EQ(r[99], 0xAB);
  f.Close();
  EXPECT_EQ(dos.IoResult(), 0);
  auto recs = d.Records("MIX.DAT", 100);
  ASSERT_EQ(recs.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(recs[1999][0], 0xAB);
  EXPECT_EQ(recs[1998][0], static_cast<std::uint8_t>(1998));
}

// Random seeks, reads, writes and reopenings against a copy kept in memory: whatever
// the buffer reads ahead or keeps back, the file reads as what was written.
TEST(RecordFileIo, RandomAccessAgreesWithAModelOfTheFile) {
  ScratchDir d;
  Dos dos(DriveMap{}, d.path());
  constexpr std::size_t kSize = 37;
  std::vector<Bytes> model;
  std::mt19937 gen(11);
  RecordFile f(dos);
  f.Assign("RND.DAT");
  f.Rewrite(kSize);
  std::int32_t pos = 0;
  for (int step = 0; step < 20000; ++step) {
    const unsigned what = gen() % 10;
    if (what < 3) {  // seek anywhere, also just past the end
      pos = static_cast<std::int32_t>(gen() % (model.size() + 1));
      f.Seek(pos);
    } else if (what < 6) {  // write at the position
      Bytes r(kSize, static_cast<std::uint8_t>(gen()));
      r[0] = static_cast<std::uint8_t>(step);
      f.Write(r.data());
      if (static_cast<std::size_t>(pos) == model.size()) {
        model.push_back(r);
      } else {
        model[static_cast<std::size_t>(pos)] = r;
      }
      ++pos;
    } else if (what < 9) {  // read at the position
      if (static_cast<std::size_t>(pos) >= model.size()) continue;
      Bytes r(kSize);
      f.Read(r.data());
      ASSERT_EQ(r, model[static_cast<std::size_t>(pos)]) << "step " << step;
      ++pos;
    } else {  // close and open again
      f.Close();
      f.Reset(kSize);
      pos = 0;
    }
    ASSERT_EQ(dos.IoResult(), 0) << "step " << step;
    ASSERT_EQ(f.FileSize(), static_cast<std::int32_t>(model.size()));
  }
  f.Close();
  EXPECT_EQ(d.Records("RND.DAT", kSize), model);
}

TEST(RecordFileIo, NotOpenAndEndOfProgramFlush) {
  ScratchDir d;
  {
    Dos dos(DriveMap{}, d.path());
    RecordFile f(dos);
    Bytes r(4, 9);
    f.Assign("X.DAT");
    f.Write(r.data());
    EXPECT_EQ(dos.IoResult(), doserr::kFileNotOpen);
    f.Rewrite(4);
    f.Write(r.data());
    f.Write(r.data());
    dos.CloseAll();  // the program's end, without a Close of its own
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_EQ(d.Read("X.DAT").size(), 8u);
}

// The host files this process has open; with a path, the handles open on that file.
int OpenHostFiles(const std::filesystem::path& on = {}) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::filesystem::path to = std::filesystem::read_symlink(e.path(), ec);
    // Files only: the kernel's watch on the kept files is no host file.
    if (on.empty() ? to.is_absolute() : to == on) ++n;
  }
  return n;
}

// One record file of 4-byte records opened, one record read or written, closed.
Bytes ReadFirst(Dos& dos, const std::string& name) {
  RecordFile f(dos);
  f.Assign(name);
  f.Reset(4);
  Bytes r(4, 0xEE);
  f.Read(r.data());
  f.Close();
  return r;
}

// (And the plain layer, which keeps nothing, closes the host file at each DOS close; the
// rest is the same.)
TEST(KeptHandles, ADosCloseKeepsTheHostHandleForTheNextOpenOfTheName) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "plain");
    ScratchDir d;
    d.Write("ACME.PRA", Bytes(8, 1));
    Dos dos(DriveMap{}, d.path());
    dos.SetKeepFiles(keep);
    std::vector<DosOp> ops;
    dos.op_log = &ops;
    const int before = OpenHostFiles();
    RecordFile f(dos);
    for (int i = 0; i < 3; ++i) {
      f.Assign("ACME.PRA");
      f.Reset(4);
      f.Seek(1);
      Bytes r(4, static_cast<std::uint8_t>(10 + i));
      f.Write(r.data());
      f.Close();
      ASSERT_EQ(dos.IoResult(), 0);
      // The record is in the host file as soon as the file is closed, and the handle is
      // kept: one host file stays open, however often the name is opened again.
      Bytes want(8, 1);
      std::fill(want.begin() + 4, want.end(), static_cast<std::uint8_t>(10 + i));
      EXPECT_EQ(d.Read("ACME.PRA"), want) << i;
      EXPECT_EQ(OpenHostFiles(), before + (keep ? 1 : 0)) << i;
    }
    // The DOS opens and closes are operations of their own, as without a kept handle.
    EXPECT_EQ(ops, (std::vector<DosOp>{DosOp::kOpen, DosOp::kSeek, DosOp::kWrite, DosOp::kClose,
                                       DosOp::kOpen, DosOp::kSeek, DosOp::kWrite, DosOp::kClose,
                                       DosOp::kOpen, DosOp::kSeek, DosOp::kWrite, DosOp::kClose}));
    dos.CloseAll();  // the end of the program
    EXPECT_EQ(OpenHostFiles(), before);
  }
}

// Whatever happens to a file between a DOS close and the next open, the open finds
// what an open with a new handle would find: with the kernel's word on the kept files,
// and with a look at the path when there is none.
TEST(KeptHandles, AnOpenAfterAChangeFromOutsideFindsWhatANewOpenWould) {
  struct Case {
    const char* change;
    std::function<void(const ScratchDir&)> make;
    std::uint16_t reset_result;  // opened for reading and writing
    std::int32_t size;           // its size in records then (when it opens)
    Bytes first;                 // the first record then read (when it opens)
  };
  const Case cases[] = {
      {"deleted",
       [](const ScratchDir& d) { std::filesystem::remove(d / "BOOKS/ACME.GLA"); },
       doserr::kFileNotFound,
       0,
       {}},
      {"deleted by another program",
       [](const ScratchDir& d) {
         ASSERT_EQ(std::system(("rm " + (d / "BOOKS/ACME.GLA").string()).c_str()), 0);
       },
       doserr::kFileNotFound,
       0,
       {}},
      {"rewritten in place",
       [](const ScratchDir& d) {
         d.Write("BOOKS/ACME.GLA", Bytes{9, 9, 9, 9, 8, 8, 8, 8});
       },
       0,
       2,
       {9, 9, 9, 9}},
      {"grown by another program",
       [](const ScratchDir& d) {
         ASSERT_EQ(std::system(("printf abcd >> " + (d / "BOOKS/ACME.GLA").string()).c_str()), 0);
       },
       0,
       3,
       {1, 2, 3, 4}},
      {"replaced by another file",
       [](const ScratchDir& d) {
         d.Write("BOOKS/OTHER", Bytes{7, 7, 7, 7});
         std::filesystem::rename(d / "BOOKS/OTHER", d / "BOOKS/ACME.GLA");
       },
       0,
       1,
       {7, 7, 7, 7}},
      {"shortened",
       [](const ScratchDir& d) { std::filesystem::resize_file(d / "BOOKS/ACME.GLA", 0); },
       0,
       0,
       {0xEE, 0xEE, 0xEE, 0xEE}},
      {"made read-only",
       [](const ScratchDir& d) { ::chmod((d / "BOOKS/ACME.GLA").c_str(), 0444); },
       doserr::kAccessDenied,
       0,
       {}},
      {"replaced by a folder",
       [](const ScratchDir& d) {
         std::filesystem::remove(d / "BOOKS/ACME.GLA");
         std::filesystem::create_directory(d / "BOOKS/ACME.GLA");
       },
       doserr::kAccessDenied,
       0,
       {}},
      {"its folder moved away",
       [](const ScratchDir& d) {
         std::filesystem::rename(d / "BOOKS", d / "MOVED");
         std::filesystem::create_directory(d / "BOOKS");
       },
       doserr::kFileNotFound,
       0,
       {}},
  };
  for (const bool watched : {true, false}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.change) + (watched ? "" : " (no watches)");
      ScratchDir d;
      std::filesystem::create_directory(d / "BOOKS");
      const std::filesystem::path books = d / "BOOKS";
      d.Write("BOOKS/ACME.GLA", Bytes{1, 2, 3, 4, 5, 6, 7, 8});
      Dos dos(DriveMap{}, books);
      dos.SetWatchKeptFiles(watched);
      // Read twice: from the second DOS close on, a leased file's bytes are kept too.
      for (int i = 0; i < 2; ++i)
        ASSERT_EQ(ReadFirst(dos, "ACME.GLA"), (Bytes{1, 2, 3, 4})) << what;
      ASSERT_EQ(dos.IoResult(), 0);
      c.make(d);
      RecordFile f(dos);
      f.Assign("ACME.GLA");
      f.Reset(4);
      EXPECT_EQ(dos.IoResult(), c.reset_result) << what;
      if (c.reset_result != 0) continue;
      EXPECT_EQ(f.FileSize(), c.size) << what;
      Bytes r(4, 0xEE);
      f.Read(r.data());
      EXPECT_EQ(r, c.first) << what;
      EXPECT_EQ(dos.IoResult(), c.first[0] == 0xEE ? doserr::kDiskReadError : 0) << what;
      f.Close();
    }
  }
}

// A file that has another name too (the backup of an old file is a link to it) is
// never written in place: its first write goes to a copy made under its own name, so
// that the other name keeps the bytes it had; when no copy can be made, the write
// fails and both stay as they were.
TEST(RecordFileIo, AFileWithAnotherNameIsCopiedBeforeItsFirstWrite) {
  for (const bool copy_fails : {false, true}) {
    ScratchDir d;
    d.Write("ACME.PRA", Bytes{1, 1, 1, 1, 2, 2, 2, 2});
    std::filesystem::create_directory(d / "KEEP");
    std::filesystem::create_hard_link(d / "ACME.PRA", d / "KEEP/ACME.PRA");
    Dos dos(DriveMap{}, d.path());
    HostTrace trace;
    trace.skip_sync = true;
    if (copy_fails) trace.fail_at = 1;
    dos.trace = &trace;
    for (int pass = 0; pass < 2; ++pass) {  // the second through the kept handle
      RecordFile f(dos);
      f.Assign("ACME.PRA");
      f.Reset(4);
      Bytes r(4);
      f.Read(r.data());
      EXPECT_EQ(r, Bytes(4, 1));
      f.Write(Bytes(4, static_cast<std::uint8_t>(5 + pass)).data());
      f.Close();
      EXPECT_EQ(dos.IoResult(), copy_fails && pass == 0 ? doserr::kDiskWriteError : 0) << pass;
    }
    EXPECT_EQ(d.Read("KEEP/ACME.PRA"), (Bytes{1, 1, 1, 1, 2, 2, 2, 2})) << copy_fails;
    // The failed first write changed nothing; the second one was made.
    EXPECT_EQ(d.Read("ACME.PRA"), (Bytes{1, 1, 1, 1, 6, 6, 6, 6})) << copy_fails;
    EXPECT_EQ(std::filesystem::hard_link_count(d / "KEEP/ACME.PRA"), 1u) << copy_fails;
    EXPECT_EQ(d.Files(), (std::vector<std::string>{"ACME.PRA", "KEEP"})) << copy_fails;
  }
}

// A reused handle answers "does the file reach record n" and "does it end at record n"
// from the file as it is now, changed from outside or not, and the record read after
// the answer is the file's.
TEST(KeptHandles, QuestionsAboutTheSizeAnswerAsTheFileIsNow) {
  for (const std::size_t bytes : {0, 2, 4, 6, 8, 10, 12}) {
    for (const std::int32_t n : {0, 1, 2, 3}) {
      for (const bool ends_at : {true, false}) {
        ScratchDir d;
        d.Write("ACME.PRA", Bytes(16, 1));
        Dos dos(DriveMap{}, d.path());
        ReadFirst(dos, "ACME.PRA");  // kept
        Bytes now(bytes);
        for (std::size_t i = 0; i < bytes; ++i) now[i] = static_cast<std::uint8_t>(20 + i);
        d.Write("ACME.PRA", now);
        RecordFile f(dos);
        f.Assign("ACME.PRA");
        f.Reset(4);
        const std::int32_t records = static_cast<std::int32_t>(bytes / 4);
        const std::string what = std::to_string(bytes) + " bytes, record " + std::to_string(n);
        if (ends_at)
          EXPECT_EQ(f.EndsAt(n), records == n) << what;
        else
          EXPECT_EQ(f.HasRecords(n), records >= n) << what;
        if (n < records) {
          f.Seek(n);
          Bytes r(4);
          f.Read(r.data());
          EXPECT_EQ(r, Bytes(now.begin() + 4 * n, now.begin() + 4 * n + 4)) << what;
        }
        EXPECT_EQ(f.FileSize(), records) << what;
        EXPECT_EQ(dos.IoResult(), 0) << what;
        f.Close();
      }
    }
  }
}

// Before a write, a reused handle answers "does the file reach record n" from what the
// reads and writes through it have shown: the file's own records written back after they
// were read need no question about the size. What a read finds shorter is trusted no
// longer, and a record past what was shown is asked about.
TEST(KeptHandles, AWriteTrustsWhatTheHandleHasSeenOfTheFile) {
  ScratchDir d;
  d.Write("ACME.PRA", Bytes(12, 1));
  Dos dos(DriveMap{}, d.path());
  auto open = [](RecordFile& f) {
    f.Assign("ACME.PRA");
    f.Reset(4);
  };
  {
    RecordFile f(dos);
    open(f);  // a new handle: the size is known
    EXPECT_TRUE(f.Reaches(3));
    EXPECT_FALSE(f.Reaches(4));
    f.Seek(1);
    Bytes r(4);
    f.Read(r.data());
    f.Close();
  }
  // Grown from outside while kept: a record past what was seen is asked about.
  d.Write("ACME.PRA", Bytes(20, 2));
  {
    RecordFile f(dos);
    open(f);
    EXPECT_TRUE(f.Reaches(2));
    EXPECT_TRUE(f.Reaches(5));
    EXPECT_FALSE(f.Reaches(6));
    f.Seek(5);
    f.Write(Bytes(4, 3).data());  // the file now reaches 6 records
    f.Close();
  }
  {
    RecordFile f(dos);
    open(f);
    EXPECT_TRUE(f.Reaches(6));
    EXPECT_FALSE(f.Reaches(7));
    f.Close();
  }
  // Shortened from outside: the next read there finds it so, and a write is refused.
  std::filesystem::resize_file(d / "ACME.PRA", 4);
  {
    RecordFile f(dos);
    open(f);
    EXPECT_FALSE(f.HasRecords(2));
    EXPECT_FALSE(f.Reaches(2));
    EXPECT_TRUE(f.Reaches(1));
    EXPECT_EQ(dos.IoResult(), 0);
    f.Close();
  }
  EXPECT_EQ(d.Read("ACME.PRA"), Bytes(4, 2));
}

// A small file kept is leased, and another program that opens it is not kept waiting:
// the lease is let go at once, and the next open reads what the other program wrote.
TEST(KeptHandles, AnotherProgramOpeningALeasedFileGoesOnAtOnce) {
  ScratchDir d;
  d.Write("ACME.PRA", Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  Dos dos(DriveMap{}, d.path());
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 2; ++i) ReadFirst(dos, "ACME.PRA");
    const auto start = std::chrono::steady_clock::now();
    // Without the lease let go, the kernel would hold this open for 45 seconds.
    const std::string cmd = "timeout 20 sh -c 'printf abcd > " + (d / "ACME.PRA").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << round;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << round;
    EXPECT_EQ(ReadFirst(dos, "ACME.PRA"), (Bytes{'a', 'b', 'c', 'd'})) << round;
    EXPECT_EQ(dos.IoResult(), 0) << round;
    d.Write("ACME.PRA", Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  }
}

// A large file written record by record with its windows written behind: the same
// bytes, a record read back (and the size asked) while windows wait, and the file whole
// at the DOS close; on the plain layer and the kept one alike.
TEST(RecordFileIo, WindowsWrittenBehindGiveTheSameFile) {
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "written behind" : "written here");
    ScratchDir d;
    Dos dos(DriveMap{}, d.path());
    dos.SetWriteBehind(behind);
    constexpr std::int32_t kRecords = 40'000;  // 1.6 MB of 40-byte records
    const auto record = [](std::int32_t i) {
      Bytes r(40);
      for (std::size_t k = 0; k < r.size(); ++k) r[k] = static_cast<std::uint8_t>(i * 31 + k);
      return r;
    };
    RecordFile f(dos);
    f.Assign("ACME.GLT");
    f.Rewrite(40);
    for (std::int32_t i = 0; i < kRecords; ++i) {
      f.Write(record(i).data());
      if (i == kRecords / 2) {
        ASSERT_EQ(f.FileSize(), i + 1);
        f.Seek(3);
        Bytes r(40);
        f.Read(r.data());
        ASSERT_EQ(r, record(3));
        f.Seek(i + 1);
      }
    }
    f.Close();
    ASSERT_EQ(dos.IoResult(), 0);
    Bytes want;
    for (std::int32_t i = 0; i < kRecords; ++i) {
      const Bytes r = record(i);
      want.insert(want.end(), r.begin(), r.end());
    }
    EXPECT_EQ(d.Read("ACME.GLT"), want);
  }
}

// A window written behind that the disk refuses (here past the file-size limit) is a
// failed write of that file, at a later write of it or at its close: the result, never
// a close that seems to have worked.
TEST(RecordFileIo, AWindowWrittenBehindThatFailsIsTheFilesFailure) {
  ScratchDir d;
  Dos dos(DriveMap{}, d.path());
  dos.SetWriteBehind(true);
  RecordFile f(dos);
  std::uint16_t result = 0;
  {
    const testing::FileSizeLimit full(1u << 20);
    ASSERT_TRUE(full.Set());
    f.Assign("ACME.GLT");
    f.Rewrite(100);
    const Bytes r(100, 5);
    for (int i = 0; i < 40'000 && result == 0; ++i) {
      f.Write(r.data());
      result = dos.IoResult();
    }
    if (result == 0) {
      f.Close();
      result = dos.IoResult();
    }
  }
  EXPECT_EQ(result, DosErrorOf(EFBIG, true).code);
  f.Close();
  dos.CloseAll();
  EXPECT_FALSE(f.IsOpen());
}

// Whether the kernel leases a file in `dir` to this process (not on every file system).
bool LeasesHere(const std::filesystem::path& dir) {
  const std::filesystem::path probe = dir / "lease.probe";
  const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool leased = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
  ::close(fd);
  std::filesystem::remove(probe);
  return leased;
}

// One 4-byte record written at `record` and the file closed under DOS.
void WriteRecord(Dos& dos, const std::string& name, std::int32_t record, std::uint8_t byte) {
  RecordFile f(dos);
  f.Assign(name);
  f.Reset(4);
  f.Seek(record);
  f.Write(Bytes(4, byte).data());
  f.Close();
}

// Where the program allows it, a DOS close of a leased file leaves what was written in
// the buffer; every way anything else can come to the file gets it there first: another
// program's open (which does not wait), an open of this program's own beside the file
// layer, a flush of the written files, the kept handles closed, the end of the program.
// A record added at the end shows whether it is there without opening the file.
TEST(KeptHandles, WritesHeldInALeasedFileReachTheFileBeforeAnythingElseSeesIt) {
  struct Case {
    const char* way;
    std::function<void(Dos&, const std::filesystem::path&)> reach;
  };
  const std::vector<Case> cases = {
      {"another program reads it",
       [](Dos&, const std::filesystem::path& p) {
         const std::string cmd = "timeout 20 cat " + p.string() + " > /dev/null";
         ASSERT_EQ(std::system(cmd.c_str()), 0);
       }},
      {"this program reads it past the file layer",
       [](Dos&, const std::filesystem::path& p) {
         std::ifstream in(p, std::ios::binary);
         EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}),
                   (Bytes{1, 1, 1, 1, 2, 2, 2, 2, 7, 7, 7, 7}));
       }},
      {"the written files are flushed",
       [](Dos& dos, const std::filesystem::path&) { EXPECT_EQ(dos.WriteHeldBytes(), 0); }},
      {"the kept handles are closed",
       [](Dos& dos, const std::filesystem::path&) { dos.CloseKeptFiles(); }},
      {"the program ends", [](Dos& dos, const std::filesystem::path&) { dos.CloseAll(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    ScratchDir d;
    if (!LeasesHere(d.path())) GTEST_SKIP() << "no leases on this file system";
    d.Write("ACME.PRA", Bytes{1, 1, 1, 1, 2, 2, 2, 2});
    const std::filesystem::path pra = d / "ACME.PRA";
    Dos dos(DriveMap{}, d.path());
    dos.SetHoldLeasedWrites(true);
    // Leased from its first DOS close on, and read whole at the next open.
    ASSERT_EQ(ReadFirst(dos, "ACME.PRA"), Bytes(4, 1));
    ASSERT_EQ(ReadFirst(dos, "ACME.PRA"), Bytes(4, 1));
    WriteRecord(dos, "ACME.PRA", 2, 7);
    ASSERT_EQ(dos.IoResult(), 0);
    const bool held = std::filesystem::file_size(pra) == 8;
    EXPECT_EQ(held, dos.KeepsFiles());  // the plain layer writes at the close
    // The program itself reads what it wrote.
    {
      RecordFile f(dos);
      f.Assign("ACME.PRA");
      f.Reset(4);
      EXPECT_EQ(f.FileSize(), 3);
      f.Seek(2);
      Bytes r(4);
      f.Read(r.data());
      EXPECT_EQ(r, Bytes(4, 7));
      f.Close();
    }
    const auto start = std::chrono::steady_clock::now();
    c.reach(dos, pra);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(d.Read("ACME.PRA"), (Bytes{1, 1, 1, 1, 2, 2, 2, 2, 7, 7, 7, 7}));
    EXPECT_EQ(dos.IoResult(), 0);
  }
}

// A held write that fails when it is made at last (here past the file-size limit) is
// no DOS close's result any more: it is the next file operation's, and the flush of the
// written files says it too.
TEST(KeptHandles, AHeldWriteThatFailsLaterIsSaid) {
  ScratchDir d;
  if (!LeasesHere(d.path())) GTEST_SKIP() << "no leases on this file system";
  d.Write("ACME.PRA", Bytes{1, 1, 1, 1, 2, 2, 2, 2});
  Dos dos(DriveMap{}, d.path());
  if (!dos.KeepsFiles()) GTEST_SKIP() << "the plain layer holds nothing";
  dos.SetHoldLeasedWrites(true);
  ReadFirst(dos, "ACME.PRA");
  ReadFirst(dos, "ACME.PRA");
  const testing::FileSizeLimit full(8);
  ASSERT_TRUE(full.Set());
  WriteRecord(dos, "ACME.PRA", 2, 7);
  EXPECT_EQ(dos.IoResult(), 0);  // held: nothing written yet
  EXPECT_EQ(dos.WriteHeldBytes(), EFBIG);
  EXPECT_EQ(std::filesystem::file_size(d / "ACME.PRA"), 8u);
  ReadFirst(dos, "ACME.PRA");
  EXPECT_EQ(dos.IoResult(), DosErrorOf(EFBIG, true).code);
  // Said once as a result, and at every flush.
  EXPECT_EQ(ReadFirst(dos, "ACME.PRA"), Bytes(4, 1));
  EXPECT_EQ(dos.IoResult(), 0);
  EXPECT_EQ(dos.WriteHeldBytes(), EFBIG);
}

// When the kernel's word on the kept files overflows its queue and is lost, nothing
// kept is trusted any more: every kept handle is closed and each later reuse looks at
// the path, so a file deleted after the storm is still found missing.
TEST(KeptHandles, WordLostInAStormOfChangesLeavesNoChangeUnseen) {
  ScratchDir d;
  d.Write("ACME.PRA", Bytes(4, 1));
  d.Write("ACME.PRT", Bytes(4, 2));
  Dos dos(DriveMap{}, d.path());
  ASSERT_EQ(ReadFirst(dos, "ACME.PRA"), Bytes(4, 1));
  ASSERT_EQ(ReadFirst(dos, "ACME.PRT"), Bytes(4, 2));
  // More changes than the kernel queues, the two files in turn so that none of them
  // is folded into the one before.
  long queued = 16384;  // the kernel's usual limit
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  if (queued > 1'000'000) GTEST_SKIP() << "the kernel queues " << queued << " changes";
  for (long i = 0; i < queued / 2 + 1000; ++i)
    for (const char* name : {"ACME.PRA", "ACME.PRT"})
      ASSERT_EQ(::chmod((d / name).c_str(), i % 2 ? 0644 : 0664), 0);
  ASSERT_EQ(ReadFirst(dos, "ACME.PRA"), Bytes(4, 1));
  EXPECT_EQ(OpenHostFiles(d / "ACME.PRT"), 0);  // closed for good with the word lost
  std::filesystem::remove(d / "ACME.PRA");
  RecordFile f(dos);
  f.Assign("ACME.PRA");
  f.Reset(4);
  EXPECT_EQ(dos.IoResult(), doserr::kFileNotFound);
}

TEST(KeptHandles, AFileReplacedByALinkIsReadThroughItButNeverWritten) {
  ScratchDir d;
  d.Write("ACME.PRA", Bytes(4, 1));
  d.Write("TARGET", Bytes(4, 2));
  Dos dos(DriveMap{}, d.path());
  ASSERT_EQ(ReadFirst(dos, "ACME.PRA"), Bytes(4, 1));
  std::filesystem::remove(d / "ACME.PRA");
  std::filesystem::create_symlink(d / "TARGET", d / "ACME.PRA");
  RecordFile f(dos);
  f.Assign("ACME.PRA");
  f.Reset(4);
  Bytes r(4);
  f.Read(r.data());
  EXPECT_EQ(r, Bytes(4, 2));
  f.Seek(0);
  f.Write(Bytes(4, 3).data());
  EXPECT_EQ(dos.IoResult(), doserr::kAccessDenied);
  f.Close();
  EXPECT_EQ(d.Read("TARGET"), Bytes(4, 2));
}

// Everything that could make a kept handle stand for another file than its name
// closes it for good.
TEST(KeptHandles, ChangesToNamesChildProgramsAndTheEndCloseThem) {
  struct Case {
    const char* what;
    std::function<void(Dos&, Machine&)> act;
  };
  const Case cases[] = {
      {"erase", [](Dos& dos, Machine&) { dos.Erase("OTHER.DAT"); }},
      {"rename", [](Dos& dos, Machine&) { dos.Rename("OTHER.DAT", "MOVED.DAT"); }},
      {"create",
       [](Dos& dos, Machine&) {
         RecordFile g(dos);
         g.Assign("NEW.DAT");
         g.Rewrite(4);
         g.Close();
       }},
      {"new folder", [](Dos& dos, Machine&) { dos.MkDir("SUB"); }},
      {"change of directory", [](Dos& dos, Machine&) { dos.ChDir("."); }},
      {"child program", [](Dos&, Machine& m) { RunChild(m, "/bin/true", {}, {}, true); }},
      {"end of the program", [](Dos& dos, Machine&) { dos.CloseAll(); }},
  };
  for (const Case& c : cases) {
    ScratchDir d;
    d.Write("ACME.PRA", Bytes(4, 1));
    d.Write("OTHER.DAT", Bytes(4, 2));
    Dos dos(DriveMap{}, d.path());
    dos.SetKeepFiles(true);  // what is kept (also where the setting keeps nothing)
    TestConsole con;
    Machine m(con, dos);
    ReadFirst(dos, "ACME.PRA");
    ASSERT_EQ(OpenHostFiles(d / "ACME.PRA"), 1) << c.what;
    c.act(dos, m);
    EXPECT_EQ(dos.IoResult(), 0) << c.what;
    EXPECT_EQ(OpenHostFiles(d / "ACME.PRA"), 0) << c.what;
  }
}

TEST(KeptHandles, OnlyAFewNamesAndNeverAnotherSpellingOrAProgramOpenForWriting) {
  ScratchDir d;
  // Appended: g++ 12 at -O3 warns on "F" + a string (-Wrestrict).
  const auto name = [](int i) { return std::string("F").append(std::to_string(i)).append(".DAT"); };
  for (int i = 0; i < 10; ++i) d.Write(name(i), Bytes(4, static_cast<std::uint8_t>(i)));
  d.Write("lower.dat", Bytes(4, 1));
  d.Write("PRZIP.EXE", Bytes(4, 1));
  ::chmod((d / "PRZIP.EXE").c_str(), 0755);
  Dos dos(DriveMap{}, d.path());
  const int before = OpenHostFiles();
  for (int i = 0; i < 10; ++i) ReadFirst(dos, name(i));
  EXPECT_LE(OpenHostFiles(), before + 4);
  dos.CloseKeptFiles();
  // Found by another spelling: the next open looks the name up again.
  EXPECT_EQ(ReadFirst(dos, "LOWER.DAT"), Bytes(4, 1));
  EXPECT_EQ(OpenHostFiles(), before);
  // No program can be started, by this program or another, while a handle is open on
  // it for writing: a file with execute rights opened so is not kept.
  EXPECT_EQ(ReadFirst(dos, "PRZIP.EXE"), Bytes(4, 1));
  EXPECT_EQ(OpenHostFiles(), before);
  EXPECT_EQ(dos.IoResult(), 0);
}

// Reading the user's files leaves their access times: reading a record back after
// writing one, as for every pay, would otherwise make the file system note the file's
// change again each time.
TEST(RecordFileIo, ReadsLeaveTheAccessTime) {
  ScratchDir d;
  d.Write("ACME.PRA", Bytes(8, 1));
  const struct timespec old_times[2] = {{1000000, 0}, {UTIME_OMIT, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (d / "ACME.PRA").c_str(), old_times, 0), 0);
  Dos dos(DriveMap{}, d.path());
  EXPECT_EQ(ReadFirst(dos, "ACME.PRA"), Bytes(4, 1));
  RecordFile f(dos);
  f.Assign("ACME.PRA");
  f.Reset(4);
  f.Write(Bytes(4, 2).data());
  f.Close();
  EXPECT_EQ(ReadFirst(dos, "ACME.PRA"), Bytes(4, 2));
  struct stat st;
  ASSERT_EQ(::stat((d / "ACME.PRA").c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000);
}

// The flush of the written files reaches what changed since the last flush, and only
// that: a file written again, a file made, the folder whose names changed; a file still
// open with writes is due again at the next flush.
TEST(WrittenFiles, AFlushReachesWhatChangedSinceTheLastOne) {
  ScratchDir d;
  Dos dos(DriveMap{}, d.path());
  struct Lister final : HostChanges {
    WrittenFiles written;
    bool Allow(std::string_view, const std::filesystem::path&,
               const std::filesystem::path&) override {
      return true;
    }
    void Done(std::string_view op, const std::filesystem::path& p,
              const std::filesystem::path& to) override {
      written.Done(op, p, to);
    }
  } lister;
  dos.changes = &lister;
  HostTrace trace;
  dos.trace = &trace;
  auto write = [&dos](const char* name, bool create) {
    RecordFile f(dos);
    f.Assign(name);
    if (create) {
      f.Rewrite(4);
    } else {
      f.Reset(4);
    }
    f.Write(Bytes(4, 3).data());
    f.Close();
  };
  auto flushes = [&] {
    trace.ops.clear();
    EXPECT_EQ(lister.written.Sync(dos), 0);
    std::vector<std::string> got;
    for (const std::string& op : trace.ops)
      if (op.rfind("fsync", 0) == 0) got.push_back(op);
    return got;
  };
  const std::string a = (d / "A.DAT").string(), b = (d / "B.DAT").string(), dir = d.path().string();
  write("A.DAT", true);
  write("B.DAT", true);
  ASSERT_EQ(dos.IoResult(), 0);
  EXPECT_EQ(flushes(), (std::vector<std::string>{"fsync " + a, "fsync " + b, "fsyncdir " + dir}));
  EXPECT_EQ(flushes(), std::vector<std::string>{});
  write("B.DAT", false);
  EXPECT_EQ(flushes(), std::vector<std::string>{"fsync " + b});
  dos.Rename("A.DAT", "C.DAT");
  EXPECT_EQ(flushes(), std::vector<std::string>{"fsyncdir " + dir});
  RecordFile open(dos);
  open.Assign("C.DAT");
  open.Reset(4);
  open.Write(Bytes(4, 4).data());
  const std::string c = (d / "C.DAT").string();
  EXPECT_EQ(flushes(), std::vector<std::string>{"fsync " + c});
  open.Close();
  EXPECT_EQ(flushes(), std::vector<std::string>{"fsync " + c});
  EXPECT_EQ(flushes(), std::vector<std::string>{});
  dos.changes = nullptr;
}

// A reused handle is a new open for the fault plans and for the data safety's hooks.
TEST(KeptHandles, FaultsAndTheSafetyHooksSeeEveryOpen) {
  ScratchDir d;
  d.Write("ACME.PRA", Bytes(8, 1));
  Dos dos(DriveMap{}, d.path());
  // Asks are noted, and answered as `allow` says; what is done is listed.
  struct Watcher final : HostChanges {
    std::vector<std::filesystem::path> asked;
    bool allow = true;
    WrittenFiles written;
    bool Allow(std::string_view, const std::filesystem::path& p,
               const std::filesystem::path&) override {
      asked.push_back(p);
      return allow;
    }
    void Done(std::string_view op, const std::filesystem::path& p,
              const std::filesystem::path& to) override {
      written.Done(op, p, to);
    }
  } watcher;
  dos.changes = &watcher;
  HostTrace trace;
  dos.trace = &trace;
  auto write_twice = [&dos] {
    RecordFile f(dos);
    f.Assign("ACME.PRA");
    f.Reset(4);
    f.Write(Bytes(4, 5).data());
    f.Write(Bytes(4, 6).data());
    f.Close();
  };
  write_twice();
  write_twice();
  ASSERT_EQ(dos.IoResult(), 0);
  const std::filesystem::path pra = d / "ACME.PRA";
  // Asked and noted before the first write after each open.
  EXPECT_EQ(watcher.asked, (std::vector<std::filesystem::path>{pra, pra}));
  EXPECT_EQ(trace.ops,
            (std::vector<std::string>{"write " + pra.string(), "write " + pra.string()}));
  EXPECT_EQ(watcher.written.Files(), std::set<std::filesystem::path>{pra});

  // A refusal after a reuse fails the write as it fails without one.
  watcher.allow = false;
  RecordFile f(dos);
  f.Assign("ACME.PRA");
  f.Reset(4);
  f.Write(Bytes(4, 7).data());
  EXPECT_EQ(dos.IoResult(), doserr::kAccessDenied);
  f.Close();
  dos.changes = nullptr;

  // A planned failure of the open or of the close hits a reused handle as any other.
  dos.InjectFault(
      {.at_op = dos.OpCount() + 1, .file = "", .code = doserr::kTooManyOpenFiles, .critical = -1});
  f.Reset(4);
  EXPECT_EQ(dos.IoResult(), doserr::kTooManyOpenFiles);
  EXPECT_FALSE(f.IsOpen());
  f.Reset(4);
  ASSERT_EQ(dos.IoResult(), 0);
  dos.InjectFault(
      {.at_op = dos.OpCount() + 2, .file = "", .code = doserr::kDiskWriteError, .critical = -1});
  f.Write(Bytes(4, 8).data());
  f.Close();
  EXPECT_EQ(dos.IoResult(), doserr::kDiskWriteError);
  EXPECT_TRUE(f.IsOpen());  // a failed close leaves the file open, as DOS does
  EXPECT_EQ(d.Read("ACME.PRA"), (Bytes{5, 5, 5, 5, 6, 6, 6, 6}));
  f.Close();
  EXPECT_EQ(dos.IoResult(), 0);
  EXPECT_EQ(d.Read("ACME.PRA"), (Bytes{8, 8, 8, 8, 6, 6, 6, 6}));
}

TEST(DosFaults, NthOperationOrEveryOperationOnAFileFails) {
  ScratchDir d;
  d.Write("A.DAT", Bytes(4, 1));
  Dos dos(DriveMap{}, d.path());
  long before = dos.OpCount();
  dos.InjectFault(
      {.at_op = before + 2, .file = "", .code = doserr::kDiskWriteError, .critical = -1});
  RecordFile f(dos);
  f.Assign("A.DAT");
  f.Reset(4);  // op 1
  Bytes r(4);
  f.Read(r.data());  // op 2 fails
  EXPECT_EQ(dos.IoResult(), doserr::kDiskWriteError);
  dos.ClearFaults();
  dos.InjectFault({.at_op = 0,
                   .file = "b.dat",
                   .code = doserr::kWriteProtect,
                   .critical = critical::kWriteProtect});
  RecordFile g(dos);
  g.Assign("B.DAT");
  g.Rewrite(4);
  int crit = -1;
  EXPECT_TRUE(dos.TakeCritical(&crit));
  EXPECT_EQ(crit, 0);
  EXPECT_EQ(dos.IoResult(), doserr::kWriteProtect);
  EXPECT_FALSE(d.Exists("B.DAT"));
}

TEST(DosErrors, HostErrorsMapToDosCodes) {
  struct Case {
    int e;
    bool writing;
    std::uint16_t code;
    int critical;
  } cases[] = {
      {ENOENT, false, 2, -1}, {ENOTDIR, false, 3, -1}, {EMFILE, false, 4, -1},
      {EACCES, false, 5, -1}, {EPERM, true, 5, -1},    {EBADF, false, 6, -1},
      {ENOMEM, false, 8, -1}, {ENOSPC, true, 101, -1}, {EIO, true, 101, -1},
      {EIO, false, 100, -1},  {EROFS, true, 19, 0},
  };
  for (const Case& c : cases) {
    DosError e = DosErrorOf(c.e, c.writing);
    EXPECT_EQ(e.code, c.code) << c.e;
    EXPECT_EQ(e.critical, c.critical) << c.e;
  }
}

}  // namespace
}  // namespace orv
