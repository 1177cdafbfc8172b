/*
 * Checks how answer times are stored per character, summed up as median and spread, and turned
 * into weights for picking a character. The stored times are shared state, so the fixture empties
 * them around each test.
 */
#include "learn/response_times.h"

#include <gtest/gtest.h>

namespace kesmo {
namespace {

class ResponseTimesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_response_times();
    // Cleared so that a later true answer must come from counting a time.
    set_response_times_changed(false);
  }
  void TearDown() override { reset_response_times(); }
};

TEST_F(ResponseTimesTest, MedianAndSpreadOfOddEvenAndSingleLists) {
  struct Case {
    std::vector<std::uint32_t> ms;
    std::uint32_t median, spread;
  };
  // Lists may come unsorted. Quartiles are interpolated in the sorted list: for 100 to 400 the
  // lower one sits at index 3 * 0.25 = 0.75, giving 175, the upper at 2.25, giving 325, so the
  // spread is 150.
  const Case cases[] = {
      {{}, 0, 0},
      {{400}, 400, 0},
      {{900, 100, 500}, 500, 400},           // quartiles 300 and 700
      {{100, 200, 300, 400}, 250, 150},      // quartiles 175 and 325
      {{300, 300, 300, 300, 5000}, 300, 0},  // one slow answer moves neither
  };
  for (const Case& c : cases) {
    const ResponseFigures f = figures_of(c.ms);
    EXPECT_EQ(f.answers, c.ms.size());
    EXPECT_EQ(f.median_ms, c.median) << c.ms.size();
    EXPECT_EQ(f.spread_ms, c.spread) << c.ms.size();
  }
}

TEST_F(ResponseTimesTest, KeepsTheLatestAnswersAndCapsAWait) {
  for (std::uint32_t i = 0; i < RESPONSE_TIMES_KEPT + 8; ++i) count_response_time('K', i < 8 ? 9000 : 200);
  EXPECT_TRUE(response_times_changed());
  EXPECT_EQ(response_times().at('K').size(), RESPONSE_TIMES_KEPT);
  EXPECT_EQ(response_figures('K').median_ms, 200u);  // the eight slow ones went first
  count_response_time('M', 10'000'000);
  EXPECT_EQ(response_figures('M').median_ms, LONGEST_RESPONSE_MS);
  EXPECT_EQ(response_figures('Q').answers, 0u);
}

TEST_F(ResponseTimesTest, SlowestCharactersWeighMost) {
  EXPECT_EQ(slow_weight('A'), 55);  // nothing timed yet
  count_response_time('A', 1000);
  count_response_time('B', 250);
  // With 1000 ms as the slowest, 32 fits 10 + 90 * 250 / 1000 with the fraction dropped; 55, for a
  // character without times, is midway between 10 and 100.
  EXPECT_EQ(slow_weight('A'), 100);
  EXPECT_EQ(slow_weight('B'), 32);
  EXPECT_EQ(slow_weight('C'), 55);
  // 100 + 32: below 100 picks A, from there B.
  EXPECT_EQ(slow_weighted_pick("AB", [](std::uint32_t) { return std::uint32_t{99}; }), 'A');
  EXPECT_EQ(slow_weighted_pick("AB", [](std::uint32_t n) { return n - 1; }), 'B');
}

TEST_F(ResponseTimesTest, SetKeepsTheLatestOfALongList) {
  ResponseTimes given;
  for (std::uint32_t i = 0; i < 40; ++i) given['E'].push_back(i);
  given['T'];  // an empty list is no character timed
  set_response_times(given);
  // Of the values 0 to 39 the last 32 stay, so the oldest one kept is 8.
  EXPECT_EQ(response_times().at('E').front(), 8u);
  EXPECT_EQ(response_times().count('T'), 0u);
}

}  // namespace
}  // namespace kesmo
