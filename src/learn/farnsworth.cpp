#include "learn/farnsworth.h"

#include <array>

#include "morse/timing.h"

namespace kesmo {
namespace {

constexpr int MAX_COUNT = 50;
// PARIS has 19 gap units: 4 character gaps of 3 and one word gap of 7.
constexpr int GAP_UNITS = 19;
constexpr int CHARACTER_GAP_UNITS = 3;

bool all_even(const TimingCounts& t) { return t.s % 2 == 0 && t.l % 2 == 0 && t.q % 2 == 0; }

// The gaps for element counts (s, l, q) kept as given, or none.
std::optional<TimingCounts> gaps_for(TimingCounts t, int character_wpm, int effective_wpm) {
  const int base = 10 * t.s + 4 * t.l + 9 * t.q;
  // Word weight 50 s C / S, rounded to a whole count.
  const int weight = (100 * t.s * character_wpm + effective_wpm) / (2 * effective_wpm);
  const int gaps = weight - base;  // 4 c + w
  if (gaps <= 0) return std::nullopt;
  const int c = (2 * CHARACTER_GAP_UNITS * gaps + GAP_UNITS) / (2 * GAP_UNITS);
  const int w = gaps - 4 * c;
  // The sender makes a character gap of at least 2 q and a word gap of at
  // least 2 c: below those the text would not come at the speed asked.
  if (c < 1 || c > MAX_COUNT || w < 1 || w > MAX_COUNT || c < 2 * t.q || w < 2 * c) return std::nullopt;
  t.c = static_cast<std::int16_t>(c);
  t.w = static_cast<std::int16_t>(w);
  return t;
}

}  // namespace

int word_weight(const TimingCounts& t) { return 10 * t.s + 4 * t.l + 9 * t.q + 4 * t.c + t.w; }

std::optional<TimingCounts> farnsworth_counts(const TimingCounts& now, int character_wpm, int effective_wpm) {
  if (character_wpm < 1 || character_wpm > MAX_COUNT || effective_wpm < 1 || effective_wpm > character_wpm)
    return std::nullopt;
  std::array<std::optional<TimingCounts>, 3> tries;
  if (now.s % 2 == 1 && now.s <= MAX_COUNT / 2 && now.l <= MAX_COUNT / 2 && now.q <= MAX_COUNT / 2) {
    TimingCounts doubled = now;
    doubled.s = static_cast<std::int16_t>(2 * now.s);
    doubled.l = static_cast<std::int16_t>(2 * now.l);
    doubled.q = static_cast<std::int16_t>(2 * now.q);
    tries[0] = doubled;
  }
  tries[1] = now;
  if (all_even(now)) {
    TimingCounts halved = now;
    halved.s = static_cast<std::int16_t>(now.s / 2);
    halved.l = static_cast<std::int16_t>(now.l / 2);
    halved.q = static_cast<std::int16_t>(now.q / 2);
    tries[2] = halved;
  }
  for (const auto& t : tries)
    if (t)
      if (auto found = gaps_for(*t, character_wpm, effective_wpm)) return found;
  return std::nullopt;
}

int character_speed(const TimingCounts& t, int speed) {
  if (t.s <= 0) return speed;
  const int divisor = 50 * t.s;
  return (speed * word_weight(t) + divisor / 2) / divisor;
}

int lowest_effective_speed(const TimingCounts& now, int character_wpm) {
  for (int speed = 1; speed <= character_wpm; ++speed)
    if (farnsworth_counts(now, character_wpm, speed)) return speed;
  return 0;
}

TimingCounts timing_counts_in_use() {
  return {timing_count('s'), timing_count('l'), timing_count('q'), timing_count('c'), timing_count('w')};
}

int character_speed_in_use() { return character_speed(timing_counts_in_use(), set_speed(-1)); }

bool set_effective_speed(int effective_wpm) {
  const auto counts = farnsworth_counts(timing_counts_in_use(), character_speed_in_use(), effective_wpm);
  if (!counts) return false;
  set_timing_count('s', counts->s);
  set_timing_count('l', counts->l);
  set_timing_count('q', counts->q);
  set_timing_count('c', counts->c);
  set_timing_count('w', counts->w);
  set_speed(static_cast<std::int16_t>(effective_wpm));
  // A count length remembered for this speed belongs to the old counts.
  set_count_length(count_length_at_one_wpm() / static_cast<std::uint32_t>(effective_wpm));
  return true;
}

}  // namespace kesmo
