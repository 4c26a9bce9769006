#include "install/config_sys.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "install_test_support.h"

namespace orv::install {
namespace {

using testing::ScratchDrives;

TEST(ConfigSysSetting, RecognisedByTheCommandWordBeforeTheEqualsSign) {
  struct Case {
    const char* line;
    SettingKind kind;
    bool sufficient;
  };
  const std::vector<Case> cases = {
      {"FILES=30", SettingKind::kFiles, true},
      {"FILES=20", SettingKind::kFiles, true},
      {"FILES=19", SettingKind::kFiles, false},
      {"files = 40", SettingKind::kFiles, true},
      {"  Files\t= 40", SettingKind::kFiles, true},
      {"BUFFERS=25", SettingKind::kBuffers, true},
      {"buffers=10", SettingKind::kBuffers, false},
      {"FILESHIGH=30", SettingKind::kFiles, true},
      {"BUFFERSHIGH=5", SettingKind::kBuffers, false},
      {"FILES 30", SettingKind::kFiles, false},  // no "=": value 0
      {"FILES=many", SettingKind::kFiles, false},
      {"FILES=", SettingKind::kFiles, false},
      {"BUFFERS=99999999999", SettingKind::kBuffers, false},  // does not fit the conversion
      {"FILES=1e30", SettingKind::kFiles, false},
      {"FILES", SettingKind::kNone, false},  // five characters or fewer
      {"DEVICE=C:\\FILEMGR\\FILES.SYS", SettingKind::kNone, false},
      {"DEVICEHIGH=C:\\DOS\\BUFFERS.SYS /FILES=40", SettingKind::kNone, false},
      {"REM FILES=10", SettingKind::kNone, false},
      {";BUFFERS=10", SettingKind::kNone, false},
      {"SHELL=C:\\COMMAND.COM /E:512 /P", SettingKind::kNone, false},
      // Forms of real files: "!" and "?" before the command word (always, or asked
      // for at start-up), "?" before the "=", a second BUFFERS number, tabs.
      {"!FILES=40", SettingKind::kFiles, true},
      {"?FILES=40", SettingKind::kFiles, true},
      {"!BUFFERS=20", SettingKind::kBuffers, true},
      {"?BUFFERS=10", SettingKind::kBuffers, false},
      {"FILES?=40", SettingKind::kFiles, true},
      {"BUFFERS=99,8", SettingKind::kBuffers, true},
      {"BUFFERS=40,0", SettingKind::kBuffers, true},
      {"BUFFERS=10,0", SettingKind::kBuffers, false},
      {"BUFFERS = 30 , 4", SettingKind::kBuffers, true},
      {"FILES=\t40", SettingKind::kFiles, true},
      {"FILES\t=\t40", SettingKind::kFiles, true},
      {"FILES=40\t; enough for the network", SettingKind::kFiles, true},
      {"FILES=40 ;enough", SettingKind::kFiles, true},
      {"FILES=40;enough", SettingKind::kFiles, true},
      {"FILES=10\t;too few", SettingKind::kFiles, false},
      {"!DEVICE=C:\\FILES\\X.SYS", SettingKind::kNone, false},
      {"REM !FILES=10", SettingKind::kNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Setting s = RecogniseSetting(c.line);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.sufficient, c.sufficient);
  }
}

TEST(ConfigSysSetting, RaisedToTwentyWhereItStands) {
  struct Case {
    const char* line;
    const char* raised;
  };
  for (const Case& c : std::vector<Case>{{"FILES=10", "FILES=20"},
                                         {"!BUFFERS=10,0", "!BUFFERS=20,0"},
                                         {"  Files = 8 ; few", "  Files = 20 ; few"},
                                         {"FILES=\t5\t;x", "FILES=\t20\t;x"},
                                         {"FILES?=12", "FILES?=20"},
                                         {"FILES=", "FILES=20"},
                                         {"FILES=many", "FILES=20"},
                                         {"BUFFERS=,4", "BUFFERS=20,4"},
                                         {"FILES 30", "FILES=20"},
                                         {"  FILES\t30", "  FILES=20"}}) {
    EXPECT_EQ(RaiseSetting(c.line), c.raised) << c.line;
    EXPECT_TRUE(RecogniseSetting(RaiseSetting(c.line)).sufficient) << c.line;
  }
}

TEST(ConfigSysDrive, HardDiskTargetsAfterCUseCOthersTheirOwnDrive) {
  testing::InstallFixture f;
  struct Case {
    char target;
    bool hard;
    char config;
  };
  for (const Case& c : std::vector<Case>{
           {'E', true, 'C'}, {'E', false, 'E'}, {'C', true, 'C'}, {'D', false, 'D'}}) {
    f.run.TargetDrive = c.target;
    f.run.TargetIsHardDisk = c.hard;
    EXPECT_EQ(ConfigDriveOf(f.run), c.config) << c.target << c.hard;
  }
}

// An installation to C:, a hard disk.
struct ConfigSysFixture : testing::InstallFixture {
  ConfigSysFixture() {
    run.TargetDrive = 'C';
    run.TargetIsHardDisk = true;
  }
  std::filesystem::path Sys() const { return drives.Drive('C') / "CONFIG.SYS"; }
  std::filesystem::path Bak() const { return drives.Drive('C') / "CONFIG.BAK"; }
  std::filesystem::path Temporary() const { return drives.Drive('C') / "CONFIG.$$$"; }
  std::optional<std::string> Content(const std::filesystem::path& p) const {
    if (!std::filesystem::exists(p)) return std::nullopt;
    return ScratchDrives::Read(p);
  }
};

class ConfigSysUpdate : public ConfigSysFixture, public ::testing::Test {};

TEST_F(ConfigSysUpdate, Cases) {
  const std::string long_line = "DEVICE=C:\\DRIVERS\\" + std::string(282, 'X');
  ASSERT_EQ(long_line.size(), 300u);
  struct Case {
    const char* what;
    std::optional<std::string> old_sys;
    std::string keys;
    std::optional<std::string> new_sys;  // nullopt: no file
    bool asked;
  };
  const std::vector<Case> cases = {
      {"sufficient settings are left alone", "FILES=30\r\nBUFFERS=25\r\n", "",
       "FILES=30\r\nBUFFERS=25\r\n", false},
      {"a FILES line too small is replaced at the end", "FILES=10\r\nBUFFERS=30\r\n", "\n",
       "BUFFERS=30\r\nFILES=20\r\n", true},
      {"no CONFIG.SYS gives exactly the two settings", std::nullopt, "\n",
       "FILES=20\r\nBUFFERS=20\r\n", true},
      {"DEVICE paths, remarks and long lines survive unchanged",
       "DEVICE=C:\\FILEMGR\\FILE.SYS\r\nREM BUFFERS=5\r\n" + long_line + "\r\nFILES=8\r\n", "y",
       "DEVICE=C:\\FILEMGR\\FILE.SYS\r\nREM BUFFERS=5\r\n" + long_line +
           "\r\nFILES=20\r\nBUFFERS=20\r\n",
       true},
      {"an empty CONFIG.SYS", "", "\n", "FILES=20\r\nBUFFERS=20\r\n", true},
      {"answer N writes nothing", "FILES=10\r\n", "N", "FILES=10\r\n", true},
      {"lines without CR and a last line without line end", "BREAK=ON\nFILES=40", "\n",
       "BREAK=ON\r\nFILES=40\r\nBUFFERS=20\r\n", true},
      {"the file ends at Ctrl-Z", "FILES=40\r\nBUFFERS=40\r\n\x1A", "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigSysFixture t;
    if (c.old_sys) ScratchDrives::Write(t.Sys(), *c.old_sys);
    t.con.Type(c.keys);
    ConfigSysStep(t.run);
    EXPECT_FALSE(t.run.Aborted);
    EXPECT_EQ(t.Row(1) == " CONFIG.SYS file needs updating for FILES=20 & BUFFERS=20.", c.asked);
    const bool changed = c.asked && c.keys != "N";
    // CONFIG.BAK is the old file exactly, made only when there was one and it changed.
    EXPECT_EQ(t.Content(t.Bak()), changed && c.old_sys ? c.old_sys : std::nullopt);
    EXPECT_EQ(t.Content(t.Sys()), c.new_sys ? c.new_sys : c.old_sys);
    EXPECT_EQ(t.con.KeysLeft(), 0u);
  }
}

TEST_F(ConfigSysUpdate, TheQuestionAndTheMessages) {
  ScratchDrives::Write(Sys(), "FILES=10\r\n");
  std::string question;
  con.before_take = [this, &question] { question = Row(3); };
  con.Type("Y");
  ConfigSysStep(run);
  EXPECT_EQ(question, " OK to update file (Y,N):Y");
  EXPECT_EQ(Row(2), " Existing CONFIG.SYS will be saved as file \"CONFIG.BAK\"");
  EXPECT_EQ(Row(4), "CREATING CONFIG.SYS FILE ON DISK C:");
  EXPECT_EQ(Row(5), "Existing CONFIG.SYS file saved as CONFIG.BAK");
  EXPECT_EQ(Row(6), "New CONFIG.SYS created by MODIFYING old CONFIG.SYS.");
  EXPECT_EQ(con.Millis(), 6000);  // three waits of two seconds
}

TEST_F(ConfigSysUpdate, AnOldConfigBakIsReplacedByTheOldConfigSys) {
  ScratchDrives::Write(Sys(), "FILES=10\r\n");
  ScratchDrives::Write(Bak(), "OLDER\r\n");
  con.Type("\n");
  ConfigSysStep(run);
  EXPECT_EQ(Content(Bak()), "FILES=10\r\n");
  EXPECT_EQ(Content(Sys()), "FILES=20\r\nBUFFERS=20\r\n");
}

TEST_F(ConfigSysUpdate, ConfigSysOnTheTargetDriveWhenItIsNotAHardDisk) {
  run.TargetDrive = 'E';
  run.TargetIsHardDisk = false;
  ScratchDrives::Write(Sys(), "FILES=10\r\n");
  con.Type("\n");
  ConfigSysStep(run);
  EXPECT_EQ(Content(drives.Drive('E') / "CONFIG.SYS"), "FILES=20\r\nBUFFERS=20\r\n");
  EXPECT_EQ(Content(Sys()), "FILES=10\r\n");
}

TEST_F(ConfigSysUpdate, EscDuringAWaitStopsTheUpdateAndKeepsTheOldFile) {
  // Esc due in each of the three waits of two seconds. By the third the screen has
  // said that the old file is saved as CONFIG.BAK, and it is.
  const std::string old = "DEVICE=X.SYS\r\nFILES=10\r\n";
  for (int at : {1000, 3000, 5000}) {
    SCOPED_TRACE(at);
    ConfigSysFixture t;
    ScratchDrives::Write(t.Sys(), old);
    t.con.Type("Y");
    t.con.Press(key::kEsc, at);
    ConfigSysStep(t.run);
    EXPECT_TRUE(t.run.Aborted);
    EXPECT_EQ(t.Content(t.Sys()), old);
    EXPECT_EQ(t.Content(t.Bak()), at > 4000 ? std::optional<std::string>(old) : std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(t.Temporary()));
  }
}

// The update's waits are where a user gives up or the computer is switched off: at
// none of them is CONFIG.SYS anything but the old file, whole.
TEST_F(ConfigSysUpdate, DuringEveryWaitConfigSysIsTheOldFileWhole) {
  const std::string old = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=10\r\nBUFFERS=99,8\r\n";
  ScratchDrives::Write(Sys(), old);
  std::vector<std::optional<std::string>> sys_seen, bak_seen;
  con.on_delay = [&](int ms) {
    if (ms != 2000) return;
    sys_seen.push_back(Content(Sys()));
    bak_seen.push_back(Content(Bak()));
  };
  con.Type("Y");
  ConfigSysStep(run);
  EXPECT_FALSE(run.Aborted);
  ASSERT_EQ(sys_seen.size(), 3u);
  for (const auto& seen : sys_seen) EXPECT_EQ(seen, old);
  EXPECT_EQ(bak_seen[2], old);  // saved before the last wait
  EXPECT_EQ(Content(Sys()), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nBUFFERS=99,8\r\nFILES=20\r\n");
  EXPECT_EQ(Content(Bak()), old);
  EXPECT_FALSE(std::filesystem::exists(Temporary()));
}

TEST_F(ConfigSysUpdate, ALeftoverTemporaryFileIsReplacedNotWrittenThrough) {
  // A run killed while writing left CONFIG.$$$ behind; here it is even a link to a
  // file elsewhere, which must not be touched.
  const std::filesystem::path elsewhere = drives.Drive('E') / "KEEP.TXT";
  ScratchDrives::Write(elsewhere, "keep me");
  std::filesystem::create_symlink(elsewhere, Temporary());
  ScratchDrives::Write(Sys(), "FILES=10\r\n");
  con.Type("Y");
  ConfigSysStep(run);
  EXPECT_FALSE(run.Aborted);
  EXPECT_EQ(Content(Sys()), "FILES=20\r\nBUFFERS=20\r\n");
  EXPECT_EQ(Content(Bak()), "FILES=10\r\n");
  EXPECT_EQ(ScratchDrives::Read(elsewhere), "keep me");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Temporary())));
}

TEST_F(ConfigSysUpdate, ALinkedConfigSysIsUpdatedWhereItLeadsAndStaysALink) {
  namespace fs = std::filesystem;
  const fs::path real = drives.Drive('E') / "SETUP" / "MYCONFIG.TXT";
  ScratchDrives::Write(real, "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=10\r\n");
  fs::create_symlink(real, Sys());
  con.Type("Y");
  ConfigSysStep(run);
  EXPECT_FALSE(run.Aborted);
  ASSERT_TRUE(fs::is_symlink(Sys()));
  EXPECT_EQ(fs::read_symlink(Sys()), real);
  EXPECT_EQ(Content(real), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=20\r\nBUFFERS=20\r\n");
  EXPECT_EQ(Content(Bak()), "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=10\r\n");
  EXPECT_FALSE(fs::is_symlink(Bak()));
  // The temporary file stood beside the file it replaced, and is gone.
  EXPECT_EQ(drives.Tree(), (std::vector<std::string>{"a", "c", "c/CONFIG.BAK", "c/CONFIG.SYS", "e",
                                                     "e/SETUP", "e/SETUP/MYCONFIG.TXT"}));
}

TEST_F(ConfigSysUpdate, ALinkThatCannotBeUpdatedIsRefusedNamingItAndNothingIsWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<fs::path(const ConfigSysFixture&)> target;  // where the link leads
    std::string message;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a link that leads nowhere",
       [](const ConfigSysFixture& t) { return t.drives.Drive('E') / "GONE.SYS"; }, "File not found",
       "which is missing"},
      {"a link to a directory",
       [](const ConfigSysFixture& t) {
         fs::create_directories(t.drives.Drive('E') / "DIR");
         return t.drives.Drive('E') / "DIR";
       },
       "File access denied", "which is no file"},
      {"a link to a file on no drive",
       [](const ConfigSysFixture& t) {
         ScratchDrives::Write(t.drives.root() / "outside.sys", "FILES=10\r\n");
         return t.drives.root() / "outside.sys";
       },
       "File access denied", "which lies on no drive of the installation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigSysFixture t;
    const fs::path target = c.target(t);
    fs::create_symlink(target, t.Sys());
    const std::vector<std::string> before = t.drives.Tree();
    const std::string outside = Content(t.drives.root() / "outside.sys").value_or("");
    t.con.Type("Y");
    ConfigSysStep(t.run);
    EXPECT_TRUE(t.run.Aborted);
    EXPECT_EQ(t.con.error_lines,
              std::vector<std::string>{"C:\\CONFIG.SYS is a link to " + target.string() + ", " +
                                       c.reason + ": it is left as it is: " + c.message});
    EXPECT_EQ(t.drives.Tree(), before);
    EXPECT_EQ(fs::read_symlink(t.Sys()), target);
    EXPECT_EQ(Content(t.drives.root() / "outside.sys").value_or(""), outside);
  }
}

TEST_F(ConfigSysUpdate, AMenuFileGetsItsLinesInEachConfiguration) {
  const std::string old =
      "[MENU]\r\nMENUITEM=NET\r\nMENUITEM=LOCAL\r\n[NET]\r\n!FILES=40\r\nBUFFERS=10,0\r\n"
      "[LOCAL]\r\nDEVICE=C:\\DOS\\EMM386.EXE\r\n";
  ScratchDrives::Write(Sys(), old);
  con.Type("Y");
  ConfigSysStep(run);
  EXPECT_EQ(Content(Sys()),
            "[MENU]\r\nMENUITEM=NET\r\nMENUITEM=LOCAL\r\n[NET]\r\n!FILES=40\r\nBUFFERS=20,0\r\n"
            "[LOCAL]\r\nDEVICE=C:\\DOS\\EMM386.EXE\r\nFILES=20\r\nBUFFERS=20\r\n");
  EXPECT_EQ(Content(Bak()), old);
  // Once updated, the file is left alone.
  ConfigSysFixture again;
  ScratchDrives::Write(again.Sys(), *Content(Sys()));
  EXPECT_TRUE(ConfigSysIsSufficient(again.run));
}

TEST_F(ConfigSysUpdate, AFailedRenameIsReportedAndLeavesConfigSysAsItWas) {
  ScratchDrives::Write(Sys(), "FILES=10\r\n");
  std::filesystem::create_directories(Bak() / "SUB");  // cannot be deleted or replaced
  std::string message;
  con.before_take = [this, &message] {
    if (message.empty()) message = Row(12);
  };
  con.Type("Y");
  ConfigSysStep(run);
  EXPECT_TRUE(run.Aborted);
  EXPECT_NE(message.find(" File access denied "), std::string::npos) << message;
  EXPECT_EQ(Content(Sys()), "FILES=10\r\n");
  EXPECT_FALSE(std::filesystem::exists(Temporary()));
  // Without the screen the error reaches standard error, naming the file.
  EXPECT_EQ(con.error_lines, std::vector<std::string>{"C:\\CONFIG.BAK: File access denied"});
}

TEST_F(ConfigSysUpdate, AConfigSysThatCannotBeOpenedIsReportedNotReplaced) {
  ScratchDrives::Write(Sys(), "DEVICE=X.SYS\r\n");
  dos.InjectFault({dos.OpCount() + 1, "", doserr::kAccessDenied, -1});
  UpdateConfigSys(run);
  EXPECT_TRUE(run.Aborted);
  EXPECT_EQ(Content(Sys()), "DEVICE=X.SYS\r\n");
  EXPECT_EQ(Content(Bak()), std::nullopt);
}

TEST_F(ConfigSysUpdate, AReadErrorInTheCheckIsReportedAndTheQuestionStillAsked) {
  // The error hits the first read (in the end-of-file test) or one in the line.
  for (long op : {2, 4}) {
    SCOPED_TRACE(op);
    ConfigSysFixture t;
    ScratchDrives::Write(t.Sys(), "FILES=30\r\nBUFFERS=30\r\n");
    std::vector<std::string> rows;
    t.con.before_take = [&t, &rows] { rows.push_back(t.Row(12)); };
    t.dos.InjectFault({t.dos.OpCount() + op, "", doserr::kDiskReadError, -1});
    // A key for the error's prompt, typed after the error window's second, then N.
    t.con.Press(key::ForChar(' '), 5000);
    t.con.Press(key::ForChar('N'), 5000);
    ConfigSysStep(t.run);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.front().find(" Disk read error "), std::string::npos) << rows.front();
    EXPECT_EQ(t.Row(3), " OK to update file (Y,N):N");
    EXPECT_FALSE(t.run.Aborted);  // the question's field cleared it
    EXPECT_EQ(t.dos.PendingResult(), 0);
  }
}

