// What the learning features give the shell: the judgement of each
// character, the lesson shown on the top row, the code groups' characters
// and the saving of the counts. Their menu commands live in the shell
// (shell/learning_commands.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kesmo {

// What a keyed pattern that is no character gives as an answer.
inline constexpr int UNREADABLE_ANSWER = 0;
// What a right answer beyond the time limit counts as.
inline constexpr int TOO_SLOW_ANSWER = 1;

// A judged character: what was asked and what the operator gave (typed
// or keyed, or UNREADABLE_ANSWER), either case. Counts it for the
// character, the session and the Koch lesson in force; true when that
// made the lesson pass.
bool note_judgement(int expected, int given);
// The time from the end of a character's sound to the answer (ms), kept
// for the character asked.
void note_response_time(int expected, std::uint32_t ms);
// Whether a right answer given `ms` after the character's end is too late
// for the time limit in force (none: never).
bool beyond_time_limit(std::uint32_t ms);
// Whether a lesson was passed since the last look, and forgets it: the
// lesson dialog then offers the next one.
bool take_lesson_offer();

// "Koch lesson 5" while a lesson is in force, else "".
std::string lesson_label();

// Code groups: a character of the set, favouring the ones most missed or
// the slowest when weighting is on.
char code_group_character(std::string_view set);

// Saves the counts, and the history, (at exit and after each session);
// false when it failed: each its own, so that a failure names its file.
bool save_learning_counts();
bool save_learning_history();

}  // namespace kesmo
