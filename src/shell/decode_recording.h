// kesmo --decode FILE: a WAV recording copied as the air is, its text
// printed without a display.
#pragma once

#include <cstdio>
#include <string>

namespace kesmo {

// Prints the text heard to `out` (with `times`, one character a line after
// its time in seconds) and what went wrong to `errors`, after "kesmo: ".
// Answers the exit status: 0 copied, 1 the recording is cut short (what
// there is was copied), 2 it cannot be read or is no PCM WAV.
// `pitch` in Hz, or 0 to find the tone.
int decode_recording(const std::string& path, bool times, std::FILE* out, std::FILE* errors, int pitch = 0);

}  // namespace kesmo
