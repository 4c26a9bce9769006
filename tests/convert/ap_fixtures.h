/*
 * Gives converter tests their input and reads back their output. A struct with usable defaults
 * describes an old record, so a test sets only the fields it is about. The matching function
 * writes the values into a fixed-size byte vector at the places the layout gives, and WithHeaders
 * puts header records in front to make a whole file. After the conversion, LineAt and
 * ExpectGapsZero look at the new records.
 */
#pragma once
// Old Accounts Payable and Accounts Receivable records built from field values through
// the layout tables, and readers for the new records' fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/bcd_encode.h"
#include "common/layout.h"
#include "convert/ap/ap_layouts.h"
#include "convert/ap/transaction_record.h"
#include "support/test_run.h"

namespace orv::testing {

// Bytes the converters must not read are filled with this, so that reading one shows.
inline constexpr std::uint8_t kNoise = 0x5A;

// The amount is passed as decimal text, so no binary rounding gets in before encoding. All bytes
// of the encoded value are copied, so the field must be at least that long.
inline void SetBcd(std::uint8_t* r, const Field& f, const std::string& decimal) {
  Bcd10Bytes b = EncodeBcd(decimal);
  std::copy(b.begin(), b.end(), rec::Bytes(r, f));
}

struct OldVendor {
  std::int16_t deleted = 0;
  std::int16_t number = 1;
  std::string name = "Vendor";
  std::string sort_name;
  std::string address = "1 Main St";
  std::string city = "Springfield";
  std::string state = "IL";
  std::string zip = "62701";
  std::string phone = "217-555-0100";
  // The two codes differ so that a converter that swaps them is caught.
  std::uint8_t code_1 = 3, code_2 = 4;
  std::int16_t rate = 250;
};

inline Bytes ApvRecord(const OldVendor& v) {
  // Starts from noise, not zeros, so any byte outside the fields set below is recognisable if it
  // turns up in a converted record.
  Bytes r(OldApv::kSize, kNoise);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldApv::DELETED, v.deleted);
  rec::SetInt16(p, OldApv::VENDOR_NO, v.number);
  rec::SetText(p, OldApv::NAME, v.name);
  rec::SetText(p, OldApv::SORT_NAME, v.sort_name);
  rec::SetText(p, OldApv::ADDRESS, v.address);
  rec::SetText(p, OldApv::CITY, v.city);
  rec::SetText(p, OldApv::STATE, v.state);
  rec::SetText(p, OldApv::ZIP, v.zip);
  rec::SetText(p, OldApv::PHONE, v.phone);
  rec::SetByte(p, OldApv::CODE_1, v.code_1);
  rec::SetByte(p, OldApv::CODE_2, v.code_2);
  rec::SetInt16(p, OldApv::RATE, v.rate);
  return r;
}

struct OldApTransaction {
  std::int16_t deleted = 0;
  char mark = ' ';
  char type = 'I';
  std::int16_t dr_account = 5000;
  std::int16_t cr_account = 2000;
  std::int16_t vendor = 7;
  std::int16_t rate = 150;
  char extra = 'X';
  std::string doc_no = "INV-1";
  std::string doc_no_2 = "PO-9";
  std::string date_1 = "06/15/87";
  // April has 30 days, so this default is a date that does not exist. A test that needs three real
  // dates must replace it.
  std::string date_2 = "04/31/87";
  std::string date_3 = "01/01/80";
  std::string description = "Office supplies";
  // Debit and credit are equal by default; a test that changes one amount alone makes the entry
  // unbalanced.
  std::string dr_amount = "100.00";
  std::string cr_amount = "100.00";
  std::string deduction = "0";
  std::string check_no = "0";
  std::string ref = "ab1";
};

