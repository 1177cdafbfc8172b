// The command line of the kesmo program: its options and the one data file.
#pragma once

#include <string>
#include <vector>

namespace kesmo {

struct CommandLine {
  enum class Action { Run, Help, Version, ExportStats, Decode, Listen, Sources, Refuse };
  Action action = Action::Run;
  // "window" or "terminal" from --window or --terminal; empty: not given.
  std::string display;
  // The data file's name as given; empty: none.
  std::string data_file;
  // --export-stats FILE: where the CSV goes.
  std::string export_file;
  // --text FILE: the practice text to start with; empty: none.
  std::string text_file;
  // --decode FILE: the recording to copy (and print) without a display;
  // --times with it prints each character's time.
  std::string decode_file;
  bool times = false;
  // --listen[=SOURCE]: copy the sound server's source (empty: its default)
  // live; --sources lists the sources.
  bool listen = false;
  // --pitch HZ with either: the tone to listen for (0: found by itself).
  int pitch = 0;
  std::string listen_source;
  // For Refuse: one line saying why, without the program's name.
  std::string error;
};

// Options: --help (-h), --version, --window, --terminal, --text FILE (or
// --text=FILE), --export-stats FILE (or =FILE), --decode FILE (or --decode=FILE) or
// --listen[=SOURCE] with --times, --sources; "--" ends them. At most one other argument, the data file;
// "-" alone is a name, not an option.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// What `kesmo --help` prints; the folders are where the settings and the
// other files of Kesmo's own are kept on this machine.
std::string command_line_help(const std::string& config_folder, const std::string& data_folder);

// What `kesmo --version` prints.
std::string command_line_version();

}  // namespace kesmo
