/*
 * Drives the installation after the form, from a table with one row per distribution disk.
 * RunSteps walks the rows in order and leaves early when the run is aborted, a disk step says stop
 * or the message window cannot be shown. RunInstallSequence goes on to FinishInstall in every
 * case, so the closing text and the exit status are decided in one place, from the flags and
 * answers in the InstallRun that the steps share.
 */
#include "install/sequence.h"

#include <algorithm>

#include "install/config_sys.h"
#include "install/console.h"

namespace orv::install {

// The first two rows run whatever was answered; the others use ModuleAnswer 0 to 7 in order, so a
// module row's index is its module number plus 2. The order of the rows is the order of the disks
// the user is asked for.
const std::array<SequenceRow, 10> kInstallSteps = {{
    {{"INSTALL.EXE", "Insert the original INSTALL & SAMPLES DISK in drive ",
      "INSTALLING THE SAMPLE DEMO FILES:", "INSTZIP.EXE"},
     -1,
     true,
     false},
    {{"MAINZIP.EXE", "Insert the original MAIN PROGRAM DISK in drive ",
      "INSTALLING THE MAIN PROGRAM FILES:", "MAINZIP.EXE"},
     -1,
     true,
     false},
    {{"GLZIP.EXE", "Insert the original GENERAL LEDGER PROGRAM DISK in drive ",
      "INSTALLING THE GENERAL LEDGER MODULE:", "GLZIP.EXE"},
     0,
     true,
     true},
    {{"CKZIP.EXE", "Insert the original ACCOUNT RECONCILIATION DISK in drive ",
      "INSTALLING THE ACCOUNT RECONCILIATION MODULE:", "CKZIP.EXE"},
     1,
     true,
     false},
    {{"FUZIP.EXE", "Insert the original FINANCIAL UTILITIES DISK in drive ",
      "INSTALLING THE FINANCIAL UTILITIES MODULE:", "FUZIP.EXE"},
     2,
     true,
     false},
    {{"ARZIP.EXE", "Insert the original ACCOUNTS RECEIVABLE DISK in drive ",
      "INSTALLING THE ACCOUNTS RECEIVABLE MODULE:", "ARZIP.EXE"},
     3,
     true,
     false},
    {{"APZIP.EXE", "Insert the original ACCOUNTS PAYABLE DISK in drive ",
      "INSTALLING THE ACCOUNTS PAYABLE MODULE:", "APZIP.EXE"},
     4,
     false,
     false},
    {{"PRZIP.EXE", "Insert the original PAYROLL DISK in drive ",
      "INSTALLING THE PAYROLL MODULE:", "PRZIP.EXE"},
     5,
     false,
     false},
    {{"INZIP.EXE", "Insert the original INVENTORY DISK in drive ",
      "INSTALLING THE INVENTORU MODULE:", "INZIP.EXE"},
     6,
     false,
     false},
    {{"PSZIP.EXE", "Insert the original POS/INVOICING DISK in drive ",
      "INSTALLING THE POS/INVOICING MODULE:", "PSZIP.EXE"},
     7,
     false,
     false},
}};

namespace {

// Picks one of two sets of attributes by the kind of screen. A false result makes RunSteps give up
// before any step has run.
bool MakeMessageWindow(InstallRun& run) {
  WindowStyle style;
  style.framed = true;
  style.clear = true;
  if (run.m.Monochrome()) {
    style.window_attr = 0x70;
    style.frame_attr = 0x07;
    style.title_attr = 0x0F;
  } else {
    style.window_attr = 0x4F;
    style.frame_attr = 0x42;
    style.title_attr = 0x4A;
  }
  return run.MessageWindow.Make(Rect{4, 19, 77, 24}, style);
}

// PollEscape; true when Aborted is set afterwards.
bool KeyPollAborts(InstallRun& run) {
  PollEscape(run);
  return run.Aborted;
}

// The part of the sequence that the closing follows; returns when it is time for it.
void RunSteps(InstallRun& run) {
  Machine& m = run.m;
  Screen& s = m.screen;
  if (!MakeMessageWindow(run)) return;
  s.SetCursorVisible(false);
  if (!run.ShowWindow(run.MessageWindow)) {
    // The window is taken off and the cursor restored before giving up, because the caller still
    // writes the closing text.
    run.EraseTopWindow();
    s.SetCursorVisible(true);
    return;
  }
  s.SetCursorVisible(true);
  s.ClrScr();
  if (run.Aborted) return;

  if (!run.TargetIsHardDisk) {
    s.WriteLn("Warning:");
    s.WriteLn("    Orvanta requires a hard disk or up to 2.5meg disk");
    s.WriteLn("    space to fit all program files on.  To abort installation press ESC.");
    WaitAnyKey(run);
  }
  s.ClrScr();
  // The warning offers ESC as a way out, so Aborted is tested before the CONFIG.SYS step begins.
  if (run.Aborted) return;

  ConfigSysStep(run);
  if (KeyPollAborts(run)) return;

  for (const SequenceRow& row : kInstallSteps) {
    // The test for a negative module comes first, so -1 is never used as an index. The INZIP.EXE
    // row, for example, has module 6 and runs only when ModuleAnswer[6] is an upper-case 'Y'.
    const bool runs =
        row.module < 0 || run.ModuleAnswer[static_cast<std::size_t>(row.module)] == 'Y';
    if (runs) {
      s.ClrScr();
      // A false result ends the sequence whatever the row's flags say.
      if (!RunDiskStep(run, row.step)) return;
      if (row.abort_at_once && run.Aborted) return;
    }
    if (row.key_poll) {
      if (KeyPollAborts(run)) return;
      s.ClrScr();
    }
  }
  // Only a pass through all the rows takes the message window down; after an abort in the loop it
  // stays up for the closing text.
  s.SetCursorVisible(false);
  run.EraseWindow(run.MessageWindow);
  s.SetCursorVisible(true);
}

}  // namespace

void RunInstallSequence(InstallRun& run) {
  RunSteps(run);
  FinishInstall(run);
}

void FinishInstall(InstallRun& run) {
  Machine& m = run.m;
  Screen& s = m.screen;
  s.ClrScr();
  // True only when each answer is exactly 'N'. Aborted is tested before it, so an aborted run with
  // nothing chosen still gets the warning.
  const bool none = std::all_of(run.ModuleAnswer.begin(), run.ModuleAnswer.end(),
                                [](char a) { return a == 'N'; });
  if (run.Aborted) {
    s.WriteLn();
    s.WriteLn("WARNING: Installation was aborted and is not complete.");
    s.WriteLn("         Type INSTALL to begin again.");
  } else if (none) {
    s.WriteLn();
    s.WriteLn("No modules were selected to be installed.");
    s.WriteLn("      Type INSTALL to begin again.");
  } else {
    s.WriteLn("Orvanta installation completed.");
    TextColor(m, 15);
    s.WriteLn();
    s.WriteLn("  TO RUN ORVANTA DO THE FOLLOWING STEPS:");
    s.WriteLn();
    s.WriteLn("    1. Reboot (turn off & on) your computer to enable new CONFIG.SYS file.");
    s.WriteLn("    2. Change to your new Orvanta directory (e.g. CD\\ORV).");
    s.WriteLn("    3. Type in the command ORV to start up software.");
    s.WriteLn("    4. Refer to the Getting Started manual to assist you as needed.");
    s.WriteLn();
  }
  // A script learns the outcome from the exit status: 0 only for an installation
  // that went through (also with no modules chosen), 1 when it was aborted or an
  // error was shown on the way.
  m.exit_status = run.Aborted || run.ErrorReported ? 1 : 0;
  if (run.Aborted) m.ErrorLine("Installation was aborted and is not complete.");
  EndAtLine24(run);
}

}  // namespace orv::install
