// Farnsworth timing: characters at one speed, the text at a slower
// "effective" speed, by stretching the gaps between characters and words.
//
// Kesmo's speed always counts the whole word PARIS, gaps included, so with
// stretched gaps the speed in use is the effective speed, and the speed of
// the characters follows from the counts: a dit lasts s counts, and a dit
// of the standard word at C wpm lasts 1/50 of a word weight of 50 s.
#pragma once

#include <cstdint>
#include <optional>

namespace kesmo {

struct TimingCounts {
  std::int16_t s = 2, l = 6, q = 2, c = 6, w = 14;
};

// The word weight of PARIS and its word gap: 10 s + 4 l + 9 q + 4 c + w.
int word_weight(const TimingCounts& counts);

// The counts that send the characters at character_wpm and the text at
// effective_wpm (the standard Farnsworth calculation: the added time is
// spread over the 19 gap units of PARIS, 3 to each character gap and 7 to
// the word gap). The dit, dah and element gap keep their proportions; when
// the gaps would pass 50 counts they are halved if they can be, and counts
// halved before come back doubled when they fit. None when no counts of 1
// to 50 give these speeds.
std::optional<TimingCounts> farnsworth_counts(const TimingCounts& now, int character_wpm, int effective_wpm);

// The speed of the characters for counts sent at a speed: speed x word
// weight / (50 s), rounded.
int character_speed(const TimingCounts& counts, int speed);

// The lowest effective speed that counts of 1 to 50 reach for characters
// at character_wpm; 0 when none does.
int lowest_effective_speed(const TimingCounts& now, int character_wpm);

// --- on the timing in use ---

TimingCounts timing_counts_in_use();
// The speed of the characters as they are sent now.
int character_speed_in_use();
// Sets the counts for characters at the present character speed and text
// at effective_wpm, and selects that speed with the count length of the
// new counts. False (nothing changed) when no counts give it.
bool set_effective_speed(int effective_wpm);

}  // namespace kesmo
