/*
 * Checks the tone generator through the events it sends to a simulated speaker: single tones, note
 * names turned into timer divisors, sweeps and the error buzz. Whether a tone counts as on is kept
 * apart from whether the speaker sounds, and the sound switch acts between the two. Sweeps and the
 * buzz also take up simulated time, so those tests compare the clock before and after.
 */
#include "signal/tone.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"
#include "screen/keyboard.h"
#include "support/sim.h"

namespace kesmo {
namespace {

using Kind = sim::SignalEvent::Kind;

class Tone : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    tone_to_start();
    // A waiting key suppresses sweeps, so the queue must be empty at the start.
    while (read_key_if_ready() != 0) {
    }
  }
  // Taking the events also removes them, so each call returns just those since the last.
  static std::vector<sim::SignalEvent> signals() { return test::sim().take_signals(); }
};

TEST_F(Tone, DefaultDivisorAndOneCallPerChange) {
  // Zero selects the default divisor, so the next call asks for the same pitch and sends nothing.
  tone_on(0);
  tone_on(DEFAULT_DIVISOR);
  auto s = signals();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, Kind::ToneOn);
  EXPECT_EQ(s[0].value, 1'331u);
  EXPECT_EQ(s[0].at, sim::SimMachine::DEFAULT_START);

  tone_on(1'356);  // retuned, not switched off in between
  s = signals();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, Kind::ToneOn);
  EXPECT_EQ(s[0].value, 1'356u);

  tone_off();
  tone_off();
  s = signals();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, Kind::ToneOff);
  EXPECT_FALSE(tone_is_on());
  EXPECT_FALSE(test::sim().tone_sounding());
}

