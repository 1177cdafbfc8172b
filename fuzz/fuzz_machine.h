// What every fuzz target stands on: the simulated machine, installed once,
// which answers every wait with Esc (so that no message waits for ever),
// and a folder of its own for the files a target writes (the current
// folder stays: libFuzzer reads its corpus by relative names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kesmo::fuzz {

// Installs the machine (once); then the machine as new.
void fresh_machine();
// The screen, keys and colours as start-up leaves them, with the default
// settings (once); then fresh_machine.
void fresh_program();
// The full name of a file in the folder.
std::string path_of(const std::string& name);
// Writes the bytes to a file of that name in the folder; answers its full name.
std::string write_input(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace kesmo::fuzz