// Whatever single file operation of the update fails, it is reported, and the
// computer keeps a CONFIG.SYS with every line of the old one.
TEST_F(ConfigSysUpdate, AFailureAtAnyStepNeverLosesTheOldConfigSys) {
  const std::string old = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=10\r\nBUFFERS=40\r\n";
  const std::string updated = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nBUFFERS=40\r\nFILES=20\r\n";
  int failures = 0;
  for (long op = 1;; ++op) {
    SCOPED_TRACE(op);
    ConfigSysFixture t;
    ScratchDrives::Write(t.Sys(), old);
    const long base = t.dos.OpCount();
    t.dos.InjectFault({base + op, "", doserr::kDiskWriteError, -1});
    UpdateConfigSys(t.run);
    if (t.dos.OpCount() < base + op) {
      // The fault was never reached: the whole update ran.
      EXPECT_FALSE(t.run.Aborted);
      EXPECT_EQ(t.Content(t.Sys()), updated);
      break;
    }
    if (t.run.Aborted) {
      ++failures;
      EXPECT_EQ(t.Content(t.Sys()), old);
      // CONFIG.BAK, when made, is the old file whole.
      if (t.Content(t.Bak())) {
        EXPECT_EQ(t.Content(t.Bak()), old);
      }
    } else {
      // Only the removal of a leftover temporary file may fail without consequence.
      EXPECT_EQ(t.Content(t.Sys()), updated);
      EXPECT_EQ(t.Content(t.Bak()), old);
    }
    EXPECT_FALSE(std::filesystem::exists(t.Temporary()));
    EXPECT_EQ(t.dos.PendingResult(), 0);
  }
  EXPECT_GT(failures, 10);
}

