#include "shell/paddle_keying.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morse/decoder.h"
#include "morse/paddles.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "signal/lines.h"
#include "signal/tone.h"
#include "support/sim.h"

namespace kesmo {
namespace {

// The hooks as the sender's: each call with the time it was stamped with.
struct HookCall {
  FineTime at;
  int kind;  // 1 dit, 0 dah, -1 off
  friend bool operator==(const HookCall&, const HookCall&) = default;
};
std::vector<HookCall> calls;
void record_on(FineTime at, int kind, MarkSource) { calls.push_back({at, kind}); }
void record_off(FineTime at, MarkSource) { calls.push_back({at, -1}); }

std::string decoded_text;
void keep_decoded(int c) {
  if (c > 0) decoded_text += static_cast<char>(c);
}

class PaddleKeying : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    timing_to_start();
    decoder_to_start();
    lines_to_start();
    paddles_to_start();
    paddle_keying_to_start();
    set_signal_hooks(record_on, record_off);
    set_speed(20);  // a count 35,795 units: dit 71,590, dah 214,770
    count = count_length();
    calls.clear();
    decoded_text.clear();
  }
  void TearDown() override { set_signal_hooks(nullptr, nullptr); }

  // Lets `units` pass, feeding the paddles and polling the decoder once
  // every `step` units, as passes of the main loop would, however late.
  void run(std::uint32_t units, std::uint32_t step = 1'000) {
    for (std::uint32_t done = 0; done < units; done += step) {
      test::sim().advance(step);
      feed_paddles(test::sim().now(), keep_decoded);
      for (int c; (c = decoder_poll(test::sim().now())) != -1;) keep_decoded(c);
    }
  }

  std::uint32_t count = 0;
};

TEST_F(PaddleKeying, ElementsAtTheirExactTimesHoweverLateThePassesCome) {
  keyer_mode_setting('a');
  const FineTime t0 = test::sim().now();
  test::sim().hold(platform::LINE_LEFT_CTRL);  // dit side: two dits
  run(4 * count + 500, 7'919);
  test::sim().release(platform::LINE_LEFT_CTRL);
  run(80 * count, 7'919);
  const std::vector<HookCall> expected = {{t0, 1}, {t0 + 2 * count, -1}, {t0 + 4 * count, 1}, {t0 + 6 * count, -1}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(decoded_text, "I ");  // a word space after a long enough pause
}

TEST_F(PaddleKeying, SwappedSidesAndTheDecoderToldEachElement) {
  keyer_mode_setting('b');
  paddle_swap_setting('y');  // Left Ctrl now the dah side
  // Long as short as Short: only the keyer can tell a dah from a dit, and
  // the decoder takes each element as the keyer made it.
  set_timing_count('l', 2);
  test::sim().hold(platform::LINE_LEFT_CTRL);
  run(1'000);
  test::sim().release(platform::LINE_LEFT_CTRL);
  test::sim().hold(platform::LINE_RIGHT_CTRL);  // during the dah: a dit follows
  run(1'000);
  test::sim().release(platform::LINE_RIGHT_CTRL);
  run(80 * count);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, 0);
  EXPECT_EQ(calls[2].kind, 1);
  EXPECT_EQ(calls[1].at - calls[0].at, calls[3].at - calls[2].at);  // the same length
  EXPECT_EQ(decoded_text, "N ");
}

TEST_F(PaddleKeying, APaddleOnASerialPortIsSampled) {
  keyer_mode_setting('b');
  paddle_source_setting('2');
  EXPECT_TRUE(paddles_need_polling() == platform::serial().needs_polling(2));
  test::sim().set_cts(2, true);  // dah
  run(1'000);
  test::sim().set_dsr(2, true);  // squeezed in: dah dit ...
  run(1'000);
  test::sim().set_cts(2, false);
  test::sim().set_dsr(2, false);
  run(80 * count);
  EXPECT_EQ(decoded_text, "N ");
  // Keys on the keyboard do nothing meanwhile.
  test::sim().hold(platform::LINE_LEFT_CTRL);
  run(5 * count);
  test::sim().release(platform::LINE_LEFT_CTRL);
  run(80 * count);
  EXPECT_EQ(decoded_text, "N ");
}

TEST_F(PaddleKeying, WhatCameDuringAMenuIsNotKeying) {
  keyer_mode_setting('a');
  test::sim().hold(platform::LINE_RIGHT_CTRL);
  run(1'000);
  // A menu opens while the dah sounds; the paddle is let go and pressed
  // again inside it.
  test::sim().advance(100'000);
  test::sim().release(platform::LINE_RIGHT_CTRL);
  test::sim().advance(100'000);
  test::sim().hold(platform::LINE_LEFT_CTRL);
  test::sim().advance(400'000);
  calls.clear();
  skip_paddles(test::sim().now());
  EXPECT_EQ(calls, (std::vector<HookCall>{{test::sim().now(), -1}}));  // the dah ends, nothing else
  calls.clear();
  // The dit side held across the menu keys only when pressed anew.
  run(10 * count);
  EXPECT_TRUE(calls.empty());
  test::sim().release(platform::LINE_LEFT_CTRL);
  run(1'000);
  test::sim().hold(platform::LINE_LEFT_CTRL);
  run(1'000);
  test::sim().release(platform::LINE_LEFT_CTRL);
  run(80 * count);
  EXPECT_EQ(decoded_text, "E ");
}

TEST_F(PaddleKeying, APaddleKeyPressedToTypeIsNoKeying) {
  keyer_mode_setting('b');
  test::sim().hold(platform::LINE_LEFT_CTRL);
  run(1'000);
  test::sim().queue_key(3);  // Ctrl+C typed with it
  run(1'000);
  const FineTime typed_at = test::sim().now() - 1'000;
  test::sim().release(platform::LINE_LEFT_CTRL);
  run(80 * count);
  ASSERT_EQ(calls.size(), 2u);  // the dit cut short, nothing after
  EXPECT_EQ(calls[1], (HookCall{typed_at, -1}));
  EXPECT_EQ(decoded_text, "");
}

TEST_F(PaddleKeying, TheStraightKeyNeedsNoPaddles) {
  EXPECT_FALSE(paddles_in_use());
  keyer_mode_setting('a');
  EXPECT_TRUE(paddles_in_use());
  paddle_source_setting('1');
  EXPECT_EQ(paddles_need_polling(), platform::serial().needs_polling(1));
  FineTime at = 0;
  EXPECT_FALSE(paddles_next_deadline(at));
}

}  // namespace
}  // namespace kesmo
