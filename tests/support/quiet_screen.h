// A clean simulated machine with the screen layers started (once per test
// program) and the sounds and animations that wait out their length off:
// those waits would take the keys a test queues.
#pragma once

#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "signal/tone.h"
#include "support/sim.h"
#include "ui/boxes.h"

namespace kesmo::test {

inline void start_quiet_screen() {
  static bool started = false;
  while (read_key_if_ready() != 0) {
  }
  sim().reset();
  if (!started) {
    keyboard_init();
    video_init(false);
    start_colours(SET_COLOR, -1);
    started = true;
  }
  set_hot_key(0);
  sound_switch('n');
  set_horizontal_explosion('n');
  set_vertical_explosion('n');
}

}  // namespace kesmo::test
