// The Accounts Payable files: vendors, the A/P configuration and the A/P transactions.
//
// Every old transaction record becomes one new record whose lines carry its debit and
// credit amounts, marked "D" and "C". A batch whose first record holds a check number
// was paid: the conversion adds a payment record in a batch of its own, with the
// amount of the head (its credit for types "C" and "I", else its debit) less the
// head's deduction on both of its lines. The payment records are therefore counted
// apart from the transactions, and their amount is compared with the old heads' own.
#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "convert/payroll/prf_layout.h"
#include "tools/orvdump/file_kind.h"
#include "tools/orvdump/transaction_sides.h"

namespace orv::dump {

namespace {

using R = const std::uint8_t*;

// The description that the conversion gives both lines of a payment record.
constexpr char kPaymentText[] = "A/P Payment, Vendor#";

const Field* const kLines[] = {&NewApt::LINE_1, &NewApt::LINE_2, &NewApt::LINE_3};

bool IsPayment(R r) {
  const std::uint8_t* line = LineOf(r, NewApt::LINE_1);
  return rec::GetText(line, TransactionLine::DESCRIPTION).rfind(kPaymentText, 0) == 0 &&
         rec::GetText(line, TransactionLine::REF_CODE).empty();
}

bool Live(R r) { return rec::GetInt16(r, OldApt::DELETED) == 0; }
bool IsHead(R r) {
  const auto mark = rec::GetByte(r, OldApt::BATCH_MARK);
  return Live(r) && (mark == ' ' || mark == 'A');
}
bool IsPaidHead(R r) {
  return IsHead(r) && DecimalOfBcd(rec::Bytes(r, OldApt::CHECK_NO)).mantissa != 0;
}

Amount PaymentOfHead(R r) {
  if (!IsPaidHead(r)) return {};
  const auto type = rec::GetByte(r, OldApt::TRANS_TYPE);
  Amount a = Money(r, type == 'C' || type == 'I' ? OldApt::CR_AMOUNT : OldApt::DR_AMOUNT);
  Amount deduction = Money(r, OldApt::DEDUCTION);
  deduction.cents = -deduction.cents;
  a += deduction;
  return a;
}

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
    {"A/P batches with payment batches", Unit::Count,
     [](R r, long) { return Count((IsHead(r) ? 1 : 0) + (IsPaidHead(r) ? 1 : 0)); }},
    {"A/P debits", Unit::Money,
     [](R r, long) { return Live(r) ? Money(r, OldApt::DR_AMOUNT) : Amount{}; }},
    {"A/P credits", Unit::Money,
     [](R r, long) { return Live(r) ? Money(r, OldApt::CR_AMOUNT) : Amount{}; }},
    {"A/P paid batches", Unit::Count, [](R r, long) { return One(IsPaidHead(r)); }},
    {"A/P payments less deductions", Unit::Money, [](R r, long) { return PaymentOfHead(r); }},
};
const Total kNewAptTotals[] = {
    {"A/P transactions", Unit::Count, [](R r, long) { return One(!IsPayment(r)); }},
    {"A/P batches with payment batches", Unit::Count,
     [](R r, long) { return Count(rec::GetInt32(r, NewTransactionHeader::BATCH_COUNT)); }, true},
    {"A/P debits", Unit::Money,
     [](R r, long) { return IsPayment(r) ? Amount{} : TransactionSide(r, 'D'); }},
    {"A/P credits", Unit::Money,
     [](R r, long) { return IsPayment(r) ? Amount{} : TransactionSide(r, 'C'); }},
    {"A/P paid batches", Unit::Count, [](R r, long) { return One(IsPayment(r)); }},
    {"A/P payments less deductions", Unit::Money,
     [](R r, long) {
       return IsPayment(r) ? Cents(LineOf(r, NewApt::LINE_1), TransactionLine::AMOUNT) : Amount{};
     }},
};

const SubRecord kAptLines[] = {
    {&NewApt::LINE_1, &TransactionLine::kLayout},
    {&NewApt::LINE_2, &TransactionLine::kLayout},
    {&NewApt::LINE_3, &TransactionLine::kLayout},
};
const SubRecord kApfPositions[] = {{&NewApf::ITEM_POS, &CheckPosition::kLayout}};

const FileKind kOldApv{".APV", Side::Old, "vendors", &OldApv::kLayout, 1, nullptr,
                       false,  {},        {},        kOldApvTotals};
const FileKind kNewApa{".APA", Side::New, "vendor accounts", &NewApa::kLayout, 1, nullptr, true,
                       {},     {},        kNewApaTotals};
const FileKind kOldApc{".APC", Side::Old, "A/P configuration", &OldApc::kLayout, 1, nullptr, false,
                       {},     {},        kOldApcTotals};
const FileKind kNewApf{".APF", Side::New, "A/P configuration", &NewApf::kLayout, 1, nullptr,
                       true,   {},        kApfPositions,       kNewApfTotals};
const FileKind kOldApt{".APT", Side::Old, "A/P transactions", &OldApt::kLayout, 2, nullptr, false,
                       {},     {},        kOldAptTotals};
const FileKind kNewApt{
    ".APT", Side::New, "A/P transactions", &NewApt::kLayout, 1, &NewTransactionHeader::kLayout,
    true,   {},        kAptLines,          kNewAptTotals};

const FileKind* const kKinds[] = {&kOldApv, &kNewApa, &kOldApc, &kNewApf, &kOldApt, &kNewApt};

}  // namespace

Amount TransactionSide(const std::uint8_t* record, char side) {
  Amount a;
  for (const Field* line : kLines) {
    const std::uint8_t* l = LineOf(record, *line);
    if (rec::GetByte(l, TransactionLine::DR_CR) == side) a += Cents(l, TransactionLine::AMOUNT);
  }
  return a;
}

std::span<const FileKind* const> ApKinds() { return kKinds; }

}  // namespace orv::dump
