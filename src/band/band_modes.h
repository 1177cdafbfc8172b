// Send screen, Practice copying and Copy test on the band: with the band
// chosen, the main loop's passes keep it open and Kesmo's own marks sound
// on it as a station in the conditions set; the operator's keying stays on
// the speaker. Anything else (another mode, the menus) closes it.
#pragma once

namespace kesmo::band {

// The band station Kesmo's own sending sounds as.
inline constexpr int MODE_STATION = 16;

// Whether the current mode is one that plays on the band.
bool mode_plays_on_band();
// Called with true on each pass of the main loop, false when the menus
// open: opens or closes the band to match.
void follow_modes(bool running);

}  // namespace kesmo::band
