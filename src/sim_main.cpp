// kesmo-sim SCRIPT [--text FILE] [DATAFILE]: runs Kesmo on the simulated
// machine, driven by a script (see README), with kesmo's own command line
// after the script. Prints what the script asks for on stdout.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "learn/sessions.h"
#include "hearing/wav_file.h"
#include "platform/sim/script.h"
#include "platform/sim/sim_machine.h"
#include "shell/command_line.h"
#include "shell/startup.h"

namespace {

[[noreturn]] void stop(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  // Straight out: the program is stopped in the middle of a wait.
  std::_Exit(code);
}

}  // namespace

namespace {

// A WAV for `mic play`, brought to the simulated microphone's rate.
bool load_recording(const std::string& path, std::vector<float>& samples, std::string& why) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    why = "cannot read it";
    return false;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  kesmo::WavSound sound = kesmo::read_wav(bytes);
  if (!sound.ok) {
    why = sound.error;
    return false;
  }
  const double step = static_cast<double>(sound.sample_rate) / kesmo::sim::SimSoundIn::RATE;
  for (double at = 0; at + 1 < static_cast<double>(sound.samples.size()); at += step) {
    const auto i = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(i);
    samples.push_back(static_cast<float>(sound.samples[i] * (1 - f) + sound.samples[i + 1] * f));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const kesmo::CommandLine line =
      kesmo::parse_command_line(std::vector<std::string>(argv + std::min(argc, 2), argv + argc));
  if (argc < 2 || line.action != kesmo::CommandLine::Action::Run) {
    if (line.action == kesmo::CommandLine::Action::Refuse) std::fprintf(stderr, "kesmo-sim: %s\n", line.error.c_str());
    std::fprintf(stderr, "usage: kesmo-sim SCRIPT [--text FILE] [DATAFILE]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "kesmo-sim: cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream source;
  source << file.rdbuf();

  std::vector<kesmo::sim::ScriptCommand> commands;
  std::string error;
  if (!kesmo::sim::parse_script(source.str(), commands, error)) {
    std::fprintf(stderr, "kesmo-sim: %s: %s\n", argv[1], error.c_str());
    return 2;
  }

  static kesmo::sim::SimMachine machine;
  static kesmo::sim::ScriptDriver driver(machine, std::move(commands), stdout);
  machine.install();
  // The sessions are dated by the machine's calendar, which the script sets.
  kesmo::set_session_clock([] { return static_cast<std::time_t>(machine.calendar()); });
  driver.set_recording_loader(load_recording);
  driver.start();
  machine.set_exit_hook([](int code) { stop(code); });
  machine.set_wait_hook([] {
    if (!driver.step()) stop(0);
  });

  if (!line.text_file.empty() && !kesmo::take_start_text_file(line.text_file, "kesmo-sim")) return 2;

  std::vector<char*> program_args = {argv[0]};
  std::string data_file = line.data_file;
  if (!data_file.empty()) program_args.push_back(data_file.data());
  program_args.push_back(nullptr);
  return kesmo::kesmo_main(static_cast<int>(program_args.size()) - 1, program_args.data());
}