// The durable order on the host: CONFIG.BAK is a flushed copy before anything else
// happens, CONFIG.SYS is only ever replaced by a rename of a flushed file, and each
// rename is followed by a flush of the folder.
TEST_F(ConfigSysUpdate, TheOldFileIsSavedBeforeTheNewOneReplacesIt) {
  ScratchDrives::Write(Sys(), "FILES=10\r\n");
  HostTrace trace;
  dos.trace = &trace;
  UpdateConfigSys(run);
  ASSERT_FALSE(run.Aborted);
  std::vector<std::string> ops;
  const std::string root = drives.Drive('C').string() + "/";
  for (std::string op : trace.ops) {
    for (std::size_t at; (at = op.find(root)) != std::string::npos;) op.erase(at, root.size());
    ops.push_back(op);
  }
  const std::string dir = drives.Drive('C').string();
  EXPECT_EQ(ops,
            (std::vector<std::string>{"create CONFIG.$$$", "write CONFIG.$$$", "fsync CONFIG.$$$",
                                      "rename CONFIG.$$$ CONFIG.BAK", "fsyncdir " + dir,
                                      "create CONFIG.$$$", "write CONFIG.$$$", "fsync CONFIG.$$$",
                                      "rename CONFIG.$$$ CONFIG.SYS", "fsyncdir " + dir}));
}

