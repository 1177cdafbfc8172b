/*
 * Holds the settings' values and the table that bounds them. Changes by way of set_value pass
 * through allowed, so a stored value stays in range and on its step, and a real difference raises
 * the changed flag. conditions translates the stored whole numbers into the units the platform's
 * band sound takes.
 */
#include "band/band_settings.h"

#include <algorithm>
#include <array>

namespace kesmo::band {
namespace {

// Rows must stand in the order of the Setting enum, because info indexes the table by the enum's
// value. The numbers are low, high, step and start.
constexpr SettingInfo TABLE[] = {
    {Setting::OnTheBand, "band", 0, 1, 1, 0, false},
    {Setting::NoiseOn, "noise", 0, 1, 1, 1, false},
    {Setting::Snr, "snr", -10, 40, 1, 10, false},
    {Setting::Qrn, "qrn", 0, 120, 1, 0, false},
    {Setting::Qsb, "qsb", 0, 60, 1, 0, false},
    {Setting::QsbDepth, "qsb_depth", 0, 100, 5, 80, false},
    {Setting::Flutter, "flutter", 10, 20, 1, 0, true},
    {Setting::Qrm, "qrm", 0, 7, 1, 0, false},
    {Setting::Chirp, "chirp", 0, 200, 5, 0, false},
    {Setting::Pitch, "pitch", 300, 1200, 10, 600, false},
    {Setting::Bandwidth, "bandwidth", 100, 2700, 50, 500, false},
    {Setting::Rit, "rit", -500, 500, 10, 0, false},
    {Setting::Level, "level", 5, 100, 5, 50, false},
    {Setting::Seed, "seed", 0, 65535, 1, 0, false},
};
// Checks the count only; a row out of order would still compile.
static_assert(std::size(TABLE) == SETTING_COUNT);

struct State {
  std::array<int, SETTING_COUNT> values{};
  bool changed = false;
  State() {
    for (const SettingInfo& i : TABLE) values[static_cast<std::size_t>(i.setting)] = i.start;
  }
};
State state;

}  // namespace

std::span<const SettingInfo> setting_table() { return TABLE; }

const SettingInfo& info(Setting s) { return TABLE[static_cast<std::size_t>(s)]; }

int value(Setting s) { return state.values[static_cast<std::size_t>(s)]; }

// Steps count from the low end, not from zero: a Bandwidth of 130 leaves (130 - 100) % 50 = 30 and
// is refused.
bool allowed(Setting s, int v) {
  const SettingInfo& i = info(s);
  if (i.zero_is_none && v == 0) return true;
  return v >= i.low && v <= i.high && (v - i.low) % i.step == 0;
}

bool set_value(Setting s, int v) {
  if (!allowed(s, v)) return false;
  int& stored = state.values[static_cast<std::size_t>(s)];
  // Setting the old value back later does not lower the flag.
  if (stored != v) state.changed = true;
  stored = v;
  return true;
}

bool settings_changed() { return state.changed; }
void clear_settings_changed() { state.changed = false; }

// Percentages become fractions: a QsbDepth of 80 gives 0.8. The seed is the caller's; the Seed
// setting is not read here.
platform::BandConditions conditions(unsigned seed) {
  platform::BandConditions c;
  c.on = true;
  c.noise = value(Setting::NoiseOn) == 1;
  c.snr_db = value(Setting::Snr);
  c.qrn_per_minute = value(Setting::Qrn);
  // A Rayleigh envelope dips through its rms level about 2 sqrt(pi) / e
  // (1.30) times a second for each hertz of its fading's rms bandwidth.
  c.qsb_rate_hz = value(Setting::Qsb) / 60.0 / 1.30;
  c.qsb_depth = value(Setting::QsbDepth) / 100.0;
  c.flutter_hz = value(Setting::Flutter);
  // Centred on the pitch; one too wide for that begins at 100 Hz.
  const double pitch = value(Setting::Pitch);
  // Pitch 600 and width 500 pass 350 to 850 Hz; width 2700 would begin at -750, so it passes 100
  // to 2800, keeping its full width.
  const double width = value(Setting::Bandwidth);
  c.filter_low_hz = std::max(100.0, pitch - width / 2);
  c.filter_high_hz = c.filter_low_hz + width;
  c.rit_hz = value(Setting::Rit);
  c.level = value(Setting::Level) / 100.0;
  c.seed = seed;
  return c;
}

// Clears the changed flag along with the values.
void settings_to_start() { state = State{}; }

}  // namespace kesmo::band
