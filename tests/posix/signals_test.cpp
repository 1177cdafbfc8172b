#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/posix/process.h"
#include "platform/posix/restore.h"
#include "platform/posix/signals.h"

namespace kesmo::posix {
namespace {

// Each case runs in a child process of its own: handlers and the restore
// table are process-wide and a fatal signal ends the process.
int report_fd = -1;

void report(void* context, bool from_signal) {
  const char* text = static_cast<const char*>(context);
  [[maybe_unused]] ssize_t n = write(report_fd, text, 1);
  if (from_signal) n = write(report_fd, "!", 1);
}

struct ChildResult {
  std::string output;
  int status = 0;
};

template <typename Body>
ChildResult in_child(Body body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    report_fd = fds[1];
    body();
    _exit(99);
  }
  close(fds[1]);
  ChildResult result;
  char buffer[64];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, &result.status, 0);
  return result;
}

TEST(Signals, TerminationRestoresInReverseOrderAndEndsByTheSignal) {
  for (int sig : {SIGQUIT, SIGABRT}) {
    ChildResult r = in_child([sig] {
      install_signal_handlers();
      add_restore(report, const_cast<char*>("a"));
      add_restore(report, const_cast<char*>("b"));
      raise(sig);
      _exit(0);
    });
    EXPECT_EQ(r.output, "b!a!") << sig;
    EXPECT_TRUE(WIFSIGNALED(r.status)) << sig;
    if (WIFSIGNALED(r.status)) {
      EXPECT_EQ(WTERMSIG(r.status), sig);
    }
  }
}

TEST(Signals, RestoreRunsOnce) {
  ChildResult r = in_child([] {
    add_restore(report, const_cast<char*>("x"));
    restore_all(false);
    restore_all(false);
    install_signal_handlers();
    raise(SIGQUIT);
  });
  EXPECT_EQ(r.output, "x");
}

// SIGTERM and SIGHUP ask the program to leave through its saving exit: the
// request wakes a wait and is taken once; nothing is restored yet, the
// program does that on its way out. A second signal while the first is
// being answered ends the process at once, restored.
TEST(Signals, TerminationAndHangUpAskTheProgramToLeave) {
  for (int sig : {SIGTERM, SIGHUP}) {
    ChildResult r = in_child([sig] {
      install_signal_handlers();
      add_restore(report, const_cast<char*>("q"));
      if (take_leave_request()) _exit(1);
      raise(sig);
      pollfd p{wake_fd(), POLLIN, 0};
      if (poll(&p, 1, 1000) != 1) _exit(2);
      if (!take_leave_request()) _exit(3);
      if (take_leave_request()) _exit(4);
      if (write(report_fd, "-", 1) != 1) _exit(5);
      raise(sig == SIGTERM ? SIGHUP : SIGTERM);
      _exit(0);
    });
    EXPECT_EQ(r.output, "-q!") << sig;
    EXPECT_TRUE(WIFSIGNALED(r.status)) << sig;
    if (WIFSIGNALED(r.status)) {
      EXPECT_EQ(WTERMSIG(r.status), sig == SIGTERM ? SIGHUP : SIGTERM);
    }
  }
}

TEST(Signals, InterruptIsABreakAndWakes) {
  ChildResult r = in_child([] {
    install_signal_handlers();
    add_restore(report, const_cast<char*>("r"));
    if (take_interrupt()) _exit(1);
    raise(SIGINT);
    raise(SIGINT);
    pollfd p{wake_fd(), POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) _exit(2);
    drain_wake_fd();
    if (poll(&p, 1, 0) != 0) _exit(3);
    if (!take_interrupt()) _exit(4);
    if (take_interrupt()) _exit(5);
    {
      ChildRunning shell;  // Ctrl-C belongs to the child now
      raise(SIGINT);
      raise(SIGQUIT);
      if (take_interrupt()) _exit(6);
    }
    _exit(0);
  });
  EXPECT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_EQ(r.output, "");  // nothing restored: the process went on
}

TEST(Signals, ProcessExitRestoresAndKeepsTheCode) {
  ChildResult r = in_child([] {
    add_restore(report, const_cast<char*>("z"));
    PosixProcess process;
    process.exit(5);
  });
  EXPECT_EQ(r.output, "z");
  EXPECT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 5);
}

TEST(Signals, AnExitFromAnywhereRestores) {
  ChildResult r = in_child([] {
    install_signal_handlers();
    add_restore(report, const_cast<char*>("e"));
    std::exit(3);  // as Xlib does when the display goes away
  });
  EXPECT_EQ(r.output, "e");
  EXPECT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 3);
}

TEST(Memory, AnswersWhatIsAvailable) {
  PosixMemory memory;
  EXPECT_GT(memory.free_bytes(), 26000u);
}

}  // namespace
}  // namespace kesmo::posix
