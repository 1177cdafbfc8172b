// kesmo --listen[=SOURCE] and kesmo --sources: the sound server's sources
// listed, and one copied live, without a display.
#pragma once

#include <cstdio>
#include <string>

namespace kesmo {

// Copies until SIGINT or SIGTERM, printing each character as it is read
// (with `times`, one a line after its time in seconds since the start) and
// what it notices (the tone found, clipping, the source gone) to `errors`.
// Answers 0 when stopped, 1 when the source went away, 2 when it could not
// be opened.
// `pitch` in Hz, or 0 to find the tone.
int listen_command(const std::string& source, bool times, std::FILE* out, std::FILE* errors, int pitch = 0);

// One source a line: its name, and after a tab its description. Answers 0,
// or 2 with a message when there is no sound server.
int sources_command(std::FILE* out, std::FILE* errors);

}  // namespace kesmo
