// The program's entry and its two ways out.
#pragma once

#include <string>

#include "text/program_files.h"

namespace kesmo {

// Start-up, then the main loop, which never returns: the process ends
// through `quit_saving`, `quit_forgetting` or the memory check (254).
int kesmo_main(int argc, char** argv);

// Below this much free memory at start the program stops with exit code 254.
inline constexpr unsigned MINIMUM_FREE_MEMORY = 26000;
inline constexpr int EXIT_NOT_ENOUGH_MEMORY = 254;

// Saves the data file, the configuration and the printer configuration (all
// three are tried), then leaves: exit code 0, or 1 when a save failed.
[[noreturn]] void quit_saving();
// The same when nobody can answer a message any more (the display is gone):
// a failed save is told only on the terminal.
[[noreturn]] void quit_saving_unattended();
// Leaves without saving, exit code 0.
[[noreturn]] void quit_forgetting();

// The practice text of --text, made the file to load once the settings are
// read. A file that cannot serve is refused on stderr as "PROGRAM: --text:
// why", before any screen is taken over: false, and nothing is set.
bool take_start_text_file(const std::string& name, const char* program);

}  // namespace kesmo
