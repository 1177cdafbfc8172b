#include "morse/two_clusters.h"

#include <gtest/gtest.h>

#include <vector>

namespace kesmo {
namespace {

TEST(TwoClusters, IntegerLogAndRoot) {
  EXPECT_EQ(log2_q8(1), 0);
  EXPECT_EQ(log2_q8(2), 256);
  EXPECT_EQ(log2_q8(3), 405);  // log2 3 = 1.585
  EXPECT_EQ(log2_q8(1'000'000), 5102);  // 19.93
  EXPECT_EQ(isqrt(0), 0u);
  EXPECT_EQ(isqrt(15), 3u);
  EXPECT_EQ(isqrt(16), 4u);
  EXPECT_EQ(isqrt(4'000'000'000ull * 4'000'000'000ull), 4'000'000'000ull);
}

TEST(TwoClusters, DitsAndDahs) {
  const std::vector<std::uint32_t> marks = {90, 95, 100, 104, 110, 280, 300, 310};
  const TwoClusters c = two_clusters(marks, 410);
  ASSERT_TRUE(c.found);
  EXPECT_EQ(c.split, 5u);
  EXPECT_EQ(c.short_median, 100u);
  EXPECT_EQ(c.long_median, 300u);
  // Between the medians (173) and across the gap (175), on a log scale.
  EXPECT_NEAR(c.boundary, 174u, 1u);
  // One kind alone is no two groups.
  EXPECT_FALSE(two_clusters(std::vector<std::uint32_t>{90, 100, 110, 120}, 410).found);
  EXPECT_FALSE(two_clusters(std::vector<std::uint32_t>{100}, 410).found);
}

TEST(TwoClusters, RareWordGapsBesideWideCharacterGaps) {
  // Character gaps spread over 3 to 5, a few word gaps of 7: the widest
  // step parts them, though the character gaps alone spread wider.
  const std::vector<std::uint32_t> gaps = {300, 310, 330, 350, 370, 390, 410, 430, 450,
                                           470, 490, 500, 680, 700, 720};
  const TwoClusters c = widest_gap(gaps, 352, 282);
  ASSERT_TRUE(c.found);
  EXPECT_EQ(c.split, 12u);
  EXPECT_GT(c.boundary, 500u);
  EXPECT_LT(c.boundary, 680u);
  // A long value alone above a smooth spread is no kind of its own when the
  // step to it is small.
  EXPECT_FALSE(widest_gap(std::vector<std::uint32_t>{300, 320, 340, 360, 380, 400}, 352, 282).found);
}

}  // namespace
}  // namespace kesmo
