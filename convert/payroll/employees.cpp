/*
 * Turns old .EMP employee records into .PRA records and shows a note when a beginning balance was
 * left behind. ConvertEmployees hands RunFrame a setup and two hooks: one maps a record with
 * MapEmployee and writes it, the other blanks the progress count and tests the record read last.
 * MapEmployee also draws on OldPayrollConfig and PayrollState in the run, which
 * ConvertPayrollConfig fills, so that conversion has to come first.
 */
#include "convert/payroll/employees.h"

#include "common/bcd.h"
#include "common/layout.h"
#include "common/numtext.h"
#include "common/uppercase.h"
#include "convert/converters.h"
#include "convert/frame.h"
#include "convert/payroll/employee_layout.h"
#include "convert/payroll/employee_number.h"
#include "convert/payroll/prf_layout.h"

namespace orv {

void MapEmployee(Run& run, const std::uint8_t* o, std::uint8_t* n) {
  using namespace rec;
  auto real = [o](const Field& f, int i = 0) { return BcdToReal(Bytes(o, f, i)); };

  SetInt32(n, NewEmp::STATUS, kEmployeeActive);
  // FindEmployee matches numbers as exact texts, so the padding and upper case made here must be
  // the same wherever a number is looked up.
  SetText(n, NewEmp::EMPLOYEE_NO, NewEmployeeNumber(GetText(o, OldEmp::EMPLOYEE_NO)));
  SetByte(n, NewEmp::MARK, GetByte(o, OldEmp::MARK));
  CopyText(n, NewEmp::NAME, o, OldEmp::NAME);
  CopyText(n, NewEmp::ADDRESS_1, o, OldEmp::ADDRESS_1);
  CopyText(n, NewEmp::ADDRESS_2, o, OldEmp::ADDRESS_2);
  CopyText(n, NewEmp::CITY, o, OldEmp::CITY);
  CopyText(n, NewEmp::STATE, o, OldEmp::STATE);
  CopyText(n, NewEmp::ZIP, o, OldEmp::ZIP);
  CopyText(n, NewEmp::ID_TEXT_1, o, OldEmp::ID_TEXT_1);
  CopyText(n, NewEmp::ID_TEXT_2, o, OldEmp::ID_TEXT_2);
  SetByte(n, NewEmp::CODE_1, GetByte(o, OldEmp::CODE_1));
  SetByte(n, NewEmp::CODE_2, GetByte(o, OldEmp::CODE_2));
  SetText(n, NewEmp::CATEGORY, UpperCaseText(GetText(o, OldEmp::CATEGORY)));

  // An employee without a date gets 1 January 1980 and is marked, so that the employee
  // table leaves it out.
  int day = GetByte(o, OldEmp::DATE_DAY), month = GetByte(o, OldEmp::DATE_MONTH),
      year = GetByte(o, OldEmp::DATE_YEAR);
  // Replaces the active status set above. Only a zero day byte counts as no date; a zero month or
  // year alone leaves the employee active.
  if (day == 0) SetInt32(n, NewEmp::STATUS, kEmployeeWithoutDate);
  SetInt32(n, NewEmp::EMPLOYEE_DATE,
           RepairOldDate(run, day, month, year, "Invalid transaction date:"));

  SetByte(n, NewEmp::CODE_3, GetByte(o, OldEmp::CODE_3));
  SetByte(n, NewEmp::CODE_4, GetByte(o, OldEmp::CODE_4));
  for (int k = 0; k < 3; ++k) SetReal6(n, NewEmp::VALUE, real(OldEmp::VALUE, k), k);
  // The old record has three values and the new one four: the last old value fills both elements 2
  // and 3.
  SetReal6(n, NewEmp::VALUE, real(OldEmp::VALUE, 2), 3);

  SetByte(n, NewEmp::FLAG, GetByte(o, OldEmp::FLAG_1), 0);
  SetByte(n, NewEmp::FLAG, GetByte(o, OldEmp::FLAG_2), 1);
  SetByte(n, NewEmp::FLAG, GetByte(o, OldEmp::FLAG_3), 2);
  // Old flags 4 to 9 land in elements 3 to 8, so k = 5 fills element 8, the last of the nine.
  for (int k = 0; k < 6; ++k) SetByte(n, NewEmp::FLAG, GetByte(o, OldEmp::FLAG_4_TO_9, k), 3 + k);

  for (int k = 0; k < 7; ++k) SetReal6(n, NewEmp::AMOUNT, real(OldEmp::AMOUNT, k), k);
  SetReal6(n, NewEmp::VALUE_5, real(OldEmp::VALUE_5));
  SetReal6(n, NewEmp::VALUE_6, real(OldEmp::VALUE_6));
  SetReal6(n, NewEmp::CENTS_VALUE, BcdToCents(Bytes(o, OldEmp::CENTS_VALUE)));
  SetText(n, NewEmp::TAX_STATE, run.PayrollState);

  // An employee with account 0 takes the company's default account; the signed 16-bit number is
  // widened with its sign.
  std::int32_t account = GetInt16(o, OldEmp::EMPLOYEE_GL_ACCOUNT);
  if (account == 0) account = GetInt16(run.OldPayrollConfig.data(), OldPrf::DEFAULT_GL_ACCOUNT);
  SetInt32(n, NewEmp::EMPLOYEE_GL_ACCOUNT, account);

  for (int k = 0; k < 2; ++k) SetReal6(n, NewEmp::BALANCE, real(OldEmp::BALANCE, k), k);
}

Outcome ConvertEmployees(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT EMPLOYEE ACCOUNTS:",
      .old_ext = ".EMP",
      .old_size = OldEmp::kSize,
      .new_ext = ".PRA",
      .new_size = NewEmp::kSize,
      .handling = OldFileHandling::kNewName,
      .skip_headers = 1,
      .zero_header = true,
      .count = CountDisplay::kAfterWrite,
      .skip_deleted = true,
      .count_start = 2,
  };
  bool note = false;
  ConverterHooks hooks;
  hooks.map = [&run](Frame& f) {
    MapEmployee(run, f.old_rec.data(), f.new_rec.data());
    f.Write();
  };
  hooks.post = [&note](Frame& f) {
    Screen& s = f.run.m.screen;
    const Rect& w = s.Window();
    // GotoXY counts from 1 inside the window: screen column 10 in a window starting at column 5 is
    // column 6.
    s.GotoXY(f.progress_col - w.x1 + 1, f.progress_row - w.y1 + 1);
    s.Write("       ");
    // Only the record read last is looked at: the last employee of the file, deleted or
    // not, or the header when there are none.
    note = BcdToReal(rec::Bytes(f.old_rec.data(), OldEmp::BEGINNING_BALANCE)) > Real6{};
  };
  const Outcome outcome = RunFrame(run, kSetup, hooks);
  // The note waits until RunFrame has returned; if the post hook did not run, it stays false and
  // nothing is shown.
  if (note) {
    run.m.screen.WriteLn(kBeginningBalanceNote);
    run.m.Refresh();
  }
  return outcome;
}

}  // namespace orv
