#include "learn/farnsworth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/settings_changed.h"
#include "learn/learning_files.h"
#include "morse/timing.h"

namespace kesmo {
namespace {

constexpr double UNITS_PER_SECOND = 1'193'180.0;
constexpr double UNITS_PER_MS = UNITS_PER_SECOND / 1000;

// ARRL's Farnsworth timing, in seconds: the delay a word of PARIS gets
// beyond its characters at c wpm, so that it comes at s wpm, spread over
// its 19 gap units.
double arrl_delay(double c, double s) { return (60 * c - 37.2 * s) / (s * c); }

class Farnsworth : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    timing_to_start();
    learning_files_to_start();
  }
};

TEST_F(Farnsworth, TheSplitIsTheStandardOneAtEverySpeed) {
  for (int c = 5; c <= 50; ++c) {
    for (int s = LOWEST_EFFECTIVE_WPM; s <= c; ++s) {
      const GapLengths gaps = farnsworth_gaps(static_cast<std::int16_t>(c), static_cast<std::int16_t>(s));
      const double t_a = arrl_delay(c, s) * UNITS_PER_SECOND;
      // Rounded to the unit, far inside 1 ms.
      EXPECT_NEAR(gaps.character, 3 * t_a / 19, 1.0) << c << "/" << s;
      EXPECT_NEAR(gaps.word, 7 * t_a / 19, 1.0) << c << "/" << s;
    }
  }
  // The cases that were off: 18/10 and 20/13 word gaps, and 18/5, which
  // could not be set; at equal speeds the gaps are the standard 3 and 7 dits.
  const struct {
    int c, s;
    double character_ms, word_ms;
  } cases[] = {
      {18, 10, 621.05, 1449.12}, {20, 13, 435.06, 1015.14}, {18, 5, 1568.42, 3659.65},
      {20, 20, 180.0, 420.0},    {50, 5, 1777.26, 4146.95},
  };
  for (const auto& k : cases) {
    const GapLengths gaps = farnsworth_gaps(static_cast<std::int16_t>(k.c), static_cast<std::int16_t>(k.s));
    EXPECT_NEAR(gaps.character / UNITS_PER_MS, k.character_ms, 0.01) << k.c << "/" << k.s;
    EXPECT_NEAR(gaps.word / UNITS_PER_MS, k.word_ms, 0.01) << k.c << "/" << k.s;
  }
  EXPECT_EQ(farnsworth_gaps(18, 19).word, 0u);  // effective above the characters'
  EXPECT_EQ(farnsworth_gaps(18, 0).word, 0u);
}

TEST_F(Farnsworth, AHeavierDahKeepsItsTimeAndTheWordItsLength) {
  set_timing_count('l', 8);  // dahs of 4 dits: PARIS has 4 of them
  const GapLengths gaps = farnsworth_gaps(18, 10);
  // The elements at 18 wpm of these counts, and the gaps, make a word of 10 wpm.
  const double count = 71'590'800.0 / (10 * 2 + 4 * 8 + 9 * 2 + 4 * 6 + 14) / 18;
  const double word = (10 * 2 + 4 * 8 + 9 * 2) * count + 4.0 * gaps.character + gaps.word;
  EXPECT_NEAR(word, 71'590'800.0 / 10, 5.0);
}

TEST_F(Farnsworth, TheGapsInUseFollowTheSpacing) {
  set_speed(18);
  const std::uint32_t cl = count_length();
  // Off: the timing counts' gaps.
  EXPECT_FALSE(farnsworth_spacing_in_force());
  EXPECT_EQ(gap_lengths().character, 6 * cl);
  EXPECT_EQ(gap_lengths().word, 14 * cl);

  set_effective_speed(10);
  EXPECT_TRUE(farnsworth_spacing_in_force());
  EXPECT_EQ(gap_lengths().word, farnsworth_gaps(18, 10).word);
  EXPECT_EQ(count_length(), cl);  // the characters keep their speed
  EXPECT_EQ(timing_count('c'), 6);
  EXPECT_EQ(timing_count('w'), 14);

  // A slower character speed takes the effective speed down with it, on
  // but with standard gaps; a faster one leaves it.
  set_speed(8);
  EXPECT_EQ(effective_speed(), 8);
  EXPECT_FALSE(farnsworth_spacing_in_force());
  EXPECT_EQ(gap_lengths().character, 6 * count_length());
  set_speed(25);
  EXPECT_EQ(effective_speed(), 8);
  EXPECT_EQ(gap_lengths().word, farnsworth_gaps(25, 8).word);
  set_effective_speed(30);  // above the characters': theirs
  EXPECT_EQ(effective_speed(), 25);
  set_effective_speed(0);
  EXPECT_EQ(effective_speed(), 0);
  EXPECT_EQ(gap_lengths().word, 14 * count_length());
}

TEST_F(Farnsworth, TheLearnerSetsItAndStepsTheEffectiveSpeedOnly) {
  set_speed(18);
  clear_settings_changed();
  EXPECT_EQ(lowest_effective_speed(), 5);
  EXPECT_EQ(effective_speed_in_force(), 18);
  // Off: F3 and F4 are for the speed.
  EXPECT_FALSE(step_effective_speed(-1));

  choose_effective_speed(10);
  EXPECT_EQ(effective_speed(), 10);
  EXPECT_TRUE(learning_settings_changed());
  EXPECT_TRUE(settings_changed());

  // 18/10, then F3 four times: 18/6; then down to 5 and no further.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(step_effective_speed(-1));
  EXPECT_EQ(character_speed_in_use(), 18);
  EXPECT_EQ(effective_speed_in_force(), 6);
  for (int i = 0; i < 3; ++i) step_effective_speed(-1);
  EXPECT_EQ(effective_speed_in_force(), 5);
  // Up to the characters' speed, where the gaps are standard but F3 still
  // slows the text.
  for (int i = 0; i < 20; ++i) step_effective_speed(1);
  EXPECT_EQ(effective_speed(), 18);
  EXPECT_FALSE(farnsworth_spacing_in_force());
  EXPECT_TRUE(step_effective_speed(-1));
  EXPECT_EQ(effective_speed(), 17);

  // Entering the characters' own speed turns it off; outside the range
  // changes nothing.
  choose_effective_speed(4);
  EXPECT_EQ(effective_speed(), 17);
  choose_effective_speed(18);
  EXPECT_EQ(effective_speed(), 0);
  EXPECT_EQ(effective_speed_in_force(), 18);

  // Characters slower than the lowest: the range is their speed alone.
  set_speed(3);
  EXPECT_EQ(lowest_effective_speed(), 3);
}

}  // namespace
}  // namespace kesmo
