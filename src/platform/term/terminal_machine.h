// Kesmo in a text terminal: the machine of platform.h on the terminal that
// standard input and output are.
#pragma once

namespace kesmo {

// Needs standard input and output to be terminals. Takes the terminal over
// (ncurses, raw keys, signal handlers that always give it back), builds the
// terminal machine and installs it. False when that cannot be done; then
// nothing is installed and the terminal is as it was.
bool start_terminal_machine();

}  // namespace kesmo
