#include "morse/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "morse/code_table.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "signal/tone.h"
#include "support/sim.h"

namespace kesmo {
namespace {

struct HookCall {
  FineTime at;
  int kind;  // -1 off
};
std::vector<HookCall> hook_calls;
void record_on(int kind) { hook_calls.push_back({signal_time(), kind}); }
void record_off() { hook_calls.push_back({signal_time(), -1}); }

class Decoder : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    decoder_to_start();
    timing_to_start();
    set_signal_hooks(record_on, record_off);
    hook_calls.clear();
  }
  void TearDown() override { set_signal_hooks(nullptr, nullptr); }

  static void at(FineTime t) { test::sim().set_time(t); }
  static FineTime now() { return test::sim().now(); }

  // Key down for `mark` units, then up for `space` units (not yet sampled
  // again at the end), polling only at the transitions.
  static void key(std::uint32_t mark, std::uint32_t space) {
    key_down();
    test::sim().advance(mark);
    key_up();
    test::sim().advance(space);
  }

  // After the start sample, an "H" of 20 wpm dits and a word space train
  // the thresholds; the key is left down, a mark running.
  static void train(std::uint32_t dit = 71'590) {
    key_up();
    test::sim().advance(dit);
    for (int i = 0; i < 4; ++i) key(dit, dit);
    test::sim().advance(word_gap_threshold());
    EXPECT_EQ(decoder_poll(), 'H');
    EXPECT_EQ(decoder_poll(), ' ');
    key_down();
  }
};

