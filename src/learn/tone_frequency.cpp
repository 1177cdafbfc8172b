/*
 * Keeps a chosen frequency for each of the two tones beside the note text, and sets the note's
 * timer divisor from it. Each reading checks the choice against the current note text and divisor,
 * and a mismatch counts as no choice.
 */
#include "learn/tone_frequency.h"

#include <array>

#include "signal/lines.h"

namespace kesmo {
namespace {

constexpr std::uint32_t TIMER_HZ = 1'193'180;

std::array<ToneFrequency, 2> chosen{};

std::size_t slot(int index) { return index == DIT_NOTE ? 1 : 0; }

}  // namespace

std::uint16_t divisor_for_hz(int hz) {
  if (hz <= 0) return 0;
  const auto f = static_cast<std::uint32_t>(hz);
  // Adding half of f rounds to the nearest divisor: 700 Hz gives 1,193,530 / 700 = 1705, where the
  // plain quotient would be 1704.
  return static_cast<std::uint16_t>((TIMER_HZ + f / 2) / f);
}

int hz_for_divisor(std::uint16_t divisor) {
  if (divisor == 0) return 0;
  return static_cast<int>((TIMER_HZ + divisor / 2u) / divisor);
}

bool set_tone_hz(int index, int hz) {
  if (hz < LOWEST_TONE_HZ || hz > HIGHEST_TONE_HZ) return false;
  ToneFrequency& tone = chosen[slot(index)];
  tone.hz = hz;
  tone.note = std::string(note_text(index));
  set_note_divisor(index, divisor_for_hz(hz));
  return true;
}

int tone_hz(int index) {
  const ToneFrequency& tone = chosen[slot(index)];
  if (tone.hz == 0 || tone.note != note_text(index) || stored_note_divisor(index) != divisor_for_hz(tone.hz)) return 0;
  return tone.hz;
}

int tone_sounding_hz(int index) {
  const int hz = tone_hz(index);
  return hz != 0 ? hz : hz_for_divisor(stored_note_divisor(index));
}

ToneFrequency tone_frequency(int index) {
  const int hz = tone_hz(index);
  if (hz == 0) return {};
  return chosen[slot(index)];
}

void apply_tone_frequency(int index, const ToneFrequency& stored) {
  // Cleared first, so that a stored choice refused below leaves no earlier one in force.
  chosen[slot(index)] = {};
  if (stored.hz == 0 || stored.note != note_text(index)) return;
  if (stored.hz < LOWEST_TONE_HZ || stored.hz > HIGHEST_TONE_HZ) return;
  chosen[slot(index)] = stored;
  set_note_divisor(index, divisor_for_hz(stored.hz));
}

void tone_frequencies_to_start() { chosen = {}; }

}  // namespace kesmo
