#include "shell/keying.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morse/decoder.h"
#include "morse/paddles.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "screen/keyboard.h"
#include "shell/paddle_keying.h"
#include "signal/lines.h"
#include "signal/tone.h"
#include "support/sim.h"

namespace kesmo {
namespace {

constexpr std::uint32_t DIT = 71'590;  // 20 wpm

struct HookCall {
  FineTime at;
  bool on;
  friend bool operator==(const HookCall&, const HookCall&) = default;
};
std::vector<HookCall> hooks;
std::string decoded;

class Keying : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    lines_to_start();
    timing_to_start();
    set_speed(20);
    decoder_to_start();
    keying_to_start();
    paddles_to_start();
    paddle_keying_to_start();
    set_signal_hooks([](FineTime at, int, MarkSource) { hooks.push_back({at, true}); },
                     [](FineTime at, MarkSource) { hooks.push_back({at, false}); });
    hooks.clear();
    decoded.clear();
  }
  void TearDown() override {
    set_signal_hooks(nullptr, nullptr);
    test::sim().reset();
  }

  static FineTime now() { return test::sim().now(); }
  static void feed() {
    feed_keying(now(), [](int c) { decoded += c == 0 ? '#' : static_cast<char>(c); });
  }
  // Right Shift down for `mark`, then up for `space`; nobody looks meanwhile.
  static void key(std::uint32_t mark, std::uint32_t space) {
    test::sim().hold(SHIFT_RIGHT);
    test::sim().advance(mark);
    test::sim().release(SHIFT_RIGHT);
    test::sim().advance(space);
  }
};

// Keyed while the program was busy elsewhere (a buzz, a message): fed at
// once afterwards, every edge still counts at the time it happened, and a
// word space that passed meanwhile is not lost.
TEST_F(Keying, EdgesCountAtTheirOwnTimeHoweverLateTheyAreFed) {
  const FineTime t0 = now();
  key(DIT, 7 * DIT);        // E and a word gap
  key(3 * DIT, 3 * DIT);    // T
  key(3 * DIT, DIT);        // N: -.
  key(DIT, 0);
  feed();
  EXPECT_EQ(decoded, "E T");
  ASSERT_EQ(hooks.size(), 8u);
  EXPECT_EQ(hooks[0], (HookCall{t0, true}));
  EXPECT_EQ(hooks[1], (HookCall{t0 + DIT, false}));
  EXPECT_EQ(hooks[2], (HookCall{t0 + 8 * DIT, true}));
  EXPECT_EQ(hooks[7], (HookCall{t0 + 19 * DIT, false}));
  test::sim().advance(3 * DIT);
  feed();
  EXPECT_EQ(decoder_poll(now()), 'N');
}

TEST_F(Keying, APressThatTypesAKeyIsNoMark) {
  key(DIT, 3 * DIT);
  feed();
  // Right Shift+A: the release comes as the key is typed, the real one is
  // no edge of its own.
  test::sim().hold(SHIFT_RIGHT);
  test::sim().advance(DIT / 2);
  const FineTime typed = now();
  test::sim().queue_key('A');
  test::sim().advance(3 * DIT);
  test::sim().release(SHIFT_RIGHT);
  feed();
  EXPECT_EQ(decoded, "E");
  EXPECT_EQ(hooks.back(), (HookCall{typed, false}));
  EXPECT_EQ(decoder_pending_symbols(), "");
  test::sim().advance(10 * DIT);
  EXPECT_EQ(decoder_poll(now()), ' ');  // the word space after E, and nothing else
  EXPECT_EQ(decoder_poll(now()), -1);
  // Keying goes on as before.
  key(DIT, 3 * DIT);
  feed();
  EXPECT_EQ(decoder_poll(now()), 'E');
}

