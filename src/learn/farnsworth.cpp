/*
 * Sets the effective speed within its range, where a stored 0 means that the spacing is off and
 * the text follows the characters' speed.
 */
#include "learn/farnsworth.h"

#include <algorithm>
#include <cstdint>

#include "learn/learning_files.h"
#include "morse/timing.h"

namespace kesmo {
namespace {

// Leaves early on an unchanged value, so that the settings are not marked changed for nothing.
void set_effective(int wpm) {
  if (wpm == effective_speed()) return;
  set_effective_speed(static_cast<std::int16_t>(wpm));
  mark_learning_settings_changed();
}

}  // namespace

int character_speed_in_use() { return current_speed(); }

int effective_speed_in_force() { return effective_speed() != 0 ? effective_speed() : current_speed(); }

int lowest_effective_speed() { return std::min(LOWEST_EFFECTIVE_WPM, character_speed_in_use()); }

void choose_effective_speed(int wpm) {
  const int letters = character_speed_in_use();
  if (wpm < lowest_effective_speed() || wpm > letters) return;
  set_effective(wpm == letters ? 0 : wpm);
}

bool step_effective_speed(int delta_wpm) {
  if (effective_speed() == 0) return false;
  // Reaching the characters' speed here stores that speed, not 0, so the spacing stays on and can
  // be stepped down again.
  set_effective(std::clamp(effective_speed() + delta_wpm, lowest_effective_speed(), character_speed_in_use()));
  return true;
}

}  // namespace kesmo
