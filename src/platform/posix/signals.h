// Signals on a real machine: every way out restores (restore.h) before the
// process ends, and SIGINT from outside counts as Ctrl-Break.
#pragma once

namespace kesmo::posix {

// SIGTERM and SIGHUP (a desktop logging out, the terminal closed) ask the
// program to leave through its saving exit, as Alt+X does: they are noted
// for take_leave_request; a second one, while the first is still being
// answered, ends the process at once as below. SIGQUIT and the fatal
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS) run
// restore_all and end the process by that same signal; SIGINT only notes a
// break; SIGPIPE is ignored (a printer spooler that went away shows as a
// failed write). An exit() from anywhere runs restore_all too. Installing
// twice does nothing.
void install_signal_handlers();

// True once for each SIGINT (or several) since the last call.
bool take_interrupt();

// True once after SIGTERM or SIGHUP: the back end then has the program
// leave every menu and dialog and save (KEY_ESCAPE_ALL, then Alt+X).
bool take_leave_request();

// Becomes readable when a signal arrived, so that a blocking wait can
// return. Read it empty with drain_wake_fd. -1 before installation.
int wake_fd();
void drain_wake_fd();
// Makes wake_fd readable: from a signal handler or any thread, to end a
// blocking wait of the program.
void poke_wake_fd();

// While a child owns the terminal (the shell), Ctrl-C and Ctrl-\ belong to
// it: SIGINT and SIGQUIT are ignored here for the guard's lifetime.
class ChildRunning {
 public:
  ChildRunning();
  ~ChildRunning();
  ChildRunning(const ChildRunning&) = delete;
  ChildRunning& operator=(const ChildRunning&) = delete;
};

}  // namespace kesmo::posix
