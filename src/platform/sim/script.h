// The script driver of kesmo-sim: runs the program on the simulated machine
// and acts on it, one command a line, at the virtual times the script gives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"

namespace kesmo::sim {

struct ScriptCommand {
  enum class Kind { Clock, Pass, Wait, Key, Break, Type, Hold, Release, Carrier, Dsr, Cts, Port, Adapter, MidiPort, MidiUnplug, MidiNote, Screen, Colours, Signals, Env, Date, Mic, Exit };
  Kind kind = Kind::Exit;
  std::uint32_t number = 0;   // clock, pass, wait: units; key: KeyCode; hold/release: bits; dcd/port: port
  bool on = false;            // dcd on / port present
  std::string text;           // type; env: the variable's name
  std::string value;          // env: its value; mic: on, off, absent, present, gone, play
  std::int64_t seconds = 0;   // date: the calendar's new time, seconds since 1970
  int line = 0;
};

// The KeyCode of a key name of the script (F1, Shift-F1, Alt-X, Ctrl-C,
// Ctrl-Left, Esc, Enter, ...) or of a decimal code; none for an unknown name.
std::optional<std::uint16_t> key_code_for_name(const std::string& name);

// Parses a whole script. On a malformed line, answers false and describes
// it in `error`.
bool parse_script(const std::string& source, std::vector<ScriptCommand>& commands, std::string& error);

class ScriptDriver {
 public:
  ScriptDriver(SimMachine& machine, std::vector<ScriptCommand> commands, std::FILE* out);

  // Applies the leading `clock` command and runs what comes before the
  // first wait; call before the program starts.
  void start();
  // Runs every command that is due; called from each wait of the program.
  // Answers false once the script has ended (the program is to stop).
  bool step();

  // Reads a recording for `mic play` into samples at SimSoundIn::RATE;
  // false with `why`. Without one, `mic play` says it cannot.
  using RecordingLoader = bool (*)(const std::string& path, std::vector<float>& samples, std::string& why);
  void set_recording_loader(RecordingLoader loader) { loader_ = loader; }

 private:
  void print_screen();
  void print_colours();
  void print_signals();

  SimMachine& machine_;
  std::vector<ScriptCommand> commands_;
  std::FILE* out_;
  std::size_t next_ = 0;
  bool waiting_ = false;
  RecordingLoader loader_ = nullptr;
  FineTime wait_start_ = 0;
};

}  // namespace kesmo::sim
