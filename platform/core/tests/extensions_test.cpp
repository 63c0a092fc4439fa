/*
 * Checks the numeric helpers and the random generator, the latter with fixed seeds so that each
 * run draws the same numbers.
 */
#include <gtest/gtest.h>

#include <map>

#include "pp/core/extensions.h"
#include "pp/core/random.h"

namespace pp {
namespace {

TEST(Extensions, RemapIsUnclamped) {
  EXPECT_FLOAT_EQ(FloatExtensions::Remap(5, 0, 10, 0, 1), 0.5f);
  EXPECT_FLOAT_EQ(FloatExtensions::Remap(20, 0, 10, 0, 1), 2.0f);
  EXPECT_FLOAT_EQ(FloatExtensions::Remap(0.25f, 0, 1, 10, 20), 12.5f);
}

TEST(Extensions, IncrementAndDecrementWrap) {
  EXPECT_EQ(IntExtensions::Increment(0, 3), 1);
  EXPECT_EQ(IntExtensions::Increment(2, 3), 0);
  EXPECT_EQ(IntExtensions::Decrement(0, 3), 2);
  EXPECT_EQ(IntExtensions::Decrement(2, 3), 1);
  // With one element the only index wraps onto itself.
  EXPECT_EQ(IntExtensions::Increment(0, std::vector<int>{7}), 0);
}

TEST(Random, RangesStayInBounds) {
  Random r(42);
  for (int i = 0; i < 10000; ++i) {
    const int v = r.Range(3, 6);
    ASSERT_GE(v, 3);
    // The integer range excludes its upper bound, while the float range below may return it.
    ASSERT_LT(v, 6);
    const float f = r.Range(0.85f, 1.15f);
    ASSERT_GE(f, 0.85f);
    ASSERT_LE(f, 1.15f);
  }
  EXPECT_EQ(r.Range(5, 5), 5);
}

TEST(Random, ShuffleIsUniformOverPermutations) {
  Random r(7);
  std::map<std::vector<int>, int> counts;
  constexpr int kDraws = 60000;
  for (int i = 0; i < kDraws; ++i) {
    std::vector<int> v{0, 1, 2};
    Shuffle(v, r);
    ++counts[v];
  }
  // A permutation that never came up has no map entry, so the loop below would not notice it.
  ASSERT_EQ(counts.size(), 6u);
  for (const auto& [perm, n] : counts) {
    const double f = static_cast<double>(n) / kDraws;
    // Each of the 6 orders is expected 10000 times in 60000 draws, and the tolerance of 5% allows
    // 9500 to 10500.
    EXPECT_NEAR(f, 1.0 / 6.0, 0.05 / 6.0);
  }
}

}  // namespace
}  // namespace pp
