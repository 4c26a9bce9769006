/*
 * Shows the install form and fills the settings of the InstallRun from the user's answers.
 * RunInstallForm sets the starting values, opens the MainWindow, draws the prompts and then runs
 * the field numbered CurrentField until the last is accepted or Aborted is set. Each field edits
 * through Input and stores its answer only under its own conditions, while GoBack and changes to
 * CurrentField tell the loop where to go next. The rows and columns in the field functions must
 * match those in DrawForm.
 */
#include "install/form.h"

#include <string>

#include "common/keyboard.h"
#include "install/console.h"
#include "install/field_editor.h"
#include "install/files.h"
#include "platform/program.h"

namespace orv::install {

namespace {

constexpr int kFieldColumn = 58;
constexpr int kModuleColumn = 64;
constexpr int kLastField = 13;
constexpr int kMessageLine = 25;
constexpr std::uint8_t kMessageAttr = 0x07;

struct ModulePrompt {
  int column;
  const char* text;
};
// Fields 6 to 13, on rows 8 to 15; each prompt ends with its "_" in column 64.
constexpr ModulePrompt kModulePrompts[kModuleCount] = {
    {43, "General Ledger (Y/N):_"},      {35, "Account Reconciliation (Y/N):_"},
    {38, "Financial Utilities (Y/N):_"}, {38, "Accounts Receivable (Y/N):_"},
    {41, "Accounts Payable (Y/N):_"},    {50, "Payroll (Y/N):_"},
    {48, "Inventory (Y/N):_"},           {44, "POS/Invoicing (Y/N):_"},
};

constexpr char kRootRefused[] = "YOU CAN NOT INSTALL TO ROOT DIRECTORY ON HARD DISK";
constexpr char kCreateQuestion[] = "DIRECTORY NOT FOUND. CREATE NEW DIRECTORY(Y/N):_    ";

char FirstChar(const std::string& s) { return s.empty() ? '\0' : s[0]; }

// True when the field was accepted, neither left with Esc nor backwards.
bool Settled(const InstallRun& run) { return !run.Aborted && !run.GoBack; }

// Puts the value into FieldText and edits it; the answer is its first character.
char Input(InstallRun& run, const std::string& value, int x, int y, int w) {
  run.FieldText = value;
  EditField(run, x, y, w);
  // An empty answer gives '\0', which lies outside the letters the callers accept, so they ask
  // again.
  return FirstChar(run.FieldText);
}

bool IsYesNo(const std::string& s) { return s == "Y" || s == "N"; }

// RunInstallForm adds 1 after an accepted field, so taking 1 off here runs the same field again.
void StayOnField(InstallRun& run) { --run.CurrentField; }

void TargetDriveField(InstallRun& run) {
  char answer;
  do {
    answer = Input(run, std::string(1, run.TargetDrive), kFieldColumn, 3, 1);
  } while (!run.Aborted && !(answer >= 'C' && answer <= 'H'));
  if (Settled(run)) run.TargetDrive = answer;
}

void HardDiskField(InstallRun& run) {
  // The letter stands inside the prompt that DrawForm wrote, and the drive may have been changed
  // since.
  WriteAt(run.m, 38, 4, std::string(1, run.TargetDrive));
  do {
    Input(run, "Y", kFieldColumn, 4, 1);
  } while (Settled(run) && !IsYesNo(run.FieldText));
  run.TargetIsHardDisk = run.FieldText == "Y";
  // The default is offered only while no directory is set, so one entered earlier survives going
  // back.
  if (run.TargetDirectory.empty()) run.TargetDirectory = "\\ORV";
}

void TargetDirectoryField(InstallRun& run) {
  Machine& m = run.m;
  Input(run, run.TargetDirectory, kFieldColumn, 5, 18);
  // This wipes the refusal of an earlier try. It comes before the test below, so a new refusal
  // stays up while the user answers again.
  m.screen.FastWrite(RepeatChar(' ', kScreenCols), kMessageLine, 1, kMessageAttr);
  if (!Settled(run)) return;
  if (run.TargetIsHardDisk && (run.FieldText.empty() || run.FieldText == "\\")) {
    ShortBeep(run);
    m.screen.FastWrite(kRootRefused, kMessageLine, 1, kMessageAttr);
    StayOnField(run);
    return;
  }
  std::string dir = run.FieldText.substr(0, kDirectoryMax);
  if (!dir.empty()) {
    // "ORV" becomes "\ORV\". The field takes 18 characters, so both added backslashes fit into the
    // 20 of kDirectoryMax and are not cut off.
    if (dir.front() != '\\') dir = ("\\" + dir).substr(0, kDirectoryMax);
    if (dir.back() != '\\') dir = (dir + "\\").substr(0, kDirectoryMax);
  }
  run.TargetDirectory = dir;
  WriteAt(m, kFieldColumn, 5, run.TargetDirectory);
}

void DirectoryCheck(InstallRun& run) {
  Machine& m = run.m;
  if (run.GoBack) return;  // going back from the source drive lands on the directory
  // An empty directory or a lone backslash names nothing that would have to be created.
  if (run.TargetDirectory.size() <= 1) return;
  // The closing backslash is taken off for the DOS calls: "\ORV\" on drive C gives "C:\ORV".
  const std::string path = std::string(1, run.TargetDrive) + ":" +
                           run.TargetDirectory.substr(0, run.TargetDirectory.size() - 1);
  if (DirectoryExists(run, path)) return;
  m.screen.GotoXY(11, 6);
  ShortBeep(run);
  m.screen.Write(kCreateQuestion);
  do {
    Input(run, "N", kFieldColumn, 6, 1);
  } while (Settled(run) && !IsYesNo(run.FieldText));
  if (Settled(run)) {
    if (run.FieldText == "N") {
      // Declining leads back to the target directory, where another name can be given.
      run.GoBack = true;
    } else {
      m.dos.MkDir(path);  // its result is taken by the test that follows
      // The test also makes the new directory current. When it fails, this step runs again and
      // repeats the question.
      if (!DirectoryExists(run, path)) StayOnField(run);
    }
  }
  // The 48 blanks cover columns 11 to 58, from the start of the question to its answer.
  WriteAt(m, 11, 6, RepeatChar(' ', 48));
}

void SourceDriveField(InstallRun& run) {
  char answer;
  for (;;) {
    answer = Input(run, std::string(1, run.SourceDrive), kFieldColumn, 7, 1);
    if (Settled(run) && answer == run.TargetDrive) ShortBeep(run);
    // The source must differ from the target drive; the loop asks again until it does or the field
    // is left.
    if (!Settled(run) || (answer >= 'A' && answer <= 'H' && answer != run.TargetDrive)) break;
  }
  if (Settled(run)) run.SourceDrive = answer;
}

void ModuleField(InstallRun& run, int field) {
  // Field 6 is answer 0 on row 8, and field 13 is answer 7 on row 15. Another number would index
  // outside ModuleAnswer.
  const int i = field - 6;
  char answer;
  do {
    answer = Input(run, std::string(1, run.ModuleAnswer[i]), kModuleColumn, field + 2, 1);
  } while (Settled(run) && answer != 'N' && answer != 'Y');
  if (Settled(run)) run.ModuleAnswer[i] = answer;
}

}  // namespace

bool MakeMainWindow(InstallRun& run) {
  WindowStyle style;
  style.framed = true;
  style.clear = true;
  style.title = " Orvanta Version 1.0  Install Program ";
  if (run.m.Monochrome()) {
    style.window_attr = 0x07;
    style.frame_attr = 0x07;
    style.title_attr = 0x0F;
  } else {
    style.window_attr = 0x1A;
    style.frame_attr = 0x1F;
    style.title_attr = 0x1E;
  }
  return run.MainWindow.Make(Rect{1, 1, 80, 17}, style);
}

void DrawForm(InstallRun& run) {
  Machine& m = run.m;
  Screen& s = m.screen;
  s.GotoXY(1, 3);
  s.WriteLn("       Enter disk drive to install software on (C,D,...):_");
  s.WriteLn("                            Is Drive " + std::string(1, run.TargetDrive) +
            ": a hard disk(Y/N):_");
  s.WriteLn("   Enter directory name to install software on (if any ):" + RepeatChar('_', 18));
  // Row 6 stays empty for the question of DirectoryCheck.
  s.WriteLn();
  s.WriteLn("Enter disk drive where the original ORV software disk is:_");
  WriteAt(m, 1, 8, "Select modules to be installed:");
  for (int i = 0; i < kModuleCount; ++i) {
    WriteAt(m, kModulePrompts[i].column, 8 + i, kModulePrompts[i].text);
    WriteAt(m, kModuleColumn, 8 + i, std::string(1, run.ModuleAnswer[i]));
  }
  WriteAt(m, kFieldColumn, 3, std::string(1, run.TargetDrive));
  WriteAt(m, kFieldColumn, 5, run.TargetDirectory);
  WriteAt(m, kFieldColumn, 7, std::string(1, run.SourceDrive));
}

void RunField(InstallRun& run, int field) {
  switch (field) {
    case 1:
      return TargetDriveField(run);
    case 2:
      return HardDiskField(run);
    case 3:
      return TargetDirectoryField(run);
    case 4:
      return DirectoryCheck(run);
    case 5:
      return SourceDriveField(run);
    default:
      return ModuleField(run, field);
  }
}

void RunInstallForm(InstallRun& run) {
  Machine& m = run.m;
  Screen& s = m.screen;
  // 0x77 clears the intensity and blink bits of the text attribute.
  s.SetTextAttr(s.TextAttr() & 0x77);
  TextColor(m, 7);
  TextBackground(m, 0);
  s.ClrScr();
  run.Aborted = false;
  run.GoBack = false;
  m.dos.write_verify = true;

  run.TargetDrive = 'C';
  run.TargetIsHardDisk = false;
  run.TargetDirectory.clear();
  run.SourceDrive = 'A';
  run.ModuleAnswer.fill('N');
  run.CurrentField = 1;

  // Without its window nothing of the form can be shown: the program ends at once,
  // with nothing installed.
  const bool made = MakeMainWindow(run);
  bool shown = false;
  if (made) {
    s.SetCursorVisible(false);
    shown = run.ShowWindow(run.MainWindow);
    s.SetCursorVisible(true);
  }
  if (!shown) {
    m.ErrorLine("The window of the install form could not be shown; nothing was installed.");
    throw ProgramEnd{1};
  }

  DrawForm(run);
  do {
    RunField(run, run.CurrentField);
    // GoBack is left set for the next field. From field 5 the loop goes to 4, where DirectoryCheck
    // returns at once because of it, and so on to 3, where EditField clears it. In field 1 going
    // back just runs the field again.
    if (!run.GoBack && !run.Aborted) ++run.CurrentField;
    if (run.GoBack && run.CurrentField > 1) --run.CurrentField;
  } while (!run.Aborted && run.CurrentField <= kLastField);
}

}  // namespace orv::install
