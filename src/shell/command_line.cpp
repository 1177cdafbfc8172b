/*
 * Turns the program's arguments into one CommandLine and supplies the help and version texts. The
 * arguments are read once from left to right; rules that join several options are checked only
 * after the last one, because options may come in any order. A refusal stops the reading at once
 * and carries its reason in the result.
 */
#include "shell/command_line.h"

namespace kesmo {

// Callers look at `action` first: Refuse comes with `error` set, and the other fields then hold
// only what was read before the refusal.
CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool options_ended = false;
  const auto refuse = [&line](std::string why) {
    line.action = CommandLine::Action::Refuse;
    line.error = std::move(why);
    return line;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The size test comes first, so an empty argument is never indexed; it falls through to the
    // data file branch and is refused there.
    if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      // An option with a value, given as --NAME VALUE or --NAME=VALUE:
      // true with `value` when `argument` is it.
      std::string value;
      bool missing = false;
      // With --NAME VALUE it steps `i` past the value, so the loop does not see that argument
      // again. The value is taken whatever it looks like: `--text --window` names a file called
      // --window. It also answers true when the value is missing, which leaves the refusal to the
      // branch that knows the wording.
      const auto with_value = [&](const std::string& name) {
        if (argument == name) {
          missing = i + 1 == arguments.size();
          if (!missing) value = arguments[++i];
          return true;
        }
        // The "=" is part of the comparison, so --textual is not taken for --text. `--text=`
        // matches with an empty value, which the branch refuses.
        if (argument.rfind(name + "=", 0) != 0) return false;
        value = argument.substr(name.size() + 1);
        return true;
      };
      if (with_value("--text")) {
        if (missing) return refuse("--text needs the name of a practice text file");
        if (value.empty()) return refuse("--text needs the name of a practice text file, not an empty one");
        // The same name given twice is accepted; only a different second one is refused.
        if (!line.text_file.empty() && line.text_file != value)
          return refuse("only one practice text can be given, not also --text " + value);
        line.text_file = value;
      } else if (with_value("--export-stats")) {
        if (missing) return refuse("--export-stats needs the name of the CSV file to write");
        if (value.empty()) return refuse("--export-stats needs the name of the CSV file to write, not an empty one");
        line.action = CommandLine::Action::ExportStats;
        // A second --export-stats replaces the file of the first.
        line.export_file = value;
      } else if (with_value("--decode")) {
        if (missing) return refuse("--decode needs the name of a WAV recording");
        if (value.empty()) return refuse("--decode needs the name of a WAV recording, not an empty one");
        if (!line.decode_file.empty() && line.decode_file != value)
          return refuse("only one recording can be decoded, not also --decode " + value);
        line.decode_file = value;
      } else if (argument == "--listen" || argument.rfind("--listen=", 0) == 0) {
        // The source is optional, so it is taken only after "=": in `--listen --times` the second
        // word stays an option. The 9 is the length of "--listen=", and an empty name means the
        // default source.
        const std::string name = argument == "--listen" ? "" : argument.substr(9);
        if (line.listen && line.listen_source != name) return refuse("only one source can be listened to");
        line.listen = true;
        line.listen_source = name;
      } else if (with_value("--pitch")) {
        if (missing) return refuse("--pitch needs a tone in Hz, 300 to 1500");
        int hz = 0;
        // Four characters at most keep the number below 10000, so `hz` cannot overflow. "650"
        // grows as 6, 65, 650.
        bool digits = !value.empty() && value.size() <= 4;
        for (const char c : value) {
          // Once a character is no digit this stays false and the sum stops: "60x0" ends at 60 and
          // is refused for its x, not for its range.
          digits = digits && c >= '0' && c <= '9';
          if (digits) hz = hz * 10 + (c - '0');
        }
        if (!digits || hz < 300 || hz > 1500) return refuse("--pitch needs a tone in Hz, 300 to 1500, not " + value);
        line.pitch = hz;
      } else if (argument == "--sources") {
        // Returns at once, as help and version do, so later arguments are not looked at and the
        // checks after the loop do not apply.
        line.action = CommandLine::Action::Sources;
        return line;
      } else if (argument == "--times") {
        line.times = true;
      } else if (argument == "--") {
        options_ended = true;
      } else if (argument == "--help" || argument == "-h") {
        line.action = CommandLine::Action::Help;
        return line;
      } else if (argument == "--version") {
        line.action = CommandLine::Action::Version;
        return line;
      } else if (argument == "--window" || argument == "--terminal") {
        // Dropping the two dashes leaves "window" or "terminal", the form `display` is kept in.
        const std::string display = argument.substr(2);
        if (!line.display.empty() && line.display != display)
          return refuse("--window and --terminal cannot both be given");
        line.display = display;
      } else {
        return refuse("unknown option " + argument + " (kesmo --help lists the options)");
      }
    } else if (line.data_file.empty() && !argument.empty()) {
      line.data_file = argument;
    } else {
      // Reached by an empty argument or by a second data file. The empty one is named first, since
      // it lands here even when no data file was given yet.
      return refuse(argument.empty() ? "an empty data file name" : "only one data file can be given, not also " + argument);
    }
  }
  // Checked here and not in the loop, so that `--times --decode a.wav` is as good as the other
  // order.
  if (line.times && line.decode_file.empty() && !line.listen) return refuse("--times goes with --decode FILE or --listen");
  // Zero can stand for "not given" because no pitch below 300 is accepted.
  if (line.pitch != 0 && line.decode_file.empty() && !line.listen) return refuse("--pitch goes with --decode FILE or --listen");
  if (!line.decode_file.empty() && line.listen) return refuse("--decode FILE and --listen cannot both be given");
  if (!line.decode_file.empty() || line.listen) {
    const char* what = line.listen ? "--listen" : "--decode FILE";
    if (!line.display.empty() || !line.text_file.empty() || !line.data_file.empty())
      return refuse(std::string(what) + " takes no display, practice text or data file");
    // One of the two is set here and not both, so a single test picks the action.
    line.action = line.listen ? CommandLine::Action::Listen : CommandLine::Action::Decode;
  }
  return line;
}

