// The host calls of platform/host/files.h that the programs build on: what a path is,
// appends that reach the disk and never go through a link, a folder's lock, a file read
// whole up to a bound.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "platform/dos/host_files.h"
#include "platform/host/files.h"
#include "support/test_run.h"

namespace orv::host {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HostFiles, StatusTellsWhatAPathIsWithAndWithoutFollowingLinks) {
  ScratchDir dir;
  std::ofstream(dir / "file") << "12345";
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    bool follow;
    PathKind kind;
  };
  for (const Case& c :
       {Case{"file", false, PathKind::kFile}, Case{"folder", false, PathKind::kDirectory},
        Case{"link", false, PathKind::kLink}, Case{"link", true, PathKind::kFile},
        Case{"fifo", true, PathKind::kOther}, Case{"none", true, PathKind::kMissing}})
    EXPECT_EQ(StatusOf(dir / c.name, c.follow).kind, c.kind) << c.name << " follow=" << c.follow;
  const PathStatus file = StatusOf(dir / "link", true);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.inode, StatusOf(dir / "file", false).inode);
  EXPECT_EQ(StatusOf(dir / "none", true).error, ENOENT);
}

TEST(HostFiles, AppendsAreNotedFlushedAndNeverWrittenThroughALink) {
  ScratchDir dir;
  HostTrace trace;
  const fs::path journal = dir / "journal.txt";
  EXPECT_EQ(AppendAndFlush(journal, "change A\n", &trace), 0);
  EXPECT_EQ(AppendAndFlush(journal, "wrote B\n", &trace), 0);
  EXPECT_EQ(Contents(journal), "change A\nwrote B\n");
  EXPECT_EQ(trace.ops,
            (std::vector<std::string>{"write " + journal.string(), "fsync " + journal.string(),
                                      "write " + journal.string(), "fsync " + journal.string()}));

  std::ofstream(dir / "elsewhere") << "kept";
  fs::create_symlink(dir / "elsewhere", dir / "linked.txt");
  EXPECT_EQ(AppendAndFlush(dir / "linked.txt", "x\n", nullptr), ELOOP);
  EXPECT_EQ(Contents(dir / "elsewhere"), "kept");

  // A trace that fails the write: nothing is appended.
  HostTrace failing;
  failing.fail_at = 1;
  EXPECT_EQ(AppendAndFlush(journal, "lost\n", &failing), failing.fail_errno);
  EXPECT_EQ(Contents(journal), "change A\nwrote B\n");
}

TEST(HostFiles, AFolderLockIsHeldByOneAtATime) {
  ScratchDir dir;
  FolderLock first, second;
  ASSERT_TRUE(first.Take(dir.path()));
  int error = 0;
  EXPECT_FALSE(second.Take(dir.path(), &error));
  EXPECT_EQ(error, EWOULDBLOCK);
  first.Release();
  EXPECT_TRUE(second.Take(dir.path()));
  EXPECT_FALSE(first.Take(dir / "none", &error));
  EXPECT_EQ(error, ENOENT);

  // One let go of a moment later is had by a taker that waits, and not by one that
  // waits less than that.
  second.Release();
  ASSERT_TRUE(first.Take(dir.path()));
  EXPECT_FALSE(second.Take(dir.path(), &error, std::chrono::milliseconds(20)));
  EXPECT_EQ(error, EWOULDBLOCK);
  std::thread later([&first] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first.Release();
  });
  EXPECT_TRUE(second.Take(dir.path(), &error, std::chrono::seconds(5)));
  later.join();
}

TEST(HostFiles, AFileIsReadWholeUpToItsBoundAndAtAnyOffset) {
  ScratchDir dir;
  std::ofstream(dir / "text") << "0123456789";
  {
    ReadOnlyFile f(dir / "text");
    ASSERT_EQ(f.error(), 0);
    EXPECT_EQ(f.size(), 10u);
    std::string part;
    EXPECT_TRUE(f.Read(3, 4, &part));
    EXPECT_EQ(part, "3456");
    EXPECT_FALSE(f.Read(8, 4, &part));
    EXPECT_EQ(f.error(), EIO);
  }
  for (std::size_t most : {10u, 9u}) {
    ReadOnlyFile f(dir / "text");
    std::string all;
    EXPECT_EQ(f.ReadAll(most, &all), most == 10 ? 0 : EFBIG) << most;
    if (most == 10) {
      EXPECT_EQ(all, "0123456789");
    }
  }
  EXPECT_EQ(ReadOnlyFile(dir / "none").error(), ENOENT);
}

