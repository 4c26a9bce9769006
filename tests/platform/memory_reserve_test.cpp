// Memory that runs short: the reserve lets the failed allocation go on once, the program
// ends at its next safe point as not done, and a second failure throws.
#include <gtest/gtest.h>

#include <new>

#include "platform/program.h"
#include "platform/stop_signal.h"

namespace orv {
namespace {

// What operator new does when the allocator has nothing: it calls the new-handler.
void AllocationFails() { std::get_new_handler()(); }

int EndStatusAtASafePoint() {
  try {
    StopIfAsked();
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  }
  return -1;
}

TEST(MemoryReserve, AFailedAllocationGoesOnOnceAndTheNextSafePointEndsTheProgramAsNotDone) {
  ClearMemoryShortage();
  EXPECT_EQ(EndStatusAtASafePoint(), -1);
  ASSERT_NE(std::get_new_handler(), nullptr);

  EXPECT_NO_THROW(AllocationFails());  // the reserve is given back: the allocation is retried
  EXPECT_TRUE(MemoryRanShort());
  {
    const MemoryShortageShownHere shown_here;  // a loader that shows the shortage itself
    EXPECT_EQ(EndStatusAtASafePoint(), -1);
  }
  EXPECT_EQ(EndStatusAtASafePoint(), 1);
  // The reserve is spent: the next failure is the allocation's.
  EXPECT_THROW(AllocationFails(), std::bad_alloc);

  ClearMemoryShortage();
  EXPECT_FALSE(MemoryRanShort());
  EXPECT_NO_THROW(AllocationFails());  // a reserve again
  ClearMemoryShortage();
}

}  // namespace
}  // namespace orv
