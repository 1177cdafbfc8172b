// kesmo [OPTION]... [DATAFILE]: the trainer on this machine. It opens a
// window when a display is reachable, otherwise it runs in the terminal;
// --window or --terminal (or KESMO_DISPLAY) forces one. --help and
// --version need neither; --text FILE starts with that practice text.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "learn/stats_export.h"
#include "platform/posix/process.h"
#include "platform/sdl/window_machine.h"
#include "platform/term/terminal_machine.h"
#include "shell/command_line.h"
#include "listen_command.h"
#include "shell/decode_recording.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  const kesmo::CommandLine line = kesmo::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case kesmo::CommandLine::Action::Refuse:
      std::fprintf(stderr, "kesmo: %s\n", line.error.c_str());
      return 2;
    case kesmo::CommandLine::Action::Help: {
      kesmo::posix::PosixProcess process;
      std::fputs(kesmo::command_line_help(process.config_directory(), process.state_directory()).c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    case kesmo::CommandLine::Action::Version:
      std::fputs(kesmo::command_line_version().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case kesmo::CommandLine::Action::ExportStats: {
      kesmo::posix::PosixProcess process;
      std::string error;
      if (kesmo::export_stats(process.state_directory(), line.export_file, error)) return 0;
      std::fprintf(stderr, "kesmo: %s\n", error.c_str());
      return 1;
    }
    case kesmo::CommandLine::Action::Decode:
      return kesmo::decode_recording(line.decode_file, line.times, stdout, stderr, line.pitch);
    case kesmo::CommandLine::Action::Listen:
      return kesmo::listen_command(line.listen_source, line.times, stdout, stderr, line.pitch);
    case kesmo::CommandLine::Action::Sources:
      return kesmo::sources_command(stdout, stderr);
    case kesmo::CommandLine::Action::Run: break;
  }

  // A practice text that cannot be used is a bad command line: said before
  // any screen is taken over.
  if (!line.text_file.empty() && !kesmo::take_start_text_file(line.text_file, "kesmo")) return 2;

  std::string choice = line.display;
  if (choice.empty()) {
    const char* forced = std::getenv("KESMO_DISPLAY");
    choice = forced ? forced : "";
    if (!choice.empty() && choice != "window" && choice != "terminal") {
      std::fprintf(stderr, "kesmo: KESMO_DISPLAY must be window or terminal, not %s\n", choice.c_str());
      return 2;
    }
  }

  // The window answers false by itself when no display is reachable.
  bool started = choice != "terminal" && kesmo::start_window_machine();
  if (!started && choice != "window") {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      started = kesmo::start_terminal_machine();
    }
  }
  if (!started) {
    if (choice == "window") {
      // SDL's own words say what stood in the way (no X server, no rights).
      const std::string why = kesmo::window_start_error();
      std::fprintf(stderr, "kesmo: cannot open a window%s%s\n", why.empty() ? "" : ": ", why.c_str());
    } else {
      std::fprintf(stderr, "%s", choice == "terminal" ? "kesmo: needs a terminal (standard input and output)\n"
                                                      : "kesmo: needs a display or a terminal\n");
    }
    return 2;
  }
  std::vector<char*> program_args = {argv[0]};
  std::string data_file = line.data_file;
  if (!data_file.empty()) program_args.push_back(data_file.data());
  program_args.push_back(nullptr);
  return kesmo::kesmo_main(static_cast<int>(program_args.size()) - 1, program_args.data());
}
