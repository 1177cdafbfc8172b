/*
 * Presses the diagnostic control keys and compares the screen rows on which their figures appear.
 * The fixture fills rows 16 to 22 with x first, so a comparison of a whole row also shows that
 * nothing beyond the figures was overwritten. Most tests move the simulated clock by hand; the two
 * for the measuring loops install a clock that advances each time it is read, which makes every
 * gap known in advance.
 */
#include "menus/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "morse/decoder.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "screen/video.h"
#include "support/sim.h"

namespace kesmo {
namespace {

// A control key's code is the letter's place in the alphabet: K is 11, L is 12.
constexpr KeyCode CTRL_K = 11;
constexpr KeyCode CTRL_L = 12;

// A clock that moves by `step` on every reading, and once by `jump`, after
// reading number `jump_after`: what the two measuring loops are for.
class SteppingClock final : public platform::Clock {
 public:
  SteppingClock(FineTime start, std::uint32_t step, std::uint32_t jump, int jump_after)
      : t_(start), step_(step), jump_(jump), jump_after_(jump_after) {}
  // Returns the time from before the step, so a jump shows up only in the next reading. Readings
  // are numbered from 0: with jump_after 2,000 the long gap lies between readings 2,000 and 2,001.
  FineTime now() override {
    const FineTime t = t_;
    t_ += readings_++ == jump_after_ ? jump_ : step_;
    return t;
  }
  // Waiting takes no time here; only readings move the clock, which keeps the gaps exact.
  void wait(std::uint32_t) override {}
  int readings() const { return readings_; }

 private:
  FineTime t_;
  std::uint32_t step_, jump_;
  int jump_after_;
  int readings_ = 0;
};

class Diagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init(false);
    diagnostics_to_start();
    decoder_to_start();
    timing_to_start();
    sender_to_start();
    // Something to write over, and a cursor the figures must not move.
    set_colour_item(0);
    for (int row = 16; row <= 22; ++row) fill_rect(0, row, 79, row, 'x');
    set_position(7, 3);
  }
  // A test may have installed a clock that lived on its own stack and is gone by now, so the
  // simulated machine goes back in.
  void TearDown() override { test::sim().install(); }

  // The simulated machine with another clock.
  static void use_clock(platform::Clock& clock) {
    // Only the clock differs; display, keyboard and memory stay simulated, so row() still sees
    // what is written.
    platform::Machine m;
    m.clock = &clock;
    m.display = &test::sim();
    m.keyboard = &test::sim();
    m.memory = &test::sim();
    platform::install(m);
  }

  static std::string row(int r) {
    refresh_screen();
    std::string out;
    for (int c = 0; c < 80; ++c) out += static_cast<char>(test::sim().char_at(c, r));
    return out;
  }
  // The text must not exceed 80 characters, or the unsigned subtraction wraps to a huge length.
  static std::string pad(std::string text) { return text + std::string(80 - text.size(), 'x'); }
};

