// Sound for the hearing benchmark and tests: keyed elements rendered as a
// tone with soft edges, receiver-like noise at a signal-to-noise ratio in
// 2500 Hz, Rayleigh fading and a drifting pitch; and a WAV writer.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/keyed_text.h"

namespace kesmo::bench {

struct AirConditions {
  int rate = 8000;
  double pitch = 700;
  double drift_hz_per_minute = 0;
  double snr_db = 100;            // key-down tone power over noise power in 2500 Hz; 100: no noise
  double fading_hz = 0;           // Rayleigh fading bandwidth, 0: none
  double rise_seconds = 0.005;    // raised-cosine edges
  double level = 0.3;             // tone amplitude (before fading)
  double lead_seconds = 1.0;      // silence (noise) before the first mark
};

// The samples, and where each mark begins and ends (seconds).
struct AirSound {
  std::vector<float> samples;
  std::vector<double> edges;  // down, up, down, up...
};

AirSound render_air(const std::vector<Element>& elements, const AirConditions& c, std::mt19937& random);

// Noise alone, as render_air makes it (the noise power set by `noise_level`
// as a tone of amplitude `level` would be at snr_db).
std::vector<float> render_noise(double seconds, const AirConditions& c, std::mt19937& random);

// 16-bit mono PCM.
bool write_wav(const std::string& path, const std::vector<float>& samples, int rate);

// Character error rate: edit distance over the length of the sent text,
// blanks left out of both.
double character_error_rate(const std::string& sent, const std::string& heard);

}  // namespace kesmo::bench
