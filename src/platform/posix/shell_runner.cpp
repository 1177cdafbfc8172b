/*
 * Runs the user's shell, or one command through it, and waits for its status; a shell that cannot
 * be found or a refusing hook ends the call before anything is handed over.
 */
#include "platform/posix/shell_runner.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/signals.h"
#include "platform/posix/spawn.h"

namespace kesmo::posix {

int PosixShell::run(const std::string& program, const std::string& command) {
  std::string shell = program;
  if (shell.empty()) {
    const char* user_shell = std::getenv("SHELL");
    shell = user_shell && *user_shell ? user_shell : "/bin/sh";
  }
  if (find_on_path(shell).empty()) return -1;
  if (hooks_.may_run && !hooks_.may_run()) return -1;

  std::vector<std::string> argv = {shell};
  if (!command.empty()) {
    argv.push_back("-c");
    argv.push_back(command);
  }
  if (hooks_.before) hooks_.before();
  int code = -1;
  {
    // Guards from before the spawn until the wait ends, so that a Ctrl-C typed for the child is
    // not noted as our break.
    ChildRunning guard;
    const pid_t pid = spawn_program(argv);
    if (pid > 0) code = hooks_.wait ? hooks_.wait(pid) : wait_child(pid);
  }
  if (hooks_.after) hooks_.after();
  return code;
}

}  // namespace kesmo::posix
