// The proof of Accounts Payable: the vendors record by record, every transaction and
// every payment the conversion adds against its new record, and the totals of every
// vendor old beside new.
//
// A live old vendor becomes the next new vendor record: its number kept or alphabetic,
// its texts, codes, RATE / 100, FLAG_1 1 and the rest zero or empty.
//
// A live old transaction becomes one new record. The first record of a batch (marked
// " " or "A") sets the vendor, type, three dates read from their texts (month, day,
// year in characters 1-2, 4-5 and 7-8; an impossible day put to the 28th of February or
// the 30th; a text that is no date gives 0 for the first date and the first date for
// the others), RATE / 100, document numbers (an empty one takes the first date's text)
// and EXTRA_CODE, which the later records of its batch keep. LINE_1 and LINE_3 hold one
// side each, the credit first when the batch's type is "C" or "I"; in a later record of
// the batch LINE_1's account is the A/P configuration's first G/L account.
//
// A record that closes a batch (marked " ", or "Z", or "A" with both amounts equal)
// whose head holds a check number is followed by the payment, a batch of its own: the
// head's amount (its credit for types "C" and "I", else its debit) less its deduction
// on both lines, the head's credit account debited and its debit account credited
// (the other way round, and type "C", when the head's type is "D"), the dates all the
// transaction date, the closing record's check number as the second document number.
// Payments are known by where they stand, never by their text.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "common/uppercase.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "convert/reconcile/file_kinds.h"
#include "convert/reconcile/proof.h"
#include "convert/reconcile/record_stream.h"

