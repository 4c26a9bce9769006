/*
 * Converts the A/R transactions record by record and numbers them by batch on the way. One
 * ArTransactionMapper lives through the whole RunFrame call, because its counters and the new
 * record buffer carry a batch's state from one record to the next, so the records have to come in
 * file order. After the last record the post hook puts the batch count into record 0. Customer
 * numbers depend on what ConvertCustomers left in the run, so that converter has to go first.
 */
#include "convert/ar/ar_transactions.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/bcd.h"
#include "common/guarded_io.h"
#include "common/numtext.h"
#include "convert/ar/ar_layouts.h"
#include "convert/converters.h"
#include "convert/frame.h"
#include "convert/number_map.h"

namespace orv {

namespace {

constexpr std::string_view kDateLabel = "Invalid transaction date:";

Real6 Cents(const std::uint8_t* old_rec, const Field& f) {
  return BcdToCents(rec::Bytes(old_rec, f));
}

// Whether NumberMap holds this run's customers and the user asked for alphabetic numbers.
bool UsesNumberMap(const Run& run) { return run.AlphaNumbers && run.CustomersConverted; }

class ArTransactionMapper {
 public:
  explicit ArTransactionMapper(Run& run) : run_(run) {
    // Left empty otherwise, which makes Map write the old number as text.
    if (UsesNumberMap(run)) lookup_.emplace(run);
  }

  std::int32_t BatchNo() const { return batch_no_; }

  void Map(Frame& f) {
    using namespace rec;
    const std::uint8_t* o = f.old_rec.data();
    std::uint8_t* n = f.new_rec.data();
    const char mark = static_cast<char>(GetByte(o, OldArt::BATCH_MARK));
    if (mark == ' ' || mark == 'A') {
      ++batch_no_;
      line_no_ = 1;
      // Clears the buffer at the start of a batch, so that neither the tail of an earlier, longer
      // text nor bytes outside the fields, such as 197 and 198, carry over from the batch before.
      std::fill(f.new_rec.begin(), f.new_rec.end(), 0);
      SetInt32(n, NewArt::STATUS, 0);
      // The first record of batch 3 gets 3 * 100 + 1 = 301, the next one 302.
      SetInt32(n, NewArt::ENTRY_NO, batch_no_ * 100 + line_no_);
      const std::int16_t customer = GetInt16(o, OldArt::CUSTOMER_NO);
      SetText(n, NewArt::CUSTOMER_NO, lookup_ ? lookup_->Find(customer) : NumberToKey(customer));
      SetByte(n, NewArt::TRANS_TYPE, GetByte(o, OldArt::TRANS_TYPE));
      // The dates are repaired in this order; one that cannot be ends the program before
      // the record is written.
      SetInt32(n, NewArt::TRANS_DATE, Repair(o, OldArt::DAY, OldArt::MONTH, OldArt::YEAR));
      SetInt32(n, NewArt::DATE_3, Repair(o, OldArt::DAY_3, OldArt::MONTH_3, OldArt::YEAR_3));
      SetInt32(n, NewArt::DATE_2, Repair(o, OldArt::DAY_2, OldArt::MONTH_2, OldArt::YEAR_2));
      SetReal6(n, NewArt::RATE, Real6{});
      CopyText(n, NewArt::DOC_NO, o, OldArt::DOC_NO);
      CopyText(n, NewArt::DOC_NO_2, o, OldArt::DOC_NO_2);
      SetByte(n, NewArt::EXTRA_CODE, GetByte(o, OldArt::EXTRA_CODE));
    } else {
      // A further record of the same batch. Only the entry number and the lines change; status,
      // customer, type, dates and document numbers stay in the buffer as the batch's first record
      // set them, whatever this old record holds.
      ++line_no_;
      SetInt32(n, NewArt::ENTRY_NO, batch_no_ * 100 + line_no_);
    }
    SetRecordLines(o, n);
    f.Write();
  }

 private:
  DayNumber Repair(const std::uint8_t* o, const Field& day, const Field& month, const Field& year) {
    int d = rec::GetInt16(o, day), m = rec::GetInt16(o, month), y = rec::GetInt16(o, year);
    return RepairOldDate(run_, d, m, y, kDateLabel);
  }

  // The type of the batch's first record (the one in the buffer) decides which side
  // comes first.
  static void SetRecordLines(const std::uint8_t* o, std::uint8_t* n) {
    using namespace rec;
    const LineSide debit{GetInt16(o, OldArt::DR_ACCOUNT), 'D', Cents(o, OldArt::DR_AMOUNT)};
    const LineSide credit{GetInt16(o, OldArt::CR_ACCOUNT), 'C', Cents(o, OldArt::CR_AMOUNT)};
    const std::string_view ref = TextView(o, OldArt::REF_CODE);
    const std::string_view description = TextView(o, OldArt::DESCRIPTION);
    const char type = static_cast<char>(GetByte(n, NewArt::TRANS_TYPE));
    if (type == 'C' || type == 'P') {
      // For these two types LINE_1 takes the credit and LINE_3 the debit; for others it is the
      // reverse.
      SetLines(n, ref, description, credit, debit);
    } else {
      SetLines(n, ref, description, debit, credit);
    }
  }

  Run& run_;
  std::optional<NumberLookup> lookup_;
  // Raised before it is used, so batches count from 1 and the last number is also the total.
  std::int32_t batch_no_ = 0;
  std::int32_t line_no_ = 1;
};

}  // namespace

Outcome ConvertArTransactions(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT A/R TRANSACTION:",
      .old_ext = ".ART",
      .old_size = OldArt::kSize,
      .new_ext = ".ART",
      .new_size = NewArt::kSize,
      .handling = OldFileHandling::kRenameToOld,
      .clear_old = true,
      .skip_headers = 2,
      .zero_header = true,
      .count = CountDisplay::kAfterRead,
      .skip_deleted = true,
  };
  ArTransactionMapper mapper(run);
  ConverterHooks hooks;
  hooks.map = [&mapper](Frame& f) { mapper.Map(f); };
  // The total is known only after the last record, so record 0 starts as zero bytes and is
  // replaced here.
  hooks.post = [&run, &mapper](Frame&) {
    std::vector<std::uint8_t> header(NewArt::kSize, 0);
    rec::SetInt32(header.data(), NewTransactionHeader::BATCH_COUNT, mapper.BatchNo());
    RewriteHeader(run, run.SetFile(".ART"), NewArt::kSize, header.data());
  };
  return RunFrame(run, kSetup, hooks);
}

}  // namespace orv
