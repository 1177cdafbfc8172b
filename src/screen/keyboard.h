// The key queue in front of the console: every key the program reads comes
// through here, and the program can put keys of its own in front of or
// behind the user's.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

namespace kesmo {

// First call only: empties the queue, clears the hot key and the break
// state, and drops one key the console may hold.
void keyboard_init();
// The console's own break handling was never changed, so nothing to undo.
void keyboard_shutdown();

// The front code, left queued, or 0. Moves at most one key (or a pending
// break, as KEY_BREAK) from the console, and only into an empty queue. The
// hot key is taken here and runs its action; the caller then sees no key.
KeyCode peek_key();
// Whether the queue holds a code; no console read, nothing changes.
bool key_queued();
// Waits (in idle) until a code is ready and removes it. Reading Ctrl+C
// clears the break request: that press has been delivered.
KeyCode read_key_raw();
// read_key_raw with the escape-all rules: KEY_ESCAPE_ALL stays at the front
// and reads as Esc; Shift+Esc reads as Esc and leaves KEY_ESCAPE_ALL waiting.
KeyCode read_key();
// The front code, removed, or 0 without waiting.
KeyCode read_key_if_ready();

// Behind all queued codes / in front of them. 1 ok, 0 queue full (the code
// is lost). Code 0 is accepted and ignored. The queue holds 99 codes.
int append_key(KeyCode code);
int push_back_key(KeyCode code);
// Each byte of a NUL-terminated string / each code of a list ended by a
// value <= 0; 1, or 0 at the first code refused.
int append_keys(const char* keys);
int append_key_codes(const int* codes);

// The hot key (0 none), or -1 to query; answers the previous one.
int set_hot_key(int code);
int current_hot_key();
// What the hot key runs (the colour editor); null for nothing, in which case
// the hot key is an ordinary key.
void set_hot_key_action(void (*action)());
// The two ways out, Alt+X and Ctrl+C: whichever reader takes one of them
// from the queue (a menu, dialog, help, table or pop-up as much as the main
// loop) hands it to this action instead, which leaves the program. Null
// makes them ordinary keys; the action is dropped while it runs, so the
// messages of a save that fails read their keys as usual.
void set_leave_action(void (*action)(KeyCode key));
// The action installed (null for none): a reader that changes settings for
// a while puts it back around its own.
using LeaveAction = void (*)(KeyCode key);
LeaveAction current_leave_action();

// The shift-state word: bit 0 Right Shift, 1 Left Shift, 2 Ctrl, 3 Alt.
std::uint16_t shift_state(int query = -1);

}  // namespace kesmo
