#include "engine/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

using engine::Random;

TEST(Random, SameSeedGivesSameSequence) {
  Random a(42), b(42), other(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int drawn = a.range(0, 1000000);
    EXPECT_EQ(drawn, b.range(0, 1000000));
    differs |= drawn != other.range(0, 1000000);
  }
  EXPECT_TRUE(differs);
  a.reseed(42);
  b.reseed(42);
  EXPECT_EQ(a.value(), b.value());
}

// Pins the sequence so that saved replays and seeded levels play out alike on every platform.
// range(0, 2^24) is the top 24 bits of each output; values worked out apart from this code.
TEST(Random, SequenceForAKnownSeed) {
  Random random(1234567);
  for (const int expected : {7686664, 1054809, 4357401, 3222214, 6405736, 8441723}) {
    EXPECT_EQ(random.range(0, 1 << 24), expected);
  }
}

TEST(Random, IntRangeEdgeBounds) {
  Random random(7);
  EXPECT_EQ(random.range(5, 5), 5);
  EXPECT_EQ(random.range(INT_MIN, INT_MIN), INT_MIN);
  std::vector<int> seen(4, 0);
  bool negative = false, positive = false;
  for (int i = 0; i < 1000; ++i) {
    const int reversed = random.range(4, 1);
    ASSERT_GE(reversed, 1);
    ASSERT_LT(reversed, 4);
    ++seen[reversed];
    const int wide = random.range(INT_MIN, INT_MAX);
    ASSERT_LT(wide, INT_MAX);
    negative |= wide < 0;
    positive |= wide > 0;
  }
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  EXPECT_GT(seen[3], 0);
  EXPECT_TRUE(negative && positive);
}

// Chi-square over equal buckets of the range. The last row spans 3 * 2^30, which catches modulo
// bias: with `next() % span` the first of its three buckets would come up twice as often.
TEST(Random, IntRangeIsUniform) {
  struct Case {
    int low, high, buckets;
  };
  const std::vector<Case> cases = {
      {0, 4, 4},
      {-3, 4, 7},
      {INT_MIN, 1 << 30, 3},
  };
  constexpr int kDraws = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range(" << c.low << ", " << c.high << ")");
    Random random(2024);
    const std::int64_t span = std::int64_t{c.high} - c.low;
    std::vector<int> counts(c.buckets, 0);
    for (int i = 0; i < kDraws; ++i) {
      const std::int64_t offset = std::int64_t{random.range(c.low, c.high)} - c.low;
      ASSERT_GE(offset, 0);
      ASSERT_LT(offset, span);
      ++counts[offset * c.buckets / span];
    }
    const double expected = double{kDraws} / c.buckets;
    double chiSquare = 0;
    for (const int count : counts) chiSquare += (count - expected) * (count - expected) / expected;
    // Far above the 99.99th percentile for these few degrees of freedom, far below any bias.
    EXPECT_LT(chiSquare, 40.0);
  }
}

TEST(Random, FloatRangeStaysWithinBounds) {
  struct Case {
    float a, b;
  };
  const std::vector<Case> cases = {
      {0.0f, 1.0f},  {-1.0f, 0.1f},       {0.1f, 1e7f},
      {3.0f, -2.5f}, {-FLT_MAX, FLT_MAX}, {1e-40f, 2e-40f},
  };
  Random random(99);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range(" << c.a << ", " << c.b << ")");
    const float low = std::min(c.a, c.b), high = std::max(c.a, c.b);
    for (int i = 0; i < 10000; ++i) {
      const float drawn = random.range(c.a, c.b);
      ASSERT_GE(drawn, low);
      ASSERT_LE(drawn, high);
    }
  }
  EXPECT_EQ(random.range(2.5f, 2.5f), 2.5f);
}

// Both ends come up once in 2^24 draws; these seeds were found to reach them within a few draws.
TEST(Random, FloatEndsAreReachable) {
  struct Case {
    std::uint64_t seed;
    int draws;
    bool reachesOne;
  };
  const std::vector<Case> cases = {{155668, 6, true}, {3054910, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed);
    const float end = c.reachesOne ? 1.0f : 0.0f;
    Random values(c.seed), ranges(c.seed), reversed(c.seed);
    float value = -1, ranged = 0, reversedRanged = 0;
    for (int i = 0; i < c.draws; ++i) {
      value = values.value();
      ranged = ranges.range(-1.0f, 0.1f);
      reversedRanged = reversed.range(1e7f, 0.1f);
    }
    EXPECT_EQ(value, end);
    EXPECT_EQ(ranged, c.reachesOne ? 0.1f : -1.0f);
    EXPECT_EQ(reversedRanged, c.reachesOne ? 1e7f : 0.1f);
  }
}

}  // namespace