// A failure of any host change or flush of the update (a full disk, a missing right)
// is reported and loses nothing either.
TEST_F(ConfigSysUpdate, AHostFailureAtAnyStepNeverLosesTheOldConfigSys) {
  const std::string old = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=10\r\nBUFFERS=40\r\n";
  const std::string updated = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nBUFFERS=40\r\nFILES=20\r\n";
  int failures = 0;
  for (long at = 1;; ++at) {
    SCOPED_TRACE(at);
    ConfigSysFixture t;
    ScratchDrives::Write(t.Sys(), old);
    HostTrace trace;
    trace.fail_at = at;
    t.dos.trace = &trace;
    UpdateConfigSys(t.run);
    if (trace.count < at) {
      EXPECT_FALSE(t.run.Aborted);
      EXPECT_EQ(t.Content(t.Sys()), updated);
      break;
    }
    EXPECT_TRUE(t.run.Aborted);
    failures += t.run.Aborted;
    // The old file, or (a failed flush of the folder after the last rename) the new one
    // beside the old one's copy.
    const std::optional<std::string> sys = t.Content(t.Sys()), bak = t.Content(t.Bak());
    EXPECT_TRUE(sys == old || (sys == updated && bak == old)) << (sys ? *sys : "no CONFIG.SYS");
    if (bak) {
      EXPECT_EQ(bak, old);
    }
    EXPECT_FALSE(std::filesystem::exists(t.Temporary()));
    EXPECT_EQ(t.dos.PendingResult(), 0);
  }
  EXPECT_GE(failures, 9);
}

}  // namespace
}  // namespace orv::install
