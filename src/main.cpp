// kesmo [DATAFILE]: the trainer on this machine. It opens a window when a
// display is reachable, otherwise it runs in the terminal; KESMO_DISPLAY=window
// or =terminal forces one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/window_machine.h"
#include "platform/term/terminal_machine.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  const char* forced = std::getenv("KESMO_DISPLAY");
  const std::string choice = forced ? forced : "";
  if (!choice.empty() && choice != "window" && choice != "terminal") {
    std::fprintf(stderr, "kesmo: KESMO_DISPLAY must be window or terminal, not %s\n", choice.c_str());
    return 2;
  }

  // The window answers false by itself when no display is reachable.
  bool started = choice != "terminal" && kesmo::start_window_machine();
  if (!started && choice != "window") {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      started = kesmo::start_terminal_machine();
    }
  }
  if (!started) {
    std::fprintf(stderr, choice == "window" ? "kesmo: cannot open a window\n"
                                            : "kesmo: needs a display or a terminal\n");
    return 2;
  }
  return kesmo::kesmo_main(argc, argv);
}
