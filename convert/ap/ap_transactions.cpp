#include "convert/ap/ap_transactions.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/bcd.h"
#include "common/guarded_io.h"
#include "common/numtext.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "convert/converters.h"
#include "convert/frame.h"
#include "convert/number_map.h"

namespace orv {

DayNumber DateTextToDayNumber(std::string_view text, DayNumber fallback, bool* no_date) {
  auto part = [text](std::size_t from) {
    return from < text.size() ? text.substr(from, 2) : std::string_view();
  };
  const int month = TextToWhole(part(0));
  int day = TextToWhole(part(3));
  const int year = TextToWhole(part(6));
  if (!IsValidDate(day, month, year)) day = month == 2 ? 28 : 30;
  const bool valid = IsValidDate(day, month, year);
  if (no_date) *no_date = !valid;
  return valid ? DayNumberOf(day, month, year) : fallback;
}

bool IsBlankDateText(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<std::uint8_t>(c) <= 32; });
}

std::string InvalidDateTextNote(std::string_view text, std::int32_t old_record, DayNumber taken) {
  // Control characters of the old text would move the cursor or sound the bell.
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<std::uint8_t>(c) < 32) c = '.';
  const Date d = DateOfDayNumber(taken);
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", d.month, d.day, d.year);
  return "Invalid transaction date \"" + shown + "\" in OLDREC#" + std::to_string(old_record) +
         ", taken as " + date;
}

namespace {

Real6 Cents(const std::uint8_t* old_rec, const Field& f) {
  return BcdToCents(rec::Bytes(old_rec, f));
}

bool CreditFirst(char trans_type) { return trans_type == 'C' || trans_type == 'I'; }

// The converter's working state: batch and line numbers, the head of the current
// batch and the notes about dates that were no dates.
class ApTransactionMapper {
 public:
  explicit ApTransactionMapper(Run& run) : run_(run), head_(OldApt::kSize, 0) {
    if (run.AlphaNumbers) lookup_.emplace(run);
  }

  std::int32_t BatchNo() const { return batch_no_; }
  const std::vector<std::string>& Notes() const { return notes_; }

  // One live old record: its new record, and the payment record when it ends a paid batch.
  void Map(Frame& f) {
    const std::uint8_t* o = f.old_rec.data();
    std::uint8_t* n = f.new_rec.data();
    char mark = static_cast<char>(rec::GetByte(o, OldApt::BATCH_MARK));
    const bool starts_batch = mark == ' ' || mark == 'A';
    if (starts_batch) {
      ++batch_no_;
      line_no_ = 1;
      head_ = f.old_rec;
      StartBatch(f);
    } else {
      ++line_no_;
      rec::SetInt32(n, NewApt::ENTRY_NO, batch_no_ * 100 + line_no_);
    }
    SetRecordLines(o, n, starts_batch);
    f.Write();

    // A head whose two sides balance is a batch of its own.
    if (mark == 'A' && Cents(o, OldApt::DR_AMOUNT) == Cents(o, OldApt::CR_AMOUNT)) mark = ' ';
    if ((mark == ' ' || mark == 'Z') &&
        !BcdToReal(rec::Bytes(head_.data(), OldApt::CHECK_NO)).IsZero()) {
      WritePayment(f);
    }
  }

 private:
  DayNumber Date(const Frame& f, const Field& text_field, DayNumber fallback) {
    const std::string_view text = rec::TextView(f.old_rec.data(), text_field);
    bool no_date = false;
    const DayNumber d = DateTextToDayNumber(text, fallback, &no_date);
    if (no_date && !IsBlankDateText(text)) notes_.push_back(InvalidDateTextNote(text, f.count, d));
    return d;
  }

  void StartBatch(Frame& f) {
    using namespace rec;
    const std::uint8_t* o = f.old_rec.data();
    std::uint8_t* n = f.new_rec.data();
    std::fill(f.new_rec.begin(), f.new_rec.end(), 0);
    SetInt32(n, NewApt::STATUS, 0);
    SetInt32(n, NewApt::ENTRY_NO, batch_no_ * 100 + line_no_);
    const std::int16_t vendor = GetInt16(o, OldApt::VENDOR_NO);
    SetText(n, NewApt::VENDOR_NO, lookup_ ? lookup_->Find(vendor) : NumberToKey(vendor));
    SetByte(n, NewApt::TRANS_TYPE, GetByte(o, OldApt::TRANS_TYPE));
    const DayNumber trans_date = Date(f, OldApt::DATE_TEXT_1, GetInt32(n, NewApt::TRANS_DATE));
    SetInt32(n, NewApt::TRANS_DATE, trans_date);
    SetInt32(n, NewApt::DATE_2, Date(f, OldApt::DATE_TEXT_2, trans_date));
    SetInt32(n, NewApt::DATE_3, Date(f, OldApt::DATE_TEXT_3, trans_date));
    SetReal6(n, NewApt::RATE,
             Real6::FromDouble(GetInt16(o, OldApt::RATE)) / Real6::FromDouble(100));
    const std::string_view doc_no = TextView(o, OldApt::DOC_NO);
    SetText(n, NewApt::DOC_NO, doc_no.empty() ? TextView(o, OldApt::DATE_TEXT_1) : doc_no);
    CopyText(n, NewApt::DOC_NO_2, o, OldApt::DOC_NO_2);
    SetByte(n, NewApt::EXTRA_CODE, GetByte(o, OldApt::EXTRA_CODE));
  }

