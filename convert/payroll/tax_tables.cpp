/*
 * Splits one old table file into a federal, a state and a city file, reading the old records
 * strictly in sequence. ConvertTaxTables clears the targets, renames the source to .OLD and reads
 * from there, so the input stays available under that name. Its local helpers share the open old
 * file and the record buffers, while MapTaxTable works purely in memory, turning one old record
 * into one new one.
 */
#include "convert/payroll/tax_tables.h"

#include <algorithm>
#include <vector>

#include "common/bcd.h"
#include "common/layout.h"
#include "common/numtext.h"
#include "convert/converters.h"
#include "convert/payroll/tax_layout.h"
#include "platform/dos/dos.h"

namespace orv {

// The names are written as the program creates them; DOS names are case-insensitive.
std::string FederalTaxFile() { return "FEDERAL.tax"; }
std::string StateTaxFile(const Run& run) { return "STATE-" + run.PayrollState + ".tax"; }
std::string CityTaxFile(const Run& run) { return "CITY-" + run.PayrollState + ".tax"; }

void MapTaxTable(const std::uint8_t* o, std::uint8_t* n) {
  using namespace rec;
  auto real = [](const std::uint8_t* r, const Field& f) { return BcdToReal(Bytes(r, f)); };
  // Only the first three of the five old schedules have a place in the new record; the last two
  // are not read.
  for (int s = 0; s < kNewTaxSchedules; ++s) {
    const std::uint8_t* os = Bytes(o, OldTax::SCHEDULE, s);
    std::uint8_t* ns = Bytes(n, NewTax::SCHEDULE, s);
    for (int r = 0; r < kTaxRows; ++r) {
      const std::uint8_t* orow = Bytes(os, OldTaxSchedule::ROW, r);
      std::uint8_t* nrow = Bytes(ns, NewTaxSchedule::ROW, r);
      SetReal6(nrow, NewTaxRow::ROW_VALUE_1, real(orow, OldTaxRow::ROW_VALUE_1));
      SetReal6(nrow, NewTaxRow::ROW_VALUE_2, real(orow, OldTaxRow::ROW_VALUE_2));
      // Rates are scaled by 100 on the way, so 0.15 becomes 15, while the two row values keep
      // their scale.
      SetReal6(nrow, NewTaxRow::ROW_RATE, BcdToCents(Bytes(orow, OldTaxRow::ROW_RATE)));
    }
    SetReal6(ns, NewTaxSchedule::SCHEDULE_VALUE, real(os, OldTaxSchedule::SCHEDULE_VALUE));
    SetReal6(ns, NewTaxSchedule::SCHEDULE_RATE, BcdToCents(Bytes(os, OldTaxSchedule::SCHEDULE_RATE)));
    SetByte(ns, NewTaxSchedule::SCHEDULE_CODE, GetByte(os, OldTaxSchedule::SCHEDULE_CODE));
  }
  SetByte(n, NewTax::TABLE_CODE, GetByte(o, OldTax::TABLE_CODE));
  // The old record has no such field; each new table gets the same 100.
  SetReal6(n, NewTax::TABLE_FACTOR, Real6::FromDouble(100.0));
  SetReal6(n, NewTax::TABLE_VALUE, real(o, OldTax::TABLE_VALUE));
}

Outcome ConvertTaxTables(Run& run) {
  const OutcomeWatch watch(run);
  Machine& m = run.m;
  Screen& s = m.screen;
  Dos& dos = m.dos;
  s.Write("CONVERT PAYROLL TAX TABLES:");
  const int progress_col = s.CursorCol(), progress_row = s.CursorRow();
  auto show = [&](std::string_view word) {
    const Rect& w = s.Window();
    // The saved cursor position is absolute but GotoXY counts from the window's corner: column 33
    // in a window starting at 5 becomes 29. The progress words are all seven characters wide, so
    // each fully covers the one before.
    s.GotoXY(progress_col - w.x1 + 1, progress_row - w.y1 + 1);
    s.Write(word);
    m.Refresh();
  };
  show("Federal");

  DeleteOld(run);
  DeleteIfExists(run, FederalTaxFile());
  DeleteIfExists(run, StateTaxFile(run));
  DeleteIfExists(run, CityTaxFile(run));
  // DOS does not rename onto an existing name, so this has to follow DeleteOld.
  dos.Rename(run.SetFile(".tax"), run.SetFile(".OLD"));
  RecordFile old_file(dos);
  old_file.Assign(run.SetFile(".OLD"));
  old_file.ResetOnlyReading(OldTax::kSize);

  std::vector<std::uint8_t> old_rec(OldTax::kSize, 0), new_rec(NewTax::kSize, 0);
  const std::vector<std::uint8_t> zero(NewTax::kSize, 0);
  // One table into one new file: record 0 of zero bytes, record 1 the table.
  auto table = [&](const std::string& name, bool read_header) {
    RecordFile new_file(dos);
    new_file.Assign(name);
    new_file.Rewrite(NewTax::kSize);
    // Only the first call skips the old header. The file position carries over between calls, so
    // the three tables must be converted in the order federal, state, city.
    if (read_header) old_file.Read(old_rec.data());
    new_file.Write(zero.data());
    old_file.Read(old_rec.data());
    std::fill(new_rec.begin(), new_rec.end(), 0);
    MapTaxTable(old_rec.data(), new_rec.data());
    new_file.Write(new_rec.data());
    new_file.Close();
  };
  table(FederalTaxFile(), true);
  show(" State ");
  table(StateTaxFile(run), false);
  show(" City  ");
  table(CityTaxFile(run), false);

  old_file.Close();
  s.WriteLn();
  m.Refresh();
  return watch.Result();
}

}  // namespace orv
