// A new amount held as a Real6 in cents, as the reconciliation counts it: a whole number
// of cents exactly at every size a Real6 holds one, anything else rounded to the nearest
// cent (halves away from zero) and marked, and what is too large out of range.
#include "convert/reconcile/amount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "common/real6.h"

namespace orv::testing {
namespace {

using reconcile::Amount;
using reconcile::CentsOfReal6;

// Whole numbers with up to the Real6's 40 significant bits, from 1 to 2^100, both signs.
TEST(CentsOfReal6, AWholeNumberOfCentsIsExactAtEverySize) {
  for (int bits = 0; bits <= 100; ++bits) {
    for (const std::uint64_t low : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x5A5A5}}) {
      // The top bit at 2^bits, `low` below it where the 40 bits reach.
      const int shift = bits >= 39 ? bits - 39 : 0;
      const std::uint64_t top = std::uint64_t{1} << (bits - shift);
      const std::uint64_t sig = top | (low & (top - 1));
      const double v = std::ldexp(static_cast<double>(sig), shift);
      if (v >= 1e36) continue;
      for (const double signed_v : {v, -v}) {
        const Amount a = CentsOfReal6(Real6::FromDouble(signed_v));
        __int128 expected = static_cast<__int128>(sig) << shift;
        if (signed_v < 0) expected = -expected;
        EXPECT_TRUE(a.cents == expected) << signed_v;
        EXPECT_FALSE(a.inexact) << signed_v;
        EXPECT_FALSE(a.overflow) << signed_v;
      }
    }
  }
}

TEST(CentsOfReal6, PartsOfACentAreRoundedAndMarked) {
  struct Case {
    double value;
    long long cents;
  };
  const Case cases[] = {{0.5, 1},
                        {-0.5, -1},
                        {0.25, 0},
                        {1.75, 2},
                        {-2.5, -3},
                        {1234.5, 1235},
                        {0.001, 0},
                        {1e-30, 0},
                        {1048576.5, 1048577},
                        {-549755813887.5, -549755813888}};
  for (const Case& c : cases) {
    const Amount a = CentsOfReal6(Real6::FromDouble(c.value));
    EXPECT_TRUE(a.cents == c.cents) << c.value;
    EXPECT_TRUE(a.inexact) << c.value;
    EXPECT_FALSE(a.overflow) << c.value;
  }
}

TEST(CentsOfReal6, ZeroAndTheRange) {
  const Amount zero = CentsOfReal6(Real6{});
  EXPECT_TRUE(zero.cents == 0);
  EXPECT_FALSE(zero.inexact || zero.overflow);
  for (const double v : {2e36, -2e36, 1e38})
    EXPECT_TRUE(CentsOfReal6(Real6::FromDouble(v)).overflow) << v;
  EXPECT_FALSE(CentsOfReal6(Real6::FromDouble(9e35)).overflow);
}

}  // namespace
}  // namespace orv::testing
