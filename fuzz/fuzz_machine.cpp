/*
 * Keeps one simulated machine and one temporary folder for the life of the process, since the
 * fuzzer calls its target many times in it. Costly set-up runs once behind static flags; the
 * machine's reset, wait hook and break state are renewed on each call.
 */
#include "fuzz_machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/break_state.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_machine.h"
#include "base/settings_changed.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "settings/config_file.h"

namespace kesmo::fuzz {
namespace {

sim::SimMachine& machine() {
  static sim::SimMachine m;
  return m;
}

const std::filesystem::path& folder() {
  static const std::filesystem::path f = [] {
    // The process id in the name keeps fuzzers running side by side out of each other's files.
    const auto made = std::filesystem::temp_directory_path() / ("kesmo-fuzz-" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(made, ignored);
    return made;
  }();
  return f;
}

}  // namespace

void fresh_machine() {
  static bool started = false;
  if (!started) {
    started = true;
    machine().install();
    ::setenv("PATH", "", 1);  // nothing found along it by chance
  }
  machine().reset();
  machine().record_display_calls(false);
  // Esc is queued only when no key is waiting, so keys already queued are taken first.
  machine().set_wait_hook([] {
    if (machine().keys_waiting() == 0) machine().queue_key(KEY_ESC);
  });
  break_state(0);
}

void fresh_program() {
  static bool started = false;
  fresh_machine();
  // The reset above happens on every call, but the steps below only on the first: nothing here
  // undoes a setting that an earlier input changed.
  if (started) return;
  started = true;
  keyboard_init();
  video_init(false);
  set_intensity_setting('h');
  start_colours(SET_COLOR, -1);
  set_default_settings();
  clear_settings_changed();
}

std::string path_of(const std::string& name) { return (folder() / name).string(); }

std::string write_input(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = path_of(name);
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  return path;
}

}  // namespace kesmo::fuzz