TEST_F(Keying, OnlyTheChosenLineKeys) {
  test::sim().hold(SHIFT_LEFT | SHIFT_CTRL);
  test::sim().advance(DIT);
  test::sim().release(SHIFT_LEFT | SHIFT_CTRL);
  feed();
  EXPECT_TRUE(hooks.empty());
  keying_source_setting('l');
  key(DIT, 0);  // Right Shift now
  test::sim().hold(SHIFT_LEFT);
  test::sim().advance(DIT);
  test::sim().release(SHIFT_LEFT);
  feed();
  EXPECT_EQ(hooks.size(), 2u);
}

// What is keyed inside a menu is not keying; the line's state is kept, so
// a key held through the menu ends without a mark.
TEST_F(Keying, SkippedEdgesMakeNoMarks) {
  key(DIT, DIT);
  test::sim().hold(SHIFT_RIGHT);
  skip_keying();
  test::sim().advance(5 * DIT);
  key(DIT, DIT);  // (a release first: the key was held)
  skip_keying();
  test::sim().advance(DIT);
  test::sim().release(SHIFT_RIGHT);
  test::sim().advance(10 * DIT);
  feed();
  EXPECT_TRUE(hooks.empty());
  EXPECT_EQ(decoder_poll(now()), -1);
  key(3 * DIT, 3 * DIT);
  feed();
  EXPECT_EQ(decoder_poll(now()), 'T');
}

// Carrier detect of a serial port: its edges as the driver timed them.
TEST_F(Keying, CarrierEdgesCountAtTheirOwnTime) {
  keying_source_setting('1');
  const FineTime t0 = now();
  test::sim().set_carrier(1, true);
  test::sim().advance(DIT);
  test::sim().set_carrier(1, false);
  test::sim().advance(3 * DIT);
  feed();
  EXPECT_EQ(hooks, (std::vector<HookCall>{{t0, true}, {t0 + DIT, false}}));
  EXPECT_EQ(decoder_poll(now()), 'E');
}

// With a keyer chosen, the keying key still keys, as it is held, where the
// paddle's contacts are other keys; where it is one of them, the keyer has
// it and times the element itself (a dit of DIT, a dah of 3 DIT).
TEST_F(Keying, BesideAKeyerTheKeyingKeyKeysWhereThePaddlesAreOtherKeys) {
  constexpr std::uint32_t DAH = 3 * DIT;
  const struct {
    char source;
    std::uint16_t key;
    char paddles;
    std::uint32_t held;
    std::uint32_t mark;  // as it reaches the outputs
    int letter;
  } cases[] = {
      {'r', SHIFT_RIGHT, 'c', DAH - DIT / 2, DAH - DIT / 2, 'T'},  // Right Shift beside a paddle on Ctrl
      {'a', SHIFT_ALT, 's', DAH - DIT / 2, DAH - DIT / 2, 'T'},    // Alt beside a paddle on Shift
      {'r', SHIFT_RIGHT, '1', DAH - DIT / 2, DAH - DIT / 2, 'T'},  // beside a paddle on COM1
      {'r', SHIFT_RIGHT, 's', DAH - DIT / 2, DAH, 'T'},            // Right Shift is the dah paddle
      {'l', SHIFT_LEFT, 's', DIT + DIT / 2, DIT, 'E'},             // Left Shift is the dit paddle
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.source) + c.paddles);
    decoder_to_start();
    keyer_mode_setting('b');
    keying_source_setting(c.source);
    paddle_source_setting(c.paddles);
    feed();
    hooks.clear();
    const FineTime t0 = now();
    test::sim().hold(c.key);
    test::sim().advance(c.held);
    test::sim().release(c.key);
    test::sim().advance(4 * DIT);
    feed();
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0], (HookCall{t0, true}));
    EXPECT_EQ(hooks[1], (HookCall{t0 + c.mark, false}));
    test::sim().advance(10 * DIT);
    feed();
    EXPECT_EQ(decoder_poll(now()), c.letter);
    skip_keying();
  }
}

}  // namespace
}  // namespace kesmo
