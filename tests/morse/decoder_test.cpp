#include "morse/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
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
void record_on(FineTime at, int kind, MarkSource) { hook_calls.push_back({at, kind}); }
void record_off(FineTime at, MarkSource) { hook_calls.push_back({at, -1}); }

class Decoder : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    decoder_to_start();
    timing_to_start();
    set_speed(20);
    set_signal_hooks(record_on, record_off);
    hook_calls.clear();
  }
  void TearDown() override { set_signal_hooks(nullptr, nullptr); }

  static void at(FineTime t) { test::sim().set_time(t); }
  static FineTime now() { return test::sim().now(); }

  // Key down for `mark` units, then up for `space` units (not yet sampled
  // again at the end), polling only at the transitions.
  static void key(std::uint32_t mark, std::uint32_t space) {
    key_down(test::sim().now());
    test::sim().advance(mark);
    key_up(test::sim().now());
    test::sim().advance(space);
  }

  // After the start sample, an "H" of 20 wpm dits and a word space train
  // the thresholds; the key is left down, a mark running.
  static void train(std::uint32_t dit = 71'590) {
    key_up(test::sim().now());
    test::sim().advance(dit);
    for (int i = 0; i < 4; ++i) key(dit, dit);
    test::sim().advance(word_gap_threshold());
    EXPECT_EQ(decoder_poll(test::sim().now()), 'H');
    EXPECT_EQ(decoder_poll(test::sim().now()), ' ');
    key_down(test::sim().now());
  }
};

// --- keyed texts ---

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

// How a hand keys, in dits; a gap given as a range is drawn from it (and
// not jittered further).
struct Style {
  int wpm = 20;
  int later_wpm = 0;  // from the middle of the text on, when not 0
  int dah_tenths = 30;
  int character_gap_tenths = 30, character_gap_max_tenths = 30;
  int word_gap_tenths = 70, word_gap_max_tenths = 70;
  int jitter_percent = 0;  // every element stretched or shrunk by up to this
};

