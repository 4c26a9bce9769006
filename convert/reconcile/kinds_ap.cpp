// The Accounts Payable files: vendors, the A/P configuration and the A/P transactions.
//
// Every old transaction record becomes one new record whose lines carry its debit and
// credit amounts, marked "D" and "C". A batch whose first record (its head, marked " "
// or "A") holds a check number was paid: the conversion adds a payment record, in a
// batch of its own, with the amount of the head (its credit for types "C" and "I",
// else its debit) less the head's deduction on both of its lines. The payment records
// are therefore counted apart from the transactions, and the old side counts one for
// every paid head.
//
// The conversion writes that payment when a record closes the batch: a head marked " ",
// a head marked "A" whose two sides are equal (a batch of its own), or a record marked
// "Z"; a new head does not close the batch before it, and deleted records close
// nothing. So a paid batch that nothing closes gets no payment, and a paid batch closed
// twice gets two: the rules below find those batches in the old file and explain the
// difference they make to the paid batches, the batch count and the payments.
#include <algorithm>
#include <cstring>
#include <utility>

#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "convert/reconcile/file_kinds.h"

namespace orv::reconcile {

namespace {

using R = const std::uint8_t*;

constexpr char kPaidKey[] = "A/P paid batches";
constexpr char kBatchesKey[] = "A/P batches with payment batches";
constexpr char kPaymentsKey[] = "A/P payments less deductions";

const Field* const kLines[] = {&NewApt::LINE_1, &NewApt::LINE_2, &NewApt::LINE_3};

// A payment record as the conversion writes it, told by its fields (never by its text,
// which an ordinary line may hold too): the first line of its batch, the three dates
// the same, the second line empty, no reference code, the same amount on both lines on
// opposite sides, type "D" or "C" and the check number as the second document number.
// A comparison with the old file knows the payments by where they stand (the proof);
// this is for a new file summed up alone.
}  // namespace

bool IsApPaymentRecord(const std::uint8_t* r) {
  if (rec::GetInt32(r, NewApt::ENTRY_NO) % 100 != 1) return false;
  const std::int32_t date = rec::GetInt32(r, NewApt::TRANS_DATE);
  if (rec::GetInt32(r, NewApt::DATE_2) != date || rec::GetInt32(r, NewApt::DATE_3) != date)
    return false;
  if (!MarkIs(r, NewApt::TRANS_TYPE, 'D') && !MarkIs(r, NewApt::TRANS_TYPE, 'C')) return false;
  if (rec::GetByte(r, NewApt::DOC_NO_2) == 0) return false;
  const std::uint8_t* line_2 = LineOf(r, NewApt::LINE_2);
  if (std::any_of(line_2, line_2 + TransactionLine::kSize, [](std::uint8_t b) { return b != 0; }))
    return false;
  const std::uint8_t* first = LineOf(r, NewApt::LINE_1);
  const std::uint8_t* third = LineOf(r, NewApt::LINE_3);
  if (rec::GetByte(first, TransactionLine::REF_CODE) != 0 ||
      rec::GetByte(third, TransactionLine::REF_CODE) != 0)
    return false;
  const char a = static_cast<char>(rec::GetByte(first, TransactionLine::DR_CR));
  const char b = static_cast<char>(rec::GetByte(third, TransactionLine::DR_CR));
  return ((a == 'D' && b == 'C') || (a == 'C' && b == 'D')) &&
         rec::GetReal6(first, TransactionLine::AMOUNT) ==
             rec::GetReal6(third, TransactionLine::AMOUNT);
}

namespace {

bool IsPayment(R r) { return IsApPaymentRecord(r); }

bool Live(R r) { return rec::GetInt16(r, OldApt::DELETED) == 0; }
bool IsHead(R r) {
  return Live(r) && (MarkIs(r, OldApt::BATCH_MARK, ' ') || MarkIs(r, OldApt::BATCH_MARK, 'A'));
}
bool IsPaidHead(R r) {
  return IsHead(r) && DecimalOfBcd(rec::Bytes(r, OldApt::CHECK_NO)).mantissa != 0;
}

Amount PaymentOfHead(R r) {
  if (!IsPaidHead(r)) return {};
  const bool credit_first =
      MarkIs(r, OldApt::TRANS_TYPE, 'C') || MarkIs(r, OldApt::TRANS_TYPE, 'I');
  Amount a = Money(r, credit_first ? OldApt::CR_AMOUNT : OldApt::DR_AMOUNT);
  a += Negated(Money(r, OldApt::DEDUCTION));
  return a;
}

// Whether a live record closes the batch it stands in.
bool Closes(R r) {
  if (MarkIs(r, OldApt::BATCH_MARK, ' ') || MarkIs(r, OldApt::BATCH_MARK, 'Z')) return true;
  return MarkIs(r, OldApt::BATCH_MARK, 'A') &&
         Money(r, OldApt::DR_AMOUNT) == Money(r, OldApt::CR_AMOUNT);
}

// The batches of the old file, head by head: which paid batches no record closes, and
// which records close a paid batch that was closed before.
class TransactionRules : public Rules {
 public:
  TransactionRules(OldSet& set, std::string file) : set_(set), file_(std::move(file)) {}

  void Record(R r, long record_no) override {
    if (!Live(r)) return;
    if (IsHead(r)) {
      EndBatch();
      paid_ = IsPaidHead(r);
      head_ = record_no;
      payment_ = PaymentOfHead(r);
      closings_ = 0;
    }
    // Records before the first head belong to no paid batch.
    if (paid_ && Closes(r) && ++closings_ > 1)
      Explain(
          "record that closes a paid batch closed before (a second \"Z\", or a \"Z\" after a head "
          "that closed its batch itself): the conversion writes one more payment of the batch",
          record_no, 1, payment_);
  }
  void End() override { EndBatch(); }

