// The keying settings file "keying.cfg" in Kesmo's settings folder: the
// settings of paddles and keying interfaces, which KESMO.CFG has no room
// for. Text lines "name=letter" (or "name=text" for a serial port's
// device) after a first line "version=1"; blank lines
// and lines starting with ";" are comments. A setting the file leaves out
// keeps its value, so a setting added later reads older files; a file with
// anything else wrong is refused whole.
//
// To add a setting: one line in the table of keying_file.cpp with its name,
// its letters and its letter-setting operation.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kesmo {

inline constexpr const char* KEYING_FILE = "keying.cfg";
inline constexpr int KEYING_FILE_VERSION = 1;

// The file's place: KEYING_FILE in platform::process().config_directory().
std::string keying_file_path();

// Reads and applies the file when it exists; a damaged one is reported in a
// pop-up and changes nothing. Leaves the settings-changed mark as it was. False only
// for a damaged file.
bool load_keying_settings();

// Writes the file through the safe save when a keying setting changed since
// it was loaded or saved, creating the folder first. True when nothing
// needed writing or the new file is in place.
bool save_keying_settings();

// --- the file itself ---

void write_keying_settings(std::FILE* out);
// Applies nothing; `ok` false when the file is damaged. On success the
// letters are applied by apply_read_keying_settings.
struct KeyingSettingsRead {
  std::string letters;  // one per table entry, 0 where the file has none
  std::vector<std::optional<std::string>> texts;  // one per text entry (the serial devices)
};
KeyingSettingsRead read_keying_settings(bool& ok, std::FILE* in);
void apply_read_keying_settings(const KeyingSettingsRead& read);

}  // namespace kesmo
