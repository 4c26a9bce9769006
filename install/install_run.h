#pragma once
// Run-wide state of one installation: the key state of the field editor, the
// settings of the form, the CONFIG.SYS flags and the windows that are open. The
// members keep the installer's names.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/screen/window.h"

namespace orv::install {

// Texts of fixed capacity keep their first characters.
inline constexpr std::size_t kFieldTextMax = 79;
inline constexpr std::size_t kDirectoryMax = 20;
inline constexpr int kModuleCount = 8;

struct InstallRun {
  explicit InstallRun(Machine& machine) : m(machine) {}

  Machine& m;

  // Key state of the field editor.
  std::int16_t KeyCode = 0;  // the character of a plain key, the scan code of an extended key
  char KeyChar = 0;
  bool ExtendedKey = false;
  bool Aborted = false;  // Esc, or an error was reported
  bool GoBack = false;   // the user asked for the previous field
  std::string FieldText;

  // Settings of the form.
  char TargetDrive = 'C';
  bool TargetIsHardDisk = false;
  std::string TargetDirectory;  // empty, or begins and ends with a backslash
  char SourceDrive = 'A';
  // General Ledger, Account Reconciliation, Financial Utilities, Accounts Receivable,
  // Accounts Payable, Payroll, Inventory, POS/Invoicing.
  std::array<char, kModuleCount> ModuleAnswer{'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N'};
  int CurrentField = 1;

  // CONFIG.SYS update.
  char ConfigDrive = 'C';
  bool FilesOk = false;    // no FILES line had to be added
  bool BuffersOk = false;  // no BUFFERS line had to be added

  // An error was reported: the installation is not complete, whatever follows.
  bool ErrorReported = false;

  // The windows, and the order in which they are shown (the last is on top).
  PopupWindow MainWindow;
  PopupWindow MessageWindow;
  PopupWindow ProgressWindow;
  PopupWindow ErrorWindow;
  std::vector<PopupWindow*> shown;

  // Shows a made window on top of the others; false when it cannot be shown.
  bool ShowWindow(PopupWindow& w);
  // Removes the window on top, giving back what it covered.
  void EraseTopWindow();
  // Removes a window that is on top.
  void EraseWindow(PopupWindow& w);

  // The target as the archives get it: drive, ":" and directory.
  std::string Target() const { return std::string(1, TargetDrive) + ":" + TargetDirectory; }
};

}  // namespace orv::install
