/*
 * Runs one spooler child for each print job and feeds it through a pipe. The first write starts
 * the child, later writes reuse the pipe, and end_job closes it and collects the exit status. An
 * open pipe_ marks a job in progress, while pid_ marks a child not yet reaped; a child that ends
 * early clears pid_ but leaves pipe_ open, so the job stays failed until finish_job.
 */
#include "platform/posix/printer_spool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/spawn.h"

namespace kesmo::posix {

PosixPrinter::PosixPrinter(std::vector<std::string> command) : command_(std::move(command)) {}

PosixPrinter::~PosixPrinter() {
  if (pid_ > 0 || pipe_ >= 0) finish_job();
}

bool PosixPrinter::start_job() {
  if (command_.empty() || find_on_path(command_[0]).empty()) return false;
  // A spooler that exits early must show as a failed write, not kill us.
  struct sigaction current {};
  // Only the default action is replaced; a handler installed elsewhere stays.
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  ChildFds child;
  child.in = fds[0];
  child.out = -2;
  child.err = -2;
  const pid_t pid = spawn_program(command_, child);
  // With a read end still open here, writing to a dead spooler would not fail but block once the
  // pipe was full.
  close(fds[0]);
  if (pid < 0) {
    close(fds[1]);
    return false;
  }
  pid_ = pid;
  pipe_ = fds[1];
  broken_ = false;
  early_status_ = -1;
  last_status_ = 0;  // this job's own status, when it ends
  return true;
}

// Not a pure query: waitpid reaps an ended child, so its status is saved and pid_ cleared, or
// finish_job would wait for it again.
bool PosixPrinter::job_alive() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t got = waitpid(pid_, &status, WNOHANG);
  if (got == 0) return true;
  // It ended before its input did: it took nothing (no printer set up).
  early_status_ = got == pid_ ? status_code(status) : -1;
  pid_ = -1;
  broken_ = true;
  return false;
}

bool PosixPrinter::ready() {
  if (pipe_ >= 0) return !broken_ && job_alive();
  return !find_on_path(command_.empty() ? std::string() : command_[0]).empty();
}

bool PosixPrinter::write(std::span<const std::uint8_t> bytes) {
  if (pipe_ < 0 && !start_job()) return false;
  if (broken_) return false;
  std::size_t done = 0;
  // A pipe may take only part of the bytes, so the rest is offered again.
  while (done < bytes.size()) {
    const ssize_t n = ::write(pipe_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void PosixPrinter::finish_job() {
  // The pipe must close before the wait: the spooler reads until its input ends, and both sides
  // would otherwise wait for each other.
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  last_status_ = pid_ > 0 ? wait_child(pid_) : early_status_;
  pid_ = -1;
  broken_ = false;
  early_status_ = -1;
}

void PosixPrinter::end_job() {
  if (pipe_ < 0 && pid_ <= 0) return;
  finish_job();
}

std::string PosixPrinter::problem() {
  const std::string spooler = command_.empty() ? std::string("lp") : command_[0];
  if (command_.empty() || find_on_path(command_[0]).empty()) return "(" + spooler + " is not installed)";
  int status = 0;
  if (pipe_ >= 0) {
    if (!broken_ && job_alive()) return {};
    status = early_status_;
  } else {
    status = last_status_;
  }
  if (status == 0) return {};
  return "(" + spooler + " refused the job" + (status > 0 ? ": exit status " + std::to_string(status) : "") + ")";
}

}  // namespace kesmo::posix
