// The microphone settings file "microphone.cfg" in Kesmo's settings folder:
// whether the keying line is the microphone, which source, the pitch and
// the sidetone for it. Text lines "name=value" after a first line
// "version=1"; blank lines and lines starting with ";" are comments. A
// setting the file leaves out keeps its value; a file with anything else
// wrong is refused whole and changes nothing.
//
//   keying=y|n     the keying line is the microphone
//   source=NAME    the sound server's source; empty: its default
//   pitch=HZ       0: found by itself, else 300 to 1500
//   sidetone=y|n   Kesmo sounds its own sidetone for marks heard
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace kesmo {

inline constexpr const char* MICROPHONE_FILE = "microphone.cfg";

std::string microphone_file_path();

// Reads and applies the file when it exists; a damaged one is set aside and
// reported in a pop-up, and changes nothing. False only for a damaged file.
bool load_microphone_settings();
// Writes the file through the safe save when a setting in it changed.
bool save_microphone_settings();

// --- the file itself ---

struct MicrophoneSettingsRead {
  std::optional<char> keying, sidetone;
  std::optional<std::string> source;
  std::optional<int> pitch;
};
void write_microphone_settings(std::FILE* out);
MicrophoneSettingsRead read_microphone_settings(bool& ok, std::FILE* in);
void apply_read_microphone_settings(const MicrophoneSettingsRead& read);

}  // namespace kesmo
