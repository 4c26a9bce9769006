#pragma once
// The product's start-up routine: the start time, the marker file, the DOS switches,
// the platform options in the product's style, the key-reader hook and the bounds of
// the current month.
#include <string>

#include "common/layout.h"
#include "common/runtime.h"

namespace orv {

// The marker file: 128-byte records; record 0 holds the start time, record 1 the
// screen attribute found at start and the start time again. Every other byte is 0.
#define ORV_MARKER_TIME_RECORD(F) F(START_TIME, 0, 4, Int32)
ORV_LAYOUT(MarkerTimeRecord, 128, ORV_MARKER_TIME_RECORD);
#define ORV_MARKER_ATTR_RECORD(F) \
  F(START_ATTR, 0, 1, Byte)       \
  F(START_TIME, 1, 4, Int32)
ORV_LAYOUT(MarkerAttrRecord, 128, ORV_MARKER_ATTR_RECORD);

// "ORV" + the third command-line parameter (none: empty) + ".TMP", in the current
// directory. Drive and directory separators of the parameter are left out, so that
// the marker never lands elsewhere.
std::string MarkerFileName(const Machine& m);

// The last day of a month: 31; 30 for April, June, September and November; 28 or 29
// for February by the calendar's leap-year rule.
int LastDayOfMonth(int month, int year);

// Runs the start-up: afterwards LastKey is 0, PendingEnter and AbortFlag are false,
// ClockHour is the hour of StartTime, the marker file exists (an existing one keeps
// its content), the line editor reads keys through GetKey, and FirstOfMonth and
// LastOfMonth bound today's month.
void StartUp(Runtime& rt);

}  // namespace orv
