// Reading an archive's directory: what the sample distribution's writer and Info-ZIP
// make (ZIP64 included, with or without a program in front), the kinds of entry, and
// archives cut short or damaged.
#include "install/zip_archive.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "install_test_support.h"

namespace orv::install {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDrives;

// The fields of an entry that the listing test compares. The defaulted comparison lets whole
// vectors be checked at once, so a missing, extra or reordered entry fails too.
struct Seen {
  std::string name;
  std::uint64_t size;
  bool directory;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> Entries(const ZipDirectory& d) {
  std::vector<Seen> out;
  for (const ZipEntry& e : d.entries) out.push_back({e.name, e.size, e.directory});
  return out;
}

class ZipDirectoryTest : public ::testing::Test {
 protected:
  // Each call overwrites the same file, truncating it first, so a short archive never keeps the
  // tail of a longer one read before it.
  ZipDirectory Read(const std::string& bytes) {
    const fs::path p = drives.Drive('A') / "X.EXE";
    ScratchDrives::Write(p, bytes);
    return ReadZipDirectory(p);
  }
  ScratchDrives drives;
};

TEST_F(ZipDirectoryTest, ReadsTheArchivesOfTheWriterAndOfInfoZipBehindAProgramOrNot) {
  const std::string stub = DosStubProgram("stub");
  ZipWriter w;
  w.Add("PR.EXE", "program");
  w.AddDirectory("DATA");
  w.Add("DATA/PR.TXT", "text\r\n");
  // Sizes are those of the unpacked data: "program" is 7 bytes and "text\r\n" is 6. A directory is
  // listed with a slash at its end and size 0.
  const std::vector<Seen> written = {
      {"PR.EXE", 7, false}, {"DATA/", 0, true}, {"DATA/PR.TXT", 6, false}};
  const std::string text(5000, 'x');  // deflated to far less
  const std::string deflated =
      testing::ZipMadeWith(drives.root(), {}, {{"BIG.TXT", text}, {"S.TXT", "s"}});
  const std::string zip64 =
      testing::ZipMadeWith(drives.root(), {"-fz"}, {{"BIG.TXT", text}, {"S.TXT", "s"}});
  const std::vector<Seen> zipped = {{"BIG.TXT", 5000, false}, {"S.TXT", 1, false}};
  struct Case {
    const char* what;
    std::string archive;
    std::vector<Seen> entries;
  };
  // The first two cases differ in their stored offsets: Build(stub) counts the program in, while
  // stub + w.Build() leaves every offset short by stub.size(). Both must read as the same entries.
  const std::vector<Case> cases = {
      {"offsets from the start of the file", w.Build(stub), written},
      {"a program put in front", stub + w.Build(), written},
      {"deflated by Info-ZIP", deflated, zipped},
      {"deflated, behind a program", stub + deflated, zipped},
      {"ZIP64", zip64, zipped},
      {"ZIP64 behind a program", stub + zip64, zipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZipDirectory d = Read(c.archive);
    ASSERT_EQ(d.state, ZipState::kOk) << d.problem;
    EXPECT_EQ(Entries(d), c.entries);
  }
  // Shows that the sample really was compressed; a stored copy would have a packed size of 5000.
  EXPECT_LT(Read(deflated).entries[0].packed_size, 5000u);
}

TEST_F(ZipDirectoryTest, LinksDirectoriesAndPasswordProtectedEntries) {
  // These are made before ZipMadeWith runs, because it works in this same folder and deletes it
  // afterwards.
  fs::create_directories(drives.root() / "zip-input" / "DIR");
  fs::create_symlink("A.TXT", drives.root() / "zip-input" / "LINK");
  // Option -y stores the link itself instead of the file it points to. Writing the empty data for
  // LINK goes through the link and empties A.TXT, so sizes are not compared here.
  const ZipDirectory links = Read(testing::ZipMadeWith(
      drives.root(), {"-y", "-r"}, {{"A.TXT", "a"}, {"DIR/B.TXT", "b"}, {"LINK", ""}}));
  ASSERT_EQ(links.state, ZipState::kOk);
  for (const ZipEntry& e : links.entries) {
    EXPECT_EQ(e.link, e.name == "LINK") << e.name;
    EXPECT_EQ(e.directory, e.name == "DIR/") << e.name;
    EXPECT_FALSE(e.encrypted);
  }
  const ZipDirectory secret =
      Read(testing::ZipMadeWith(drives.root(), {"-P", "secret"}, {{"A.TXT", "a"}}));
  ASSERT_EQ(secret.state, ZipState::kOk);
  ASSERT_EQ(secret.entries.size(), 1u);
  EXPECT_TRUE(secret.entries[0].encrypted);
  // An archive with no entries is still a whole archive: the state tells it from a file that is
  // none, not the empty list.
  ZipWriter empty;
  const ZipDirectory none = Read(empty.Build(DosStubProgram("stub")));
  EXPECT_EQ(none.state, ZipState::kOk);
  EXPECT_TRUE(none.entries.empty());
}

TEST_F(ZipDirectoryTest, AnArchiveCutShortAnywhereIsNeverTakenForWhole) {
  const std::string stub = DosStubProgram("stub");
  ZipWriter w;
  w.Add("A.TXT", "alpha");
  w.Add("B.TXT", "beta");
  const std::string whole = w.Build(stub);
  // Tries every proper prefix, the empty file included. The answer changes once the four signature
  // bytes of the first entry are present: behind a 100-byte program, 103 bytes would be no archive
  // and 104 one cut short.
  for (std::size_t len = 0; len < whole.size(); ++len) {
    SCOPED_TRACE(len);
    const ZipDirectory d = Read(whole.substr(0, len));
    // Once the first entry has begun, the file is the start of an archive.
    EXPECT_EQ(d.state, len >= stub.size() + 4 ? ZipState::kCutShort : ZipState::kNotZip);
  }
  EXPECT_EQ(Read(DosStubProgram("no archive")).state, ZipState::kNotZip);
}

TEST_F(ZipDirectoryTest, DamagedDirectoriesAreFoundNotFollowed) {
  ZipWriter w;
  w.Add("A.TXT", "alpha");
  w.Add("B.TXT", "beta");
  const std::string whole = w.Build();
  const std::size_t dir = whole.find("PK\x01\x02");
  const std::size_t end = whole.find("PK\x05\x06");
  // Patches a fresh copy each time, so damage from one case does not carry over and the length
  // stays the same.
  auto with = [&whole](std::vector<std::pair<std::size_t, char>> changes) {
    std::string s = whole;
    for (auto [at, c] : changes) s[at] = c;
    return s;
  };
  struct Case {
    const char* what;
    std::string archive;
    const char* problem;
  };
  // Fields are little-endian, so a high byte makes a big change: 1 at dir + 23 adds 16,777,216 to
  // the packed size, and 0x7F at dir + 44 adds 8,323,072 to the data offset. The entry count is
  // stored twice, at end + 8 and end + 10, and both become 9 so that they agree with each other
  // while the directory holds two.
  const std::vector<Case> cases = {
      {"an entry's header", with({{dir, 'Q'}}), "entry 1 of its directory is damaged"},
      {"an entry's data offset past the directory", with({{dir + 44, '\x7F'}}),
       "the data of A.TXT is missing"},
      {"a packed size past the directory", with({{dir + 23, '\x01'}}),
       "the data of A.TXT is cut short"},
      {"more entries than the directory holds", with({{end + 8, '\x09'}, {end + 10, '\x09'}}),
       "its directory is shorter than its entries"},
      {"a directory larger than the file", with({{end + 15, '\x01'}}),
       "its directory is larger than the file"},
      {"a part of a split archive", with({{end + 4, '\x01'}}),
       "it is one part of an archive split over several disks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZipDirectory d = Read(c.archive);
    EXPECT_EQ(d.state, ZipState::kDamaged);
    EXPECT_EQ(d.problem, c.problem);
  }
  // Bytes changed at random anywhere: the reading ends with an answer, and what it
  // takes for entries lies inside the file.
  std::mt19937 rng(7);
  // The fixed seed gives the same damage on every run, so a failure can be repeated.
  for (int i = 0; i < 500; ++i) {
    std::string s = whole;
    for (int k = 0; k < 3; ++k) s[rng() % s.size()] = static_cast<char>(rng());
    const ZipDirectory d = Read(s);
    // Any other state is accepted, as a change may also fall where the directory reading does not
    // notice it.
    EXPECT_NE(d.state, ZipState::kUnreadable);
    for (const ZipEntry& e : d.entries) EXPECT_LE(e.packed_size, s.size());
  }
}

}  // namespace
}  // namespace orv::install
