#include "install/config_sys.h"

#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Setting s = RecogniseSetting(c.line);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.sufficient, c.sufficient);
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
  // Esc due in each of the three waits of two seconds.
  for (int at : {1000, 3000, 5000}) {
    SCOPED_TRACE(at);
    ConfigSysFixture t;
    ScratchDrives::Write(t.Sys(), "DEVICE=X.SYS\r\nFILES=10\r\n");
    t.con.Type("Y");
    t.con.Press(key::kEsc, at);
    ConfigSysStep(t.run);
    EXPECT_TRUE(t.run.Aborted);
    EXPECT_EQ(t.Content(t.Sys()), "DEVICE=X.SYS\r\nFILES=10\r\n");
    EXPECT_EQ(t.Content(t.Bak()), std::nullopt);
  }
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
    } else {
      // Only the deletion of the old CONFIG.BAK may fail without consequence.
      EXPECT_EQ(t.Content(t.Sys()), updated);
      EXPECT_EQ(t.Content(t.Bak()), old);
    }
    EXPECT_EQ(t.dos.PendingResult(), 0);
  }
  EXPECT_GT(failures, 10);
}

}  // namespace
}  // namespace orv::install
