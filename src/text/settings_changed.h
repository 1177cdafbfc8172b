// Whether any stored setting differs from what was last loaded or saved.
#pragma once

namespace kesmo {

// Enables "Save changes" and makes the configuration writer write.
extern bool SettingsChanged;

// Answers the old value; a value other than -1 that differs from it is
// stored and sets SettingsChanged. -1 only reads.
int set_setting(char& setting, int value);

void mark_settings_changed();
// After defaults are set at start, and after a successful load or save.
void clear_settings_changed();
bool settings_changed();

}  // namespace kesmo