TEST(HostFiles, UniqueNamesAreNewEachTime) {
  ScratchDir dir;
  int error = -1;
  const fs::path a = MakeUniqueFolder(dir / "run-", &error);
  ASSERT_EQ(error, 0);
  const fs::path b = MakeUniqueFolder(dir / "run-", &error);
  EXPECT_NE(a, b);
  EXPECT_EQ(StatusOf(a, false).kind, PathKind::kDirectory);
  EXPECT_EQ(StatusOf(a, false).mode, 0700u);
  const fs::path f = MakeUniqueFile(dir / "note-", &error);
  EXPECT_EQ(StatusOf(f, false).kind, PathKind::kFile);
  EXPECT_EQ(StatusOf(f, false).mode, 0600u);
  EXPECT_TRUE(MakeUniqueFolder(dir / "none" / "run-", &error).empty());
  EXPECT_EQ(error, ENOENT);
}

// The SHA-256 of the backup's manifest: known values, and files longer than the piece
// they are read in (a large one copied by two threads, its size no whole number of
// pieces, and one of a whole number of them), hashed from the file, from its bytes and while
// copying it, all alike.
TEST(HostFiles, Sha256OfBytesFilesAndCopies) {
  EXPECT_EQ(Sha256Of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  for (const std::size_t at_least : {600u << 10, (5u << 20) + 12345, 4u << 20}) {
    SCOPED_TRACE(at_least);
    ScratchDir dir;
    std::string bytes;
    for (long long i = 0; bytes.size() < at_least; ++i) bytes += std::to_string(i * 7919) + ' ';
    bytes.resize(at_least);
    std::ofstream(dir / "big", std::ios::binary) << bytes;
    std::uint64_t size = 0;
    int err = -1;
    EXPECT_EQ(Sha256OfFile(dir / "big", &size, &err), Sha256Of(bytes));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(size, bytes.size());
    std::string copied;
    ASSERT_EQ(CopyFile(dir / "big", dir / "copy", nullptr, &copied), 0);
    EXPECT_EQ(copied, Sha256Of(bytes));
    EXPECT_EQ(Contents(dir / "copy"), bytes);
  }
}

// A large copy whose writes fail part of the way (past the file-size limit) fails as a
// whole: the error, and no copy left.
TEST(HostFiles, ALargeCopyThatCannotBeWrittenLeavesNothing) {
  ScratchDir dir;
  const std::string bytes((6u << 20) + 7, 'x');
  std::ofstream(dir / "big", std::ios::binary) << bytes;
  int e = 0;
  {
    const testing::FileSizeLimit full(2u << 20);
    ASSERT_TRUE(full.Set());
    std::string sha;
    e = CopyFile(dir / "big", dir / "copy", nullptr, &sha);
  }
  EXPECT_EQ(e, EFBIG);
  EXPECT_FALSE(std::filesystem::exists(dir / "copy"));
}

// A file made a piece at a time is under its name only when kept whole; dropped
// unfinished, or failing at a step, it leaves the name as it was and nothing beside it.
TEST(HostFiles, NewFileReplacesTheNameOnlyWhenKept) {
  ScratchDir dir;
  std::ofstream(dir / "report") << "old";
  const auto names = [&] {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir.path())) n.push_back(e.path().filename());
    return n;
  };
  {
    NewFile f(dir / "report", nullptr);
    ASSERT_EQ(f.Write("new, "), 0);
    ASSERT_EQ(f.Write("in pieces"), 0);
    EXPECT_EQ(Contents(dir / "report"), "old");
  }
  EXPECT_EQ(Contents(dir / "report"), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"report"});
  for (long step = 1; step <= 3; ++step) {  // the write, the flush, the rename
    HostTrace trace;
    trace.fail_at = step;
    NewFile f(dir / "report", &trace);
    f.Write("new");
    EXPECT_EQ(f.Keep(true, false), ENOSPC) << step;
    EXPECT_EQ(Contents(dir / "report"), "old") << step;
    EXPECT_EQ(names(), std::vector<std::string>{"report"}) << step;
  }
  HostTrace trace;
  NewFile f(dir / "report", &trace);
  ASSERT_EQ(f.Write("new, "), 0);
  ASSERT_EQ(f.Write("in pieces"), 0);
  ASSERT_EQ(f.Keep(true, true), 0);
  EXPECT_EQ(Contents(dir / "report"), "new, in pieces");
  EXPECT_EQ(names(), std::vector<std::string>{"report"});
  ASSERT_EQ(trace.ops.size(), 4u);
  EXPECT_EQ(trace.ops[0].rfind("write ", 0), 0u) << trace.ops[0];
  EXPECT_EQ(trace.ops[1].rfind("fsync ", 0), 0u) << trace.ops[1];
  EXPECT_EQ(trace.ops[2].rfind("rename ", 0), 0u) << trace.ops[2];
  EXPECT_EQ(trace.ops[3].rfind("fsyncdir ", 0), 0u) << trace.ops[3];
}

}  // namespace
}  // namespace orv::host
