// The signals only a terminal has: SIGWINCH (a resize), and Ctrl-Z from
// outside (SIGTSTP), which gives the terminal back until the program is
// continued. The others (SIGINT as a break, the ending signals) are
// posix/signals.h's.
#pragma once

namespace kesmo::term {

struct SignalNews {
  bool interrupt = false;  // SIGINT: counts as Ctrl-Break
  bool resize = false;     // SIGWINCH
  bool resumed = false;    // continued after a stop: take the terminal again
  bool leave = false;      // SIGTERM or SIGHUP: save and leave, as Alt+X does
};

// Installs the handlers; call before ncurses starts, so that it keeps its
// own hands off these signals.
bool install_signal_handlers();

// Puts back what was there before (when the terminal cannot be used after all).
void remove_signal_handlers();

// Readable while news is waiting, for poll.
int signal_fd();

// What happened since the last call (never an interrupt: that is posix's).
SignalNews take_signal_news();

// Async-signal-safe work before the terminal is given back on a stop
// (tone off, DTR low). Null for none.
void set_quiet_hook(void (*hook)());

// While a child owns the terminal (the shell), a stop is the child's
// business: the handler leaves the terminal alone.
void set_child_running(bool running);

}  // namespace kesmo::term