TEST_F(Diagnostics, StopwatchMeasuresBetweenPresses) {
  test::sim().set_time(1'073'741'824);
  EXPECT_TRUE(diagnostic_key(KEY_CTRL_T));
  EXPECT_EQ(row(17), pad(" 1073741824"));  // the reference starts at 0

  EXPECT_TRUE(diagnostic_key(KEY_CTRL_T));
  EXPECT_EQ(row(17), pad("          0"));

  test::sim().advance(FINE_UNITS_PER_SECOND);
  EXPECT_TRUE(diagnostic_key(KEY_CTRL_T));
  EXPECT_EQ(row(17), pad("    1193180"));

  // Across the wrap of the fine time.
  test::sim().set_time(test::sim().now() + 0xFFFF'FFF0u + 0x20u);
  // The two constants add up to 16 modulo 2^32, so the time goes back past the reference or wraps,
  // yet the unsigned difference is 16.
  EXPECT_TRUE(diagnostic_key(KEY_CTRL_T));
  EXPECT_EQ(row(17), pad("         16"));

  int column = 0, r = 0;
  get_cursor(column, r);
  EXPECT_EQ(column, 7);
  EXPECT_EQ(r, 3);
}

TEST_F(Diagnostics, FineTimeStepsShowTheCostOfAReadingAndTheLongestGap) {
  SteppingClock clock(4'000'000'000u, 3, 5'000, 2'000);
  use_clock(clock);
  EXPECT_TRUE(diagnostic_key(KEY_CTRL_U));
  // 4,001 readings enclose 4,000 gaps: one of 5,000 units, the others of 3.
  EXPECT_EQ(clock.readings(), 4'001);
  EXPECT_EQ(row(19), pad("          3        5000 "));

  // Ctrl-T measures from the loop's last reading.
  EXPECT_TRUE(diagnostic_key(KEY_CTRL_T));
  EXPECT_EQ(row(17), pad("          3"));
}

TEST_F(Diagnostics, CounterStepsAreSixteenBitsWide) {
  // 70,000 units between two readings is 4,464 counter steps modulo 65,536.
  SteppingClock clock(65'000, 7, 70'000, 1'000);
  use_clock(clock);
  EXPECT_TRUE(diagnostic_key(KEY_CTRL_Y));
  EXPECT_EQ(row(20), pad("          7        4464"));

  // The counter counts down within each 65,536-unit tick.
  test::sim().install();
  // The low 16 bits are 0x10, and 0x10000 - 0x10 = 0xFFF0. The simulated clock has to be back
  // first, as the stepping one would move with every reading.
  test::sim().set_time(0x0001'0010u);
  EXPECT_EQ(timer_counter(), 0xFFF0u);
  test::sim().set_time(0x0002'0000u);
  EXPECT_EQ(timer_counter(), 0u);
}

TEST_F(Diagnostics, SenderFiguresAreTheCountLengthAndTheLastCorrectionInterval) {
  set_speed(20);
  EXPECT_TRUE(diagnostic_key(CTRL_K));
  char expected[40];
  std::snprintf(expected, sizeof expected, "%11u %6u %11u ", static_cast<unsigned>(count_length()), 0u, 0u);
  // No correction interval has completed yet, so the last two figures are 0.
  EXPECT_EQ(row(18), pad(expected));

  // Send until a correction interval completes, each wake-up a little late.
  for (int word = 0; word < 4; ++word) {
    for (const char* c = "PARIS "; *c; ++c) {
      ASSERT_EQ(send_character(static_cast<std::uint8_t>(*c)), 1);
      FineTime at;
      while (sender_next_deadline(at)) {
        // The signed difference still orders the times when they wrap. A deadline already passed
        // leaves the clock alone, so it never runs backwards; otherwise the wake-up comes 2,000
        // units, about 1.7 ms, late.
        if (static_cast<std::int32_t>(at - test::sim().now()) > 0) test::sim().set_time(at + 2'000);
        sender_step();
      }
    }
  }
  const SenderStatistics statistics = sender_statistics();
  // Without a completed interval the second check would only repeat the zeros of the first.
  ASSERT_GT(statistics.counts, 0u);
  EXPECT_TRUE(diagnostic_key(CTRL_K));
  std::snprintf(expected, sizeof expected, "%11u %6u %11u ", static_cast<unsigned>(count_length()),
                static_cast<unsigned>(statistics.counts), static_cast<unsigned>(statistics.elapsed));
  EXPECT_EQ(row(18), pad(expected));
}

TEST_F(Diagnostics, DecoderFigureIsThePendingSymbolsInForty) {
  EXPECT_TRUE(diagnostic_key(CTRL_L));
  EXPECT_EQ(row(21), pad(std::string(40, ' ')));

  key_up(test::sim().now());  // the first sample: a long mark, classified as nothing
  test::sim().advance(50'000);
  // Two marks follow, of 60,000 and 2,000,000 units, about 50 ms and 1.7 s, with a gap of 50,000
  // before each.
  key_down(test::sim().now());
  test::sim().advance(60'000);
  key_up(test::sim().now());
  test::sim().advance(50'000);
  key_down(test::sim().now());
  test::sim().advance(2'000'000);
  key_up(test::sim().now());
  const std::string pending = decoder_pending_symbols();
  // An empty string would make the last comparison the same as the blank one above.
  ASSERT_FALSE(pending.empty());
  EXPECT_TRUE(diagnostic_key(CTRL_L));
  EXPECT_EQ(row(21), pad(pending + std::string(40 - pending.size(), ' ')));
}

TEST_F(Diagnostics, OtherKeysAreNotTaken) {
  const std::string before = row(17);
  // A false answer means the key was not taken. The plain letters t and K are here because only
  // their control codes belong to the diagnostics.
  for (KeyCode key : {KeyCode{'t'}, KeyCode{'K'}, KEY_CTRL_C, KEY_ENTER, KEY_CTRL_R, KeyCode{0}, KEY_F1})
    EXPECT_FALSE(diagnostic_key(key)) << key;
  for (int r = 16; r <= 22; ++r) EXPECT_EQ(row(r), std::string(80, 'x')) << r;
}

}  // namespace
}  // namespace kesmo
