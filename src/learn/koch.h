// Koch lessons: the characters come one at a time, in a fixed order, each
// lesson adding one to those learnt before; a lesson passes at 90 right
// out of the last 100 characters judged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kesmo {

// The order the well-known trainers publish (LCWO's), without "=", which
// Kesmo's code table does not have.
inline constexpr char KOCH_ORDER[] = "KMURESNAPTLWI.JZFOY,VG5/Q92H38B?47C1D60X";
inline constexpr int KOCH_LESSONS = static_cast<int>(sizeof KOCH_ORDER) - 2;  // lesson N: N + 1 characters
inline constexpr std::size_t KOCH_WINDOW = 100;
inline constexpr std::size_t KOCH_PASS_RIGHT = 90;

// The characters of lesson 1 to KOCH_LESSONS; empty for any other number.
std::string koch_characters(int lesson);

// The lesson chosen last (0: none).
int koch_lesson();
// The lesson in force: the chosen one while the loadable characters are
// still its characters, else 0.
int koch_lesson_in_force();
// Chooses a lesson and starts its count afresh; 0 chooses none.
void set_koch_lesson(int lesson);

// The results of the last characters judged in this lesson, oldest first
// (true: right), at most KOCH_WINDOW.
const std::vector<bool>& koch_results();
void set_koch_results(const std::vector<bool>& results);
std::size_t koch_right();

// Notes one judged character for the lesson in force; true when that made
// the lesson pass (the count then starts afresh, so the offer comes once).
bool note_koch_result(bool right);

void koch_to_start();

}  // namespace kesmo
