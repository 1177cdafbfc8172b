/*
 * Opens or closes the band when the wanted state differs from whether Kesmo's own sending is on
 * it, so repeated calls with nothing new do nothing.
 */
#include "band/band_modes.h"

#include <cmath>

#include "band/band.h"
#include "band/band_settings.h"
#include "settings/modes.h"
#include "signal/lines.h"

namespace kesmo::band {
namespace {

// Send screen, Practice copying, Copy test: the modes that send.
bool band_mode(int index) { return index == 1 || index == 2 || index == 4; }

}  // namespace

bool mode_plays_on_band() { return value(Setting::OnTheBand) == 1 && band_mode(current_mode_index()); }

void follow_modes(bool running) {
  const bool wanted = running && mode_plays_on_band();
  if (wanted == sending_on_band()) return;
  if (wanted) {
    open();
    platform::BandKeying voice;
    voice.station = MODE_STATION;
    // Read only on opening: while sending stays on the band, later passes return above and a
    // changed pitch waits.
    voice.pitch_hz = value(Setting::Pitch);
    send_on_band(&voice);
  } else {
    send_on_band(nullptr);
    close();
  }
}

}  // namespace kesmo::band
