// Strings of the terminal description, kept apart because <term.h> defines
// a macro for every capability name (lines, columns, ...).
#pragma once

#include <string>

namespace kesmo::term {

// Whether the terminal description of $TERM exists and can place the
// cursor anywhere (TERM=dumb cannot). Looked at before ncurses starts.
bool terminal_can_show_screen(int fd);

// A string capability, without padding delays ($<5>), which only tputs
// understands; empty when the terminal has none.
std::string terminfo_string(const char* name);

// A parametrised capability with one number filled in.
std::string terminfo_format(const std::string& capability, int value);

}  // namespace kesmo::term
