// The screen and keyboard as start-up leaves them before any setting is
// applied: a clean simulated machine, no keys waiting, no hot-key action,
// the colour set COLOR, intensity h.
#pragma once

#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "support/sim.h"

namespace kesmo::test {

inline void fresh_start_screen() {
  sim().reset();
  keyboard_init();
  set_hot_key_action(nullptr);
  while (read_key_if_ready() != 0) {
  }
  video_init(false);
  set_intensity_setting('h');
  start_colours(SET_COLOR, -1);
}

}  // namespace kesmo::test
