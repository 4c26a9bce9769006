#pragma once
// The configuration record of the new version (271 bytes): written by the
// configuration converter, and held in memory as the product's run-time settings
// (sound, tone and exploding-window switches, attributes, colour sets, clock
// pictures, shell attribute).
#include <array>
#include <cstdint>

#include "common/layout.h"

namespace orv {

#define ORV_CONFIG_RECORD(F)          \
  F(SOUND_ON, 0, 1, Bool8)            \
  F(TONE_ON, 1, 1, Byte)              \
  F(EXPLODE_ON, 2, 1, Byte)           \
  F(POINT_CHAR, 3, 1, Char)           \
  F(NORMAL_ATTR, 4, 1, Byte)          \
  F(COLOUR_SET_1, 5, 6, Bytes)        \
  F(COLOUR_SET_2, 11, 6, Bytes)       \
  F(COLOUR_SET_3, 17, 6, Bytes)       \
  F(COLOUR_SET_4, 23, 8, Bytes)       \
  F(COLOUR_SET_5, 31, 8, Bytes)       \
  F(COLOUR_SET_6, 39, 8, Bytes)       \
  F(COLOUR_SET_7, 47, 8, Bytes)       \
  F(COLOUR_SET_8, 55, 8, Bytes)       \
  F(COLOUR_SET_9, 63, 8, Bytes)       \
  F(COLOUR_SET_10, 71, 8, Bytes)      \
  F(COLOUR_SET_11, 79, 8, Bytes)      \
  F(COLOUR_SET_12, 87, 8, Bytes)      \
  F(COLOUR_SET_13, 95, 8, Bytes)      \
  F(COLOUR_SET_14, 103, 8, Bytes)     \
  F(SETTING_135, 135, 1, Byte)        \
  F(DATE_FORMAT, 136, 11, LString)    \
  F(TIME_FORMAT, 147, 11, LString)    \
  F(SETTING_158, 158, 1, Byte)        \
  F(SETTING_159, 159, 1, Byte)        \
  F(PRINTER_PORT, 160, 1, Byte)       \
  F(FLAG_80, 161, 1, Byte)            \
  F(SETTING_162, 162, 1, Byte)        \
  F(SETTING_163, 163, 1, Byte)        \
  F(TEXT_1, 164, 21, LString)         \
  F(TEXT_4, 185, 11, LString)         \
  F(TEXT_3, 196, 21, LString)         \
  F(TEXT_2, 217, 21, LString)         \
  F(TEXT_5, 238, 11, LString)         \
  F(FLAG_42, 249, 1, Byte)            \
  F(FLAG_43, 250, 1, Byte)            \
  F(SHELL_ATTR, 251, 1, Byte)         \
  F(SETTING_252, 252, 1, Byte)
ORV_LAYOUT(NewCnf, 271, ORV_CONFIG_RECORD);

using ConfigRecordBytes = std::array<std::uint8_t, NewCnf::kSize>;

// The settings the new version gets whatever the old file said: switches, pictures,
// constant settings, and the attributes and colour sets of the screen kind. The
// carried-over fields are left as they are.
void SetFixedConfig(std::uint8_t* record, bool monochrome, bool month_first);

// The run-time settings while the programs run: the fixed settings of the current
// screen with the sound switch on and dates month first.
ConfigRecordBytes DefaultConfigRecord(bool monochrome);

}  // namespace orv
