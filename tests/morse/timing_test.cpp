/*
 * Checks how the length of one count follows from the chosen speed and the timing counts. K, the
 * length at 1 wpm, is 71,590,800 divided by the counts in "PARIS ", and selecting a speed divides
 * K by it unless a length is remembered for that speed. The functions share one state, so the
 * fixture resets it before each test.
 */
#include "morse/timing.h"

#include <gtest/gtest.h>

#include "base/settings_changed.h"

namespace kesmo {
namespace {

class Timing : public ::testing::Test {
 protected:
  void SetUp() override {
    timing_to_start();
    clear_settings_changed();
  }
};

TEST_F(Timing, StartState) {
  EXPECT_EQ(count_length_at_one_wpm(), 715'908u);
  EXPECT_EQ(current_speed(), 15);
  // 715,908 / 15 is 47,727.2; the fraction is dropped.
  EXPECT_EQ(count_length(), 47'727u);
  const std::int16_t expected[] = {2, 6, 2, 6, 14};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(timing_count(TIMING_LETTERS[i]), expected[i]);
  EXPECT_EQ(timing_count('L'), 6);  // letters fold to lower case
  EXPECT_FALSE(settings_changed());
}

TEST_F(Timing, CountLengthsAtSpeeds) {
  const struct {
    std::int16_t wpm;
    std::uint32_t length;
  } cases[] = {{1, 715'908}, {15, 47'727}, {20, 35'795}, {50, 14'318}};
  for (const auto& c : cases) {
    timing_to_start();
    set_speed(c.wpm);
    EXPECT_EQ(count_length(), c.length) << c.wpm;
  }
}

TEST_F(Timing, ChangingACountChangesKButNotTheLengthInUse) {
  // The word grows from 100 to 110 counts, so one more unit of s weighs ten times in it.
  set_timing_count('s', 3);
  EXPECT_TRUE(settings_changed());
  EXPECT_EQ(timing_count('s'), 3);
  EXPECT_EQ(count_length_at_one_wpm(), 650'825u);  // 71,590,800 / 110
  // Still 715,908 / 15: a new K reaches the length in use only with a later speed selection or
  // correction.
  EXPECT_EQ(count_length(), 47'727u);
  // A speed without a remembered length takes the new K.
  set_speed(10);
  EXPECT_EQ(count_length(), 65'082u);
}

TEST_F(Timing, CountsOutOfRangeOrUnchangedAreIgnored) {
  set_timing_count('w', 0);
  set_timing_count('w', -3);
  set_timing_count('w', 14);
  EXPECT_EQ(timing_count('w'), 14);
  EXPECT_FALSE(settings_changed());
  set_timing_count('x', 9);  // the spare slot
  EXPECT_EQ(timing_count('x'), 9);
  EXPECT_EQ(count_length_at_one_wpm(), 715'908u);
}

TEST_F(Timing, ReadingAndSpeedZeroChangeNothing) {
  set_speed(20);
  clear_settings_changed();
  EXPECT_EQ(set_speed(51), 20);
  EXPECT_EQ(set_speed(-1), 20);
  EXPECT_FALSE(settings_changed());
  // A request for 0 keeps the speed but is remembered as a request: it marks the settings once, a
  // second 0 does not, and choosing 20 again does.
  EXPECT_EQ(set_speed(0), 20);
  EXPECT_EQ(set_speed(-1), 20);
  EXPECT_EQ(count_length(), 35'795u);
  EXPECT_TRUE(settings_changed());  // once for the request for 0
  clear_settings_changed();
  set_speed(0);
  EXPECT_FALSE(settings_changed());
  set_speed(20);  // first selection after the request for 0
  EXPECT_TRUE(settings_changed());
}

TEST_F(Timing, SelectionMarksSettingsChanged) {
  set_speed(15);  // the first selection after start, though nothing differs
  EXPECT_TRUE(settings_changed());
  clear_settings_changed();
  set_speed(15);
  EXPECT_FALSE(settings_changed());
  set_speed(16);
  EXPECT_TRUE(settings_changed());
}

TEST_F(Timing, SpeedSelectionRestartsTheCorrection) {
  set_correction_restart(false);
  set_speed(-1);
  EXPECT_FALSE(correction_restart_pending());
  set_speed(22);
  EXPECT_TRUE(correction_restart_pending());
}

TEST_F(Timing, SpeedMemoryKeepsACorrectedLength) {
  set_speed(20);
  set_count_length(36'000);  // as the sender's correction would
  set_speed(25);
  // Nothing is remembered for 25 yet, so it gets 715,908 / 25 = 28,636, while 36,000 stays stored
  // for 20.
  EXPECT_EQ(count_length(), 28'636u);
  set_speed(20);
  EXPECT_EQ(count_length(), 36'000u);
  set_speed(25);
  EXPECT_EQ(count_length(), 28'636u);
}

TEST_F(Timing, MatchingSpeed) {
  // Two dits of 20 wpm.
  EXPECT_EQ(matching_speed(143'182), 20u);
  EXPECT_EQ(matching_speed(2 * 2 * 47'727), 15u);  // two dits of 15 wpm
  EXPECT_EQ(matching_speed(2 * 14'318 * 2), 50u);
  // A length too long for any speed and a length of zero both answer 0 rather than a speed.
  EXPECT_EQ(matching_speed(0xFFFF'FFFFu), 0u);
  EXPECT_EQ(matching_speed(0), 0u);
  // A result of 0 selects nothing.
  set_speed(18);
  set_speed(static_cast<std::int16_t>(matching_speed(0xFFFF'FFFFu)));
  EXPECT_EQ(current_speed(), 18);
}

}  // namespace
}  // namespace kesmo