namespace orv::reconcile {

namespace {

using R = const std::uint8_t*;

constexpr char kLines[] = "transactions";
constexpr char kDebits[] = "debits";
constexpr char kCredits[] = "credits";
constexpr char kPayments[] = "payments";
constexpr char kPaid[] = "payments less deductions";
constexpr char kPaymentText[] = "A/P Payment, Vendor#";

bool SameRate(std::int16_t hundredths, const Real6& found) {
  const double want = hundredths / 100.0;
  const double got = found.ToDouble();
  return got == want || std::fabs(got - want) <= std::fabs(want) * 0x1p-39;
}

// A whole number written in two characters of a date text, rounded as a number; 0 for
// an empty part or one that is no number.
int WholeOf(std::string_view part) {
  std::string s(part);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
  std::size_t from = 0;
  while (from < s.size() && static_cast<unsigned char>(s[from]) <= 32) ++from;
  s = s.substr(from);
  if (s.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return 0;
  return static_cast<int>(std::round(v));
}

std::int32_t DateOfText(const std::string& text, std::int32_t fallback) {
  const auto part = [&](std::size_t from) {
    return from < text.size() ? std::string_view(text).substr(from, 2) : std::string_view();
  };
  const int month = WholeOf(part(0)), year = WholeOf(part(6));
  int day = WholeOf(part(3));
  std::int32_t n = DayNumberOfDate(day, month, year);
  if (n < 0) {
    day = month == 2 ? 28 : 30;
    n = DayNumberOfDate(day, month, year);
  }
  return n < 0 ? fallback : n;
}

// A number as the payment's second document number: two decimals, none when they are
// zero, at most 10 characters.
std::string CheckNumberText(const Amount& cents) {
  const __int128 c = cents.cents;
  std::string s = c % 100 == 0 ? CountText(c / 100) : MoneyText(c);
  return s.substr(0, 10);
}

void ProveVendors(const ProofFiles& files, PartyRegister& v, Proof& proof) {
  const std::string old_name = files.Old(".APV"), new_name = files.New(".APA");
  RecordCheck check;
  check.old_file = old_name.empty() ? "vendors (.APV)" : old_name;
  check.new_file = new_name.empty() ? "vendor accounts (.APA)" : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no vendors";
    proof.files.push_back(std::move(check));
    return;
  }
  v.numbers.master_converted = !old_name.empty() && !new_name.empty();
  Comparer cmp(check);
  RecordStream old_in(files.old_dir / (old_name.empty() ? "-" : old_name), OldApv::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? "-" : new_name), NewApa::kSize);
  if (old_name.empty()) cmp.Extra("new vendors without old ones");
  if (new_name.empty()) cmp.Missing("the new vendor file (.APA)");
  bool header = false;
  const auto next_new = [&]() -> R {
    if (new_name.empty()) return nullptr;
    if (!header) {
      header = true;
      if (!new_in.Next()) return nullptr;
      ++check.new_headers;
    }
    R w = new_in.Next();
    if (w) ++check.new_records;
    return w;
  };
  while (R r = old_in.Next()) {
    const long n = old_in.Number();
    if (n < 1) {
      ++check.old_headers;
      continue;
    }
    if (rec::GetInt16(r, OldApv::DELETED) != 0) {
      ++check.old_deleted;
      continue;
    }
    ++check.old_live;
    const std::int16_t old_no = rec::GetInt16(r, OldApv::VENDOR_NO);
    const std::string name = NameText(rec::GetText(r, OldApv::NAME));
    R w = next_new();
    const std::string new_no = w ? rec::GetText(w, NewApa::VENDOR_NO) : std::string();
    cmp.At(n, w ? new_in.Number() : -1,
           "vendor " + std::to_string(old_no) + (name.empty() ? "" : " " + name));
    PartyLine& p = v.Party(w ? new_no : KeptNumber(old_no));
    if (p.old_number.empty()) p.old_number = std::to_string(old_no);
    if (p.name.empty()) p.name = name;
    p.in_old = true;
    if (!w) {
      cmp.Missing("the vendor's record");
      continue;
    }
    v.numbers.new_of.try_emplace(old_no, new_no);
    v.numbers.name_of.try_emplace(new_no, name);
    if (new_no != KeptNumber(old_no)) v.numbers.alphabetic = true;
    ++check.matched;
    cmp.Number("STATUS", "status", 0, rec::GetInt32(w, NewApa::STATUS));
    if (std::none_of(new_no.begin(), new_no.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
      cmp.Text("VENDOR_NO", "vendor number", KeptNumber(old_no), new_no);
    struct Copied {
      const Field &from, &to;
      const char* label;
    };
    static const Copied kTexts[] = {{OldApv::NAME, NewApa::NAME, "name"},
                                    {OldApv::SORT_NAME, NewApa::SORT_NAME, "sort name"},
                                    {OldApv::ADDRESS, NewApa::ADDRESS, "address"},
                                    {OldApv::CITY, NewApa::CITY, "city"},
                                    {OldApv::STATE, NewApa::STATE, "state"},
                                    {OldApv::ZIP, NewApa::ZIP, "zip code"},
                                    {OldApv::PHONE, NewApa::PHONE, "telephone"}};
    for (const Copied& t : kTexts)
      cmp.Text(t.to.name, t.label, rec::GetText(r, t.from), rec::GetText(w, t.to));
    cmp.Text("EXTRA_TEXT_1", "extra text", "", rec::GetText(w, NewApa::EXTRA_TEXT_1));
    cmp.Text("EXTRA_TEXT_2", "second extra text", "", rec::GetText(w, NewApa::EXTRA_TEXT_2));
    cmp.Number("CODE_1", "vendor code", rec::GetByte(r, OldApv::CODE_1),
               rec::GetByte(w, NewApa::CODE_1));
    cmp.Number("CODE_2", "second code", rec::GetByte(r, OldApv::CODE_2),
               rec::GetByte(w, NewApa::CODE_2));
    if (!SameRate(rec::GetInt16(r, OldApv::RATE), rec::GetReal6(w, NewApa::RATE)))
      cmp.Text("RATE", "rate", std::to_string(rec::GetInt16(r, OldApv::RATE) / 100.0),
               std::to_string(rec::GetReal6(w, NewApa::RATE).ToDouble()));
    cmp.Money("VALUE_1", "value 1", Amount{}, CentsOfReal6(rec::GetReal6(w, NewApa::VALUE_1)));
    cmp.Number("NUMBER_1", "number 1", 0, rec::GetInt32(w, NewApa::NUMBER_1));
    cmp.Number("FLAG_1", "flag 1", 1, rec::GetByte(w, NewApa::FLAG_1));
    cmp.Number("FLAG_2", "flag 2", 0, rec::GetByte(w, NewApa::FLAG_2));
  }
  while (R w = next_new()) {
    cmp.At(-1, new_in.Number(), "vendor " + NameText(rec::GetText(w, NewApa::VENDOR_NO)));
    cmp.Extra("a vendor that no old record makes");
  }
  RecordStream all(files.new_dir / (new_name.empty() ? "-" : new_name), NewApa::kSize);
  while (R w = all.Next()) {
    if (all.Number() == 0) continue;
    PartyLine& p = v.Party(rec::GetText(w, NewApa::VENDOR_NO));
    p.in_new = true;
    if (p.name.empty()) p.name = NameText(rec::GetText(w, NewApa::NAME));
  }
  proof.files.push_back(std::move(check));
}

// The A/P configuration's first G/L account: that of the last old configuration record.
std::int32_t ConfigAccount(const ProofFiles& files) {
  const std::string name = files.Old(".APC");
  if (name.empty()) return 0;
  std::int32_t account = 0;
  RecordStream in(files.old_dir / name, OldApc::kSize);
  while (R r = in.Next())
    if (in.Number() >= 1) account = rec::GetInt16(r, OldApc::GL_ACCOUNT_1);
  return account;
}

Amount Side(R line) { return CentsOfReal6(rec::GetReal6(line, TransactionLine::AMOUNT)); }

void ProveApTransactions(const ProofFiles& files, PartyRegister& v, Proof& proof) {
  const std::string old_name = files.Old(".APT"), new_name = files.New(".APT");
  RecordCheck check;
  check.old_file = old_name.empty() ? "A/P transactions (.APT)" : old_name;
  check.new_file = new_name.empty() ? check.old_file : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no A/P transactions";
    proof.files.push_back(std::move(check));
    return;
  }
  const std::int32_t config_account = ConfigAccount(files);
  Comparer cmp(check);
  RecordStream old_in(files.old_dir / (old_name.empty() ? "-" : old_name), OldApt::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? "-" : new_name), NewApt::kSize);
  if (old_name.empty()) cmp.Extra("new A/P transactions without old ones");
  if (new_name.empty()) cmp.Missing("the new A/P transactions (.APT)");
  bool header_read = false;
  std::int32_t header_batches = 0;
  // The new side's totals of the checks, with payments known by where they stand.
  Amount new_lines, new_debits, new_credits, new_payments, new_paid;
  const auto add_new = [&](R w, bool payment) {
    PartyLine& p = v.Party(rec::GetText(w, NewApt::VENDOR_NO));
    p.in_new = true;
    if (payment) {
      ++p.Amount(kPayments, PartyUnit::Count).new_value;
      p.Amount(kPaid).new_value += Side(LineOf(w, NewApt::LINE_1)).cents;
      new_payments += Count(1);
      new_paid += Side(LineOf(w, NewApt::LINE_1));
      return;
    }
    ++p.Amount(kLines, PartyUnit::Count).new_value;
    new_lines += Count(1);
    for (const Field* f : {&NewApt::LINE_1, &NewApt::LINE_2, &NewApt::LINE_3}) {
      R l = LineOf(w, *f);
      const char side = static_cast<char>(rec::GetByte(l, TransactionLine::DR_CR));
      if (side != 'D' && side != 'C') continue;
      p.Amount(side == 'D' ? kDebits : kCredits).new_value += Side(l).cents;
      (side == 'D' ? new_debits : new_credits) += Side(l);
    }
  };
  const auto next_new = [&]() -> R {
    if (new_name.empty()) return nullptr;
    if (!header_read) {
      header_read = true;
      R h = new_in.Next();
      if (!h) return nullptr;
      ++check.new_headers;
      header_batches = rec::GetInt32(h, NewTransactionHeader::BATCH_COUNT);
    }
    R w = new_in.Next();
    if (w) ++check.new_records;
    return w;
  };
  // Where the old file puts a payment, a new record is one when it is that payment to
  // the last field or has a payment's shape (first line of its batch, no reference on
  // either line), so that a payment with a wrong amount still counts as a payment. Where
  // it puts a transaction, a record is that transaction when it is so to the last field
  // (an invoice line may look like a payment), else a payment only with all of a
  // payment's fields. So a missing record does not make the records after it count as
  // what stands in their places.
  long differences_before = 0;
  const auto counted = [&](R w, bool payment_place) {
    const bool clean = check.differences == differences_before;
    bool payment;
    if (payment_place) {
      payment = clean || (rec::GetInt32(w, NewApt::ENTRY_NO) % 100 == 1 &&
                          rec::GetByte(LineOf(w, NewApt::LINE_1), TransactionLine::REF_CODE) == 0 &&
                          rec::GetByte(LineOf(w, NewApt::LINE_3), TransactionLine::REF_CODE) == 0);
    } else {
      payment = !clean && IsApPaymentRecord(w);
    }
    add_new(w, payment);
  };

