// Paddles: which contacts a keyer reads and how it keys them. The settings
// live in the keying settings file (settings/keying_file.h), not in
// KESMO.CFG.
#pragma once

#include "morse/keyer.h"

namespace kesmo {

// Each answers the previous letter (-1 leaves it); current_... reads.
// Letters are folded to lower case; one outside the setting's set changes
// nothing. A change marks the settings changed and marks the keying settings
// for saving.

// 's' straight key (the keying key, no keyer), 'a' iambic A, 'b' iambic B.
int keyer_mode_setting(int value);
int current_keyer_mode_setting();
inline constexpr char KEYER_MODES[] = "sab";
// 'c' Left Ctrl dit, Right Ctrl dah; 's' Left Shift dit, Right Shift dah;
// '1', '2' DSR dit, CTS dah of COM1 or COM2; 'b' the bracket keys, [ dit
// and ] dah (a VBand adapter); 'm' a MIDI keyer's dit and dah notes.
int paddle_source_setting(int value);
int current_paddle_source_setting();
inline constexpr char PADDLE_SOURCES[] = "cs12bm";
// 'y' swaps the dit and dah contacts.
int paddle_swap_setting(int value);
int current_paddle_swap_setting();

KeyerMode keyer_mode();

// Whether the keying settings changed since they were last loaded or saved.
bool paddle_settings_changed();
void clear_paddle_settings_changed();

// Back to the state at program start (for tests).
void paddles_to_start();

}  // namespace kesmo