// An empty folder name is shown as the current folder. The two names are set into the text as they
// are, so a long one makes its line longer; the other lines are wrapped by hand.
std::string command_line_help(const std::string& config_folder, const std::string& data_folder) {
  const std::string config = config_folder.empty() ? "the current folder" : config_folder;
  const std::string data = data_folder.empty() ? "the current folder" : data_folder;
  return "Usage: kesmo [OPTION]... [DATAFILE]\n"
         "Kesmo, a Morse-code trainer: it sends Morse as a tone and reads and judges\n"
         "the Morse you key, in six training modes.\n"
         "\n"
         "  --text FILE  start with FILE as the practice text: the screen fills from\n"
         "               its beginning when a mode needs text, as if chosen with F5\n"
         "               (Alt+X keeps it as the file to load)\n"
         "  --decode FILE  copy the Morse heard in the WAV recording FILE and print it,\n"
         "               with no display; --times prints each character with its\n"
         "               time in seconds\n"
         "  --listen[=SOURCE]  copy the Morse heard live from the sound server's\n"
         "               default source (a microphone, a line in) or from SOURCE, and\n"
         "               print it until Ctrl+C; --times as for --decode\n"
         "  --pitch HZ   with --decode or --listen: listen for the tone at HZ (300 to\n"
         "               1500) rather than the strongest one\n"
         "  --sources    list the sound server's sources by name, and exit\n"
         "  --window     open a window (as KESMO_DISPLAY=window)\n"
         "  --terminal   run in this terminal (as KESMO_DISPLAY=terminal)\n"
         "  --export-stats FILE  write the session history and the figures per\n"
         "               character to FILE as CSV and exit (no display needed)\n"
         "  -h, --help   show this help and exit\n"
         "  --version    show the version and exit\n"
         "\n"
         "Without --window or --terminal (or KESMO_DISPLAY), Kesmo opens a window when a\n"
         "display is reachable (DISPLAY or WAYLAND_DISPLAY), else it runs in the terminal.\n"
         "\n"
         "DATAFILE names the print work file: printing to File (Utilities, Print, Device\n"
         "selection) writes the data file's name with the extension .PRN, in the current\n"
         "folder unless the name has one of its own. The name is upper-cased and .KPD\n"
         "added when it has no extension: the default KESMO.KPD prints to KESMO.PRN,\n"
         "`kesmo lessons` to LESSONS.PRN. The data file itself is never read or written:\n"
         "practice text comes from --text FILE or from F5 (Configure, File to load).\n"
         "\n"
         "Settings: KESMO.CFG and the printer configuration OPPRINT.PCF are read from the\n"
         "current folder or along PATH when there, else from " + config + ",\n"
         "and saved back where they were found (there when new). Kesmo's other settings\n"
         "files are kept there too; counts and statistics in " + data + ".\n"
         "Serial ports: KESMO_COM1 and KESMO_COM2 name the devices of COM1 and COM2\n"
         "(default /dev/ttyS0 and /dev/ttyS1).\n"
         "\n"
         "Alt+X leaves saving changed settings, Ctrl+C leaves forgetting them, F1 is help.\n"
         "Exit status: 0 normal, 1 a save failed (or the --decode recording is cut\n"
         "short), 2 a bad command line (a --text FILE or --decode FILE that cannot be\n"
         "read included) or no display or terminal, 254 not enough memory.\n";
}

// Starting from a std::string makes each + join text.
std::string command_line_version() { return std::string("kesmo ") + KESMO_VERSION + "\n"; }

}  // namespace kesmo
