// Signals while Kesmo owns the terminal. SIGINT from outside is a break,
// SIGWINCH a resize, Ctrl-Z from outside (SIGTSTP) gives the terminal back
// until the program is continued, and every signal that ends the process
// puts the terminal back first.
#pragma once

namespace kesmo::term {

struct SignalNews {
  bool interrupt = false;  // SIGINT: counts as Ctrl-Break
  bool resize = false;     // SIGWINCH
  bool resumed = false;    // continued after a stop: take the terminal again
};

// Installs the handlers; call before ncurses starts, so that it keeps its
// own hands off these signals.
bool install_signal_handlers();

// Puts back what was there before (when the terminal cannot be used after all).
void remove_signal_handlers();

// Readable while news is waiting, for poll.
int signal_fd();

// What happened since the last call.
SignalNews take_signal_news();

// Async-signal-safe work before the terminal is put back on every ending
// signal and on a stop (tone off, DTR low). Null for none.
void set_quiet_hook(void (*hook)());

}  // namespace kesmo::term
