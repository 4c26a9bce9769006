/*
 * Converts the vendor file by giving RunFrame a setup and a hook. For each live old record the
 * hook has MapVendor fill the new buffer and then writes it. AccountNumber turns the old 16-bit
 * number into the new text number and, in alphabetic mode, records the pair in NumberMap, so the
 * table has to be in order before the loop starts.
 */
#include "convert/ap/vendors.h"

#include "convert/ap/ap_layouts.h"
#include "convert/converters.h"
#include "convert/frame.h"
#include "convert/number_map.h"

namespace orv {

void MapVendor(Run& run, const std::uint8_t* o, std::uint8_t* n) {
  using namespace rec;
  SetInt32(n, NewApa::STATUS, 0);
  SetText(n, NewApa::VENDOR_NO,
          AccountNumber(run, GetInt16(o, OldApv::VENDOR_NO), GetText(o, OldApv::SORT_NAME),
                        GetText(o, OldApv::NAME)));
  CopyText(n, NewApa::NAME, o, OldApv::NAME);
  CopyText(n, NewApa::SORT_NAME, o, OldApv::SORT_NAME);
  CopyText(n, NewApa::ADDRESS, o, OldApv::ADDRESS);
  CopyText(n, NewApa::CITY, o, OldApv::CITY);
  CopyText(n, NewApa::STATE, o, OldApv::STATE);
  CopyText(n, NewApa::ZIP, o, OldApv::ZIP);
  CopyText(n, NewApa::PHONE, o, OldApv::PHONE);
  SetText(n, NewApa::EXTRA_TEXT_1, "");
  SetText(n, NewApa::EXTRA_TEXT_2, "");
  SetByte(n, NewApa::CODE_1, GetByte(o, OldApv::CODE_1));
  SetByte(n, NewApa::CODE_2, GetByte(o, OldApv::CODE_2));
  // The old rate is a whole number of hundredths. Dividing as Real6 keeps the fraction: 250
  // becomes 2.5, where integer division would give 2.
  SetReal6(n, NewApa::RATE, Real6::FromDouble(GetInt16(o, OldApv::RATE)) / Real6::FromDouble(100));
  SetReal6(n, NewApa::VALUE_1, Real6{});
  SetInt32(n, NewApa::NUMBER_1, 0);
  SetByte(n, NewApa::FLAG_1, 1);
  SetByte(n, NewApa::FLAG_2, 0);
}

Outcome ConvertVendors(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT VENDOR ACCOUNTS:",
      .old_ext = ".APV",
      .old_size = OldApv::kSize,
      .new_ext = ".APA",
      .new_size = NewApa::kSize,
      .handling = OldFileHandling::kNewName,
      .skip_headers = 1,
      .zero_header = true,
      .count = CountDisplay::kAfterWrite,
      .skip_deleted = true,
      .count_start = 2,
  };
  // Has to precede RunFrame, whose hook adds pairs as it goes; entries left in the table would
  // count as clashes.
  ClearNumberMapEntries(run);
  ConverterHooks hooks;
  hooks.map = [&run](Frame& f) {
    MapVendor(run, f.old_rec.data(), f.new_rec.data());
    f.Write();
  };
  return RunFrame(run, kSetup, hooks);
}

}  // namespace orv
