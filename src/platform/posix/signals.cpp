#include "platform/posix/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/posix/restore.h"

namespace kesmo::posix {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<bool> installed{false};
std::atomic<bool> interrupt_pending{false};
std::atomic<int> children_running{0};
int wake_pipe[2] = {-1, -1};

void on_interrupt(int) {
  const int saved = errno;
  if (children_running.load() == 0) {
    interrupt_pending.store(true);
    poke_wake_fd();
  }
  errno = saved;
}

std::atomic<bool> leave_pending{false};
std::atomic<bool> leave_asked{false};

// The first asks the program to save and leave; a second, while it is at
// it, ends the process at once (put back first, as always).
void on_leave(int sig) {
  const int saved = errno;
  if (leave_asked.exchange(true)) {
    restore_all(true);
    signal(sig, SIG_DFL);
    raise(sig);
  }
  leave_pending.store(true);
  poke_wake_fd();
  errno = saved;
}

void on_quit(int sig) {
  if (children_running.load() > 0) return;
  restore_all(true);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Installed with SA_RESETHAND | SA_NODEFER: after restoring, the signal is
// raised again and ends the process as it would have without us.
void on_fatal(int sig) {
  restore_all(true);
  raise(sig);
}

void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void restore_at_exit() { restore_all(false); }

}  // namespace

void install_signal_handlers() {
  if (installed.exchange(true)) return;
  // A library that calls exit() itself (Xlib when the display goes away)
  // still puts the machine back.
  std::atexit(restore_at_exit);
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  set_handler(SIGINT, on_interrupt, SA_RESTART);
  set_handler(SIGQUIT, on_quit, SA_RESTART);
  for (int sig : {SIGTERM, SIGHUP}) set_handler(sig, on_leave, SA_RESTART | SA_NODEFER);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS})
    set_handler(sig, on_fatal, SA_RESETHAND | SA_NODEFER);
  set_handler(SIGPIPE, SIG_IGN, 0);
}

bool take_interrupt() { return interrupt_pending.exchange(false); }

bool take_leave_request() { return leave_pending.exchange(false); }

int wake_fd() { return wake_pipe[0]; }

void poke_wake_fd() {
  if (wake_pipe[1] < 0) return;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);  // a full pipe is already readable
}

void drain_wake_fd() {
  if (wake_pipe[0] < 0) return;
  char buffer[64];
  while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

ChildRunning::ChildRunning() { children_running.fetch_add(1); }
ChildRunning::~ChildRunning() { children_running.fetch_sub(1); }

}  // namespace kesmo::posix
