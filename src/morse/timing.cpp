#include "morse/timing.h"

#include <array>

#include "text/settings_changed.h"

namespace kesmo {
namespace {

constexpr std::uint32_t UNITS_PER_MINUTE = 71'590'800;
constexpr std::int16_t MAX_SPEED = 50;

constexpr std::array<std::int16_t, 6> START_COUNTS = {2, 6, 2, 6, 14, 0};
constexpr std::uint32_t START_LENGTH_AT_ONE_WPM = UNITS_PER_MINUTE / 100;  // the start word weight
constexpr std::int16_t START_SPEED = 15;

// s, l, q, c, w, then the spare slot.
std::array<std::int16_t, 6> counts = START_COUNTS;
std::uint32_t length_at_one_wpm = START_LENGTH_AT_ONE_WPM;
std::int16_t speed = START_SPEED;
std::uint32_t length_in_use = START_LENGTH_AT_ONE_WPM / START_SPEED;
std::array<std::uint32_t, MAX_SPEED + 1> speed_memory{};
// Set at start and by a request for speed 0: the next real selection marks
// the settings changed even when the length stays.
bool selection_pending = true;
bool restart_pending = false;

int slot_of(char letter) {
  const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  for (int i = 0; i < 5; ++i)
    if (TIMING_LETTERS[i] == lower) return i;
  return 5;
}

std::uint32_t word_weight() {
  // PARIS and a word gap: 10 dits, 4 dahs, 9 element gaps, 4 character gaps, 1 word gap.
  return static_cast<std::uint32_t>(10 * counts[0] + 4 * counts[1] + 9 * counts[2] + 4 * counts[3] +
                                    counts[4]);
}

}  // namespace

void timing_to_start() {
  counts = START_COUNTS;
  length_at_one_wpm = START_LENGTH_AT_ONE_WPM;
  speed = START_SPEED;
  length_in_use = START_LENGTH_AT_ONE_WPM / START_SPEED;
  speed_memory.fill(0);
  selection_pending = true;
  restart_pending = false;
}

std::int16_t timing_count(char letter) { return counts[slot_of(letter)]; }

void set_timing_count(char letter, std::int16_t value) {
  std::int16_t& count = counts[slot_of(letter)];
  if (value < 1 || value == count) return;
  count = value;
  length_at_one_wpm = UNITS_PER_MINUTE / word_weight();
  SettingsChanged = true;
}

std::int16_t set_speed(std::int16_t wpm) {
  const std::int16_t previous = speed;
  if (wpm < 0 || wpm > MAX_SPEED) return previous;
  if (wpm == 0) {
    if (!selection_pending) SettingsChanged = true;
    selection_pending = true;
    return previous;
  }
  speed_memory[static_cast<std::size_t>(previous)] = length_in_use;
  std::uint32_t length = speed_memory[static_cast<std::size_t>(wpm)];
  if (length == 0) length = length_at_one_wpm / static_cast<std::uint32_t>(wpm);
  if (length != length_in_use || selection_pending) SettingsChanged = true;
  length_in_use = length;
  selection_pending = false;
  speed = wpm;
  restart_pending = true;
  return previous;
}

std::uint32_t count_length() { return length_in_use; }

std::uint32_t count_length_at_one_wpm() { return length_at_one_wpm; }

void set_count_length(std::uint32_t units) { length_in_use = units; }

std::uint32_t matching_speed(std::uint32_t short_mark_sum) {
  if (short_mark_sum == 0) return 0;
  const auto dit = static_cast<std::uint32_t>(static_cast<std::int32_t>(timing_count('s')));
  return (2 * dit * length_at_one_wpm + short_mark_sum / 2) / short_mark_sum;
}


bool correction_restart_pending() { return restart_pending; }

void set_correction_restart(bool pending) { restart_pending = pending; }

}  // namespace kesmo
