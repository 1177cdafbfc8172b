#include "learn/farnsworth.h"

#include <gtest/gtest.h>

#include "morse/timing.h"
#include "text/settings_changed.h"

namespace kesmo {
namespace {

TEST(Farnsworth, CountsForCharacterAndEffectiveSpeeds) {
  const struct {
    TimingCounts now;
    int character, effective;
    TimingCounts want;
  } cases[] = {
      // The standard proportions come back when both speeds are equal.
      {{2, 6, 2, 6, 14}, 18, 18, {2, 6, 2, 6, 14}},
      {{2, 6, 2, 19, 42}, 18, 18, {2, 6, 2, 6, 14}},
      // 18/10: 118 counts of gaps, 3/19 of them to each character gap.
      {{2, 6, 2, 6, 14}, 18, 10, {2, 6, 2, 19, 42}},
      {{2, 6, 2, 6, 14}, 20, 15, {2, 6, 2, 11, 27}},
      // Beyond 50 counts the elements go to whole-dit counts...
      {{2, 6, 2, 6, 14}, 20, 7, {1, 3, 1, 18, 40}},
      // ...and back to half dits where those fit again.
      {{1, 3, 1, 18, 40}, 20, 15, {2, 6, 2, 11, 27}},
      // A heavier dah keeps its weight.
      {{2, 8, 2, 6, 14}, 18, 10, {2, 8, 2, 17, 42}},
  };
  for (const auto& c : cases) {
    const auto got = farnsworth_counts(c.now, c.character, c.effective);
    ASSERT_TRUE(got) << c.character << "/" << c.effective;
    EXPECT_EQ(got->s, c.want.s) << c.character << "/" << c.effective;
    EXPECT_EQ(got->l, c.want.l);
    EXPECT_EQ(got->q, c.want.q);
    EXPECT_EQ(got->c, c.want.c) << c.character << "/" << c.effective;
    EXPECT_EQ(got->w, c.want.w) << c.character << "/" << c.effective;
    // Sent at the effective speed, the characters come at their own.
    EXPECT_EQ(character_speed(*got, c.effective), c.character) << c.character << "/" << c.effective;
  }
}

TEST(Farnsworth, SpeedsNoCountsReachAreRefused) {
  const TimingCounts standard;
  EXPECT_FALSE(farnsworth_counts(standard, 18, 19));  // effective above the characters'
  EXPECT_FALSE(farnsworth_counts(standard, 20, 6));   // gaps beyond 50 counts even in whole dits
  EXPECT_FALSE(farnsworth_counts(standard, 18, 0));
  EXPECT_EQ(lowest_effective_speed(standard, 18), 6);
  EXPECT_EQ(lowest_effective_speed(standard, 20), 7);
}

TEST(Farnsworth, SettingItChangesTheCountsAndTheSpeed) {
  timing_to_start();
  set_speed(18);
  SettingsChanged = false;
  ASSERT_EQ(character_speed_in_use(), 18);
  ASSERT_TRUE(set_effective_speed(10));
  EXPECT_TRUE(SettingsChanged);
  EXPECT_EQ(timing_count('c'), 19);
  EXPECT_EQ(timing_count('w'), 42);
  EXPECT_EQ(set_speed(-1), 10);
  EXPECT_EQ(character_speed_in_use(), 18);
  // One count: a minute / (180 counts x 10 wpm); a dit (2 counts) is the
  // dit of 18 wpm, 1.2 s / 18.
  EXPECT_EQ(count_length(), 71'590'800u / 180u / 10u);
  EXPECT_EQ(2 * count_length(), 79'544u);

  EXPECT_FALSE(set_effective_speed(19));
  EXPECT_EQ(timing_count('c'), 19);
  ASSERT_TRUE(set_effective_speed(18));  // back to standard gaps
  EXPECT_EQ(timing_count('c'), 6);
  EXPECT_EQ(timing_count('w'), 14);
  EXPECT_EQ(set_speed(-1), 18);
  timing_to_start();
}

}  // namespace
}  // namespace kesmo
