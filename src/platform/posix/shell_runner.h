// The command interpreter: the user's shell, started without another shell
// in between.
#pragma once

#include <sys/types.h>

#include <functional>

#include "platform/platform.h"

namespace kesmo::posix {

class PosixShell final : public platform::Shell {
 public:
  // What a back end does around the child: give the terminal up before and
  // take it back after; `wait` replaces the plain blocking wait (a window
  // keeps redrawing meanwhile) and answers the child's status code. Each
  // may be empty.
  struct Hooks {
    std::function<bool()> may_run;  // false: the shell cannot be had here
    std::function<void()> before;
    std::function<void()> after;
    std::function<int(pid_t)> wait;
  };

  PosixShell() = default;
  explicit PosixShell(Hooks hooks) : hooks_(std::move(hooks)) {}

  // `program` (an empty one: $SHELL, else /bin/sh), with "-c" and `command`
  // when command is not empty. Answers its exit status (128 + signal when a
  // signal ended it), or -1 when it could not be started.
  int run(const std::string& program, const std::string& command) override;

 private:
  Hooks hooks_;
};

}  // namespace kesmo::posix
