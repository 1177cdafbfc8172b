/*
 * Holds one program-wide flag that setting changes raise and an explicit clear lowers.
 */
#include "text/settings_changed.h"

namespace kesmo {

bool SettingsChanged = false;

int set_setting(char& setting, int value) {
  // Unsigned, so a stored byte 0xFF answers 255, not -1.
  const int old = static_cast<unsigned char>(setting);
  if (value != -1 && value != old) {
    setting = static_cast<char>(value);
    SettingsChanged = true;
  }
  return old;
}

void mark_settings_changed() { SettingsChanged = true; }

void clear_settings_changed() { SettingsChanged = false; }

bool settings_changed() { return SettingsChanged; }

}  // namespace kesmo
