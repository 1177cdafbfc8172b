// Speed and timing units: how long one timing count lasts in fine-time
// units, from the speed in words per minute and the five timing counts.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kesmo {

// The letters of the five timing counts, in their stored order: dit, dah,
// gap inside a character, gap between characters, gap between words.
inline constexpr char TIMING_LETTERS[] = "slqcw";

// The count for a letter of "slqcw" (either case). Any other letter reaches
// a spare slot that nothing else uses.
std::int16_t timing_count(char letter);

// Stores a count of 1 or more that differs from the current one, recomputes
// the length at one wpm and marks the settings changed; anything else changes
// nothing. The count length in use stays until the sender's correction or
// a speed selection brings the new proportions in.
void set_timing_count(char letter, std::int16_t value);

// Answers the previous speed. 1 to 50 selects that speed (its remembered
// count length, else K / speed); 0 changes nothing; anything else reads.
std::int16_t set_speed(std::int16_t wpm);
// The speed in words per minute.
std::int16_t current_speed();

// The fine-time length of one count at the present speed.
std::uint32_t count_length();

// K: the count length at one word per minute, 71,590,800 / word weight.
std::uint32_t count_length_at_one_wpm();

// The sender's automatic correction replaces the count length in use.
void set_count_length(std::uint32_t units);

// The speed at which a dit lasts as long as the operator's mean short mark,
// given the sum of the two shortest marks; 0 when there is none.
std::uint32_t matching_speed(std::uint32_t short_mark_sum);

// The restart flag of the sender's automatic correction: while set, the
// sender begins a new measuring interval at its next fetch. Every speed
// selection and every stop of the sender sets it.
bool correction_restart_pending();
void set_correction_restart(bool pending);

// Farnsworth spacing: the characters at the speed, the text at a lower
// effective speed, by longer gaps between characters and words. 0: off.
std::int16_t effective_speed();
// 0 switches it off; 1 to 50 switches it on at that speed, or at the speed
// of the characters when it is above theirs (then the gaps are standard).
// A selection of a speed below the effective speed brings it down too.
void set_effective_speed(std::int16_t wpm);
// On, at an effective speed below the characters': the gaps are stretched.
bool farnsworth_spacing_in_force();

// The whole silence after a character and after a word, in fine time.
struct GapLengths {
  std::uint32_t character = 0;
  std::uint32_t word = 0;
};
// The standard Farnsworth split: a word at effective_wpm lasts a minute /
// effective_wpm; what the elements of PARIS at character_wpm leave of it
// goes 3/19 to each of its four character gaps and 7/19 to the word gap.
// Counts other than the standard ones keep their elements. Rounded to the
// nearest unit; the caller gives effective_wpm from 1 to character_wpm.
GapLengths farnsworth_gaps(std::int16_t character_wpm, std::int16_t effective_wpm);
// The gaps the sender makes now: the Farnsworth split while it is in force,
// else the timing counts' (max(c, 2q) and 2 max(c, 2q) + max(w - 2c, 0)).
GapLengths gap_lengths();

// Back to the state at program start (for tests).
void timing_to_start();

}  // namespace kesmo
