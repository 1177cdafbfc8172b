/*
 * Checks how a tone frequency in Hz becomes a timer divisor, and how a chosen frequency and a
 * chosen note for the same tone give way to each other. Both live in global state, which is put
 * back before and after the tests.
 */
#include "learn/tone_frequency.h"

#include <gtest/gtest.h>

#include "signal/lines.h"
#include "signal/tone.h"

namespace kesmo {
namespace {

class ToneFrequency : public ::testing::Test {
 protected:
  void SetUp() override {
    lines_to_start();
    tone_frequencies_to_start();
  }
  void TearDown() override {
    lines_to_start();
    tone_frequencies_to_start();
  }
};

// The divisor is the PC timer's clock of 1,193,182 Hz divided by the frequency and rounded to
// nearest: 600 Hz gives 1988.6, so 1989. Going back can miss by a fraction, hence the tolerance of
// 1 Hz.
TEST_F(ToneFrequency, NearestDivisor) {
  const struct {
    int hz;
    std::uint16_t divisor;
  } cases[] = {{300, 3977}, {600, 1989}, {700, 1705}, {880, 1356}, {1500, 795}};
  for (const auto& c : cases) {
    EXPECT_EQ(divisor_for_hz(c.hz), c.divisor) << c.hz;
    EXPECT_NEAR(hz_for_divisor(c.divisor), c.hz, 1) << c.hz;
  }
}

TEST_F(ToneFrequency, SetsTheDivisorAndKeepsTheNote) {
  // One step outside the range at either end: both are refused, and the divisor of the start note
  // stays.
  EXPECT_FALSE(set_tone_hz(DIT_NOTE, 299));
  EXPECT_FALSE(set_tone_hz(DIT_NOTE, 1501));
  EXPECT_EQ(stored_note_divisor(DIT_NOTE), 1356);

  ASSERT_TRUE(set_tone_hz(DIT_NOTE, 700));
  EXPECT_EQ(stored_note_divisor(DIT_NOTE), 1705);
  EXPECT_EQ(note_text(DIT_NOTE), "5A");
  EXPECT_EQ(stored_note_divisor(DAH_NOTE), 1356);  // the other tone stays
  EXPECT_EQ(tone_hz(DIT_NOTE), 700);

  // A note chosen afterwards takes over, even the same note again.
  ASSERT_TRUE(set_note(DIT_NOTE, "5A"));
  EXPECT_EQ(stored_note_divisor(DIT_NOTE), 1356);
  // 0 means that no frequency was chosen and the note decides; the sounding frequency is then that
  // of the note, 880 Hz for 5A.
  EXPECT_EQ(tone_hz(DIT_NOTE), 0);
  EXPECT_EQ(tone_sounding_hz(DIT_NOTE), 880);
}

TEST_F(ToneFrequency, AStoredChoiceHoldsOnlyForItsNote) {
  // The stored note equals the note in force at the start, 5A, so the 600 Hz apply.
  apply_tone_frequency(DAH_NOTE, {600, "5A"});
  EXPECT_EQ(stored_note_divisor(DAH_NOTE), 1989);
  EXPECT_EQ(tone_hz(DAH_NOTE), 600);

  // The note was changed where frequencies are unknown: the note wins.
  lines_to_start();
  set_note(DAH_NOTE, "4A");
  apply_tone_frequency(DAH_NOTE, {600, "5A"});
  EXPECT_EQ(stored_note_divisor(DAH_NOTE), note_divisor("4A"));
  EXPECT_EQ(tone_hz(DAH_NOTE), 0);
}

}  // namespace
}  // namespace kesmo
