/*
 * Derives the fine-time length of one timing count from the five counts and the speed, all kept in
 * one shared state. Changing a count recomputes the length at one wpm, while the length in use
 * moves only with a speed selection or through set_count_length. Each selection files the outgoing
 * length under its speed, so a corrected length is found again later. The gap functions turn the
 * same state into whole silences, either from the counts or stretched for a lower effective speed.
 */
#include "morse/timing.h"

#include <array>

#include "base/settings_changed.h"

namespace kesmo {
namespace {

constexpr std::uint32_t UNITS_PER_MINUTE = 71'590'800;
constexpr std::int16_t MAX_SPEED = 50;

struct State {
  // s, l, q, c, w, then the spare slot.
  std::array<std::int16_t, 6> counts = {2, 6, 2, 6, 14, 0};
  // The default counts weigh 20 + 24 + 18 + 24 + 14 = 100, so K is 715,908 units, and a count at
  // 15 wpm lasts 47,727.
  std::uint32_t length_at_one_wpm = UNITS_PER_MINUTE / 100;  // the word weight of those counts
  std::int16_t speed = 15;
  std::uint32_t length_in_use = UNITS_PER_MINUTE / 100 / 15;
  // Indexed by speed; 0 means that no length has been stored for that speed yet.
  std::array<std::uint32_t, MAX_SPEED + 1> speed_memory{};
  // Set at start and by a request for speed 0: the next real selection marks
  // the settings changed even when the length stays.
  bool selection_pending = true;
  bool restart_pending = false;
  std::int16_t effective_speed = 0;  // Farnsworth spacing off
};
State state;

int slot_of(char letter) {
  const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  for (int i = 0; i < 5; ++i)
    if (TIMING_LETTERS[i] == lower) return i;
  return 5;
}

std::int16_t element_counts() {
  return static_cast<std::int16_t>(10 * state.counts[0] + 4 * state.counts[1] + 9 * state.counts[2]);
}

std::uint32_t word_weight() {
  // PARIS and a word gap: 10 dits, 4 dahs, 9 element gaps, 4 character gaps, 1 word gap.
  return static_cast<std::uint32_t>(10 * state.counts[0] + 4 * state.counts[1] + 9 * state.counts[2] +
                                    4 * state.counts[3] + state.counts[4]);
}

}  // namespace

void timing_to_start() { state = {}; }

std::int16_t timing_count(char letter) { return state.counts[slot_of(letter)]; }

void set_timing_count(char letter, std::int16_t value) {
  std::int16_t& count = state.counts[slot_of(letter)];
  // Refusing values below 1 also keeps the word weight above 0 for the division below.
  if (value < 1 || value == count) return;
  count = value;
  state.length_at_one_wpm = UNITS_PER_MINUTE / word_weight();
  mark_settings_changed();
}

std::int16_t set_speed(std::int16_t wpm) {
  const std::int16_t previous = state.speed;
  if (wpm < 0 || wpm > MAX_SPEED) return previous;
  if (wpm == 0) {
    if (!state.selection_pending) mark_settings_changed();
    state.selection_pending = true;
    return previous;
  }
  // Stored before the lookup, so selecting the present speed again finds its own length and keeps
  // it. From the start state, a change to 20 wpm files 47,727 under 15 and takes 715,908 / 20 =
  // 35,795.
  state.speed_memory[static_cast<std::size_t>(previous)] = state.length_in_use;
  std::uint32_t length = state.speed_memory[static_cast<std::size_t>(wpm)];
  if (length == 0) length = state.length_at_one_wpm / static_cast<std::uint32_t>(wpm);
  if (length != state.length_in_use || state.selection_pending) mark_settings_changed();
  state.length_in_use = length;
  state.selection_pending = false;
  state.speed = wpm;
  if (state.effective_speed > wpm) state.effective_speed = wpm;
  // An interval measured partly at the old length would mislead the sender's correction.
  state.restart_pending = true;
  return previous;
}

std::int16_t current_speed() { return state.speed; }

std::uint32_t count_length() { return state.length_in_use; }

std::uint32_t count_length_at_one_wpm() { return state.length_at_one_wpm; }

void set_count_length(std::uint32_t units) { state.length_in_use = units; }

std::uint32_t matching_speed(std::uint32_t short_mark_sum) {
  if (short_mark_sum == 0) return 0;
  const auto dit = static_cast<std::uint32_t>(static_cast<std::int32_t>(timing_count('s')));
  // The mean mark is half the sum, hence the factor 2; adding half the divisor rounds to nearest.
  // With a dit of 2 counts, K 715,908 and a sum of 190,000 this gives 15. The product fits 32
  // bits, because K shrinks as the dit count grows.
  return (2 * dit * state.length_at_one_wpm + short_mark_sum / 2) / short_mark_sum;
}

std::int16_t effective_speed() { return state.effective_speed; }

void set_effective_speed(std::int16_t wpm) {
  if (wpm < 0 || wpm > MAX_SPEED) return;
  state.effective_speed = wpm < state.speed ? wpm : state.speed;
}

bool farnsworth_spacing_in_force() { return state.effective_speed != 0 && state.effective_speed < state.speed; }

GapLengths farnsworth_gaps(std::int16_t character_wpm, std::int16_t effective_wpm) {
  if (character_wpm < 1 || effective_wpm < 1 || effective_wpm > character_wpm) return {};
  // The added time of a word, over the 19 gap units, in 64 bits: a minute x
  // (weight x C - elements x S) / (weight x C x S).
  const std::int64_t weight = word_weight();
  const std::int64_t c = character_wpm, s = effective_wpm;
  // At the default counts, 20 wpm with an effective 10 gives a weight of 100 and 62 element
  // counts: the minute times 1380 over 380,000, so the gaps are 779,963 and 1,819,913 units. The
  // 64-bit type is needed, as the products far exceed 32 bits.
  const std::int64_t numerator = static_cast<std::int64_t>(UNITS_PER_MINUTE) * (weight * c - element_counts() * s);
  const std::int64_t denominator = 19 * weight * c * s;
  auto share = [&](std::int64_t units) {
    const std::int64_t length = (units * numerator + denominator / 2) / denominator;
    return static_cast<std::uint32_t>(length > 0 ? length : 0);
  };
  return {share(3), share(7)};
}

GapLengths gap_lengths() {
  if (farnsworth_spacing_in_force()) return farnsworth_gaps(state.speed, state.effective_speed);
  const std::int16_t q = state.counts[2], c = state.counts[3], w = state.counts[4];
  // A character's silence cannot fall below the two element gaps that the sender puts around its
  // blank. The defaults give 6 counts here and 2 beyond, so a word gap of 14.
  const std::uint32_t character = static_cast<std::uint32_t>(c > 2 * q ? c : 2 * q) * state.length_in_use;
  const std::uint32_t beyond = static_cast<std::uint32_t>(w > 2 * c ? w - 2 * c : 0) * state.length_in_use;
  return {character, 2 * character + beyond};
}

bool correction_restart_pending() { return state.restart_pending; }

void set_correction_restart(bool pending) { state.restart_pending = pending; }

}  // namespace kesmo
