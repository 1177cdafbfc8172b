// PRN on the system's print spooler: each print job is piped to `lp`,
// started without a shell. The spooler's own messages go to /dev/null so
// that they never land on the screen.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace kesmo::posix {

class PosixPrinter final : public platform::Printer {
 public:
  explicit PosixPrinter(std::vector<std::string> command = {"lp"});
  ~PosixPrinter() override;
  PosixPrinter(const PosixPrinter&) = delete;
  PosixPrinter& operator=(const PosixPrinter&) = delete;

  // Not ready when the spooler is not installed, or when the job's spooler
  // went away before the job ended (no printer set up): then the printing
  // code shows its printer problem until the job ends.
  bool ready() override;
  // The first write of a job starts the spooler.
  bool write(std::span<const std::uint8_t> bytes) override;
  // Hands the job over: the spooler's input ends and it is waited for.
  void end_job() override;
  // The spooler is not installed, or refused the job (it ended early, or
  // with a failing exit status).
  std::string problem() override;

  // The exit status of the last job that ended (-1: none yet, or it could
  // not be started).
  int last_status() const { return last_status_; }

 private:
  bool start_job();
  void finish_job();
  bool job_alive();

  std::vector<std::string> command_;
  pid_t pid_ = -1;
  int pipe_ = -1;
  bool broken_ = false;
  int early_status_ = -1;
  int last_status_ = -1;
};

}  // namespace kesmo::posix
