/*
 * Turns plain field values into the raw bytes of old customer and transaction records, which the
 * converter tests write to a scratch file and convert. Each struct has defaults for a valid live
 * record, so a test sets just the fields it is about. The matching function starts from a buffer
 * of noise and writes the fields over it through the layout tables, so bytes that no field covers
 * are not zero by luck. Many expectations in the tests rest on these defaults, so changing one
 * here can break tests that never mention the field.
 */
#pragma once
// Old Accounts Receivable records built from field values through the layout tables.
#include <cstdint>
#include <string>

#include "ap_fixtures.h"
#include "convert/ar/ar_layouts.h"

namespace orv::testing {

struct OldCustomer {
  // Zero marks a live record. The tests use 1 and 2 for deleted ones, and the converters skip
  // both.
  std::int16_t deleted = 0;
  std::int16_t number = 1;
  std::string sort_name;
  std::string name = "Customer";
  std::string address = "8 Oak Avenue";
  std::string city = "SPRINGFIELD";
  std::string state = "IL";
  std::string zip = "62701";
  std::string phone = "217-555-0111";
  std::uint8_t code_1 = 2;
  // Amounts are decimal text because SetBcd stores them as decimal digits.
  std::string value_2 = "1.5";
  std::string value_3 = "-0.25";
  std::string value_4 = "12.34";
};

inline Bytes CusRecord(const OldCustomer& c) {
  Bytes r(OldCus::kSize, kNoise);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldCus::DELETED, c.deleted);
  rec::SetInt16(p, OldCus::CUSTOMER_NO, c.number);
  rec::SetText(p, OldCus::SORT_NAME, c.sort_name);
  rec::SetText(p, OldCus::NAME, c.name);
  rec::SetText(p, OldCus::ADDRESS, c.address);
  rec::SetText(p, OldCus::CITY, c.city);
  rec::SetText(p, OldCus::STATE, c.state);
  rec::SetText(p, OldCus::ZIP, c.zip);
  rec::SetText(p, OldCus::PHONE, c.phone);
  rec::SetByte(p, OldCus::CODE_1, c.code_1);
  SetBcd(p, OldCus::VALUE_2, c.value_2);
  SetBcd(p, OldCus::VALUE_3, c.value_3);
  SetBcd(p, OldCus::VALUE_4, c.value_4);
  return r;
}

struct OldDate {
  std::int16_t day, month, year;
};

struct OldArTransaction {
  std::int16_t deleted = 0;
  // 'A' opens a batch, 'B' continues it, and a blank stands for a batch of one record.
  char mark = ' ';
  char type = 'I';
  std::int16_t customer = 56;
  OldDate date{15, 6, 87};
  // There is no 31 April, so a transaction with default dates also exercises the repair, which
  // makes it 30 April.
  OldDate date_2{31, 4, 87};
  OldDate date_3{1, 1, 80};
  std::string description = "Consulting";
  // In lower case on purpose: the converted lines are expected to carry "AR1".
  std::string ref = "ar1";
  std::string doc_no = "INV-77";
  std::string doc_no_2 = "ORD-3";
  std::int16_t dr_account = 1000;
  std::string dr_amount = "25.00";
  std::int16_t cr_account = 1200;
  std::string cr_amount = "25.00";
  char extra = 'E';
};

inline Bytes ArtRecord(const OldArTransaction& t) {
  Bytes r(OldArt::kSize, kNoise);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldArt::DELETED, t.deleted);
  rec::SetByte(p, OldArt::BATCH_MARK, static_cast<std::uint8_t>(t.mark));
  rec::SetByte(p, OldArt::TRANS_TYPE, static_cast<std::uint8_t>(t.type));
  rec::SetInt16(p, OldArt::CUSTOMER_NO, t.customer);
  rec::SetInt16(p, OldArt::DAY, t.date.day);
  rec::SetInt16(p, OldArt::MONTH, t.date.month);
  rec::SetInt16(p, OldArt::YEAR, t.date.year);
  rec::SetInt16(p, OldArt::DAY_2, t.date_2.day);
  rec::SetInt16(p, OldArt::MONTH_2, t.date_2.month);
  rec::SetInt16(p, OldArt::YEAR_2, t.date_2.year);
  rec::SetInt16(p, OldArt::DAY_3, t.date_3.day);
  rec::SetInt16(p, OldArt::MONTH_3, t.date_3.month);
  rec::SetInt16(p, OldArt::YEAR_3, t.date_3.year);
  rec::SetText(p, OldArt::DESCRIPTION, t.description);
  rec::SetText(p, OldArt::REF_CODE, t.ref);
  rec::SetText(p, OldArt::DOC_NO, t.doc_no);
  rec::SetText(p, OldArt::DOC_NO_2, t.doc_no_2);
  rec::SetInt16(p, OldArt::DR_ACCOUNT, t.dr_account);
  SetBcd(p, OldArt::DR_AMOUNT, t.dr_amount);
  rec::SetInt16(p, OldArt::CR_ACCOUNT, t.cr_account);
  SetBcd(p, OldArt::CR_AMOUNT, t.cr_amount);
  rec::SetByte(p, OldArt::EXTRA_CODE, static_cast<std::uint8_t>(t.extra));
  return r;
}

}  // namespace orv::testing
