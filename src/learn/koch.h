// Koch lessons: the characters come one at a time, in a fixed order, each
// lesson adding one to those learnt before; a lesson passes at 90 right
// out of the last 100 characters judged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kesmo {

// The two orders the well-known trainers publish: LCWO's, 41 characters
// (its lessons, set by set), and G4FON's, 40.
inline constexpr char KOCH_ORDER_LCWO[] = "KMURESNAPTLWI.JZ=FOY,VG5/Q92H38B?47C1D60X";
inline constexpr char KOCH_ORDER_G4FON[] = "KMRSUAPTLOWI.NJEF0Y,VG5/Q9ZH38B?427C1D6X";
// The order letters, as the menu and LEARNING.CFG have them.
inline constexpr char KOCH_LCWO = 'l';
inline constexpr char KOCH_G4FON = 'g';
// Lesson N uses the first N + 1 characters: the most lessons of either order.
inline constexpr int KOCH_MOST_LESSONS = static_cast<int>(sizeof KOCH_ORDER_LCWO) - 2;
inline constexpr std::size_t KOCH_WINDOW = 100;
inline constexpr std::size_t KOCH_PASS_RIGHT = 90;

// The order in use ('l' or 'g') and its characters.
char koch_order();
std::string_view koch_order_characters();
// Chooses an order; anything but 'l' or 'g' changes nothing. A lesson
// beyond the new order's last becomes its last; the lesson's count starts
// afresh when its characters change.
void set_koch_order(char letter);
// The lessons of the order in use.
int koch_lessons();

// The characters of lesson 1 to koch_lessons() of the order in use; empty
// for any other number.
std::string koch_characters(int lesson);

// The lesson chosen last (0: none).
int koch_lesson();
// The lesson in force: the chosen one while the loadable characters are
// still its characters, else 0.
int koch_lesson_in_force();
// Chooses a lesson and starts its count afresh; 0 chooses none, and one
// beyond the order's last lessons is its last.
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
