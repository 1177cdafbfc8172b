// The dit and dah tones set by frequency in Hz, beside the note texts.
#pragma once

#include <cstdint>
#include <string>

namespace kesmo {

inline constexpr int LOWEST_TONE_HZ = 300;
inline constexpr int HIGHEST_TONE_HZ = 1500;

// The timer divisor nearest to a frequency: 1,193,180 / hz, rounded.
std::uint16_t divisor_for_hz(int hz);
// The frequency a divisor sounds, rounded to a whole Hz; 0 for divisor 0.
int hz_for_divisor(std::uint16_t divisor);

// What the tone settings file keeps for one tone (DAH_NOTE or DIT_NOTE):
// the frequency chosen and the note text in use when it was chosen. The
// frequency holds only while that note is still the note: choosing a note,
// here or in a Kesmo that knows no frequencies, takes over again.
struct ToneFrequency {
  int hz = 0;  // 0: the note's own pitch
  std::string note;
};

// Sounds the tone at hz (LOWEST_TONE_HZ to HIGHEST_TONE_HZ); false and
// nothing changed outside that range.
bool set_tone_hz(int index, int hz);
// The frequency chosen for the tone while it is still in force, else 0.
int tone_hz(int index);
// The frequency the tone sounds now, chosen or from its note.
int tone_sounding_hz(int index);

ToneFrequency tone_frequency(int index);
// Applies a stored choice when its note is still the note in use.
void apply_tone_frequency(int index, const ToneFrequency& stored);

void tone_frequencies_to_start();

}  // namespace kesmo
