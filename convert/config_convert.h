#pragma once
#include "common/layout.h"
#include "convert/run.h"

namespace orv {

// The old configuration record (91 bytes); record 0 is a header.
#define ORV_OLD_CNF(F)                 \
  F(TEXT_1, 0, 13, LString)            \
  F(TEXT_2, 13, 13, LString)           \
  F(TEXT_3, 26, 15, LString)           \
  F(DATE_ORDER, 41, 1, Bool8)          \
  F(FLAG_42, 42, 1, Byte)              \
  F(FLAG_43, 43, 1, Byte)              \
  F(FLAG_80, 80, 1, Byte)              \
  F(PRINTER_DEVICE, 83, 5, LString)    \
  F(SOUND_ON, 88, 1, Bool8)
ORV_LAYOUT(OldCnf, 91, ORV_OLD_CNF);

// The printer device names; PRINTER_PORT is a position in this table.
inline constexpr const char* kPrinterDevices[] = {"LPT1", "LPT2", "LPT3", "LPT4", "PRN",
                                                  "LST",  "COM1", "COM2", "COM3", "COM4"};

// Maps one old configuration record onto a new one (which starts as zero bytes).
void MapConfigRecord(const std::uint8_t* old_rec, std::uint8_t* new_rec, bool monochrome);

// "CONVERT CONFIGURATION:" — the set's .CNF from 91-byte to 271-byte records.
Outcome ConvertConfiguration(Run& run);

}  // namespace orv
