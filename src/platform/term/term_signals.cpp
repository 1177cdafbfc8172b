/*
 * Turns signals into news the main loop can wait for. The handlers set a flag and write a byte to
 * a pipe; the loop polls signal_fd() and collects the flags with take_signal_news(). A stop also
 * gives the terminal back before the process halts.
 */
#include "platform/term/term_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/term/tty_state.h"

namespace kesmo::term {
namespace {

int pipe_fds[2] = {-1, -1};
volatile sig_atomic_t resized = 0, resumed = 0, child_running = 0;
void (*volatile quiet_hook)() = nullptr;

// write() may change errno, which the interrupted code may be about to read.
void wake() {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(pipe_fds[1], &byte, 1);  // full pipe: news already waits
  errno = saved_errno;
}

void on_resize(int) { resized = 1, wake(); }
void on_continue(int) { resumed = 1, wake(); }

void on_stop(int) {
  if (child_running) return;
  if (auto hook = quiet_hook) hook();
  restore_tty();
  // A caught SIGTSTP no longer stops the process, so SIGSTOP does; execution goes on here after
  // SIGCONT.
  raise(SIGSTOP);
  // Continued.
  resumed = 1, wake();
}

constexpr int HANDLED[] = {SIGWINCH, SIGCONT, SIGTSTP};
struct sigaction previous[NSIG];

// A signal ignored at start (a background job) stays ignored.
bool handle(int sig, void (*handler)(int)) {
  if (sigaction(sig, nullptr, &previous[sig]) != 0) return false;
  if (previous[sig].sa_handler == SIG_IGN) return true;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return sigaction(sig, &sa, nullptr) == 0;
}

}  // namespace

bool install_signal_handlers() {
  // Nonblocking, so that a full pipe cannot hold up a handler and the draining loop ends when the
  // pipe is empty.
  if (pipe_fds[0] < 0 && pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  bool ok = handle(SIGWINCH, on_resize);
  ok = handle(SIGCONT, on_continue) && ok;
  ok = handle(SIGTSTP, on_stop) && ok;
  if (!ok) remove_signal_handlers();
  return ok;
}

void remove_signal_handlers() {
  for (int sig : HANDLED) sigaction(sig, &previous[sig], nullptr);
}

int signal_fd() { return pipe_fds[0]; }

SignalNews take_signal_news() {
  char drain[64];
  // Drained before the flags are read: the other way round, a signal in between could lose its
  // wake-up byte while its flag stays unseen.
  while (pipe_fds[0] >= 0 && read(pipe_fds[0], drain, sizeof drain) > 0) {
  }
  SignalNews news;
  if (resized) resized = 0, news.resize = true;
  if (resumed) resumed = 0, news.resumed = true;
  return news;
}

void set_quiet_hook(void (*hook)()) { quiet_hook = hook; }

void set_child_running(bool running) { child_running = running; }

}  // namespace kesmo::term
