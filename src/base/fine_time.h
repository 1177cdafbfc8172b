// The fine time base: every duration of the program is a difference of two
// readings of this clock.
#pragma once

#include "platform/platform.h"

namespace kesmo {

FineTime fine_time_now();

// Nothing here is shared with an interrupt routine, so these do nothing;
// they mark the sections that were masked on the PC.
inline void interrupts_disable() {}
inline void interrupts_enable() {}

}  // namespace kesmo
