// Reading one of Kesmo's own small settings files (keying.cfg,
// microphone.cfg): opened with the guards, its size checked, a file that
// cannot be read reported, a damaged one set aside and reported.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace kesmo {

enum class SettingsLoad { Missing, Read, Refused };

// `read` reads the open file and answers false when it is damaged; nothing
// is to be applied before Read comes back. `damaged_what` begins the
// message for a damaged file ("Bad keying settings file:").
SettingsLoad load_settings_file(const std::string& path, const char* damaged_what,
                                const std::function<bool(std::FILE*)>& read);

}  // namespace kesmo
