/*
 * Keeps one flag for all settings, raised by a real change or by hand.
 */
#include "base/settings_changed.h"

namespace kesmo {
namespace {

bool changed_ = false;

}  // namespace

int set_setting(char& setting, int value) {
  // Read as unsigned, so a stored byte of 255 is not mistaken for -1.
  const int old = static_cast<unsigned char>(setting);
  if (value != -1 && value != old) {
    setting = static_cast<char>(value);
    changed_ = true;
  }
  return old;
}

void mark_settings_changed() { changed_ = true; }

void clear_settings_changed() { changed_ = false; }

bool settings_changed() { return changed_; }

void set_settings_changed(bool changed) { changed_ = changed; }

}  // namespace kesmo