TEST_F(Tone, SilentToneStillCountsAsOn) {
  EXPECT_EQ(sound_switch('n'), 'y');
  EXPECT_EQ(sound_switch(-1), 'n');
  tone_on(2'000);
  EXPECT_TRUE(tone_is_on());
  EXPECT_TRUE(signals().empty());
  sound_switch('y');
  tone_on(2'000);  // same pitch: nothing to do, stays silent as on the PC
  EXPECT_TRUE(signals().empty());
  tone_off();
  EXPECT_FALSE(tone_is_on());
  EXPECT_TRUE(signals().empty());
}

TEST_F(Tone, SwitchingOffWhileSoundingSilencesTheNextRetune) {
  tone_on(1'000);
  sound_switch('n');
  tone_on(1'100);
  auto s = signals();
  // The first event is the tone at 1,000. Retuning with the switch off sends a ToneOff instead of
  // a new pitch, which leaves nothing for tone_off() to send.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].kind, Kind::ToneOff);
  tone_off();
  EXPECT_TRUE(signals().empty());
}

// A change goes to the speaker at the time it belongs to, else now.
TEST_F(Tone, StampedWithTheTimeItIsGiven) {
  test::sim().set_time(5'000);
  tone_on(4'321, 1'500);
  tone_off();
  auto s = signals();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].at, 4'321u);
  EXPECT_EQ(s[1].at, 5'000u);
}

// A missing octave counts as 5 and a missing letter as A. Each octave halves the octave 0 divisor,
// rounding by the last bit shifted out: 5A is 43,388 / 32 = 1,355, plus 1. Octaves begin at A
// flat, so 0G# lies twelve semitones above 0Ab and has half its divisor.
TEST_F(Tone, NoteDivisors) {
  const struct {
    const char* text;
    std::uint16_t divisor;
  } cases[] = {
      {"5A", 1'356},  {"A", 1'356},   {"mA", 1'356},  {"", 1'356},     {"4A", 2'712},
      {"0A", 43'388}, {"1A", 21'694}, {"1Ab", 22'984}, {"0Ab", 45'968}, {"5Ab", 1'437},
      {"0G#", 22'984}, {"5G#", 718},  {"0Ab", 45'968}, {"0G", 24'351}, {"0c", 36'485},
      {"0Cs", 34'437}, {"0Cn", 36'485}, {"0C ", 36'485}, {"0B!", 40'953}, {"0Bf", 40'953},
      {"0C+", 34'437},  // any other modifier below 128 sharpens
      {"0C\xE9", 38'655},  // and one of 128 or more flattens
      {"5C#", 34'437 / 32 + ((34'437 >> 4) & 1)},
      {"9A", 43'388 / 512 + ((43'388 >> 8) & 1)},
      {"0h", 27'333},  // "h" is code 104: 104 % 12 = 8, index 9
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(note_divisor(c.text), c.divisor);
  }
}

TEST_F(Tone, TweetsHandTheirScheduleToTheSpeakerAndWaitItOut) {
  const FineTime start = test::sim().now();
  tone_on(1'000);
  signals();
  tweet_up();
  auto s = signals();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, Kind::ToneOff);  // a sweep ends any tone first
  EXPECT_EQ(s[1].kind, Kind::Sweep);
  EXPECT_EQ(s[1].value, 88u);
  EXPECT_FALSE(tone_is_on());
  // Period 44 falling to 14: the sweep lasts the sum of its squares.
  std::uint32_t total = 0;
  // Each half-cycle adds 3,449 and the period drops by one per 10,000 gathered: 88 * 3,449 =
  // 303,512, so 30 drops take 44 to 14.
  int period = 44, acc = 0;
  for (int i = 0; i < 88; ++i) {
    total += static_cast<std::uint32_t>(period * period);
    acc += 3'449;
    if (acc >= 10'000) --period, acc -= 10'000;
  }
  EXPECT_EQ(period, 14);
  const std::uint32_t elapsed = test::sim().now() - start;
  EXPECT_GE(elapsed, total);
  // The wait ends at the first pass that finds the time up, so it overshoots by less than one
  // pass.
  EXPECT_LT(elapsed, total + test::sim().pass());

  tweet_down();
  s = signals();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].value, 49u);

  tweet_down_up();
  s = signals();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].value, 49u);
  EXPECT_EQ(s[1].value, 88u);
}

// Records the schedule the speaker is handed.
class ScheduleSpeaker : public platform::Speaker {
 public:
  void tone_on(FineTime, std::uint16_t) override {}
  void tone_off(FineTime) override {}
  void sweep(FineTime, std::span<const std::uint32_t> half_cycles) override {
    // The span does not own its data, so the values are copied for the check after the call.
    schedule.assign(half_cycles.begin(), half_cycles.end());
  }
  std::vector<std::uint32_t> schedule;
};

TEST_F(Tone, SweepSchedule) {
  ScheduleSpeaker speaker;
  platform::Machine m;
  m.clock = &test::sim();
  m.keyboard = &test::sim();
  m.speaker = &speaker;
  platform::install(m);
  // Six half-cycles starting at period 3; 5,000 is half of the 10,000 that makes a step. The
  // periods are 3, 3, 5, 5, 7, 7, and each entry is a period squared.
  sweep(6, 3, 2, 5'000);
  // Put the simulated machine back before the local speaker goes out of scope.
  test::sim().install();
  // The period steps by 2 every second half-cycle.
  EXPECT_EQ(speaker.schedule, (std::vector<std::uint32_t>{9, 9, 25, 25, 49, 49}));
}

TEST_F(Tone, SilentOrKeyWaitingMakesNoSound) {
  sound_switch('n');
  const FineTime start = test::sim().now();
  tweet_up();
  sweep(10, 5, 1, 100);
  EXPECT_TRUE(signals().empty());
  // A suppressed sweep returns at once, without waiting out its length.
  EXPECT_EQ(test::sim().now(), start);
  // With the switch on again, the waiting key alone accounts for the silence.
  sound_switch('y');
  test::sim().queue_key('x');
  tweet_up();
  tweet_down();
  EXPECT_TRUE(signals().empty());
  EXPECT_EQ(test::sim().now(), start);
}

TEST_F(Tone, ErrorBuzzIdlesForItsLength) {
  const FineTime start = test::sim().now();
  error_buzz();
  auto s = signals();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, Kind::ToneOn);
  EXPECT_EQ(s[0].value, 10'648u);
  EXPECT_EQ(s[0].at, start);
  EXPECT_EQ(s[1].kind, Kind::ToneOff);
  EXPECT_GE(s[1].at - start, BUZZ_LENGTH);
  EXPECT_LT(s[1].at - start, BUZZ_LENGTH + test::sim().pass());
  // The time passes in waits on the machine, not in a loop that merely reads the clock.
  EXPECT_GT(test::sim().waits(), 0u);
}

TEST_F(Tone, ErrorBuzzTakesItsTimeEvenSilent) {
  sound_switch('n');
  const FineTime start = test::sim().now();
  error_buzz();
  EXPECT_TRUE(signals().empty());
  // Unlike a sweep, the buzz keeps its full delay when the switch is off.
  EXPECT_GE(test::sim().now() - start, BUZZ_LENGTH);
}

}  // namespace
}  // namespace kesmo
