// The learning features' menu commands and the shell's side of the
// training sessions: the lesson dialog, the Koch order, the learning
// settings, the tables of the Help menu and the effective speed.
#pragma once

#include "menus/menu_host.h"

namespace kesmo {

// Starts a session of the current mode (at start, and after a mode is
// chosen).
void start_training_session();
// Leaving a training mode: when its session judged anything, the summary
// is kept with the counts and, with `show`, shown in a pop-up.
void end_training_session(bool show);

// The commands (what each does with the rest after its keyword). The
// lesson dialog offers the next lesson when one was just passed.
MenuClose effective_speed_command();
// Configure, learNing, time limit: asks for the limit in ms.
MenuClose time_limit_command();           // chse
MenuClose tone_hz_command(int index);          // chta, chti: DAH_NOTE or DIT_NOTE
MenuClose koch_lesson_command();               // sk
MenuClose koch_order_command(int letter);      // so: l LCWO, g G4FON
MenuClose learning_command(const char* rest);  // cn: w weighting y/n, r reset y/n, c code table i/c
// The current choice in a learning menu (after "cn"), or 0.
int learning_query(const char* rest);

// The display loop of a learning table from the Help menu: P prints, F1
// shows its help (`topic`), any other key ends it.
void learning_table_display(int kind, const char* topic);

// Item texts that show values: the effective speed beside the speed.
void refresh_learning_menu_texts();

}  // namespace kesmo
