/*
 * Carries the A/R configuration over into its larger new record. RunFrame reads the old records
 * behind the header and calls the hook, which maps each with MapArConfig and writes it. Texts,
 * accounts and the code come from the old record, while the settings it does not have get
 * constants.
 */
#include "convert/ar/ar_config.h"

#include <algorithm>

#include "convert/ar/ar_layouts.h"
#include "convert/converters.h"
#include "convert/frame.h"

namespace orv {

void MapArConfig(const std::uint8_t* o, std::uint8_t* n) {
  using namespace rec;
  // Bytes that belong to no field, such as 132 to 135 between GL_ACCOUNT_2 and AR_NOTE_1, get
  // their zeros only here.
  std::fill(n, n + NewArf::kSize, 0);
  CopyText(n, NewArf::AR_TEXT_1, o, OldArf::AR_TEXT_1);
  CopyText(n, NewArf::AR_TEXT_2, o, OldArf::AR_TEXT_2);
  CopyText(n, NewArf::AR_TEXT_3, o, OldArf::AR_TEXT_3);
  CopyText(n, NewArf::AR_TEXT_4, o, OldArf::AR_TEXT_4);
  SetInt32(n, NewArf::GL_ACCOUNT_1, GetInt16(o, OldArf::GL_ACCOUNT_1));
  SetInt32(n, NewArf::GL_ACCOUNT_2, GetInt16(o, OldArf::GL_ACCOUNT_2));
  CopyText(n, NewArf::AR_NOTE_1, o, OldArf::AR_NOTE_1);
  CopyText(n, NewArf::AR_NOTE_2, o, OldArf::AR_NOTE_2);  // at most 50 characters
  SetByte(n, NewArf::AR_CODE, GetByte(o, OldArf::AR_CODE));
  // The new version's further settings start with fixed values.
  SetByte(n, NewArf::AR_SETTING_1, 5);
  SetByte(n, NewArf::AR_SETTING_2, 1);
  SetByte(n, NewArf::AR_SETTING_3, 66);
  SetByte(n, NewArf::AR_SETTING_4, 4);
  SetByte(n, NewArf::AR_SETTING_5, 1);
  SetByte(n, NewArf::AR_SETTING_6, 42);
  SetByte(n, NewArf::AR_SETTING_7, 0);
  SetByte(n, NewArf::AR_SETTING_8, 0);
  SetByte(n, NewArf::AR_SETTING_9, 2);
}

Outcome ConvertArConfig(Run& run) {
  // Both files have the extension .ARF, so the old one must be moved aside before the new one can
  // take its name.
  static constexpr FrameSetup kSetup{
      .title = "CONVERT A/R CONFIGURATION:",
      .old_ext = ".ARF",
      .old_size = OldArf::kSize,
      .new_ext = ".ARF",
      .new_size = NewArf::kSize,
      .handling = OldFileHandling::kRenameToOld,
      .clear_old = true,
      .skip_headers = 1,
      .zero_header = true,
  };
  ConverterHooks hooks;
  hooks.map = [](Frame& f) {
    MapArConfig(f.old_rec.data(), f.new_rec.data());
    f.Write();
  };
  return RunFrame(run, kSetup, hooks);
}

}  // namespace orv
