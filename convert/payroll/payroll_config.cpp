#include "convert/payroll/payroll_config.h"

#include <array>
#include <string>

#include "common/bcd.h"
#include "common/layout.h"
#include "common/message_box.h"
#include "common/numtext.h"
#include "convert/converters.h"
#include "convert/frame.h"
#include "convert/payroll/prf_layout.h"
#include "platform/screen/window.h"

namespace orv {

static_assert(std::tuple_size_v<decltype(Run::OldPayrollConfig)> == OldPrf::kSize);
static_assert(std::tuple_size_v<decltype(Run::PayrollConfig)> == NewPrf::kSize);

namespace {

constexpr const char* kSlotLabels[kTaxSlots] = {"Oth-1", "Oth-2", "Oth-1", "Oth-2",
                                                "SUTA",  "SDI",   "Oth-5", "Oth-6"};

const std::uint8_t* Group(const std::uint8_t* old_prf, int k) {
  return rec::Bytes(old_prf, OldPrf::TAX_GROUP, k - 1);
}

void SetPosition(std::uint8_t* at, std::uint8_t row, std::uint8_t column) {
  rec::SetByte(at, CheckPosition::ROW, row);
  rec::SetByte(at, CheckPosition::COLUMN, column);
}

}  // namespace

void MapPayrollConfig(const std::uint8_t* o, const std::uint8_t* prk, std::uint8_t* n) {
  using namespace rec;
  std::fill(n, n + NewPrf::kSize, 0);
  CopyText(n, NewPrf::ID_NUMBER_1, o, OldPrf::ID_NUMBER_1);
  CopyText(n, NewPrf::ID_NUMBER_2, o, OldPrf::ID_NUMBER_2);
  CopyText(n, NewPrf::NAME, o, OldPrf::NAME);
  CopyText(n, NewPrf::ADDRESS_1, o, OldPrf::ADDRESS_1);
  CopyText(n, NewPrf::ADDRESS_2, o, OldPrf::ADDRESS_2);
  CopyText(n, NewPrf::CITY, o, OldPrf::CITY);
  CopyText(n, NewPrf::STATE, o, OldPrf::STATE);
  CopyText(n, NewPrf::ZIP, o, OldPrf::ZIP);

  SetInt16(n, NewPrf::CONFIG_NUMBER, GetInt16(o, OldPrf::CONFIG_NUMBER));
  for (int i = 0; i < 4; ++i)
    SetReal6(n, NewPrf::CONFIG_AMOUNT, BcdToReal(Bytes(o, OldPrf::CONFIG_AMOUNT, i)), i);

  for (int k = 0; k < kTaxSlots; ++k) SetText(n, NewPrf::LABEL, kSlotLabels[k], k);

  // G/L accounts: the old 16-bit numbers sign-extended; j is 1-based.
  auto account = [n](int j, std::int16_t v) { SetInt32(n, NewPrf::GL_ACCOUNT, v, j - 1); };
  const std::int16_t default_account = GetInt16(o, OldPrf::DEFAULT_GL_ACCOUNT);
  account(1, default_account);
  account(2, default_account);
  account(3, default_account);
  account(6, GetInt16(o, OldPrf::GL_ACCOUNT_4));
  account(7, GetInt16(prk, OldPrk::CHECK_ACCOUNT));
  account(8, GetInt16(o, OldPrf::GL_ACCOUNT_1));
  account(9, GetInt16(o, OldPrf::GL_ACCOUNT_2));
  account(10, GetInt16(o, OldPrf::GL_ACCOUNT_3));
  // Tax groups 1 to 5 give accounts 11-12, 13-14, 18-19, 20-21 and 22-23.
  constexpr int kGroupAccount[5] = {11, 13, 18, 20, 22};
  for (int k = 1; k <= 5; ++k) {
    account(kGroupAccount[k - 1], GetInt16(Group(o, k), OldPrfTaxGroup::ACCOUNT_A));
    account(kGroupAccount[k - 1] + 1, GetInt16(Group(o, k), OldPrfTaxGroup::ACCOUNT_B));
  }

  SetBool(n, NewPrf::TAXABLE_ADD_FLAG, true);

  // Tax groups 1 to 4 fill slots 1, 2, 5 and 6; rates become 100 times the old value.
  constexpr int kGroupSlot[4] = {1, 2, 5, 6};
  for (int k = 1; k <= 4; ++k) {
    std::uint8_t* slot = TaxSlot(n, kGroupSlot[k - 1]);
    SetReal6(slot, PrfSlot::RATE, BcdToCents(Bytes(Group(o, k), OldPrfTaxGroup::RATE)));
    SetReal6(slot, PrfSlot::WAGE_LIMIT, BcdToReal(Bytes(Group(o, k), OldPrfTaxGroup::WAGE_LIMIT)));
  }
  for (int k = 5; k <= 8; ++k) SetByte(TaxSlot(n, k), PrfMethodSlot::METHOD, 'C');
  if (GetBool(o, OldPrf::SLOT6_EMPLOYER)) SetByte(TaxSlot(n, 6), PrfMethodSlot::METHOD, 'E');

  SetByte(n, NewPrf::CHECK_PARAMETER, 4);

  // The next check number as a 16-bit whole number, less one; never below 0.
  const std::int16_t next = TextToWhole(RealToText(BcdToReal(Bytes(prk, OldPrk::CHECK_NO))));
  const auto last = static_cast<std::int16_t>(next - 1);
  SetInt32(n, NewPrf::LAST_CHECK_NO, last < 0 ? 0 : last);

  // The layout settings: the payee name from the old record, the rest at fixed places.
  const auto payee_row = static_cast<std::uint8_t>(GetInt16(o, OldPrf::PAYEE_ROW));
  const auto payee_column = static_cast<std::uint8_t>(GetInt16(o, OldPrf::PAYEE_COLUMN));
  auto layout = [n](int m, std::uint8_t row, std::uint8_t column) {
    SetPosition(Bytes(n, NewPrf::LAYOUT, m - 1), row, column);
  };
  layout(1, 5, 1);
  layout(2, 0, 0);
  layout(3, GetBool(o, OldPrf::PRINT_FIELD_1) ? 27 : 0, 70);
  layout(4, 25, 70);
  layout(5, payee_row, payee_column);
  layout(6, GetBool(o, OldPrf::PRINT_ADDRESS) ? static_cast<std::uint8_t>(payee_row + 1) : 0,
         payee_column);
  layout(7, 30, 65);
  layout(8, 31, 10);
  layout(9, 42, 80);
}

void FillCheckLayout(std::uint8_t* n) {
  using namespace rec;
  std::fill(Bytes(n, NewPrf::PRINT, 0),
            Bytes(n, NewPrf::PRINT, 0) + kCheckFields * CheckPosition::kSize, 0);
  for (int i = 1; i <= kCheckFields; ++i)
    SetInt16(n, NewPrf::PRINT_ORDER, static_cast<std::int16_t>(i), i - 1);

  auto setting_row = [n](int m) {
    return GetByte(Bytes(n, NewPrf::LAYOUT, m - 1), CheckPosition::ROW);
  };
  auto setting_column = [n](int m) {
    return GetByte(Bytes(n, NewPrf::LAYOUT, m - 1), CheckPosition::COLUMN);
  };
  auto field = [n](int f, int row, std::uint8_t column) {
    SetPosition(Bytes(n, NewPrf::PRINT, f - 1), static_cast<std::uint8_t>(row), column);
  };
  field(1, setting_row(3), setting_column(3));
  field(2, setting_row(4), setting_column(4));
  field(3, setting_row(5), setting_column(5));
  // Fields 4 to 6 are the three lines under the payee name, counted from field 4's row
  // even when that row is 0.
  field(4, setting_row(6), setting_column(6));
  field(5, setting_row(6) + 1, setting_column(6));
  field(6, setting_row(6) + 2, setting_column(6));
  field(8, setting_row(7), setting_column(7));
  field(9, setting_row(8), setting_column(8));
  field(10, setting_row(1), setting_column(1));
  field(11, setting_row(2), setting_column(2));

  // Twelve exchange passes by (row, column) as unsigned bytes; equal positions keep
  // their order, fields with row 0 come first.
  auto position = [n](std::int16_t f) {
    const std::uint8_t* p = Bytes(n, NewPrf::PRINT, f - 1);
    return std::array<std::uint8_t, 2>{GetByte(p, CheckPosition::ROW),
                                       GetByte(p, CheckPosition::COLUMN)};
  };
  for (int pass = 0; pass < kCheckFields - 1; ++pass) {
    for (int i = 0; i < kCheckFields - 1; ++i) {
      const std::int16_t a = GetInt16(n, NewPrf::PRINT_ORDER, i),
                         b = GetInt16(n, NewPrf::PRINT_ORDER, i + 1);
      if (position(b) < position(a)) {
        SetInt16(n, NewPrf::PRINT_ORDER, b, i);
        SetInt16(n, NewPrf::PRINT_ORDER, a, i + 1);
      }
    }
  }
}

void InitPayrollCheckLayout(Run& run, std::uint8_t* new_prf) {
  PopupWindow box;
  ShowMessage(run, kCheckLayoutTitle, kCheckLayoutText, box);
  run.m.Refresh();
  FillCheckLayout(new_prf);
  box.Erase(run.m.screen);
  run.m.Refresh();
}

Outcome ConvertPayrollConfig(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT PAYROLL CONFIGURATION:",
      .old_ext = ".PRF",
      .old_size = OldPrf::kSize,
      .new_ext = ".PRF",
      .new_size = NewPrf::kSize,
      .handling = OldFileHandling::kRenameToOld,
      .clear_old = true,
      .skip_headers = 1,
      .zero_header = true,
  };
  const OutcomeWatch watch(run);
  Frame f(run, kSetup);
  f.Begin();
  f.ReadHeaders();
  f.WriteZeroHeader();
  // Exactly one configuration record, read into the buffer that held the header.
  f.old_file.Read(f.old_rec.data());
  std::copy(f.old_rec.begin(), f.old_rec.end(), run.OldPayrollConfig.begin());

