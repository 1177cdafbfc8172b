// The main loop: the whole life of the program between start-up and exit.
// While no key waits it runs the Morse engine in short passes (sender,
// keying line, decoder, what to send next); a key is offered in turn to the
// practice-text editor, the timing diagnostics, the hot keys, the keys the
// loop owns, and finally to the current mode as a typed character.
#pragma once

#include <cstdint>

#include "screen/keyboard.h"

namespace kesmo {

// Start of the loop, then its turns; never returns.
[[noreturn]] void run_main_loop();

// The pieces of the loop, for the program's own tests.
void main_loop_start();
// One turn: passes until a key waits, then that key.
void main_loop_turn();
// Passes while no key is waiting; returns as soon as one is.
void run_until_key();
// What a key does once the editor, diagnostics and hot keys passed it by.
void handle_key(KeyCode key);
// By descriptor position 7, when the last cursor move wrapped the area.
void end_of_screen_action();
// F10: the code table, dit/dah table and histogram in turn.
void table_loop();

// Appends the text's characters to the key queue as if typed, marking them
// as the program's own (ReplayFlag).
void stuff_keys(const char* keys);

// Set while keys the program put into the queue are being consumed.
bool replay_flag();
void set_replay_flag(bool on);
// The keys being replayed came from a hot key (not F2, not the program's
// own ESC m).
bool replaying_hot_key();
// Set while the menu bar runs.
bool menu_active();

// Which menu items can be chosen now; called before the menu bar opens and
// after every menu command.
void update_menu_availability();

// Where the Practice copying exchange stands.
enum class CopyState {
  SendNext,        // send the character under the cursor (again)
  AwaitingAnswer,  // sent, waiting for the operator's answer
  Answered,        // answered right: move on, then send
};
CopyState practice_copy_state();
// The character the loop last handed to the sender, or -1.
int last_sent_char();
// Which table F10 shows first: 0 code table, 1 dit/dah table, 2 histogram.
int table_index();

}  // namespace kesmo
