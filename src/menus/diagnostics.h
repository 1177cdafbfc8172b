// Hidden timing diagnostics: five control keys, offered in no menu, that
// print raw figures of the clock, the sender's speed correction and the
// keying decoder on fixed rows of the screen, over whatever is there.
//
//   Ctrl-T  row 17  fine time since the previous Ctrl-T (or the last
//                   reading of the last Ctrl-U loop)
//   Ctrl-K  row 18  count length in use; counts and fine time of the
//                   sender's last completed correction interval
//   Ctrl-U  row 19  smallest and largest step between 4,000 successive
//                   fine-time readings
//   Ctrl-Y  row 20  the same for the timer counter (16 bits, counting down)
//   Ctrl-L  row 21  the symbols waiting in the decoder's element queue
#pragma once

#include <cstdint>

#include "screen/keyboard.h"

namespace kesmo {

// The main loop offers every key here first: true when the key was one of
// the five and has been handled (the loop drops it), false otherwise.
bool diagnostic_key(KeyCode key);

// The timer counter as channel 0 of the PC's interval timer would show it:
// the low 16 bits of the fine time, counting down.
std::uint16_t timer_counter();

// Back to the state at program start: the stopwatch reference 0 (for tests).
void diagnostics_to_start();

}  // namespace kesmo