  // The check-number file. A missing file, or one too short for record 1, means a zero
  // check account and check number; that is told from the file's existence and size
  // before it is read, so that a file that is there but cannot be read is an error:
  // its result stays pending like that of any failed operation of the converter's own
  // work (the record is not written, the next check reports it, the conversion counts
  // as failed and the old files are kept), never taken for a missing file.
  std::array<std::uint8_t, OldPrk::kSize> prk{};
  Dos& dos = run.m.dos;
  const std::string prk_name = run.SetFile(".PRK");
  if (dos.PendingResult() == 0) {
    const bool present = dos.GetAttr(prk_name);
    if (dos.AttrFailed()) {
      dos.RaiseAttrFailure();
    } else if (present) {
      RecordFile prk_file(dos);
      prk_file.Assign(prk_name);
      prk_file.ResetOnlyReading(OldPrk::kSize);
      if (prk_file.FileSize() >= 2) {
        prk_file.Read(prk.data());
        prk_file.Read(prk.data());
      }
      prk_file.Close();
    }
  }

  run.PayrollState = rec::GetText(run.OldPayrollConfig.data(), OldPrf::STATE).substr(0, 2);
  std::uint8_t* n = run.PayrollConfig.data();
  MapPayrollConfig(run.OldPayrollConfig.data(), prk.data(), n);
  InitPayrollCheckLayout(run, n);
  f.Write(n);
  f.CloseFiles();
  f.End();
  return watch.Result();
}

}  // namespace orv
