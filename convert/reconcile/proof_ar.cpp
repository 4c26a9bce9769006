// The proof of Accounts Receivable: the customers record by record, every transaction
// against its new record, and the totals of every customer old beside new.
//
// A live old customer becomes the next new customer record: its number kept (the number
// as text, blanks in front) or alphabetic, its texts, a second address block made of the
// first (the city line: city, blank, state, blank, zip, cut to 30), its code, VALUE_2
// and VALUE_3 as values and VALUE_4 in cents, FLAG_1 1 and the rest zero or empty. The
// customer numbers of the transactions are those the new customer file gives each old
// number (its first customer of that number).
//
// A live old transaction becomes one new record. The first record of a batch (marked
// " " or "A") sets the customer, type, the three dates (after repair), document numbers
// and EXTRA_CODE, which the later records of its batch keep; the entry number is batch x
// 100 + line. LINE_1 and LINE_3 hold the upper-case reference, the description and one
// side each, the credit first when the batch's type is "C" or "P"; LINE_2 is zero.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "common/uppercase.h"
#include "convert/ar/ar_layouts.h"
#include "convert/reconcile/proof.h"
#include "convert/reconcile/record_stream.h"

namespace orv::reconcile {

namespace {

using R = const std::uint8_t*;

constexpr char kDebits[] = "debits";
constexpr char kCredits[] = "credits";
constexpr char kLines[] = "transactions";

// A value kept as it is (not in cents): the Real6 nearest to the old decimal, within
// the Real6's precision.
bool SameValue(const Decimal& old_value, const Real6& found) {
  const double want = std::stod(DecimalText(old_value));
  const double got = found.ToDouble();
  return got == want || std::fabs(got - want) <= std::fabs(want) * 0x1p-39;
}

// A value in hundredths, for the customer's totals: both sides rounded alike.
__int128 Hundredths(double v) { return static_cast<__int128>(std::llround(v * 100)); }
__int128 Hundredths(const Decimal& d) { return Hundredths(std::stod(DecimalText(d))); }
__int128 Hundredths(const Real6& r) { return Hundredths(r.ToDouble()); }

void ProveCustomers(const ProofFiles& files, PartyRegister& c, Proof& proof) {
  const std::string old_name = files.Old(".CUS"), new_name = files.New(".ARA");
  RecordCheck check;
  check.old_file = old_name.empty() ? "customers (.CUS)" : old_name;
  check.new_file = new_name.empty() ? "customer accounts (.ARA)" : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no customers";
    proof.files.push_back(std::move(check));
    return;
  }
  c.numbers.master_converted = !old_name.empty() && !new_name.empty();
  Comparer cmp(check);
  RecordStream old_in(files.old_dir / (old_name.empty() ? "-" : old_name), OldCus::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? "-" : new_name), NewAra::kSize);
  if (old_name.empty()) cmp.Extra("new customers without old ones");
  if (new_name.empty()) cmp.Missing("the new customer file (.ARA)");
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
    if (rec::GetInt16(r, OldCus::DELETED) != 0) {
      ++check.old_deleted;
      continue;
    }
    ++check.old_live;
    const std::int16_t old_no = rec::GetInt16(r, OldCus::CUSTOMER_NO);
    const std::string name = NameText(rec::GetText(r, OldCus::NAME));
    R w = next_new();
    const std::string new_no = w ? rec::GetText(w, NewAra::CUSTOMER_NO) : std::string();
    cmp.At(n, w ? new_in.Number() : -1,
           "customer " + std::to_string(old_no) + (name.empty() ? "" : " " + name));
    // The old side of the customer's totals, under the number the new file gives it.
    const std::string key = w ? new_no : KeptNumber(old_no);
    if (w) {
      c.numbers.new_of.try_emplace(old_no, new_no);
      c.numbers.name_of.try_emplace(new_no, name);
      if (new_no != KeptNumber(old_no)) c.numbers.alphabetic = true;
    }
    PartyLine& p = c.Party(key);
    if (p.old_number.empty()) p.old_number = std::to_string(old_no);
    if (p.name.empty()) p.name = name;
    p.in_old = true;
    const Decimal v2 = DecimalOfBcd(rec::Bytes(r, OldCus::VALUE_2));
    const Decimal v3 = DecimalOfBcd(rec::Bytes(r, OldCus::VALUE_3));
    const Amount v4 = CentsOfBcd(rec::Bytes(r, OldCus::VALUE_4));
    p.Amount("customer value 2", PartyUnit::Hundredths).old_value += Hundredths(v2);
    p.Amount("customer value 3", PartyUnit::Hundredths).old_value += Hundredths(v3);
    p.Amount("customer amount").old_value += v4.cents;
    if (!w) {
      cmp.Missing("the customer's record");
      continue;
    }
    ++check.matched;
    cmp.Number("STATUS", "status", 0, rec::GetInt32(w, NewAra::STATUS));
    // A number kept as a number is the old one; an alphabetic one (with a letter in it)
    // is made from the names, and the transactions must carry it.
    if (std::none_of(new_no.begin(), new_no.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
      cmp.Text("CUSTOMER_NO", "customer number", KeptNumber(old_no), new_no);
    struct Copied {
      const Field &from, &to;
      const char* label;
    };
    static const Copied kTexts[] = {{OldCus::NAME, NewAra::NAME, "name"},
                                    {OldCus::SORT_NAME, NewAra::SORT_NAME, "sort name"},
                                    {OldCus::ADDRESS, NewAra::ADDRESS, "address"},
                                    {OldCus::CITY, NewAra::CITY, "city"},
                                    {OldCus::STATE, NewAra::STATE, "state"},
                                    {OldCus::ZIP, NewAra::ZIP, "zip code"},
                                    {OldCus::PHONE, NewAra::PHONE, "telephone"},
                                    {OldCus::NAME, NewAra::ALT_NAME, "second name"},
                                    {OldCus::ADDRESS, NewAra::ALT_ADDRESS, "second address"}};
    for (const Copied& t : kTexts)
      cmp.Text(t.to.name, t.label, rec::GetText(r, t.from), rec::GetText(w, t.to));
    const std::string city_line =
        (rec::GetText(r, OldCus::CITY) + " " + rec::GetText(r, OldCus::STATE) + " " +
         rec::GetText(r, OldCus::ZIP))
            .substr(0, 30);
    cmp.Text("ALT_CITY_LINE", "second city line", city_line,
             rec::GetText(w, NewAra::ALT_CITY_LINE));
    cmp.Text("EXTRA_TEXT_1", "extra text", "", rec::GetText(w, NewAra::EXTRA_TEXT_1));
    cmp.Text("EXTRA_TEXT_2", "second extra text", "", rec::GetText(w, NewAra::EXTRA_TEXT_2));
    cmp.Number("CODE_1", "customer code", rec::GetByte(r, OldCus::CODE_1),
               rec::GetByte(w, NewAra::CODE_1));
    cmp.Number("CODE_2", "second code", 0, rec::GetByte(w, NewAra::CODE_2));
    cmp.Money("RATE", "rate", Amount{}, CentsOfReal6(rec::GetReal6(w, NewAra::RATE)));
    cmp.Money("VALUE_1", "value 1", Amount{}, CentsOfReal6(rec::GetReal6(w, NewAra::VALUE_1)));
    cmp.Number("NUMBER_1", "number 1", 0, rec::GetInt32(w, NewAra::NUMBER_1));
    if (!SameValue(v2, rec::GetReal6(w, NewAra::VALUE_2)))
      cmp.Text("VALUE_2", "customer value 2", DecimalText(v2),
               std::to_string(rec::GetReal6(w, NewAra::VALUE_2).ToDouble()));
    if (!SameValue(v3, rec::GetReal6(w, NewAra::VALUE_3)))
      cmp.Text("VALUE_3", "customer value 3", DecimalText(v3),
               std::to_string(rec::GetReal6(w, NewAra::VALUE_3).ToDouble()));
    cmp.Money("VALUE_4", "customer amount", v4, CentsOfReal6(rec::GetReal6(w, NewAra::VALUE_4)));
    cmp.Number("FLAG_1", "flag 1", 1, rec::GetByte(w, NewAra::FLAG_1));
    cmp.Number("FLAG_2", "flag 2", 0, rec::GetByte(w, NewAra::FLAG_2));
  }
  while (R w = next_new()) {
    cmp.At(-1, new_in.Number(), "customer " + NameText(rec::GetText(w, NewAra::CUSTOMER_NO)));
    cmp.Extra("a customer that no old record makes");
  }
  // The new side of the customers' totals, from the new file as it stands.
  RecordStream all(files.new_dir / (new_name.empty() ? "-" : new_name), NewAra::kSize);
  while (R w = all.Next()) {
    if (all.Number() == 0) continue;
    PartyLine& p = c.Party(rec::GetText(w, NewAra::CUSTOMER_NO));
    p.in_new = true;
    if (p.name.empty()) p.name = NameText(rec::GetText(w, NewAra::NAME));
    p.Amount("customer value 2", PartyUnit::Hundredths).new_value +=
        Hundredths(rec::GetReal6(w, NewAra::VALUE_2));
    p.Amount("customer value 3", PartyUnit::Hundredths).new_value +=
        Hundredths(rec::GetReal6(w, NewAra::VALUE_3));
    p.Amount("customer amount").new_value += CentsOfReal6(rec::GetReal6(w, NewAra::VALUE_4)).cents;
  }
  proof.files.push_back(std::move(check));
}

std::int32_t Repaired(int day, int month, int year) {
  if (day == 0) return DayNumberOfDate(1, 1, 80);
  std::int32_t n = DayNumberOfDate(day, month, year);
  if (n < 0) n = DayNumberOfDate(month == 2 ? 28 : 30, month, year);
  return n;
}

void ProveArTransactions(const ProofFiles& files, PartyRegister& c, Proof& proof) {
  const std::string old_name = files.Old(".ART"), new_name = files.New(".ART");
  RecordCheck check;
  check.old_file = old_name.empty() ? "A/R transactions (.ART)" : old_name;
  check.new_file = new_name.empty() ? check.old_file : new_name;
  if (old_name.empty() && new_name.empty()) {
    check.absent = "the set has no A/R transactions";
    proof.files.push_back(std::move(check));
    return;
  }
  Comparer cmp(check);
  RecordStream old_in(files.old_dir / (old_name.empty() ? "-" : old_name), OldArt::kSize);
  RecordStream new_in(files.new_dir / (new_name.empty() ? "-" : new_name), NewArt::kSize);
  if (old_name.empty()) cmp.Extra("new A/R transactions without old ones");
  if (new_name.empty()) cmp.Missing("the new A/R transactions (.ART)");
  bool header_read = false;
  std::int32_t header_batches = 0;
  const auto add_new = [&](R w) {
    PartyLine& p = c.Party(rec::GetText(w, NewArt::CUSTOMER_NO));
    p.in_new = true;
    ++p.Amount(kLines, PartyUnit::Count).new_value;
    for (const Field* f : {&NewArt::LINE_1, &NewArt::LINE_2, &NewArt::LINE_3}) {
      R l = LineOf(w, *f);
      const char side = static_cast<char>(rec::GetByte(l, TransactionLine::DR_CR));
      if (side == 'D' || side == 'C')
        p.Amount(side == 'D' ? kDebits : kCredits).new_value +=
            CentsOfReal6(rec::GetReal6(l, TransactionLine::AMOUNT)).cents;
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
    if (w) {
      ++check.new_records;
      add_new(w);
    }
    return w;
  };
  // What the first record of the batch set, kept by its later records.
  std::int32_t batch = 0, line = 1;
  std::string customer, doc, doc_2;
  std::uint8_t type = 0, extra = 0;
  std::int32_t date = 0, date_2 = 0, date_3 = 0;
  std::int16_t old_customer = 0;
  while (R r = old_in.Next()) {
    const long n = old_in.Number();
    if (n < 2) {
      ++check.old_headers;
      continue;
    }
    if (rec::GetInt16(r, OldArt::DELETED) != 0) {
      ++check.old_deleted;
      continue;
    }
    ++check.old_live;
    const char mark = static_cast<char>(rec::GetByte(r, OldArt::BATCH_MARK));
    if (mark == ' ' || mark == 'A') {
      ++batch;
      line = 1;
      old_customer = rec::GetInt16(r, OldArt::CUSTOMER_NO);
      customer = c.numbers.Expected(old_customer);
      type = rec::GetByte(r, OldArt::TRANS_TYPE);
      date = Repaired(rec::GetInt16(r, OldArt::DAY), rec::GetInt16(r, OldArt::MONTH),
                      rec::GetInt16(r, OldArt::YEAR));
      date_2 = Repaired(rec::GetInt16(r, OldArt::DAY_2), rec::GetInt16(r, OldArt::MONTH_2),
                        rec::GetInt16(r, OldArt::YEAR_2));
      date_3 = Repaired(rec::GetInt16(r, OldArt::DAY_3), rec::GetInt16(r, OldArt::MONTH_3),
                        rec::GetInt16(r, OldArt::YEAR_3));
      doc = rec::GetText(r, OldArt::DOC_NO);
      doc_2 = rec::GetText(r, OldArt::DOC_NO_2);
      extra = rec::GetByte(r, OldArt::EXTRA_CODE);
    } else {
      ++line;
    }
    const Amount debit = CentsOfBcd(rec::Bytes(r, OldArt::DR_AMOUNT));
    const Amount credit = CentsOfBcd(rec::Bytes(r, OldArt::CR_AMOUNT));
    PartyLine& p = c.Party(customer);
    if (p.old_number.empty()) p.old_number = std::to_string(old_customer);
    p.in_old = true;
    ++p.Amount(kLines, PartyUnit::Count).old_value;
    p.Amount(kDebits).old_value += debit.cents;
    p.Amount(kCredits).old_value += credit.cents;

    R w = next_new();
    cmp.At(n, w ? new_in.Number() : -1,
           std::function<std::string()>([&c, &customer] { return c.Name(customer); }));
    if (!w) {
      cmp.Missing("the transaction's record");
      continue;
    }
    ++check.matched;
    cmp.Number("STATUS", "status", 0, rec::GetInt32(w, NewArt::STATUS));
    cmp.Number("ENTRY_NO", "entry number (batch and line)", batch * 100 + line,
               rec::GetInt32(w, NewArt::ENTRY_NO));
    if (customer != TextIn(w, NewArt::CUSTOMER_NO))
      cmp.Text("CUSTOMER_NO", "customer number", customer, rec::GetText(w, NewArt::CUSTOMER_NO));
    cmp.Char("TRANS_TYPE", "transaction type", type, rec::GetByte(w, NewArt::TRANS_TYPE));
    cmp.Date("TRANS_DATE", "date", date, rec::GetInt32(w, NewArt::TRANS_DATE));
    cmp.Date("DATE_2", "second date", date_2, rec::GetInt32(w, NewArt::DATE_2));
    cmp.Date("DATE_3", "third date", date_3, rec::GetInt32(w, NewArt::DATE_3));
    cmp.Money("RATE", "rate", Amount{}, CentsOfReal6(rec::GetReal6(w, NewArt::RATE)));
    if (doc != TextIn(w, NewArt::DOC_NO))
      cmp.Text("DOC_NO", "document number", doc, rec::GetText(w, NewArt::DOC_NO));
    if (doc_2 != TextIn(w, NewArt::DOC_NO_2))
      cmp.Text("DOC_NO_2", "second document number", doc_2, rec::GetText(w, NewArt::DOC_NO_2));
    cmp.Number("EXTRA_CODE", "extra code", extra, rec::GetByte(w, NewArt::EXTRA_CODE));
    const std::string ref = UpperCaseText(rec::GetText(r, OldArt::REF_CODE));
    const std::string text = rec::GetText(r, OldArt::DESCRIPTION);
    const std::int32_t dr_account = rec::GetInt16(r, OldArt::DR_ACCOUNT);
    const std::int32_t cr_account = rec::GetInt16(r, OldArt::CR_ACCOUNT);
    const bool credit_first = type == 'C' || type == 'P';
    cmp.Line("LINE_1", LineOf(w, NewArt::LINE_1), ref, text, credit_first ? cr_account : dr_account,
             credit_first ? 'C' : 'D', credit_first ? credit : debit);
    cmp.Line("LINE_3", LineOf(w, NewArt::LINE_3), ref, text, credit_first ? dr_account : cr_account,
             credit_first ? 'D' : 'C', credit_first ? debit : credit);
    R line_2 = LineOf(w, NewArt::LINE_2);
    if (std::any_of(line_2, line_2 + TransactionLine::kSize, [](std::uint8_t b) { return b != 0; }))
      cmp.Text("LINE_2", "second line", "empty", "not empty");
  }
  while (R w = next_new()) {
    cmp.At(-1, new_in.Number(), c.Name(rec::GetText(w, NewArt::CUSTOMER_NO)));
    cmp.Extra("a transaction that no old record makes");
  }
  if (!new_name.empty()) {
    cmp.At(-1, 0, "the file's header");
    cmp.Number("BATCH_COUNT", "number of batches", batch, header_batches);
  }
  proof.files.push_back(std::move(check));
}

}  // namespace

void ProveAr(const ProofFiles& files, Proof& proof) {
  PartyRegister c("customer");
  ProveCustomers(files, c, proof);
  ProveArTransactions(files, c, proof);
  PartyTable t;
  t.kind = "customer";
  for (auto& [number, p] : c.parties) t.parties.push_back(std::move(p));
  proof.parties.push_back(std::move(t));
}

}  // namespace orv::reconcile
