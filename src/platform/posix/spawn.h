// Starting programs without a shell in between: the arguments reach the
// program exactly as given, nothing in them is interpreted.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kesmo::posix {

// The executable `name` would start as: itself when it holds a '/', else
// the first executable PATH entry; "" when there is none.
std::string find_on_path(const std::string& name);

// File descriptors the child gets as 0, 1 and 2; -1 keeps ours, -2 means
// /dev/null.
struct ChildFds {
  int in = -1;
  int out = -1;
  int err = -1;
};

// Starts argv[0] (searched along PATH) with argv, our environment, the
// default disposition of every signal we handle and an empty signal mask.
// Answers the child's pid, or -1 when it could not be started.
pid_t spawn_program(const std::vector<std::string>& argv, const ChildFds& fds = {});

// Waits for the child, through interruptions. Answers its exit status, 128 +
// the signal that ended it, or -1 when there is no such child.
int wait_child(pid_t pid);

// The same answer from a status of waitpid.
int status_code(int wait_status);

}  // namespace kesmo::posix
