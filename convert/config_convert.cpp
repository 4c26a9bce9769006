/*
 * Converts the configuration file to the new record layout: ConvertConfiguration describes the
 * files to RunFrame and gives it a hook, which fills the new record through MapConfigRecord and
 * writes it.
 */
#include "convert/config_convert.h"

#include <algorithm>

#include "convert/frame.h"

namespace orv {

void MapConfigRecord(const std::uint8_t* o, std::uint8_t* n, bool monochrome) {
  using namespace rec;
  // Must come first: it zeroes the fields not set below and would wipe those already set. The
  // records must not overlap, as the old one is read afterwards.
  std::fill(n, n + NewCnf::kSize, 0);
  SetBool(n, NewCnf::SOUND_ON, GetBool(o, OldCnf::SOUND_ON));
  SetFixedConfig(n, monochrome, GetByte(o, OldCnf::DATE_ORDER) != 0);
  // Only three device names have a port of their own; the comparison is exact.
  const std::string device = GetText(o, OldCnf::PRINTER_DEVICE);
  // Any other name, "LPT1" or an empty one included, keeps port 0.
  std::uint8_t port = 0;
  if (device == "LPT2") port = 1;
  if (device == "COM1") port = 6;
  if (device == "COM2") port = 7;
  SetByte(n, NewCnf::PRINTER_PORT, port);
  SetByte(n, NewCnf::FLAG_80, GetByte(o, OldCnf::FLAG_80));
  CopyText(n, NewCnf::TEXT_1, o, OldCnf::TEXT_1);
  CopyText(n, NewCnf::TEXT_3, o, OldCnf::TEXT_3);
  CopyText(n, NewCnf::TEXT_2, o, OldCnf::TEXT_2);
  SetByte(n, NewCnf::FLAG_42, GetByte(o, OldCnf::FLAG_42));
  SetByte(n, NewCnf::FLAG_43, GetByte(o, OldCnf::FLAG_43));
}

Outcome ConvertConfiguration(Run& run) {
  static constexpr FrameSetup kSetup{
      .title = "CONVERT CONFIGURATION:",
      .old_ext = ".CNF",
      .old_size = OldCnf::kSize,
      .new_ext = ".CNF",
      .new_size = NewCnf::kSize,
      .handling = OldFileHandling::kRenameToOld,
      .clear_old = true,
      .skip_headers = 1,
      .zero_header = true,
  };
  // Read once and captured by value, so the hook maps with the same setting throughout.
  const bool mono = run.m.Monochrome();
  ConverterHooks hooks;
  hooks.map = [mono](Frame& f) {
    MapConfigRecord(f.old_rec.data(), f.new_rec.data(), mono);
    f.Write();
  };
  return RunFrame(run, kSetup, hooks);
}

}  // namespace orv
