// The terminal's own settings, kept from start-up so that every way out
// (exit, a signal, a crash) can put them back exactly.
#pragma once

#include <string_view>

namespace kesmo::term {

// Remembers the settings of the terminal on `in_fd` as they are now; screen
// bytes go to `out_fd`. False when `in_fd` is not a terminal.
bool save_tty(int in_fd, int out_fd);

// Raw input for the program: no echo, no line editing, no signals from keys
// (Ctrl-C and Ctrl-Z arrive as keys), no flow control, no CR/LF translation.
// Output processing stays as it was.
bool enter_raw_mode();

// What puts the screen itself back (leave the alternate screen, show the
// cursor, default colours), written before the settings are restored.
void set_screen_restore_bytes(std::string_view bytes);

// Puts the screen and the settings back. Safe inside a signal handler; may
// run any number of times.
void restore_tty();

// The same without the screen bytes (after ncurses has put the screen back).
void restore_tty_settings();

}  // namespace kesmo::term
