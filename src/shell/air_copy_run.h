// Copy from the Air: what the microphone or line in hears, written on the
// screen at the cursor as it is read, with the pitch, the signal over the
// noise and the speed on the status row. Esc ends it; it is no mode of its
// own, and the mode goes on as it was.
#pragma once

#include <string>

#include "hearing/tone_listener.h"

namespace kesmo {

void run_air_copy();

// The status row's text for what is heard: the tuning mark and the figures
// once the tone is found.
std::string hearing_status_text(const HearingState& state, const std::string& ending);

}  // namespace kesmo
