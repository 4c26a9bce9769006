#include "convert/driver.h"

#include <deque>
#include <functional>

#include "common/keyboard.h"
#include "common/popup.h"
#include "convert/config_convert.h"
#include "convert/converters.h"
#include "convert/end_of_run.h"
#include "convert/number_map.h"
#include "convert/safety/safe_run.h"
#include "platform/input/line_editor.h"

namespace orv {

bool AskYesNo(Run& run, std::string_view question, std::uint16_t help_topic, char default_answer) {
  (void)help_topic;  // no dialog of the conversion run has help behind it
  Machine& m = run.m;
  const int len = static_cast<int>(question.size()) + 4;
  PopupWindow w;
  if (OpenBox(m, w, Rect{38 - len / 2, 11, len / 2 + len % 2 + 43, 13}, BoxColours{7, 7, 7}, "") !=
      BoxShown::kShown) {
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

// Runs `ask` with the editor reading `keys` instead of the keyboard (Enter once they
// are used up): an answer given beforehand is "typed" at its prompt, so that the
// screen shows what a typed run shows, and no key is read.
template <typename Ask>
auto WithKeys(Machine& m, std::deque<KeyCode> keys, Ask ask) {
  std::function<KeyCode()> saved = m.editor.read_key;
  m.editor.read_key = [&keys]() -> KeyCode {
    if (keys.empty()) return key::kEnter;
    KeyCode k = keys.front();
    keys.pop_front();
    return k;
  };
  auto result = ask();
  m.editor.read_key = saved;
  return result;
}

// The question's answer: typed, or as given beforehand.
bool AskAlphaNumbers(Run& run, std::string_view question, const std::optional<bool>& given) {
  if (!run.Given.set_name) return AskYesNo(run, question, 0, 'Y');
  std::deque<KeyCode> keys;
  if (given) keys.push_back(key::ForChar(*given ? 'Y' : 'N'));
  return WithKeys(run.m, keys, [&] { return AskYesNo(run, question, 0, 'Y'); });
}

// NumberMap filled with zero bytes, and no entry in use.
void ClearNumberMap(Run& run) {
  run.NumberMap.fill(0);
  ClearNumberMapEntries(run);
}

// Whether the set's file with that extension exists at this moment. The test is one of
// the run's own steps (it reports what the steps before it left pending); when it cannot
// tell (the test itself failed), the file's data counts as not converted.
bool Present(Run& run, std::string_view ext, std::initializer_list<const char*> sources) {
  const OutcomeWatch watch(run);
  const bool exists = FileExists(run, run.SetFile(ext));
  const Outcome test = watch.Result();
  run.Outcomes.steps.Then(test);
  if (!exists && run.ExistenceTestFailed)
    for (const char* s : sources) run.Outcomes.Tell(s, test);
  return exists;
}

// Runs a converter when the set's file with that extension exists at this moment.
void IfExists(Run& run, std::string_view ext, Outcome (*convert)(Run&),
              std::initializer_list<const char*> sources, bool renames_to_old,
              std::initializer_list<const char*> uses = {}) {
  if (Present(run, ext, sources)) RunConverter(run, convert, sources, renames_to_old, uses);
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
  // Until the backup is made, a stop leaves the set as it was.
  m.stop_note = "nothing was changed";

  auto ask_name = [&] { return EditLine(m, "Enter Filename to Convert:", 8, 1, 14, 14, 8, ""); };
  std::deque<KeyCode> typed;
  if (run.Given.set_name)
    for (char c : *run.Given.set_name) typed.push_back(key::ForChar(c));
  LineEditResult name = run.Given.set_name ? WithKeys(m, typed, ask_name) : ask_name();
  if (name.escaped) {
    run.AbortFlag = true;
    run.DataSetName.clear();
  } else {
    run.DataSetName = name.text.substr(0, 8);
  }
  s.WriteLn();
  s.WriteLn();
  if (run.AbortFlag) {
    // Nothing was asked of the set; nothing is made, not even a backup.
    run.m.exit_status = 1;
    return;
  }

  SafeRun safety(run);
  if (!safety.Begin()) return;
  // What the run's own steps meet outside the converters and the existence tests: the
  // deletes' failures reported later, the end of the run, a result left pending at the end.
  const OutcomeWatch steps(run);

  constexpr bool kRenames = true, kInPlace = false;
  IfExists(run, ".CNF", ConvertConfiguration, {".CNF"}, kRenames);
  DeleteIfExists(run, run.SetFile(".USE"));
  DeleteIfExists(run, run.SetFile(".BAK"));
  DeleteOld(run);

  // General Ledger.
  IfExists(run, ".CHR", ConvertChart, {".CHR", ".BUD"}, kInPlace);
  IfExists(run, ".GLT", ConvertGlTransactions, {".GLT"}, kRenames);

  // Accounts Payable.
  if (Present(run, ".APV", {".APV"})) {
    run.AlphaNumbers =
        AskAlphaNumbers(run, "Convert Vendor number to Alphabetic number", run.Given.vendor_alpha);
    RunConverter(run, ConvertVendors, {".APV"}, kInPlace);
  }
  IfExists(run, ".APC", ConvertApConfig, {".APC"}, kRenames);
  IfExists(run, ".APT", ConvertApTransactions, {".APT"}, kRenames, {".APV", ".APC"});
  ClearNumberMap(run);

  // Accounts Receivable.
  IfExists(run, ".ARF", ConvertArConfig, {".ARF"}, kRenames);
  if (Present(run, ".CUS", {".CUS"})) {
    run.AlphaNumbers = AskAlphaNumbers(run, "Convert Customer number to Alphabetic number",
                                       run.Given.customer_alpha);
    RunConverter(run, ConvertCustomers, {".CUS"}, kInPlace);
  }
  IfExists(run, ".ART", ConvertArTransactions, {".ART"}, kRenames, {".CUS"});
  ClearNumberMap(run);
  run.PayrollState.clear();
  if (run.Safety) run.Safety->LedgersConverted();

  // Payroll. The payroll transactions post into the employee file, so a failure there
  // keeps the old employee file as well.
  IfExists(run, ".PRF", ConvertPayrollConfig, {".PRF", ".PRK"}, kRenames);
  IfExists(run, ".tax", ConvertTaxTables, {".TAX"}, kRenames, {".PRF"});
  IfExists(run, ".EMP", ConvertEmployees, {".EMP"}, kInPlace, {".PRF"});
  IfExists(run, ".PRT", ConvertPayrollTransactions, {".PRT", ".EMP"}, kRenames, {".PRF", ".EMP"});
  if (run.Safety) run.Safety->PayrollConverted();

  run.Outcomes.end_of_run_done = EndOfRun(run);
  run.Outcomes.steps.Then(steps.Result());
  safety.Finish();
}

}  // namespace orv
