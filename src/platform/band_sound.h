// What the speaker is told of the band: the conditions it plays in and the
// stations' marks, which it sounds as sine tones beneath its own tone.
// Plain data; the band's logic (src/band) makes it, a back end renders it.
#pragma once

#include <cstdint>
#include <vector>

namespace kesmo {

using FineTime = std::uint32_t;

namespace platform {

// One mark of a station: key down at `on`, up at `off` (fine time).
struct BandMark {
  FineTime on = 0;
  FineTime off = 0;
  friend bool operator==(const BandMark&, const BandMark&) = default;
};

// A station's keying: its marks in order, none overlapping.
struct BandKeying {
  int station = 0;       // the band's number for it, 1 up
  double pitch_hz = 600; // as sent, before the receiver's RIT
  double level = 1;      // amplitude, 1 the reference of the noise's SNR
  double chirp_hz = 0;   // the pitch at key down lies this much off, settling
  std::vector<BandMark> marks;
  // The marks follow what the station has still to send, which it keeps.
  // A mark whose end is not known yet is given as open (OPEN_MARK long)
  // and ended by a stop at its end.
  bool append = false;
};

inline constexpr std::uint32_t OPEN_MARK = 0x3FFFFFFF;

// The band's sound: all of it is silent while `on` is false.
struct BandConditions {
  bool on = false;
  bool noise = false;
  double snr_db = 10;           // a station at level 1 to the noise in the filter
  double qrn_per_minute = 0;    // static crashes; 0 none
  double qsb_rate_hz = 0;       // Rayleigh fading's bandwidth; 0 none
  double qsb_depth = 0;         // 0 (none) to 1 (all of it Rayleigh)
  double flutter_hz = 0;        // fast fading; 0 none
  double filter_low_hz = 300;   // the receiver's passband, its -3 dB points
  double filter_high_hz = 900;
  double rit_hz = 0;            // every station heard this much higher
  double level = 0.5;           // the band beneath the speaker's tone, 0 to 1
  std::uint32_t seed = 1;
  friend bool operator==(const BandConditions&, const BandConditions&) = default;
};

}  // namespace platform
}  // namespace kesmo