TEST_F(Decoder, StartValuesAndTheFirstMarks) {
  EXPECT_EQ(dah_threshold(), 120'000u);
  EXPECT_EQ(short_mark_sum(), 60'000u);
  EXPECT_EQ(character_gap_threshold(), 100'000u);
  EXPECT_EQ(word_gap_threshold(), 260'000u);
  EXPECT_EQ(mark_ring()[0], 120'000u);
  EXPECT_EQ(mark_ring()[2], 100'000'000u);
  EXPECT_EQ(space_ring()[1], 60'000u);

  // The first sample records the whole fine time as a mark, in entry 0.
  key_up();
  EXPECT_EQ(mark_ring()[0], sim::SimMachine::DEFAULT_START);
  EXPECT_EQ(dah_threshold(), 1'120'000u);  // 120,000 is left in entry 1
  test::sim().advance(50'000);
  key_down();
  test::sim().advance(60'000);
  key_up();
  EXPECT_EQ(mark_ring()[1], 60'000u);
  EXPECT_EQ(dah_threshold(), 1'060'000u);
  EXPECT_EQ(short_mark_sum(), 1'060'000u);
  // One space so far (50,000) beside the 60,000 left in entry 1.
  EXPECT_EQ(character_gap_threshold(), 110'000u);
  EXPECT_EQ(word_gap_threshold(), (1'060'000u + 110'000u) * 13 / 8);

  test::sim().advance(70'000);
  key_down();
  test::sim().advance(65'000);
  key_up();
  EXPECT_EQ(dah_threshold(), 125'000u);
  EXPECT_EQ(character_gap_threshold(), 120'000u);  // 50,000 + 70,000
  EXPECT_EQ(word_gap_threshold(), 245'000u * 13 / 8);
  EXPECT_EQ(matching_speed(short_mark_sum()), 23u);
}

TEST_F(Decoder, ExactlyAIsADah) {
  train();
  const std::uint32_t a = dah_threshold();
  ASSERT_EQ(a, 2 * 71'590u);
  test::sim().advance(a - 1);  // below A: a dit (and A is not changed by it)
  key_up();
  test::sim().advance(71'590);
  key_down();
  test::sim().advance(a);
  key_up();
  EXPECT_EQ(decoder_pending_symbols(), ".-");
}

TEST_F(Decoder, ExactlyBEndsACharacter) {
  train();
  const std::uint32_t b = character_gap_threshold();
  ASSERT_EQ(b, 2 * 71'590u);
  test::sim().advance(71'590);
  key_up();  // a dit
  test::sim().advance(b - 1);
  EXPECT_EQ(decoder_poll(), -1);
  key_down();  // a space just under B: the same character goes on
  test::sim().advance(71'590);
  key_up();
  EXPECT_EQ(decoder_pending_symbols(), "..");
  test::sim().advance(b);
  key_down();  // a space of exactly B ends it
  EXPECT_EQ(decoder_pending_symbols(), ".. ");
  EXPECT_EQ(decoder_poll(), 'I');
  test::sim().advance(71'590);
  key_up();
  test::sim().advance(b - 1);
  EXPECT_EQ(decoder_poll(), -1);
  test::sim().advance(1);
  EXPECT_EQ(decoder_poll(), 'E');  // the pause alone ends it at B
}

TEST_F(Decoder, WordSpaceComesOnceAtC) {
  train();
  test::sim().advance(3 * 71'590);
  key_up();  // a dah
  const FineTime up = now();
  test::sim().advance(character_gap_threshold());
  EXPECT_EQ(decoder_poll(), 'T');
  const std::uint32_t c = word_gap_threshold();
  at(up + c - 1);
  EXPECT_EQ(decoder_poll(), -1);
  at(up + c);
  EXPECT_EQ(decoder_poll(), ' ');
  test::sim().advance(10'000'000);
  EXPECT_EQ(decoder_poll(), -1);
  EXPECT_EQ(decoder_poll(), -1);
}

TEST_F(Decoder, SevenElementsGiveZero) {
  train();
  for (int i = 0; i < 6; ++i) {
    test::sim().advance(71'590);
    key_up();
    EXPECT_EQ(decoder_poll(), -1);
    test::sim().advance(71'590);
    key_down();
  }
  test::sim().advance(71'590);
  key_up();
  EXPECT_EQ(decoder_poll(), 0);
  EXPECT_EQ(decoder_pending_symbols(), "");
  // The character end that follows has no elements before it: thrown away.
  test::sim().advance(character_gap_threshold());
  EXPECT_EQ(decoder_poll(), -1);
  EXPECT_EQ(decoder_pending_symbols(), "");
  test::sim().advance(word_gap_threshold());
  EXPECT_EQ(decoder_poll(), -1);  // and no word space: nothing was decoded
}

TEST_F(Decoder, SixElementsAreACharacter) {
  train();
  // "..--.." is "?".
  const char* pattern = "..--..";
  for (int i = 0; i < 6; ++i) {
    test::sim().advance(pattern[i] == '.' ? 71'590 : 3 * 71'590);
    key_up();
    test::sim().advance(71'590);
    if (i < 5) key_down();
  }
  test::sim().advance(character_gap_threshold());
  EXPECT_EQ(decoder_poll(), '?');
}

TEST_F(Decoder, SharedBracketPatternAlternates) {
  // Bring the bracket pair to its opening side, whatever ran before.
  while (decode_pattern("-.--.- ") != ')') {
  }
  train();
  std::string out;
  for (int n = 0; n < 2; ++n) {
    const char* pattern = "-.--.-";
    for (int i = 0; i < 6; ++i) {
      test::sim().advance(pattern[i] == '.' ? 71'590 : 3 * 71'590);
      key_up();
      test::sim().advance(i < 5 ? 71'590 : 3 * 71'590);
      key_down();
      const int r = decoder_poll();
      if (r > 0) out += static_cast<char>(r);
    }
  }
  EXPECT_EQ(out, "()");
}

TEST_F(Decoder, ResetClassifiesNothingOnTheNextSample) {
  train();
  // The key is down as a menu opens; it is released inside the menu.
  decoder_reset();
  test::sim().advance(5'000'000);
  key_up();
  EXPECT_EQ(decoder_pending_symbols(), "");
  EXPECT_EQ(mark_ring()[5], 5'000'000u);  // the long interval is recorded
  key_down();  // now alternating again
  test::sim().advance(71'590);
  key_up();
  EXPECT_EQ(decoder_pending_symbols(), ".");
}

TEST_F(Decoder, SamplesDriveTheSignalHooks) {
  key_up();
  const FineTime t0 = now();
  key_up();  // no change: nothing happens
  test::sim().advance(1'000);
  key_down();
  key_down();
  test::sim().advance(2'000);
  key_up();
  ASSERT_EQ(hook_calls.size(), 3u);
  EXPECT_EQ(hook_calls[0].kind, -1);
  EXPECT_EQ(hook_calls[0].at, t0);
  EXPECT_EQ(hook_calls[1].kind, 0);  // the sidetone takes the dah note
  EXPECT_EQ(hook_calls[1].at, t0 + 1'000);
  EXPECT_EQ(hook_calls[2].kind, -1);
  EXPECT_EQ(hook_calls[2].at, t0 + 3'000);
}

TEST_F(Decoder, FullQueueDropsTheOldest) {
  train();
  for (int i = 0; i < 150; ++i) key(71'590, 71'590);
  key_down();
  EXPECT_EQ(decoder_pending_symbols(), std::string(139, '.'));
}

TEST_F(Decoder, NextDeadline) {
  FineTime t;
  EXPECT_FALSE(decoder_next_deadline(t));
  train();
  EXPECT_FALSE(decoder_next_deadline(t));  // key down
  test::sim().advance(71'590);
  key_up();
  const FineTime up = now();
  ASSERT_TRUE(decoder_next_deadline(t));
  EXPECT_EQ(t, up + character_gap_threshold());
  at(t);
  EXPECT_EQ(decoder_poll(), 'E');
  ASSERT_TRUE(decoder_next_deadline(t));
  EXPECT_EQ(t, up + word_gap_threshold());
  at(t);
  EXPECT_EQ(decoder_poll(), ' ');
  EXPECT_FALSE(decoder_next_deadline(t));
  // A complete character still waiting in the queue is due at once.
  key_down();
  test::sim().advance(71'590);
  key_up();
  test::sim().advance(character_gap_threshold());
  key_down();
  ASSERT_TRUE(decoder_next_deadline(t));
  EXPECT_EQ(t, now());
}

// --- whole texts ---

const char* const TEXT =
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 NOW IS THE TIME FOR ALL GOOD MEN "
    "TO COME TO THE AID OF THE PARTY. CQ CQ CQ DE KESMO K. WHAT HATH GOD WROUGHT? "
    "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS, SPHINX OF BLACK QUARTZ JUDGE MY VOW. "
    "QTH IS BERLIN/BONN, RST 599 73 ES GL. MORSE CODE IS A METHOD USED IN TELECOMMUNICATION "
    "TO ENCODE TEXT CHARACTERS AS STANDARDIZED SEQUENCES OF TWO DIFFERENT SIGNAL DURATIONS; "
    "THE ELEMENTS ARE DOTS AND DASHES. VERY FEW WORDS: ZERO, ONE, TWO - THREE.";

struct Transition {
  FineTime at;
  bool down;
};

// Standard timing in units of one dit, each element stretched or shrunk by
// up to jitter_percent at random.
std::vector<Transition> key_text(const std::string& text, FineTime start, std::uint32_t dit,
                                 int jitter_percent, std::mt19937& rng) {
  std::uniform_int_distribution<int> spread(-jitter_percent * 100, jitter_percent * 100);
  auto length = [&](std::uint32_t dits) {
    const std::int64_t nominal = static_cast<std::int64_t>(dits) * dit;
    return static_cast<std::uint32_t>(nominal + nominal * spread(rng) / 10'000);
  };
  std::vector<Transition> out;
  FineTime t = start;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view p = pattern_of(static_cast<std::uint8_t>(text[i]));
    if (text[i] == ' ') continue;
    for (std::size_t e = 0; e + 1 < p.size(); ++e) {
      out.push_back({t, true});
      t += length(p[e] == '.' ? 1 : 3);
      out.push_back({t, false});
      const bool last = e + 2 == p.size();
      const bool word_end = i + 1 == text.size() || text[i + 1] == ' ';
      t += length(!last ? 1 : word_end ? 7 : 3);
    }
  }
  return out;
}

// The fewest edits that turn some suffix of `got` into `want`.
std::size_t edits_after_any_prefix(const std::string& got, const std::string& want) {
  std::vector<std::size_t> row(got.size() + 1, 0), next(got.size() + 1);
  for (std::size_t i = 1; i <= want.size(); ++i) {
    next[0] = i;
    for (std::size_t j = 1; j <= got.size(); ++j)
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (want[i - 1] == got[j - 1] ? 0 : 1)});
    row.swap(next);
  }
  return row[got.size()];
}

// Plays the transitions as the main loop meets them: it wakes at each line
// change (a little late) or at the decoder's deadline, samples the line and
// polls.
std::string decode(const std::vector<Transition>& keying, std::mt19937& rng) {
  std::uniform_int_distribution<std::uint32_t> late(0, 100);
  std::string out;
  std::size_t next = 0;
  bool down = false;
  int stalled = 0;
  for (;;) {
    const FineTime t = test::sim().now();
    if (down) key_down(); else key_up();
    const int r = decoder_poll();
    if (r >= 0) out += r == 0 ? '#' : static_cast<char>(r);

    FineTime deadline;
    const bool has_deadline = decoder_next_deadline(deadline);
    if (next == keying.size() && !has_deadline) break;
    FineTime wake = has_deadline ? deadline : t + 0x7FFF'FFFFu;
    if (next < keying.size()) {
      const FineTime edge = keying[next].at + late(rng);
      if (static_cast<std::int32_t>(edge - wake) < 0) wake = edge;
    }
    if (static_cast<std::int32_t>(wake - t) <= 0) {
      EXPECT_LT(++stalled, 3) << "no progress at " << t;
      if (stalled >= 3) break;
      wake = t;
    } else {
      stalled = 0;
    }
    test::sim().set_time(wake);
    while (next < keying.size() && static_cast<std::int32_t>(keying[next].at - wake) <= 0) down = keying[next++].down;
  }
  return out;
}

TEST_F(Decoder, WholeTextsAtSpeedsAndJitter) {
  const std::string text = TEXT;
  const std::size_t second_space = text.find(' ', text.find(' ') + 1);
  const std::string want = text.substr(second_space + 1) + " ";
  for (int wpm : {5, 15, 30, 50}) {
    for (int jitter : {0, 10, 20}) {
      SCOPED_TRACE(testing::Message() << wpm << " wpm, " << jitter << "% jitter");
      test::sim().reset();
      decoder_to_start();
      std::mt19937 rng(20'240'501u + static_cast<unsigned>(wpm * 100 + jitter));
      const std::uint32_t dit = 1'431'816u / static_cast<std::uint32_t>(wpm);  // 1.2 s / wpm
      const FineTime start = test::sim().now() + 2 * dit;
      const auto keying = key_text(text, start, dit, jitter, rng);
      const std::string got = decode(keying, rng);
      const std::size_t wrong = edits_after_any_prefix(got, want);
      EXPECT_LE(wrong * 100, want.size()) << "decoded: " << got;
      if (jitter == 0) {
        EXPECT_EQ(wrong, 0u) << "decoded: " << got;
      }
    }
  }
}

TEST_F(Decoder, ReadsWhatTheSenderSends) {
  // The sender's own marks, keyed back in: both follow the same hooks.
  set_signal_hooks(nullptr, nullptr);
  set_speed(25);
  std::vector<Transition> keying;
  static std::vector<Transition>* sink = nullptr;
  sink = &keying;
  set_signal_hooks([](int) { sink->push_back({signal_time(), true}); },
                   [] {
                     if (!sink->empty() && sink->back().down) sink->push_back({signal_time(), false});
                   });
  const std::string text = "CQ CQ DE KESMO = PSE K ";
  const FineTime start = test::sim().now();
  for (char ch : text) {
    send_character(static_cast<std::uint8_t>(ch));
    for (;;) {
      FineTime t;
      if (!sender_next_deadline(t)) break;
      if (static_cast<std::int32_t>(t - test::sim().now()) > 0) test::sim().set_time(t);
      sender_step();
    }
  }
  set_signal_hooks(record_on, record_off);
  test::sim().set_time(start - 1000);
  std::mt19937 rng(7);
  const std::string got = decode(keying, rng);
  EXPECT_EQ(edits_after_any_prefix(got, "DE KESMO = PSE K "), 0u) << got;
}

}  // namespace
}  // namespace kesmo
