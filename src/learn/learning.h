// What the learning features need of the shell and give to it: the
// judgement of each character, the training sessions, the option commands
// of the new menu items, their texts in the menus, and the lesson shown on
// the top row.
#pragma once

#include <string>
#include <string_view>

namespace kesmo {

// --- from the main loop ---

// What a keyed pattern that is no character gives as an answer.
inline constexpr int UNREADABLE_ANSWER = 0;

// A judged character: what was asked and what the operator gave (typed
// or keyed, or UNREADABLE_ANSWER), either case. Counts it for the
// character, the session and the Koch lesson in force; true when that
// made the lesson pass.
bool note_judgement(int expected, int given);
// The keys that offer the next lesson through the menus.
inline constexpr const char* OFFER_NEXT_LESSON = "\033sk";  // Esc, Screen, Koch lesson

// Starts a session of the current mode (at start, and after a mode is
// chosen).
void start_training_session();
// Leaving a training mode: when its session judged anything, the summary
// is kept with the counts and, with `show`, shown in a pop-up.
void end_training_session(bool show);

// --- option commands (the rest after the keyword) ---
int effective_speed_command();           // chse
int tone_hz_command(int index);          // chta, chti: DAH_NOTE or DIT_NOTE
int koch_lesson_command();               // sk
int koch_order_command(int letter);      // so: l LCWO, g G4FON
int learning_command(const char* rest);  // cn: w weighting y/n, r reset y/n, c code table i/c
int accuracy_command();                  // ha
int keying_report_command();             // hr
// The current choice in a learning menu (after "cn"), or 0.
int learning_query(const char* rest);

// The display loop of a learning table from the Help menu: P prints, F1
// shows its help, any other key ends it.
void learning_table_display(int kind);

// Item texts that show values: the effective speed beside the speed.
void refresh_learning_menu_texts();

// "Koch lesson 5" while a lesson is in force, else "".
std::string lesson_label();

// Code groups: a character of the set, favouring the ones most missed when
// weighting is on.
char code_group_character(std::string_view set);

// Saves the counts (at exit and after each session); false when it failed.
bool save_learning_counts();

}  // namespace kesmo
