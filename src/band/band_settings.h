// The band conditions: one table of whole-number settings, each with its
// range, step and default, which band.cfg, the " Band conditions " dialog
// and the band itself all read.
#pragma once

#include <span>
#include <string_view>

#include "platform/band_sound.h"

namespace kesmo::band {

enum class Setting {
  OnTheBand,      // 1: Send screen, Practice copying and Copy test play on the band
  NoiseOn,        // 1: noise
  Snr,            // signal to noise, dB
  Qrn,            // static crashes a minute
  Qsb,            // fades a minute
  QsbDepth,       // %
  Flutter,        // Hz; 0 none
  Qrm,            // other stations
  Chirp,          // Hz
  Pitch,          // the receiver's pitch, Hz
  Bandwidth,      // the receiver filter, Hz
  Rit,            // Hz
  Level,          // % of the band's full level
  Seed,           // 0: a new band each time
};
inline constexpr int SETTING_COUNT = 14;

struct SettingInfo {
  Setting setting;
  const char* name;  // in band.cfg
  int low, high, step;
  int start;          // a new user's
  bool zero_is_none;  // 0 is allowed too, below the range: none
};
std::span<const SettingInfo> setting_table();
const SettingInfo& info(Setting s);

int value(Setting s);
// Whether v is in the setting's range and on its step (or 0 where 0 is none).
bool allowed(Setting s, int v);
// Stores a value in range and on its step (answers true), else changes
// nothing and answers false.
bool set_value(Setting s, int v);
// The stored values differ from what was last loaded or saved.
bool settings_changed();
void clear_settings_changed();

// The sound of the band as the settings make it, with `seed` for its
// random draws.
platform::BandConditions conditions(unsigned seed);

void settings_to_start();

}  // namespace kesmo::band