inline Bytes AptRecord(const OldApTransaction& t) {
  Bytes r(OldApt::kSize, kNoise);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldApt::DELETED, t.deleted);
  rec::SetByte(p, OldApt::BATCH_MARK, static_cast<std::uint8_t>(t.mark));
  rec::SetByte(p, OldApt::TRANS_TYPE, static_cast<std::uint8_t>(t.type));
  rec::SetInt16(p, OldApt::DR_ACCOUNT, t.dr_account);
  rec::SetInt16(p, OldApt::CR_ACCOUNT, t.cr_account);
  rec::SetInt16(p, OldApt::VENDOR_NO, t.vendor);
  rec::SetInt16(p, OldApt::RATE, t.rate);
  rec::SetByte(p, OldApt::EXTRA_CODE, static_cast<std::uint8_t>(t.extra));
  rec::SetText(p, OldApt::DOC_NO, t.doc_no);
  rec::SetText(p, OldApt::DOC_NO_2, t.doc_no_2);
  rec::SetText(p, OldApt::DATE_TEXT_1, t.date_1);
  rec::SetText(p, OldApt::DATE_TEXT_2, t.date_2);
  rec::SetText(p, OldApt::DATE_TEXT_3, t.date_3);
  rec::SetText(p, OldApt::DESCRIPTION, t.description);
  SetBcd(p, OldApt::DR_AMOUNT, t.dr_amount);
  SetBcd(p, OldApt::CR_AMOUNT, t.cr_amount);
  SetBcd(p, OldApt::DEDUCTION, t.deduction);
  // The check number is stored as BCD like the amounts, which is why the struct holds it as text.
  SetBcd(p, OldApt::CHECK_NO, t.check_no);
  rec::SetText(p, OldApt::REF_CODE, t.ref);
  return r;
}

// A header record of an old file: noise, and a deleted mark that must not matter.
inline Bytes OldHeader(std::size_t size) { return Bytes(size, kNoise); }

// A file of records: the given headers, then the data records.
inline std::vector<Bytes> WithHeaders(std::size_t size, int headers, std::vector<Bytes> data) {
  // Headers have the same size as data records, so data[i] becomes record headers + i of the file.
  std::vector<Bytes> all(static_cast<std::size_t>(headers), OldHeader(size));
  all.insert(all.end(), data.begin(), data.end());
  return all;
}

// A distribution line of a new transaction record, as its fields read.
struct LineFields {
  std::string ref_code;
  std::string description;
  std::int32_t account;
  char dr_cr;
  Real6 amount;
  // Compares all five members, so a single EXPECT_EQ covers a whole line.
  friend bool operator==(const LineFields&, const LineFields&) = default;
};

// GoogleTest uses this to print a line when a comparison fails. The conversion to double is for
// display only and plays no part in the comparison.
inline std::ostream& operator<<(std::ostream& os, const LineFields& l) {
  return os << "{'" << l.ref_code << "', '" << l.description << "', " << l.account << ", '"
            << l.dr_cr << "', " << l.amount.ToDouble() << "}";
}

inline LineFields LineAt(const Bytes& record, const Field& line) {
  // TransactionLine's fields count from the start of a line, so one reader serves whichever line
  // is passed in.
  const std::uint8_t* p = LineOf(record.data(), line);
  return {rec::GetText(p, TransactionLine::REF_CODE), rec::GetText(p, TransactionLine::DESCRIPTION),
          rec::GetInt32(p, TransactionLine::ACCOUNT_NO),
          static_cast<char>(rec::GetByte(p, TransactionLine::DR_CR)),
          rec::GetReal6(p, TransactionLine::AMOUNT)};
}

// Every byte that no field of the layout covers is zero.
inline void ExpectGapsZero(const Bytes& record, const Layout& layout) {
  // One flag for each byte of the layout; fields that overlap simply set the same flag twice.
  std::vector<bool> covered(layout.size, false);
  for (const Field& f : layout.fields)
    for (std::uint32_t i = f.offset; i < f.End(); ++i) covered[i] = true;
  // Stops at the shorter of record and layout, so the record's length needs a check of its own.
  // Old records are filled with noise, so a non-zero gap often means that old bytes were copied
  // along.
  for (std::size_t i = 0; i < record.size() && i < covered.size(); ++i) {
    if (!covered[i]) {
      EXPECT_EQ(record[i], 0) << layout.name << " byte " << i;
    }
  }
}

}  // namespace orv::testing