std::vector<Transition> key_text(const std::string& text, FineTime start, const Style& style, std::mt19937& rng) {
  std::uniform_int_distribution<int> spread(-style.jitter_percent * 100, style.jitter_percent * 100);
  auto drawn = [&](int low, int high) { return std::uniform_int_distribution<int>(low, std::max(low, high))(rng); };
  std::vector<Transition> out;
  FineTime t = start;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int wpm = style.later_wpm != 0 && i >= text.size() / 2 ? style.later_wpm : style.wpm;
    const std::int64_t dit = 1'431'816 / wpm;  // 1.2 s / wpm
    auto length = [&](int tenths) {
      const std::int64_t nominal = dit * tenths / 10;
      return static_cast<std::uint32_t>(nominal + nominal * spread(rng) / 10'000);
    };
    auto gap = [&](int low, int high) {
      return high > low ? static_cast<std::uint32_t>(dit * drawn(low, high) / 10) : length(low);
    };
    const std::string_view p = pattern_of(static_cast<std::uint8_t>(text[i]));
    if (text[i] == ' ') continue;
    for (std::size_t e = 0; e + 1 < p.size(); ++e) {
      out.push_back({t, true});
      t += length(p[e] == '.' ? 10 : style.dah_tenths);
      out.push_back({t, false});
      const bool last = e + 2 == p.size();
      const bool word_end = i + 1 == text.size() || text[i + 1] == ' ';
      t += !last      ? length(10)
           : word_end ? gap(style.word_gap_tenths, style.word_gap_max_tenths)
                      : gap(style.character_gap_tenths, style.character_gap_max_tenths);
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
// change (a little late) or at the decoder's deadline, hands on a change of
// the line and polls until nothing more comes.
std::string decode(const std::vector<Transition>& keying, std::mt19937& rng) {
  std::uniform_int_distribution<std::uint32_t> late(0, 100);
  std::string out;
  std::size_t next = 0;
  bool down = false, was_down = false;
  int stalled = 0;
  for (;;) {
    const FineTime t = test::sim().now();
    if (down != was_down) {
      if (down)
        key_down(t);
      else
        key_up(t);
      was_down = down;
    }
    for (int r; (r = decoder_poll(test::sim().now())) != -1;) {
      if (const int n = taken_back(r))
        out.erase(out.size() - std::min<std::size_t>(static_cast<std::size_t>(n), out.size()));
      if (r >= 0) out += r == 0 ? '#' : static_cast<char>(r);
    }

    FineTime deadline;
    const bool has_deadline = decoder_next_deadline(test::sim().now(), deadline);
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

TEST_F(Decoder, StartsFromTheSendingSpeedAndReadsTheFirstWordRight) {
  for (int wpm : {5, 12, 20, 30, 50}) {
    SCOPED_TRACE(testing::Message() << wpm << " wpm");
    test::sim().reset();
    set_speed(static_cast<std::int16_t>(wpm));
    decoder_to_start();
    const std::uint32_t dit = 2 * count_length();
    // Between a dit and a dah, a gap inside and after a character:
    // geometric means; C 3/5 of the way from a character gap to a word gap.
    EXPECT_NEAR(dah_threshold(), dit * 1.732, dit * 0.01);
    EXPECT_NEAR(character_gap_threshold(), dit * 1.732, dit * 0.01);
    EXPECT_NEAR(word_gap_threshold(), dit * 5.4, dit * 0.01);
    EXPECT_EQ(short_mark_sum(), 2 * dit);
    std::mt19937 rng(static_cast<unsigned>(wpm));
    Style style;
    style.wpm = wpm;
    style.jitter_percent = 15;
    EXPECT_EQ(decode(key_text("PARIS CQ", now() + dit, style, rng), rng), "PARIS CQ ");
  }
}

// The first word, keyed to a decoder that has heard nothing yet, where the
// gaps are not standard: the word threshold starts well above the
// character gap, comes down for a steady hand's short word gaps, and a
// Farnsworth learner's settings (the effective speed's stretched gaps) set
// it between that learner's gaps.
TEST_F(Decoder, ReadsTheFirstWordOfUnevenShortAndFarnsworthGaps) {
  struct Case {
    const char* name;
    int effective_wpm;  // 0: standard counts
    Style style;
  };
  auto style = [](auto&& shape) {
    Style s;
    s.jitter_percent = 10;
    shape(s);
    return s;
  };
  const Case cases[] = {
      {"character gaps of 4.5-5 dits", 0,
       style([](Style& s) { s.character_gap_tenths = 45, s.character_gap_max_tenths = 50; })},
      {"word gaps of 4.6 dits", 0,
       style([](Style& s) { s.jitter_percent = 0, s.word_gap_tenths = s.word_gap_max_tenths = 46; })},
      {"Farnsworth at 13 of 20 wpm", 13, style([](Style& s) {
         s.character_gap_tenths = 60, s.character_gap_max_tenths = 80;
         s.word_gap_tenths = 150, s.word_gap_max_tenths = 200;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (unsigned seed = 1; seed <= 5; ++seed) {
      test::sim().reset();
      timing_to_start();
      set_speed(static_cast<std::int16_t>(c.style.wpm));
      if (c.effective_wpm != 0) set_effective_speed(static_cast<std::int16_t>(c.effective_wpm));
      decoder_to_start();
      std::mt19937 rng(seed);
      EXPECT_EQ(decode(key_text("PARIS KESMO", now() + 100'000, c.style, rng), rng), "PARIS KESMO ") << seed;
    }
  }
}

// Slowing down 2:1: the new dits lie between the old dits and dahs, the
// new dahs far beyond the old. After a run of such marks everything
// scales to the new speed, within the character where that shows: "3"
// keyed at the new speed after two new Es (which alone look like old Ts)
// is a 3; "9" (whose first dahs are cut apart by the new gaps inside it)
// brings no word space, and "OH" after it is read right; and so is what
// follows.
TEST_F(Decoder, FollowsASlowingDownWithinACharacter) {
  struct Case {
    const char* slow_text;
    const char* tail;
    bool no_blank_before_tail;
  };
  for (const Case& c : {Case{"EE3 PARIS 73", "3 PARIS 73 ", false}, Case{"9OH PARIS 73", "OH PARIS 73 ", true}}) {
    SCOPED_TRACE(c.slow_text);
    test::sim().reset();
    set_speed(30);
    decoder_to_start();
    std::mt19937 rng(3);
    Style fast;
    fast.wpm = 30;
    Style slow;
    slow.wpm = 15;
    std::vector<Transition> keying = key_text("PARIS CQ PARIS ", now() + 100'000, fast, rng);
    const auto later = key_text(c.slow_text, keying.back().at + 7 * 47'727, slow, rng);
    keying.insert(keying.end(), later.begin(), later.end());
    const std::string got = decode(keying, rng);
    EXPECT_EQ(got.substr(0, 15), "PARIS CQ PARIS ");
    const std::string tail = c.tail;
    ASSERT_GE(got.size(), tail.size());
    EXPECT_EQ(got.substr(got.size() - tail.size()), tail) << got;
    if (c.no_blank_before_tail) {
      EXPECT_EQ(got.find(' ', 15), got.size() - tail.size() + tail.find(' ')) << got;
    }
  }
}

TEST_F(Decoder, TheFirstEdgeAndTheEdgeAfterAResetRecordNothing) {
  key_up(now());  // the line as first seen
  for (std::uint32_t v : mark_ring()) EXPECT_EQ(v, 100'000'000u);
  train();
  const DurationRing marks = mark_ring(), spaces = space_ring();
  // The key is down as a menu opens and released inside it (auto-repeated
  // hot keys reset the decoder every 33 ms: nothing of that is keying).
  decoder_reset();
  test::sim().advance(40'000);
  key_up(now());
  decoder_reset();
  test::sim().advance(40'000);
  key_down(now());
  decoder_reset();
  test::sim().advance(5'000'000);
  key_up(now());
  EXPECT_EQ(mark_ring(), marks);
  EXPECT_EQ(space_ring(), spaces);
  EXPECT_EQ(decoder_pending_symbols(), "");
  key_down(now());  // alternating again
  test::sim().advance(71'590);
  key_up(now());
  EXPECT_EQ(decoder_pending_symbols(), ".");
}

TEST_F(Decoder, APauseOfExactlyBEndsTheCharacterAndOfExactlyCGivesTheWordSpace) {
  train();
  test::sim().advance(71'590);
  key_up(now());  // a dit
  const FineTime up = now();
  const std::uint32_t b = character_gap_threshold(), c = word_gap_threshold();
  ASSERT_LT(b, c);
  at(up + b - 1);
  EXPECT_EQ(decoder_poll(now()), -1);
  at(up + b);
  EXPECT_EQ(decoder_poll(now()), 'E');
  at(up + c - 1);
  EXPECT_EQ(decoder_poll(now()), -1);
  at(up + c);
  EXPECT_EQ(decoder_poll(now()), ' ');
  test::sim().advance(10'000'000);
  EXPECT_EQ(decoder_poll(now()), -1);  // once only
}

// Seven dits with even gaps: no character when the run ends, and the
// character end after it brings no word space (nothing was decoded).
TEST_F(Decoder, SevenElementsGiveZero) {
  train();
  for (int i = 0; i < 6; ++i) {
    test::sim().advance(71'590);
    key_up(test::sim().now());
    EXPECT_EQ(decoder_poll(test::sim().now()), -1);
    test::sim().advance(71'590);
    key_down(test::sim().now());
  }
  test::sim().advance(71'590);
  key_up(test::sim().now());
  EXPECT_EQ(decoder_poll(test::sim().now()), -1);  // the run may go on
  test::sim().advance(character_gap_threshold());
  EXPECT_EQ(decoder_poll(test::sim().now()), 0);
  EXPECT_EQ(decoder_pending_symbols(), "");
  test::sim().advance(word_gap_threshold());
  EXPECT_EQ(decoder_poll(test::sim().now()), -1);
}

TEST_F(Decoder, SixElementsAreACharacter) {
  train();
  // "..--.." is "?".
  const char* pattern = "..--..";
  for (int i = 0; i < 6; ++i) {
    test::sim().advance(pattern[i] == '.' ? 71'590 : 3 * 71'590);
    key_up(test::sim().now());
    test::sim().advance(71'590);
    if (i < 5) key_down(test::sim().now());
  }
  test::sim().advance(character_gap_threshold());
  EXPECT_EQ(decoder_poll(test::sim().now()), '?');
}

TEST_F(Decoder, SharedBracketPatternAlternates) {
  set_code_table_choice(CODE_TABLE_CLASSIC);  // the ITU brackets differ
  // Bring the bracket pair to its opening side, whatever ran before.
  while (decode_pattern("-.--.- ") != ')') {
  }
  train();
  std::string out;
  for (int n = 0; n < 2; ++n) {
    const char* pattern = "-.--.-";
    for (int i = 0; i < 6; ++i) {
      test::sim().advance(pattern[i] == '.' ? 71'590 : 3 * 71'590);
      key_up(test::sim().now());
      test::sim().advance(i < 5 ? 71'590 : 3 * 71'590);
      key_down(test::sim().now());
      const int r = decoder_poll(test::sim().now());
      if (r > 0) out += static_cast<char>(r);
    }
  }
  EXPECT_EQ(out, "()");
  set_code_table_choice(CODE_TABLE_ITU);
}

TEST_F(Decoder, FullQueueDropsTheOldest) {
  train();
  for (int i = 0; i < 150; ++i) key(71'590, 71'590);
  key_down(test::sim().now());
  EXPECT_EQ(decoder_pending_symbols(), std::string(139, '.'));
}

TEST_F(Decoder, NextDeadline) {
  FineTime t;
  EXPECT_FALSE(decoder_next_deadline(test::sim().now(), t));
  train();
  EXPECT_FALSE(decoder_next_deadline(test::sim().now(), t));  // key down
  test::sim().advance(71'590);
  key_up(test::sim().now());
  const FineTime up = now();
  ASSERT_TRUE(decoder_next_deadline(test::sim().now(), t));
  EXPECT_EQ(t, up + character_gap_threshold());
  at(t);
  EXPECT_EQ(decoder_poll(test::sim().now()), 'E');
  ASSERT_TRUE(decoder_next_deadline(test::sim().now(), t));
  EXPECT_EQ(t, up + word_gap_threshold());
  at(t);
  EXPECT_EQ(decoder_poll(test::sim().now()), ' ');
  EXPECT_FALSE(decoder_next_deadline(test::sim().now(), t));
  // A complete character still waiting in the queue is due at once.
  key_down(test::sim().now());
  test::sim().advance(71'590);
  key_up(test::sim().now());
  test::sim().advance(3 * 71'590);
  key_down(test::sim().now());
  ASSERT_TRUE(decoder_next_deadline(test::sim().now(), t));
  EXPECT_EQ(t, now());
}

TEST_F(Decoder, ReadsEveryWayPeopleKey) {
  struct Case {
    const char* name;
    Style style;
    int max_wrong_per_mille;
  };
  auto style = [](auto&& shape) {
    Style s;
    s.jitter_percent = 10;
    shape(s);
    return s;
  };
  const Case cases[] = {
      {"5 wpm, no jitter", style([](Style& s) { s.wpm = 5, s.jitter_percent = 0; }), 0},
      {"50 wpm, 20% jitter", style([](Style& s) { s.wpm = 50, s.jitter_percent = 20; }), 5},
      {"heavy dahs 1:4", style([](Style& s) { s.dah_tenths = 40; }), 5},
      {"light dahs 1:2.5", style([](Style& s) { s.dah_tenths = 25; }), 5},
      {"word gaps of 5 dits", style([](Style& s) { s.word_gap_tenths = s.word_gap_max_tenths = 50; }), 5},
      {"Farnsworth", style([](Style& s) {
         s.character_gap_tenths = 60, s.character_gap_max_tenths = 80;
         s.word_gap_tenths = 150, s.word_gap_max_tenths = 200;
       }),
       5},
      {"slowing down 2:1", style([](Style& s) { s.wpm = 30, s.later_wpm = 15; }), 20},
      {"speeding up 2:1", style([](Style& s) { s.wpm = 15, s.later_wpm = 30; }), 15},
      {"uneven gaps: character gaps of 3-5 dits",
       style([](Style& s) { s.character_gap_tenths = 30, s.character_gap_max_tenths = 50; }), 12},
      {"3 wpm", style([](Style& s) { s.wpm = 3; }), 5},
  };
  const std::string text = TEXT;
  const std::size_t second_space = text.find(' ', text.find(' ') + 1);
  const std::string want = text.substr(second_space + 1) + " ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::sim().reset();
    set_speed(static_cast<std::int16_t>(c.style.wpm));
    decoder_to_start();
    std::mt19937 rng(20'240'501u);
    const auto keying = key_text(text, now() + 100'000, c.style, rng);
    const std::string got = decode(keying, rng);
    EXPECT_LE(edits_after_any_prefix(got, want) * 1000, want.size() * c.max_wrong_per_mille) << "decoded: " << got;
  }
}

// " set to Your keying dit-speed " takes the operator's dit, not the
// sending speed the decoder started from.
TEST_F(Decoder, TheShortMarkSumIsTheOperatorsOwn) {
  for (int wpm : {8, 25}) {
    SCOPED_TRACE(testing::Message() << wpm << " wpm");
    test::sim().reset();
    set_speed(15);
    decoder_to_start();
    std::mt19937 rng(5);
    Style style;
    style.wpm = wpm;
    style.jitter_percent = 10;
    decode(key_text("CQ CQ DE KESMO KESMO PSE K", now() + 100'000, style, rng), rng);
    EXPECT_NEAR(static_cast<int>(matching_speed(short_mark_sum())), wpm, 1);
  }
}

TEST_F(Decoder, ReadsWhatTheSenderSends) {
  // The sender's own marks, keyed back in: both follow the same hooks.
  set_signal_hooks(nullptr, nullptr);
  set_speed(25);
  std::vector<Transition> keying;
  static std::vector<Transition>* sink = nullptr;
  sink = &keying;
  set_signal_hooks(
      [](FineTime at, int, MarkSource) {
        sink->push_back({at, true});
      },
      [](FineTime at, MarkSource) {
        if (!sink->empty() && sink->back().down) sink->push_back({at, false});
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

// --- hands a learner has: a table-driven keyer ---

// A stretch of keying: its text, how it is keyed, and the pause after it
// (in that stretch's dits; 0 for none).
struct Stretch {
  const char* text;
  Style style;
  int pause_tenths = 0;
};

Style hand(int wpm, int letter_gap_tenths, int word_gap_tenths = 70, int jitter_percent = 0) {
  Style s;
  s.wpm = wpm;
  s.character_gap_tenths = s.character_gap_max_tenths = letter_gap_tenths;
  s.word_gap_tenths = s.word_gap_max_tenths = word_gap_tenths;
  s.jitter_percent = jitter_percent;
  return s;
}

// The stretches keyed one after another to a decoder fresh from the start,
// its sending speed `sending_wpm`; what it wrote.
std::string read_keyed(const std::vector<Stretch>& stretches, int sending_wpm, unsigned seed) {
  test::sim().reset();
  timing_to_start();
  set_speed(static_cast<std::int16_t>(sending_wpm));
  decoder_to_start();
  std::mt19937 rng(seed);
  std::vector<Transition> keying;
  FineTime t = test::sim().now() + 100'000;
  for (const Stretch& s : stretches) {
    const auto part = key_text(s.text, t, s.style, rng);
    keying.insert(keying.end(), part.begin(), part.end());
    t = keying.back().at + static_cast<FineTime>(1'431'816 / s.style.wpm * s.pause_tenths / 10);
  }
  return decode(keying, rng);
}

std::size_t words_in(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) n += text[i] != ' ' && (i + 1 == text.size() || text[i + 1] == ' ');
  return n;
}

// Letters run together (gaps of 2 dits or less) are the commonest flaw of
// a learner's hand: every word is kept, and letters part wherever the gaps
// allow; with exact marks every letter is right down to 1.8 dits.
TEST_F(Decoder, ReadsLettersRunTogether) {
  const char* const texts[] = {"PARIS PARIS PARIS PARIS", "KMRSU ATPLO WIJEF YVGQZ", "THE QUICK BROWN FOX JUMPS"};
  for (const char* text : texts)
    for (int wpm : {5, 15, 25, 40})
      for (int gap : {16, 18, 20, 22})
        for (int jitter : {0, 10}) {
          SCOPED_TRACE(testing::Message() << text << ", " << wpm << " wpm, letter gaps " << gap / 10.0
                                          << " dits, jitter " << jitter << "%");
          const std::string want = std::string(text) + " ";
          const std::string got = read_keyed({{text, hand(wpm, gap, 70, jitter)}}, wpm, 11);
          if (jitter == 0 && gap >= 18) {
            EXPECT_EQ(got, want);
          } else {
            EXPECT_EQ(words_in(got), words_in(want)) << got;
            EXPECT_LE(edits_after_any_prefix(got, want), 3u) << got;
          }
        }
}

// A steady hand's letter with one gap inside it long, though shorter than
// its letter gaps: one letter still, never two.
TEST_F(Decoder, AnUnevenGapInsideALetterOfASteadyHandStays) {
  for (const char* pattern : {".--.", "..---", "-.-.", "--.."}) {
    SCOPED_TRACE(pattern);
    test::sim().reset();
    set_speed(20);
    decoder_to_start();
    std::mt19937 rng(6);
    auto keying = key_text("PARIS CQ ", now() + 100'000, hand(20, 30), rng);
    decode(keying, rng);
    // Half as long again as the others, and just short of B.
    const std::uint32_t long_gap = character_gap_threshold() * 9 / 10;
    ASSERT_GE(long_gap, 71'590u * 3 / 2);
    test::sim().reset();
    decoder_to_start();
    FineTime t = keying.back().at + 7 * 71'590;
    for (const char* e = pattern; *e; ++e) {
      keying.push_back({t, true});
      t += *e == '.' ? 71'590 : 3 * 71'590;
      keying.push_back({t, false});
      t += e == pattern + 1 ? long_gap : 71'590;
    }
    const std::string want =
        std::string("PARIS CQ ") + static_cast<char>(decode_pattern(std::string(pattern) + " ")) + " ";
    EXPECT_EQ(decode(keying, rng), want);
  }
}

// A pause after a short first word is a pause: what follows reads as it
// would after a long word.
TEST_F(Decoder, APauseAfterAShortFirstWordCostsNothing) {
  for (const char* first : {"N", "K", "EE", "T", "E", "A", "M"})
    for (int pause : {90, 110, 150, 200, 300, 600})
      for (int wpm : {10, 15, 25}) {
        SCOPED_TRACE(testing::Message() << first << ", then " << pause / 10 << " dits, " << wpm << " wpm");
        EXPECT_EQ(read_keyed({{first, hand(wpm, 30), pause}, {"ABCDE PARIS", hand(wpm, 30)}}, wpm, 3),
                  std::string(first) + " ABCDE PARIS ");
      }
}

// Keyed faster or slower than the sending speed the decoder starts from:
// the first word gap is one already.
TEST_F(Decoder, TheFirstWordGapFollowsTheOperatorsSpeed) {
  for (int wpm : {5, 10, 20, 25, 40})
    for (int jitter : {0, 10}) {
      SCOPED_TRACE(testing::Message() << wpm << " wpm, sending speed 15, jitter " << jitter << "%");
      EXPECT_EQ(read_keyed({{"CQ CQ DE TEST", hand(wpm, 30, 70, jitter)}}, 15, 5), "CQ CQ DE TEST ");
    }
}

// A pattern longer than any character is no character, and never a
// letter made of its last elements; the next character reads right.
TEST_F(Decoder, OverLongPatternsAreNoCharacter) {
  for (const char* pattern : {"........", ".........", "..........", "-.-.-.-.-", "..-..-..-", "--.--.--.--"})
    for (int jitter : {0, 10}) {
      SCOPED_TRACE(testing::Message() << pattern << ", jitter " << jitter << "%");
      test::sim().reset();
      decoder_to_start();
      std::mt19937 rng(9);
      Style style = hand(20, 30, 70, jitter);
      auto keying = key_text("PARIS ", now() + 100'000, style, rng);
      // The pattern, its gaps all those inside a character.
      FineTime t = keying.back().at + 7 * 71'590;
      std::uniform_int_distribution<int> spread(-jitter, jitter);
      auto jittered = [&](int dits) { return static_cast<FineTime>(71'590 * dits * (100 + spread(rng)) / 100); };
      for (const char* e = pattern; *e; ++e) {
        keying.push_back({t, true});
        t += jittered(*e == '.' ? 1 : 3);
        keying.push_back({t, false});
        t += jittered(1);
      }
      const auto after = key_text("E", t + 3 * 71'590, style, rng);
      keying.insert(keying.end(), after.begin(), after.end());
      EXPECT_EQ(decode(keying, rng), "PARIS #E ");
    }
}

// A paddle squeezed too long: the keyer's elements, each told as what it
// was and evenly spaced, are no character either, however they end.
TEST_F(Decoder, AKeyersSqueezeTooLongIsNoCharacter) {
  for (const char* pattern : {"-.-.-.-.-", ".-.-.-.-.", "........", "-.-.-.-"}) {
    SCOPED_TRACE(pattern);
    test::sim().reset();
    set_speed(20);
    decoder_to_start();
    std::string out;
    FineTime t = now() + 100'000;
    auto element = [&](char e, std::uint32_t gap) {
      key_down(t);
      t += e == '.' ? 71'590u : 3 * 71'590u;
      key_up_as(t, e);
      t += gap;
    };
    for (const char* e = "-.-."; *e; ++e) element(*e, e[1] ? 71'590 : 3 * 71'590);  // C
    for (const char* e = pattern; *e; ++e) element(*e, e[1] ? 71'590 : 3 * 71'590);
    element('.', 10 * 71'590);  // E
    for (FineTime at = t - 10 * 71'590; static_cast<std::int32_t>(t - at) > 0; at += 20'000)
      for (int r; (r = decoder_poll(at)) != -1;) out += r == 0 ? '#' : static_cast<char>(r);
    EXPECT_EQ(out, "C#E ");
  }
}

// A key held for seconds is no dah to learn from and no character: what
// follows reads as it would without it, at the start or after words.
TEST_F(Decoder, ALongHoldTeachesNothing) {
  for (std::uint32_t hold_ms : {3'000u, 60'000u})
    for (int wpm : {12, 20, 40})
      for (const char* before : {"", "CQ ", "CQ CQ DE KESMO "}) {
        SCOPED_TRACE(testing::Message() << hold_ms << " ms held, " << wpm << " wpm, after [" << before << "]");
        test::sim().reset();
        set_speed(static_cast<std::int16_t>(wpm));
        decoder_to_start();
        std::mt19937 rng(4);
        const std::uint32_t dit = 1'431'816 / static_cast<std::uint32_t>(wpm);
        std::vector<Transition> keying = key_text(before, now() + 100'000, hand(wpm, 30, 70, 10), rng);
        const FineTime start = keying.empty() ? now() + 100'000 : keying.back().at + 7 * dit;
        const FineTime released = start + static_cast<FineTime>(std::uint64_t{hold_ms} * 1'193'182 / 1000);
        keying.push_back({start, true});
        keying.push_back({released, false});
        const auto words = key_text("PARIS PARIS PARIS", released + 7 * dit, hand(wpm, 30, 70, 10), rng);
        keying.insert(keying.end(), words.begin(), words.end());
        EXPECT_EQ(decode(keying, rng), std::string(before) + "#PARIS PARIS PARIS ");
        EXPECT_NEAR(static_cast<int>(matching_speed(short_mark_sum())), wpm, 1);
      }
}

// Slowing down at once, by 1.5 to 5 times, after a word or two: once the
// change shows, the word keyed at the new speed is read again and what was
// handed out of it is taken back and written anew. The words before stay.
TEST_F(Decoder, ASlowingDownReadsTheSlowerWordAgain) {
  struct Case {
    int from, to;
  };
  for (const Case c :
       {Case{25, 10}, Case{20, 10}, Case{18, 9}, Case{20, 8}, Case{40, 15}, Case{15, 5}, Case{30, 20}, Case{25, 5}})
    for (const char* word : {"HELLO", "TEST", "PARIS", "CQ CQ", "BCUTC", "NIGCJ", "EE3 73"})
      for (int jitter : {0, 10}) {
        SCOPED_TRACE(testing::Message() << c.from << " then " << c.to << " wpm, " << word << ", jitter " << jitter
                                        << "%");
        const std::string got =
            read_keyed({{"PARIS CQ", hand(c.from, 30, 70, jitter), 70}, {word, hand(c.to, 30, 70, jitter)}}, c.from, 2);
        EXPECT_EQ(got, "PARIS CQ " + std::string(word) + " ");
      }
}

// Without corrections (where what was handed out has been judged) nothing
// is taken back.
TEST_F(Decoder, NoCorrectionsWhereTheyAreOff) {
  test::sim().reset();
  set_speed(25);
  decoder_to_start();
  decoder_set_corrections(false);
  std::mt19937 rng(2);
  std::vector<Transition> keying = key_text("PARIS CQ", now() + 100'000, hand(25, 30), rng);
  const auto slow = key_text("HELLO", keying.back().at + 7 * 57'273, hand(10, 30), rng);
  keying.insert(keying.end(), slow.begin(), slow.end());
  std::string out;
  bool took_back = false;
  for (const Transition& e : keying) {
    at(e.at);
    if (e.down)
      key_down(e.at);
    else
      key_up(e.at);
    for (int r; (r = decoder_poll(e.at)) != -1;) took_back = took_back || taken_back(r) != 0;
  }
  decoder_set_corrections(true);
  EXPECT_FALSE(took_back);
}

// --- more than one decoder ---

struct Keyed {
  kesmo::Decoder* decoder;
  std::vector<Transition> keying;
  std::string out;
};

// Each decoder fed its own keying, all edges in time order as one loop
// meets them, every decoder polled at every step and at its deadlines.
void decode_side_by_side(std::vector<Keyed>& all) {
  std::vector<std::size_t> next(all.size(), 0);
  for (int steps = 0; steps < 100'000; ++steps) {
    bool any = false;
    FineTime wake = 0;
    auto earliest = [&](FineTime t) {
      if (!any || static_cast<std::int32_t>(t - wake) < 0) wake = t;
      any = true;
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
      FineTime deadline;
      if (next[i] < all[i].keying.size()) earliest(all[i].keying[next[i]].at);
      if (all[i].decoder->next_deadline(test::sim().now(), deadline)) earliest(deadline);
    }
    if (!any) return;
    if (static_cast<std::int32_t>(wake - test::sim().now()) > 0) test::sim().set_time(wake);
    const FineTime t = test::sim().now();
    for (std::size_t i = 0; i < all.size(); ++i) {
      Keyed& k = all[i];
      for (; next[i] < k.keying.size() && static_cast<std::int32_t>(k.keying[next[i]].at - t) <= 0; ++next[i])
        k.keying[next[i]].down ? k.decoder->key_down(t) : k.decoder->key_up(t);
      for (int r; (r = k.decoder->poll(t)) != -1;) {
        if (const int n = taken_back(r)) k.out.erase(k.out.size() - std::min<std::size_t>(n, k.out.size()));
        if (r >= 0) k.out += r == 0 ? '#' : static_cast<char>(r);
      }
    }
  }
  ADD_FAILURE() << "the decoders never fell quiet";
}

// Two decoders side by side, each with its own starting timing and its own
// operator (one fast and steady, one slowing down mid-text and read again):
// each reads just what it reads alone, neither follows the sending speed
// once given a timing of its own, and the program's decoder hears nothing.
TEST_F(Decoder, TwoDecodersSideBySideDoNotDisturbEachOther) {
  set_speed(30);
  const DecoderTiming fast = decoder_timing_from_settings();
  set_speed(25);
  const DecoderTiming slowing = decoder_timing_from_settings();
  set_speed(8);  // the program's sending speed: no say in either
  std::mt19937 rng(5);
  Style steady = hand(30, 30, 70, 10);
  Style slower = hand(25, 30);
  slower.later_wpm = 10;
  const auto fast_keying = key_text("THE QUICK BROWN FOX JUMPS", now() + 50'000, steady, rng);
  const auto slow_keying = key_text("PARIS HELLO", now() + 90'000, slower, rng);

  auto alone = [&](const DecoderTiming& timing, const std::vector<Transition>& keying) {
    test::sim().reset();
    kesmo::Decoder d([timing] { return timing; });
    std::vector<Keyed> one = {{&d, keying, ""}};
    decode_side_by_side(one);
    return std::pair(one[0].out, d.characters_read());
  };
  // Read again after the slowing down: more characters handed out than kept.
  const auto [fast_alone, fast_count] = alone(fast, fast_keying);
  const auto [slowing_alone, slowing_count] = alone(slowing, slow_keying);
  EXPECT_GT(slowing_count, 10);
  EXPECT_EQ(fast_alone, "THE QUICK BROWN FOX JUMPS ");
  EXPECT_EQ(slowing_alone, "PARIS HELLO ");

  test::sim().reset();
  kesmo::Decoder a([fast] { return fast; });
  kesmo::Decoder b([slowing] { return slowing; });
  EXPECT_NE(a.word_gap_threshold(), b.word_gap_threshold());
  std::vector<Keyed> both = {{&a, fast_keying, ""}, {&b, slow_keying, ""}};
  decode_side_by_side(both);
  EXPECT_EQ(both[0].out, fast_alone);
  EXPECT_EQ(both[1].out, slowing_alone);
  EXPECT_EQ(a.characters_read(), fast_count);
  EXPECT_EQ(b.characters_read(), slowing_count);
  EXPECT_EQ(characters_read(), 0);
  EXPECT_EQ(decoder_pending_symbols(), "");
  EXPECT_EQ(mark_ring_entries(), RingEntries{});
}

// A copy is a decoder of its own from where the original was: both go on
// alike from the same keying, and keying one leaves the other as it was.
TEST_F(Decoder, ACopyGoesOnOnItsOwn) {
  std::mt19937 rng(9);
  const auto keying = key_text("CQ CQ DE KESMO", now() + 50'000, hand(20, 30, 70, 10), rng);
  const std::size_t half = keying.size() / 2;
  kesmo::Decoder original;
  std::vector<Keyed> first = {{&original, {keying.begin(), keying.begin() + static_cast<std::ptrdiff_t>(half)}, ""}};
  decode_side_by_side(first);
  kesmo::Decoder copy = original;
  const std::string pending = copy.pending_symbols();
  const std::vector<Transition> rest(keying.begin() + static_cast<std::ptrdiff_t>(half), keying.end());
  std::vector<Keyed> on = {{&original, rest, first[0].out}};
  decode_side_by_side(on);
  EXPECT_EQ(on[0].out, "CQ CQ DE KESMO ");
  EXPECT_EQ(copy.pending_symbols(), pending);
  test::sim().set_time(rest.front().at);  // back to where the copy was left
  std::vector<Keyed> again = {{&copy, rest, first[0].out}};
  decode_side_by_side(again);
  EXPECT_EQ(again[0].out, on[0].out);
}

// Floors for B and C, set by a caller that measures the speed elsewhere: a
// gap of 1.8 dits stays inside the character and one of 6 dits is no word
// space; without them the same edges read apart. The floors outlast
// to_start, and the thresholds reported stay the decoder's own.
TEST_F(Decoder, FloorsKeepGapsFromFallingBelowThem) {
  const DecoderTiming timing{1000, 3000, 1000, 3000, 7000};
  auto keyed = [&](kesmo::Decoder& d) {
    const FineTime t = now() + 50'000;
    // E E, 1.8 dits apart, then E after 6 dits.
    std::vector<Keyed> one = {{&d, {{t, true}, {t + 1000, false}, {t + 2800, true}, {t + 3800, false},
                                    {t + 9800, true}, {t + 10'800, false}}, ""}};
    decode_side_by_side(one);
    return one[0].out;
  };
  kesmo::Decoder plain([timing] { return timing; });
  EXPECT_EQ(keyed(plain), "EE E ");
  kesmo::Decoder floored([timing] { return timing; });
  floored.set_least_gaps(2000, 8000);
  const std::uint32_t b = floored.character_gap_threshold();
  EXPECT_LT(b, 2000u);
  EXPECT_EQ(keyed(floored), "IE ");
  floored.to_start();
  EXPECT_EQ(keyed(floored), "IE ");
}

}  // namespace
}  // namespace kesmo
