// "CONVERT G/L TRANSACTION:" — each old transaction, with a debit and a credit side,
// becomes one new account line per side whose amount is not zero, numbered batch x 100 +
// line; the number of batches goes into the new header record.
#include <vector>

#include "common/bcd.h"
#include "common/guarded_io.h"
#include "common/layout.h"
#include "common/numtext.h"
#include "common/uppercase.h"
#include "convert/converters.h"
#include "convert/frame.h"
#include "convert/gl/gl_layouts.h"

namespace orv {

namespace {

struct Numbering {
  std::int32_t BatchNo = 0;
  std::int32_t LineNo = 1;
  std::int32_t EntryNo() const { return BatchNo * 100 + LineNo; }
};

char NewSource(char old_source) {
  switch (old_source) {
    case 'G':
    case 'P':
    case 'R':
    case 'Y':
      return old_source;
    default:
      return 'G';
  }
}

// The fields of one side: text, account, amount in cents and mark.
struct Side {
  char dr_cr;
  const Field& text;
  const Field& account;
  const Field& amount;
  const Field& mark;
};
constexpr Side kDebit{'D', OldGlt::DR_TEXT, OldGlt::DR_ACCOUNT, OldGlt::DR_AMOUNT, OldGlt::DR_MARK};
constexpr Side kCredit{'C', OldGlt::CR_TEXT, OldGlt::CR_ACCOUNT, OldGlt::CR_AMOUNT,
                       OldGlt::CR_MARK};

// Puts one side into the new record; true when its amount is not zero (the line is written).
bool MapSide(const std::uint8_t* o, std::uint8_t* n, const Side& side) {
  rec::SetByte(n, NewGlt::DR_CR, static_cast<std::uint8_t>(side.dr_cr));
  rec::CopyText(n, NewGlt::LINE_TEXT, o, side.text);
  rec::SetInt32(n, NewGlt::ACCOUNT_NO, rec::GetInt16(o, side.account));
  const Real6 amount = BcdToCents(rec::Bytes(o, side.amount));
  rec::SetReal6(n, NewGlt::AMOUNT, amount);
  rec::SetByte(n, NewGlt::LINE_MARK, rec::GetByte(o, side.mark) != 0 ? 'Y' : ' ');
  return !amount.IsZero();
}

void MapTransaction(Run& run, Frame& f, Numbering& num) {
  const std::uint8_t* o = f.old_rec.data();
  std::uint8_t* n = f.new_rec.data();

  const char mark = static_cast<char>(rec::GetByte(o, OldGlt::BATCH_MARK));
  if (mark == ' ' || mark == 'A') {
    ++num.BatchNo;
    num.LineNo = 1;
  } else {
    ++num.LineNo;
  }
  rec::SetInt32(n, NewGlt::ENTRY_NO, num.EntryNo());
  rec::SetByte(
      n, NewGlt::SOURCE,
      static_cast<std::uint8_t>(NewSource(static_cast<char>(rec::GetByte(o, OldGlt::SOURCE)))));

  // The date first: an impossible one ends the run before either side reaches the file.
  int day = rec::GetInt16(o, OldGlt::DAY);
  int month = rec::GetInt16(o, OldGlt::MONTH);
  int year = rec::GetInt16(o, OldGlt::YEAR);
  rec::SetInt32(n, NewGlt::STATUS, day == 0 ? kStatusRepairedDate : 0);
  rec::SetInt32(n, NewGlt::TRANS_DATE,
                RepairOldDate(run, day, month, year, "Invalid transaction date:"));

  rec::CopyText(n, NewGlt::DESCRIPTION, o, OldGlt::DESCRIPTION);
  rec::SetText(n, NewGlt::REF_CODE, UpperCaseText(rec::TextView(o, OldGlt::REF_CODE)));

  const bool has_credit = rec::GetInt16(o, OldGlt::CR_ACCOUNT) != 0;
  if (rec::GetInt16(o, OldGlt::DR_ACCOUNT) != 0 && MapSide(o, n, kDebit)) {
    f.Write();
    // The credit line takes the next number only after a debit line was written.
    if (has_credit) {
      ++num.LineNo;
      rec::SetInt32(n, NewGlt::ENTRY_NO, num.EntryNo());
    }
  }
  if (has_credit && MapSide(o, n, kCredit)) f.Write();
}

}  // namespace

Outcome ConvertGlTransactions(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT G/L TRANSACTION:",
      .old_ext = ".GLT",
      .old_size = OldGlt::kSize,
      .new_ext = ".GLT",
      .new_size = NewGlt::kSize,
      .handling = OldFileHandling::kRenameToOld,
      .clear_old = false,  // the run deletes .OLD right before the G/L group
      .skip_headers = kOldGltHeaders,
      .zero_header = true,
      .count = CountDisplay::kAfterRead,
      .skip_deleted = true,
  };
  Numbering num;
  ConverterHooks hooks;
  hooks.map = [&run, &num](Frame& f) { MapTransaction(run, f, num); };
  hooks.post = [&run, &num](Frame&) {
    std::vector<std::uint8_t> header(GltHeader::kSize, 0);
    rec::SetInt32(header.data(), GltHeader::BATCH_COUNT, num.BatchNo);
    // The extension as the product spells it here; names are case-insensitive.
    RewriteHeader(run, run.SetFile(".glt"), GltHeader::kSize, header.data());
  };
  return RunFrame(run, kSetup, hooks);
}

}  // namespace orv
