// The band as audio samples: stations keyed as sine tones with raised-cosine
// edges, chirp at key down, Rayleigh fading (QSB) and fast fading (flutter)
// per station, white noise at the SNR set, static crashes (QRN), all through
// the receiver's band-pass filter, then a limiter so that the band never
// reaches past LIMIT and the speaker's own tone, added on top, never clips.
//
// Positions are samples, counted as the speaker's voice counts them. Every
// random draw comes from the conditions' seed: the same conditions and marks
// render the same samples. Pure code, no audio device.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/band_sound.h"

namespace kesmo::audio {

class BandRenderer {
 public:
  static constexpr double RAMP_SECONDS = 0.005;
  // A station at level 1 on the filter's centre, with the band's level 1.
  static constexpr double REFERENCE_AMPLITUDE = 0.3;
  // The band's peaks after the limiter.
  static constexpr double LIMIT = 0.7;
  static constexpr int FILTER_SECTIONS = 4;
  static constexpr int MAX_STATIONS = 16;

  struct Mark {
    double on = 0;  // sample positions of the edges' centres
    double off = 0;
  };

  explicit BandRenderer(double sample_rate);

  // The filter is designed and the random draws start again from the seed.
  void set_conditions(const platform::BandConditions& conditions);
  const platform::BandConditions& conditions() const { return conditions_; }
  // Replaces what the station had still to send (or, with `append`, adds
  // to it); marks that begin before the position plus half a ramp begin
  // there.
  void key(int station, double pitch_hz, double level, double chirp_hz, std::vector<Mark> marks, bool append = false);
  // Every mark of the station (0: of all) from `at` on is cut.
  void stop(double at, int station);

  // Writes the band's samples (overwrites `out`).
  void render(std::span<float> out);

  std::int64_t position() const { return position_; }
  // Nothing sounds: the band is off, or no noise, no crashes, and no
  // station has a mark left.
  bool silent() const;
  double sample_rate() const { return rate_; }

  // The filter's response at `hz` (amplitude, 1 at the centre), and the sum
  // of its impulse response's squares (what white noise keeps of its power).
  double filter_gain(double hz) const;
  double filter_noise_gain() const { return noise_gain_; }

 private:
  struct Biquad {
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0;  // b1 is 0: a zero at DC, one at Nyquist
    double z1 = 0, z2 = 0;
  };
  struct Fading {
    double re1 = 0, im1 = 0, re2 = 0, im2 = 0;  // two one-pole stages
    double a = 0;                              // their coefficient; 0: off
    double norm = 1;
    double gain = 1;  // at the end of the last block
  };
  struct Station {
    int id = 0;
    double pitch = 600;
    double level = 1;
    double chirp = 0;
    std::vector<Mark> marks;
    std::size_t next = 0;
    double phase = 0;  // in cycles
    Fading qsb, flutter;
    std::uint64_t random = 0;
    double gain = 1;  // the fading's, at the end of the last block
  };

  Station* station(int id);
  void start_fading(Fading& f, double rate_hz, std::uint64_t& random) const;
  double fade(Fading& f, std::uint64_t& random) const;
  double start_gain(const Station& s) const;
  void render_station(Station& s, float* out, int count, double gain_from, double gain_to);
  double filter(double x);

  double rate_;
  double ramp_;
  platform::BandConditions conditions_;
  std::array<Biquad, FILTER_SECTIONS> sections_{};
  double noise_gain_ = 1;
  double noise_amplitude_ = 0;  // of the uniform draw, before the filter
  std::uint64_t random_ = 1;
  // Crashes: the next one's start, the one sounding's envelope.
  double next_crash_ = 0;
  double crash_level_ = 0;
  double crash_decay_ = 0;
  double limiter_gain_ = 1;
  double limiter_release_ = 0;
  std::int64_t position_ = 0;
  std::vector<Station> stations_;
  std::vector<float> mix_;  // render's, kept to spare an allocation
};

// The random numbers the band draws: splitmix64, uniform in [0, 1).
double band_random(std::uint64_t& state);

}  // namespace kesmo::audio
