/*
 * Converts the customer file into account records that hold name and address twice, the second
 * time with city, state and ZIP joined into one line. RunFrame drives the loop, and its hook runs
 * MapCustomer and writes the result. ConvertCustomers also prepares what ConvertArTransactions
 * reads later from the run: the customers' pairs in NumberMap and the CustomersConverted flag.
 */
#include "convert/ar/customers.h"

#include "common/bcd.h"
#include "common/numtext.h"
#include "convert/ar/ar_layouts.h"
#include "convert/converters.h"
#include "convert/frame.h"
#include "convert/number_map.h"

namespace orv {

std::string AltCityLine(std::string_view city, std::string_view state, std::string_view zip) {
  std::string line = std::string(city) + ' ' + std::string(state) + ' ' + std::string(zip);
  // ALT_CITY_LINE has 31 bytes, one of them for the length. The longest old parts, 18 + 2 + 10
  // characters and two blanks, make 32, so the last two characters of such a ZIP are dropped.
  return line.substr(0, 30);
}

void MapCustomer(Run& run, const std::uint8_t* o, std::uint8_t* n) {
  using namespace rec;
  SetInt32(n, NewAra::STATUS, 0);
  SetText(n, NewAra::CUSTOMER_NO,
          AccountNumber(run, GetInt16(o, OldCus::CUSTOMER_NO), GetText(o, OldCus::SORT_NAME),
                        GetText(o, OldCus::NAME)));
  CopyText(n, NewAra::NAME, o, OldCus::NAME);
  CopyText(n, NewAra::SORT_NAME, o, OldCus::SORT_NAME);
  CopyText(n, NewAra::ADDRESS, o, OldCus::ADDRESS);
  CopyText(n, NewAra::CITY, o, OldCus::CITY);
  CopyText(n, NewAra::STATE, o, OldCus::STATE);
  CopyText(n, NewAra::ZIP, o, OldCus::ZIP);
  CopyText(n, NewAra::PHONE, o, OldCus::PHONE);
  SetText(n, NewAra::EXTRA_TEXT_1, "");
  // The second address block, filled from the first.
  CopyText(n, NewAra::ALT_NAME, o, OldCus::NAME);
  CopyText(n, NewAra::ALT_ADDRESS, o, OldCus::ADDRESS);
  SetText(
      n, NewAra::ALT_CITY_LINE,
      AltCityLine(GetText(o, OldCus::CITY), GetText(o, OldCus::STATE), GetText(o, OldCus::ZIP)));
  SetByte(n, NewAra::CODE_1, GetByte(o, OldCus::CODE_1));
  SetByte(n, NewAra::CODE_2, 0);
  SetReal6(n, NewAra::RATE, Real6{});
  SetReal6(n, NewAra::VALUE_1, Real6{});
  SetInt32(n, NewAra::NUMBER_1, 0);
  SetText(n, NewAra::EXTRA_TEXT_2, "");
  // VALUE_2 and VALUE_3 are no money: they keep their value; VALUE_4 goes into cents.
  SetReal6(n, NewAra::VALUE_2, BcdToReal(Bytes(o, OldCus::VALUE_2)));
  SetReal6(n, NewAra::VALUE_3, BcdToReal(Bytes(o, OldCus::VALUE_3)));
  // An amount of 12.50 is stored as 1250.
  SetReal6(n, NewAra::VALUE_4, BcdToCents(Bytes(o, OldCus::VALUE_4)));
  SetByte(n, NewAra::FLAG_1, 1);
  SetByte(n, NewAra::FLAG_2, 0);
}

Outcome ConvertCustomers(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT CUSTOMER ACCOUNTS:",
      .old_ext = ".CUS",
      .old_size = OldCus::kSize,
      .new_ext = ".ARA",
      .new_size = NewAra::kSize,
      .handling = OldFileHandling::kNewName,
      .skip_headers = 1,
      .zero_header = true,
      .count = CountDisplay::kAfterWrite,
      .skip_deleted = true,
      .count_start = 2,
  };
  // Vendors' numbers do not count as clashes: the table starts again for the customers.
  ClearNumberMapEntries(run);
  // Lets ConvertArTransactions look customers up in NumberMap. If this stayed false, it would
  // write the old numbers as text even in alphabetic mode, and they would not match the new
  // account numbers.
  run.CustomersConverted = true;
  ConverterHooks hooks;
  hooks.map = [&run](Frame& f) {
    MapCustomer(run, f.old_rec.data(), f.new_rec.data());
    f.Write();
  };
  return RunFrame(run, kSetup, hooks);
}

}  // namespace orv
