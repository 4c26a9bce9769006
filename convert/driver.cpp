#include "convert/driver.h"

#include "common/keyboard.h"
#include "convert/config_convert.h"
#include "convert/converters.h"
#include "convert/end_of_run.h"
#include "platform/input/line_editor.h"

namespace orv {

bool AskYesNo(Run& run, std::string_view question, std::uint16_t help_topic, char default_answer) {
  (void)help_topic;  // no dialog of the conversion run has help behind it
  Machine& m = run.m;
  const int len = static_cast<int>(question.size()) + 4;
  WindowStyle style;
  style.framed = true;
  style.window_attr = style.frame_attr = style.title_attr = 7;
  PopupWindow w;
  if (!w.Make(Rect{38 - len / 2, 11, len / 2 + len % 2 + 43, 13}, style) ||
      !w.Show(m.screen, m.window_options)) {
    Beep(run);
    return false;
  }
  bool yes = AskYesNoPrompt(m, question, 12, 40 - len / 2, 15, default_answer);
  w.Erase(m.screen);
  return yes;
}

namespace {

void Banner(Screen& s) {
  s.GotoXY(24, 1);
  s.WriteLn("ORVANTA CONVERSION PROGRAM");
  s.WriteLn("Converts Korvel Version 1.2 or 1.3 datafiles to ORVANTA Ver 1.0");
  s.WriteLn("");
  s.WriteLn("WARNING: Make backup of your datafiles before running this conversion program.");
  s.WriteLn("         DO NOT run this program more than once on the same datafile or files");
  s.WriteLn("         will be rendered useless!");
}

// Runs a converter when the set's file with that extension exists at this moment.
template <typename Converter>
void IfExists(Run& run, std::string_view ext, Converter convert) {
  if (FileExists(run, run.SetFile(ext))) convert(run);
}

}  // namespace

void ConversionRun(Run& run) {
  Machine& m = run.m;
  Screen& s = m.screen;
  s.SetTextAttr(7);
  s.ClrScr();
  run.AlphaNumbers = false;
  run.NumberMap.fill(0);
  run.DataSetName.clear();
  Banner(s);
  m.DiscardKeys();

  LineEditResult name = EditLine(m, "Enter Filename to Convert:", 8, 1, 14, 14, 8, "");
  if (name.escaped) {
    run.AbortFlag = true;
    run.DataSetName.clear();
  } else {
    run.DataSetName = name.text.substr(0, 8);
  }
  s.WriteLn();
  s.WriteLn();
  if (run.AbortFlag) return;

  IfExists(run, ".CNF", ConvertConfiguration);
  for (const char* ext : {".USE", ".BAK", ".OLD"}) DeleteIfExists(run, run.SetFile(ext));

  // General Ledger.
  IfExists(run, ".CHR", ConvertChart);
  IfExists(run, ".GLT", ConvertGlTransactions);

  // Accounts Payable.
  if (FileExists(run, run.SetFile(".APV"))) {
    run.AlphaNumbers = AskYesNo(run, "Convert Vendor number to Alphabetic number", 0, 'Y');
    ConvertVendors(run);
  }
  IfExists(run, ".APC", ConvertApConfig);
  IfExists(run, ".APT", ConvertApTransactions);
  run.NumberMap.fill(0);

  // Accounts Receivable.
  IfExists(run, ".ARF", ConvertArConfig);
  if (FileExists(run, run.SetFile(".CUS"))) {
    run.AlphaNumbers = AskYesNo(run, "Convert Customer number to Alphabetic number", 0, 'Y');
    ConvertCustomers(run);
  }
  IfExists(run, ".ART", ConvertArTransactions);
  run.NumberMap.fill(0);
  run.PayrollState.clear();

  // Payroll.
  IfExists(run, ".PRF", ConvertPayrollConfig);
  IfExists(run, ".tax", ConvertTaxTables);
  IfExists(run, ".EMP", ConvertEmployees);
  IfExists(run, ".PRT", ConvertPayrollTransactions);

  EndOfRun(run);
}

}  // namespace orv
