#include "platform/term/term_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/term/tty_state.h"

namespace kesmo::term {
namespace {

int pipe_fds[2] = {-1, -1};
volatile sig_atomic_t interrupted = 0, resized = 0, resumed = 0;
void (*volatile quiet_hook)() = nullptr;

void wake() {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(pipe_fds[1], &byte, 1);  // full pipe: news already waits
  errno = saved_errno;
}

void quiet() {
  if (auto hook = quiet_hook) hook();
}

void on_interrupt(int) { interrupted = 1, wake(); }
void on_resize(int) { resized = 1, wake(); }
void on_continue(int) { resumed = 1, wake(); }

struct sigaction previous[NSIG];

// Then the signal goes on to what handled it before (the default action, or
// a sanitizer's report), so the process ends as it would have without us.
void on_ending(int sig) {
  quiet();
  restore_tty();
  sigaction(sig, &previous[sig], nullptr);
  raise(sig);
}

void on_stop(int) {
  quiet();
  restore_tty();
  raise(SIGSTOP);
  // Continued.
  resumed = 1, wake();
}

// A signal ignored at start (nohup, a background job) stays ignored.
bool handle(int sig, void (*handler)(int), int flags) {
  if (sigaction(sig, nullptr, &previous[sig]) != 0) return false;
  if (previous[sig].sa_handler == SIG_IGN) return true;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  return sigaction(sig, &sa, nullptr) == 0;
}

constexpr int ENDING[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int OTHERS[] = {SIGINT, SIGWINCH, SIGCONT, SIGTSTP};

}  // namespace

bool install_signal_handlers() {
  if (pipe_fds[0] < 0 && pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  bool ok = handle(SIGINT, on_interrupt, SA_RESTART);
  ok = handle(SIGWINCH, on_resize, SA_RESTART) && ok;
  ok = handle(SIGCONT, on_continue, SA_RESTART) && ok;
  ok = handle(SIGTSTP, on_stop, SA_RESTART) && ok;
  for (int sig : ENDING) ok = handle(sig, on_ending, SA_NODEFER) && ok;
  if (!ok) remove_signal_handlers();
  return ok;
}

void remove_signal_handlers() {
  for (int sig : ENDING) sigaction(sig, &previous[sig], nullptr);
  for (int sig : OTHERS) sigaction(sig, &previous[sig], nullptr);
}

int signal_fd() { return pipe_fds[0]; }

SignalNews take_signal_news() {
  char drain[64];
  while (pipe_fds[0] >= 0 && read(pipe_fds[0], drain, sizeof drain) > 0) {
  }
  SignalNews news;
  if (interrupted) interrupted = 0, news.interrupt = true;
  if (resized) resized = 0, news.resize = true;
  if (resumed) resumed = 0, news.resumed = true;
  return news;
}

void set_quiet_hook(void (*hook)()) { quiet_hook = hook; }

}  // namespace kesmo::term
