#pragma once
// Old and new General Ledger records built from field values, through the layout tables.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bcd_encode.h"
#include "common/layout.h"
#include "convert/gl/gl_layouts.h"
#include "support/test_run.h"

namespace orv::testing {

// An old chart record; `balance` is a decimal text ("12.34").
inline Bytes ChrRecord(std::int16_t account, const std::string& name, char type,
                       const std::string& balance) {
  Bytes r(OldChr::kSize, 0);
  rec::SetInt16(r.data(), OldChr::ACCOUNT_NO, account);
  rec::SetText(r.data(), OldChr::ACCOUNT_NAME, name);
  rec::SetByte(r.data(), OldChr::ACCOUNT_TYPE, static_cast<std::uint8_t>(type));
  Bcd10Bytes b = EncodeBcd(balance);
  std::copy(b.begin(), b.end(), rec::Bytes(r.data(), OldChr::BALANCE));
  return r;
}

// An old chart header record holding a title in ACCOUNT_NAME (and noise elsewhere, which
// the conversion must not use).
inline Bytes ChrTitle(const std::string& title) { return ChrRecord(7777, title, 'Z', "99.99"); }

// An old budget record with twelve monthly amounts given as decimal texts.
inline Bytes BudRecord(std::int16_t account, const std::array<std::string, 12>& months) {
  Bytes r(OldBud::kSize, 0x5A);  // the bytes that are not read are not zero either
  rec::SetInt16(r.data(), OldBud::ACCOUNT_NO, account);
  for (int m = 0; m < 12; ++m) {
    Bcd10Bytes b = EncodeBcd(months[m]);
    std::copy(b.begin(), b.end(), rec::Bytes(r.data(), OldBud::BUDGET, m));
  }
  return r;
}

struct OldSide {
  std::int16_t account = 0;
  std::string amount = "0";
  std::string text;
  std::uint8_t mark = 0;
};

// An old transaction, set up field by field: Tx().Batch('B').Dr(1000, "12.34", "CASH").
struct OldTransaction {
  std::int16_t deleted = 0;
  std::int16_t day = 15, month = 6, year = 87;
  char batch = 'A';
  char source = 'G';
  std::string description;
  std::string ref;
  OldSide dr, cr;

  OldTransaction& Deleted(std::int16_t v) { return deleted = v, *this; }
  OldTransaction& Date(std::int16_t d, std::int16_t m, std::int16_t y) {
    return day = d, month = m, year = y, *this;
  }
  OldTransaction& Batch(char v) { return batch = v, *this; }
  OldTransaction& Source(char v) { return source = v, *this; }
  OldTransaction& Desc(std::string v) { return description = std::move(v), *this; }
  OldTransaction& Ref(std::string v) { return ref = std::move(v), *this; }
  OldTransaction& Dr(std::int16_t account, std::string amount, std::string text = "",
                     std::uint8_t mark = 0) {
    dr = OldSide{account, std::move(amount), std::move(text), mark};
    return *this;
  }
  OldTransaction& Cr(std::int16_t account, std::string amount, std::string text = "",
                     std::uint8_t mark = 0) {
    cr = OldSide{account, std::move(amount), std::move(text), mark};
    return *this;
  }
};
inline OldTransaction Tx() { return {}; }

inline Bytes GltRecord(const OldTransaction& t) {
  Bytes r(OldGlt::kSize, 0);
  std::uint8_t* p = r.data();
  rec::SetInt16(p, OldGlt::DELETED, t.deleted);
  rec::SetInt16(p, OldGlt::YEAR, t.year);
  rec::SetInt16(p, OldGlt::MONTH, t.month);
  rec::SetInt16(p, OldGlt::DAY, t.day);
  p[8] = 0xEE;  // not read
  p[9] = 0xEE;
  rec::SetByte(p, OldGlt::BATCH_MARK, static_cast<std::uint8_t>(t.batch));
  rec::SetByte(p, OldGlt::SOURCE, static_cast<std::uint8_t>(t.source));
  rec::SetText(p, OldGlt::DESCRIPTION, t.description);
  rec::SetText(p, OldGlt::REF_CODE, t.ref);
  auto side = [p](const OldSide& s, const Field& text, const Field& account, const Field& amount,
                  const Field& mark) {
    rec::SetText(p, text, s.text);
    rec::SetInt16(p, account, s.account);
    Bcd10Bytes b = EncodeBcd(s.amount);
    std::copy(b.begin(), b.end(), rec::Bytes(p, amount));
    rec::SetByte(p, mark, s.mark);
  };
  side(t.dr, OldGlt::DR_TEXT, OldGlt::DR_ACCOUNT, OldGlt::DR_AMOUNT, OldGlt::DR_MARK);
  side(t.cr, OldGlt::CR_TEXT, OldGlt::CR_ACCOUNT, OldGlt::CR_AMOUNT, OldGlt::CR_MARK);
  return r;
}

// The two old header records of a .GLT.
inline std::vector<Bytes> GltHeaders() {
  return {Bytes(OldGlt::kSize, 0x11), Bytes(OldGlt::kSize, 0x22)};
}

// A new account record, as the chart phase writes it.
inline Bytes GlaRecord(std::int32_t account, const std::string& name, char type,
                       double balance_cents, std::int32_t status = 0) {
  Bytes r(NewGla::kSize, 0);
  rec::SetInt32(r.data(), NewGla::STATUS, status);
  rec::SetInt32(r.data(), NewGla::ACCOUNT_NO, account);
  rec::SetText(r.data(), NewGla::ACCOUNT_NAME, name);
  rec::SetByte(r.data(), NewGla::ACCOUNT_TYPE, static_cast<std::uint8_t>(type));
  rec::SetReal6(r.data(), NewGla::BALANCE, Real6::FromDouble(balance_cents));
  return r;
}

// The text of a screen row without its trailing blanks.
inline std::string Row(const Machine& m, int row) {
  std::string s = m.screen.RowText(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace orv::testing
