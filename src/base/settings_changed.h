// Whether any stored setting differs from what was last loaded or saved.
#pragma once

namespace kesmo {

// Answers the old value; a value other than -1 that differs from it is
// stored and marks the settings changed. -1 only reads.
int set_setting(char& setting, int value);

// Set: enables "Save changes" and makes the configuration writer write.
void mark_settings_changed();
// After defaults are set at start, and after a successful load or save.
void clear_settings_changed();
bool settings_changed();
// Puts back a state read earlier (an apply that is no edit of its own).
void set_settings_changed(bool changed);

}  // namespace kesmo
