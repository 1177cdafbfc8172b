// Farnsworth spacing as the learner sets it: the characters keep the speed
// (Kesmo's words per minute), the text comes at a lower effective speed,
// by the standard split of the added time over the gaps (the timing of
// Speed and timing units does the sending). The effective speed is kept in
// LEARNING.CFG; KESMO.CFG keeps the speed and counts as they are.
#pragma once

namespace kesmo {

// The lowest effective speed offered, whatever the characters' speed.
inline constexpr int LOWEST_EFFECTIVE_WPM = 5;

// The speed of the characters: the speed in use.
int character_speed_in_use();
// The effective speed the text comes at: the characters' speed while the
// spacing is off.
int effective_speed_in_force();
// The range the learner may choose from: LOWEST_EFFECTIVE_WPM (or the
// characters' speed when that is lower) to the characters' speed.
int lowest_effective_speed();

// The learner's entry: the characters' own speed turns the spacing off,
// a lower one turns it on at that speed. Marks the learning settings
// changed when it changes anything.
void choose_effective_speed(int wpm);

// F3 and F4 while the spacing is on: the effective speed one wpm slower or
// faster, within the range; the characters keep their speed. False (and
// nothing changed) while the spacing is off.
bool step_effective_speed(int delta_wpm);

}  // namespace kesmo
