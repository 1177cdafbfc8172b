// A settings file of its own beside KESMO.CFG (keying.cfg, band.cfg): read
// whole or refused, and saved through the safe save.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace kesmo {

enum class SettingsFileRead { Absent, Read, Refused };

// Where the settings file `name` is kept: the settings folder, or the
// current folder when there is none.
std::string settings_file_path(const char* name);

// Reads `path` when it is there: `read` answers whether all of it was right
// (it applies nothing; the caller applies what it read on Read). A file
// that is there but cannot be read is reported ("Cannot read ...") and
// never saved over; a damaged one is set aside and reported under
// `damaged_title` ("Bad keying settings file:").
SettingsFileRead load_settings_file(const std::string& path, const char* damaged_title,
                                    const std::function<bool(std::FILE*)>& read);
// Creates the folder, then writes through the safe save while "Saving
// <what>: <path>" stands on the status row. True when the new file is in place.
bool save_settings_file(const std::string& path, const char* what, const std::function<void(std::FILE*)>& write);

}  // namespace kesmo