  // What the head of the batch set, kept by its later records and its payment.
  std::int32_t batch = 0, line = 1;
  std::string vendor, doc, doc_2;
  std::uint8_t type = 0, extra = 0;
  std::int32_t date = 0, date_2 = 0, date_3 = 0;
  std::int16_t rate = 0, old_vendor = 0;
  bool have_head = false, head_paid = false;
  char head_type = 0;
  std::int32_t head_dr_account = 0, head_cr_account = 0;
  Amount head_payment;
  while (R r = old_in.Next()) {
    const long n = old_in.Number();
    if (n < 2) {
      ++check.old_headers;
      continue;
    }
    if (rec::GetInt16(r, OldApt::DELETED) != 0) {
      ++check.old_deleted;
      continue;
    }
    ++check.old_live;
    const char mark = static_cast<char>(rec::GetByte(r, OldApt::BATCH_MARK));
    const bool starts = mark == ' ' || mark == 'A';
    const Amount debit = CentsOfBcd(rec::Bytes(r, OldApt::DR_AMOUNT));
    const Amount credit = CentsOfBcd(rec::Bytes(r, OldApt::CR_AMOUNT));
    if (starts) {
      ++batch;
      line = 1;
      have_head = true;
      old_vendor = rec::GetInt16(r, OldApt::VENDOR_NO);
      vendor = v.numbers.Expected(old_vendor);
      type = rec::GetByte(r, OldApt::TRANS_TYPE);
      date = DateOfText(rec::GetText(r, OldApt::DATE_TEXT_1), 0);
      date_2 = DateOfText(rec::GetText(r, OldApt::DATE_TEXT_2), date);
      date_3 = DateOfText(rec::GetText(r, OldApt::DATE_TEXT_3), date);
      rate = rec::GetInt16(r, OldApt::RATE);
      doc = rec::GetText(r, OldApt::DOC_NO);
      if (doc.empty()) doc = rec::GetText(r, OldApt::DATE_TEXT_1);
      doc_2 = rec::GetText(r, OldApt::DOC_NO_2);
      extra = rec::GetByte(r, OldApt::EXTRA_CODE);
      head_type = static_cast<char>(type);
      head_paid = DecimalOfBcd(rec::Bytes(r, OldApt::CHECK_NO)).mantissa != 0;
      head_dr_account = rec::GetInt16(r, OldApt::DR_ACCOUNT);
      head_cr_account = rec::GetInt16(r, OldApt::CR_ACCOUNT);
      head_payment = head_type == 'C' || head_type == 'I' ? credit : debit;
      head_payment += Negated(CentsOfBcd(rec::Bytes(r, OldApt::DEDUCTION)));
    } else {
      ++line;
    }
    PartyLine& p = v.Party(vendor);
    if (p.old_number.empty()) p.old_number = std::to_string(old_vendor);
    p.in_old = true;
    ++p.Amount(kLines, PartyUnit::Count).old_value;
    p.Amount(kDebits).old_value += debit.cents;
    p.Amount(kCredits).old_value += credit.cents;

    const std::string ref = UpperCaseText(rec::GetText(r, OldApt::REF_CODE));
    const std::string text = rec::GetText(r, OldApt::DESCRIPTION);
    const bool credit_first = type == 'C' || type == 'I';
    const std::int32_t dr_account =
        starts || credit_first ? rec::GetInt16(r, OldApt::DR_ACCOUNT) : config_account;
    const std::int32_t cr_account = rec::GetInt16(r, OldApt::CR_ACCOUNT);
    const auto common = [&](R w) {
      cmp.Number("STATUS", "status", 0, rec::GetInt32(w, NewApt::STATUS));
      if (vendor != TextIn(w, NewApt::VENDOR_NO))
        cmp.Text("VENDOR_NO", "vendor number", vendor, rec::GetText(w, NewApt::VENDOR_NO));
      cmp.Date("TRANS_DATE", "date", date, rec::GetInt32(w, NewApt::TRANS_DATE));
      if (!SameRate(rate, rec::GetReal6(w, NewApt::RATE)))
        cmp.Text("RATE", "rate", std::to_string(rate / 100.0),
                 std::to_string(rec::GetReal6(w, NewApt::RATE).ToDouble()));
      if (doc != TextIn(w, NewApt::DOC_NO))
        cmp.Text("DOC_NO", "document number", doc, rec::GetText(w, NewApt::DOC_NO));
      cmp.Number("EXTRA_CODE", "extra code", extra, rec::GetByte(w, NewApt::EXTRA_CODE));
      R line_2 = LineOf(w, NewApt::LINE_2);
      if (std::any_of(line_2, line_2 + TransactionLine::kSize,
                      [](std::uint8_t b) { return b != 0; }))
        cmp.Text("LINE_2", "second line", "empty", "not empty");
    };
    R w = next_new();
    cmp.At(n, w ? new_in.Number() : -1,
           std::function<std::string()>([&v, &vendor] { return v.Name(vendor); }));
    differences_before = check.differences;
    if (!w) {
      cmp.Missing("the transaction's record");
    } else {
      ++check.matched;
      common(w);
      cmp.Number("ENTRY_NO", "entry number (batch and line)", batch * 100 + line,
                 rec::GetInt32(w, NewApt::ENTRY_NO));
      cmp.Char("TRANS_TYPE", "transaction type", type, rec::GetByte(w, NewApt::TRANS_TYPE));
      cmp.Date("DATE_2", "second date", date_2, rec::GetInt32(w, NewApt::DATE_2));
      cmp.Date("DATE_3", "third date", date_3, rec::GetInt32(w, NewApt::DATE_3));
      if (doc_2 != TextIn(w, NewApt::DOC_NO_2))
        cmp.Text("DOC_NO_2", "second document number", doc_2, rec::GetText(w, NewApt::DOC_NO_2));
      cmp.Line("LINE_1", LineOf(w, NewApt::LINE_1), ref, text,
               credit_first ? cr_account : dr_account, credit_first ? 'C' : 'D',
               credit_first ? credit : debit);
      cmp.Line("LINE_3", LineOf(w, NewApt::LINE_3), ref, text,
               credit_first ? rec::GetInt16(r, OldApt::DR_ACCOUNT) : cr_account,
               credit_first ? 'D' : 'C', credit_first ? debit : credit);
      counted(w, false);
    }

    // The end of a paid batch: its payment follows.
    const bool closes = mark == ' ' || mark == 'Z' || (mark == 'A' && debit == credit);
    if (!(closes && have_head && head_paid)) continue;
    ++batch;
    line = 1;
    ++p.Amount(kPayments, PartyUnit::Count).old_value;
    p.Amount(kPaid).old_value += head_payment.cents;
    // The payment leaves its fields in the buffer for the records that follow it before
    // the next head (a batch closed twice).
    const bool turned = head_type == 'D';
    const std::string check_no = CheckNumberText(CentsOfBcd(rec::Bytes(r, OldApt::CHECK_NO)));
    type = static_cast<std::uint8_t>(turned ? 'C' : 'D');
    doc_2 = check_no;
    date_2 = date_3 = date;
    R pay = next_new();
    cmp.At(n, pay ? new_in.Number() : -1, v.Name(vendor));
    differences_before = check.differences;
    if (!pay) {
      cmp.Missing("the payment of the batch");
      continue;
    }
    ++check.matched;
    common(pay);
    cmp.Number("ENTRY_NO", "entry number (batch and line)", batch * 100 + 1,
               rec::GetInt32(pay, NewApt::ENTRY_NO));
    cmp.Char("TRANS_TYPE", "transaction type", turned ? 'C' : 'D',
             rec::GetByte(pay, NewApt::TRANS_TYPE));
    cmp.Date("DATE_2", "second date", date, rec::GetInt32(pay, NewApt::DATE_2));
    cmp.Date("DATE_3", "third date", date, rec::GetInt32(pay, NewApt::DATE_3));
    cmp.Text("DOC_NO_2", "check number", check_no, rec::GetText(pay, NewApt::DOC_NO_2));
    const std::string pay_text = (kPaymentText + vendor).substr(0, 30);
    cmp.Line("LINE_1", LineOf(pay, NewApt::LINE_1), "", pay_text,
             turned ? head_dr_account : head_cr_account, turned ? 'C' : 'D', head_payment);
    cmp.Line("LINE_3", LineOf(pay, NewApt::LINE_3), "", pay_text,
             turned ? head_cr_account : head_dr_account, turned ? 'D' : 'C', head_payment);
    counted(pay, true);
  }
  while (R w = next_new()) {
    add_new(w, IsApPaymentRecord(w));
    cmp.At(-1, new_in.Number(), v.Name(rec::GetText(w, NewApt::VENDOR_NO)));
    cmp.Extra("a transaction that no old record makes");
  }
  if (!new_name.empty()) {
    cmp.At(-1, 0, "the file's header");
    cmp.Number("BATCH_COUNT", "number of batches", batch, header_batches);
    proof.new_totals["A/P transactions"] = new_lines;
    proof.new_totals["A/P debits"] = new_debits;
    proof.new_totals["A/P credits"] = new_credits;
    proof.new_totals["A/P paid batches"] = new_payments;
    proof.new_totals["A/P payments less deductions"] = new_paid;
  }
  proof.files.push_back(std::move(check));
}

}  // namespace

void ProveAp(const ProofFiles& files, Proof& proof) {
  PartyRegister v("vendor");
  ProveVendors(files, v, proof);
  ProveApTransactions(files, v, proof);
  PartyTable t;
  t.kind = "vendor";
  for (auto& [number, p] : v.parties) t.parties.push_back(std::move(p));
  proof.parties.push_back(std::move(t));
}

}  // namespace orv::reconcile