 private:
  void EndBatch() {
    if (paid_ && closings_ == 0)
      Explain(
          "head of a paid batch that no record closes (no \"Z\" before the next head or the end "
          "of the file, and its two sides differ): the conversion writes no payment for it",
          head_, -1, Negated(payment_));
    paid_ = false;
  }
  void Explain(const char* reason, long record_no, int batches, const Amount& payment) {
    set_.Explain(kPaidKey, reason, file_, record_no, Count(batches));
    set_.Explain(kBatchesKey, reason, file_, record_no, Count(batches));
    set_.Explain(kPaymentsKey, reason, file_, record_no, payment);
  }

  OldSet& set_;
  std::string file_;
  bool paid_ = false;  // the current batch's head holds a check number
  long head_ = 0;
  Amount payment_;  // the payment of the current batch
  int closings_ = 0;
};

const Total kOldApvTotals[] = {
    {"vendors", Unit::Count, [](R r, long) { return One(rec::GetInt16(r, OldApv::DELETED) == 0); }},
    {"vendors deleted", Unit::Count,
     [](R r, long) { return One(rec::GetInt16(r, OldApv::DELETED) != 0); }},
};
const Total kNewApaTotals[] = {
    {"vendors", Unit::Count, [](R, long) { return One(true); }},
};
const Total kOldApcTotals[] = {
    {"A/P configurations", Unit::Count, [](R, long) { return One(true); }},
};
const Total kNewApfTotals[] = {
    {"A/P configurations", Unit::Count, [](R, long) { return One(true); }},
};

const Total kOldAptTotals[] = {
    {"A/P transactions", Unit::Count, [](R r, long) { return One(Live(r)); }},
    {"A/P deleted records", Unit::Count, [](R r, long) { return One(!Live(r)); }},
    {kBatchesKey, Unit::Count,
     [](R r, long) { return Count((IsHead(r) ? 1 : 0) + (IsPaidHead(r) ? 1 : 0)); }},
    {"A/P debits", Unit::Money,
     [](R r, long) { return Live(r) ? Money(r, OldApt::DR_AMOUNT) : Amount{}; }},
    {"A/P credits", Unit::Money,
     [](R r, long) { return Live(r) ? Money(r, OldApt::CR_AMOUNT) : Amount{}; }},
    {kPaidKey, Unit::Count, [](R r, long) { return One(IsPaidHead(r)); }},
    {kPaymentsKey, Unit::Money, [](R r, long) { return PaymentOfHead(r); }},
};
const Total kNewAptTotals[] = {
    {"A/P transactions", Unit::Count, [](R r, long) { return One(!IsPayment(r)); }},
    {kBatchesKey, Unit::Count,
     [](R r, long) { return Count(rec::GetInt32(r, NewTransactionHeader::BATCH_COUNT)); }, true},
    {"A/P debits", Unit::Money,
     [](R r, long) { return IsPayment(r) ? Amount{} : TransactionSide(r, 'D'); }},
    {"A/P credits", Unit::Money,
     [](R r, long) { return IsPayment(r) ? Amount{} : TransactionSide(r, 'C'); }},
    {kPaidKey, Unit::Count, [](R r, long) { return One(IsPayment(r)); }},
    {kPaymentsKey, Unit::Money,
     [](R r, long) {
       return IsPayment(r) ? Cents(LineOf(r, NewApt::LINE_1), TransactionLine::AMOUNT) : Amount{};
     }},
};

const char* const kApvBecomes[] = {".APA"};
const char* const kApcBecomes[] = {".APF"};
const char* const kAptBecomes[] = {".APT"};

std::unique_ptr<Rules> MakeTransactionRules(OldSet& set, const std::string& file) {
  return std::make_unique<TransactionRules>(set, file);
}

const Kind kOldApv{".APV", Side::Old,     "vendors", &OldApv::kLayout,
                   1,      kOldApvTotals, {},        kApvBecomes};
const Kind kNewApa{".APA", Side::New, "vendor accounts", &NewApa::kLayout, 1, kNewApaTotals};
const Kind kOldApc{".APC",        Side::Old, "A/P configuration", &OldApc::kLayout, 1,
                   kOldApcTotals, {},        kApcBecomes};
const Kind kNewApf{".APF", Side::New, "A/P configuration", &NewApf::kLayout, 1, kNewApfTotals};
const Kind kOldApt{".APT",        Side::Old, "A/P transactions", &OldApt::kLayout,    2,
                   kOldAptTotals, {},        kAptBecomes,        MakeTransactionRules};
const Kind kNewApt{".APT", Side::New, "A/P transactions", &NewApt::kLayout, 1, kNewAptTotals};

const Kind* const kKinds[] = {&kOldApv, &kNewApa, &kOldApc, &kNewApf, &kOldApt, &kNewApt};

}  // namespace

Amount TransactionSide(const std::uint8_t* record, char side) {
  Amount a;
  for (const Field* line : kLines) {
    const std::uint8_t* l = LineOf(record, *line);
    if (MarkIs(l, TransactionLine::DR_CR, side)) a += Cents(l, TransactionLine::AMOUNT);
  }
  return a;
}

std::span<const Kind* const> ApKinds() { return kKinds; }

}  // namespace orv::reconcile