  // The batch's type (the one in the buffer) decides which side comes first; a later
  // record of a batch books its debit side on the A/P configuration's account.
  void SetRecordLines(const std::uint8_t* o, std::uint8_t* n, bool starts_batch) const {
    using namespace rec;
    const LineSide debit{GetInt16(o, OldApt::DR_ACCOUNT), 'D', Cents(o, OldApt::DR_AMOUNT)};
    const LineSide credit{GetInt16(o, OldApt::CR_ACCOUNT), 'C', Cents(o, OldApt::CR_AMOUNT)};
    const std::string_view ref = TextView(o, OldApt::REF_CODE);
    const std::string_view description = TextView(o, OldApt::DESCRIPTION);
    if (CreditFirst(static_cast<char>(GetByte(n, NewApt::TRANS_TYPE)))) {
      SetLines(n, ref, description, credit, debit);
    } else {
      LineSide first = debit;
      if (!starts_batch) first.account = run_.ApConfigAccount;
      SetLines(n, ref, description, first, credit);
    }
  }

  // The payment of the batch whose head carries a check number, in a batch of its own.
  // Vendor, transaction date, rate, document number, status and EXTRA_CODE stay as the
  // record before left them.
  void WritePayment(Frame& f) {
    using namespace rec;
    const std::uint8_t* h = head_.data();
    std::uint8_t* n = f.new_rec.data();
    ++batch_no_;
    line_no_ = 1;
    SetInt32(n, NewApt::ENTRY_NO, batch_no_ * 100 + 1);
    const DayNumber trans_date = GetInt32(n, NewApt::TRANS_DATE);
    SetInt32(n, NewApt::DATE_2, trans_date);
    SetInt32(n, NewApt::DATE_3, trans_date);
    const char head_type = static_cast<char>(GetByte(h, OldApt::TRANS_TYPE));
    const Real6 amount =
        (CreditFirst(head_type) ? Cents(h, OldApt::CR_AMOUNT) : Cents(h, OldApt::DR_AMOUNT)) -
        Cents(h, OldApt::DEDUCTION);
    const std::string description = "A/P Payment, Vendor#" + GetText(n, NewApt::VENDOR_NO);
    const std::int32_t head_dr = GetInt16(h, OldApt::DR_ACCOUNT);
    const std::int32_t head_cr = GetInt16(h, OldApt::CR_ACCOUNT);
    if (head_type == 'D') {
      SetByte(n, NewApt::TRANS_TYPE, 'C');
      SetLines(n, "", description, {head_dr, 'C', amount}, {head_cr, 'D', amount});
    } else {
      SetByte(n, NewApt::TRANS_TYPE, 'D');
      SetLines(n, "", description, {head_cr, 'D', amount}, {head_dr, 'C', amount});
    }
    SetText(n, NewApt::DOC_NO_2, RealToText(BcdToReal(Bytes(f.old_rec.data(), OldApt::CHECK_NO))));
    f.Write();
  }

  Run& run_;
  std::optional<NumberLookup> lookup_;  // in alphabetic mode
  std::int32_t batch_no_ = 0;
  std::int32_t line_no_ = 1;
  std::vector<std::uint8_t> head_;  // the old record that started the current batch
  std::vector<std::string> notes_;
};

}  // namespace

Outcome ConvertApTransactions(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT A/P TRANSACTION:",
      .old_ext = ".APT",
      .old_size = OldApt::kSize,
      .new_ext = ".APT",
      .new_size = NewApt::kSize,
      .handling = OldFileHandling::kRenameToOld,
      .clear_old = true,
      .skip_headers = 2,
      .zero_header = true,
      .count = CountDisplay::kAfterRead,
      .skip_deleted = true,
  };
  ApTransactionMapper mapper(run);
  ConverterHooks hooks;
  hooks.map = [&mapper](Frame& f) { mapper.Map(f); };
  hooks.post = [&run, &mapper](Frame&) {
    // The dates that were taken from elsewhere, each on a line of its own below the count.
    for (const std::string& note : mapper.Notes()) {
      run.m.screen.WriteLn();
      run.m.screen.Write(note);
    }
    std::vector<std::uint8_t> header(NewApt::kSize, 0);
    rec::SetInt32(header.data(), NewTransactionHeader::BATCH_COUNT, mapper.BatchNo());
    RewriteHeader(run, run.SetFile(".APT"), NewApt::kSize, header.data());
  };
  return RunFrame(run, kSetup, hooks);
}

}  // namespace orv
