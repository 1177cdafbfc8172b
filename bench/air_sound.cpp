/*
 * Builds the sound sample by sample: the elements are first laid out as down and up times in
 * seconds, then a sine shaped by those times and by the fading is added to filtered noise. Noise
 * and fading draw from the caller's one random generator, so the order of their draws decides what
 * a seed produces. render_noise runs the same noise source without a tone. The WAV writer and the
 * error rate stand apart from this and keep no state.
 */
#include "bench/air_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kesmo::bench {

namespace {

// A second-order section (Butterworth by the bilinear transform).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  // z1 and z2 carry the filter's memory between samples, so a section serves one stream, fed in
  // order. z1 is set first because it needs the old z2.
  double operator()(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

Biquad butterworth(double hz, double rate, bool high) {
  // The tangent makes up for the transform's frequency warping, so the corner lands at hz; hz must
  // stay below rate / 2, where the tangent has its pole.
  const double k = std::tan(std::numbers::pi * hz / rate), q = std::numbers::sqrt2 / 2;
  const double norm = 1 / (1 + k / q + k * k);
  Biquad f;
  if (high) {
    f.b0 = norm;
    f.b1 = -2 * norm;
  } else {
    f.b0 = k * k * norm;
    f.b1 = 2 * f.b0;
  }
  f.b2 = f.b0;
  f.a1 = 2 * (k * k - 1) * norm;
  f.a2 = (1 - k / q + k * k) * norm;
  return f;
}

// Receiver noise: white noise through a 300-2800 Hz pass band, its density
// such that 2500 Hz of it carry `power`.
class ReceiverNoise {
 public:
  // White noise spreads its variance evenly from 0 to rate / 2: at 8000 Hz sigma squared is power
  // * 4000 / 2500, or 1.6 times the power. The generator is held by reference and must outlive
  // this object.
  ReceiverNoise(double power, int rate, std::mt19937& random)
      : sigma_(std::sqrt(power * (rate / 2.0) / 2500.0)), random_(random) {
    high_[0] = high_[1] = butterworth(300, rate, true);
    // At low rates the upper corner gives way to stay under rate / 2: 2700 Hz at a rate of 6000.
    low_[0] = low_[1] = butterworth(std::min(2800.0, 0.45 * rate), rate, false);
  }
  double operator()() {
    double x = sigma_ > 0 ? gauss_(random_) * sigma_ : 0;
    for (int i = 0; i < 2; ++i) x = low_[i](high_[i](x));
    return x;
  }

 private:
  double sigma_;
  std::mt19937& random_;
  std::normal_distribution<double> gauss_{0, 1};
  Biquad high_[2], low_[2];
};

// Rayleigh fading: a sum of slow sinusoids in two quadratures, its mean
// power one.
class Fading {
 public:
  // The paths are drawn even with fading off, so the generator moves on equally and a seed gives
  // the same noise with or without fading.
  Fading(double hz, std::mt19937& random) : on_(hz > 0) {
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 16; ++i) {
      paths_.push_back({hz * std::cos(2 * std::numbers::pi * u(random)), 2 * std::numbers::pi * u(random),
                        2 * std::numbers::pi * u(random)});
    }
  }
  double operator()(double t) const {
    if (!on_) return 1;
    double i = 0, q = 0;
    for (const Path& p : paths_) {
      i += std::cos(2 * std::numbers::pi * p.hz * t + p.phase_i);
      q += std::sin(2 * std::numbers::pi * p.hz * t + p.phase_q);
    }
    // The 16 unit sinusoids of each quadrature have a mean square of 8, both together 16, hence
    // the division by the number of paths.
    return std::sqrt((i * i + q * q) / paths_.size());
  }

 private:
  struct Path {
    double hz, phase_i, phase_q;
  };
  bool on_;
  std::vector<Path> paths_;
};

double noise_power(const AirConditions& c) {
  // For a level of 0.3 at 10 dB the tone's power is 0.045 and the noise gets 0.0045.
  return c.snr_db >= 100 ? 0 : (c.level * c.level / 2) / std::pow(10.0, c.snr_db / 10);
}

}  // namespace

AirSound render_air(const std::vector<Element>& elements, const AirConditions& c, std::mt19937& random) {
  AirSound out;
  double t = c.lead_seconds;
  for (const Element& e : elements) {
    if (e.mark) {
      out.edges.push_back(t);
      out.edges.push_back(t + e.seconds);
    }
    t += e.seconds;
  }
  const double total = t + 1.0;
  const auto n = static_cast<std::size_t>(total * c.rate);
  out.samples.resize(n);
  ReceiverNoise noise(noise_power(c), c.rate, random);
  Fading fading(c.fading_hz, random);
  double phase = 0;
  // Index of the current mark's down edge, moved in steps of two. It stays on the last mark, whose
  // closing ramp then holds the envelope at zero.
  std::size_t edge = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i) / c.rate;
    while (edge + 2 < out.edges.size() && s >= out.edges[edge + 1] + c.rise_seconds) edge += 2;
    double envelope = 0;
    if (edge + 1 < out.edges.size()) {
      const double on = out.edges[edge], off = out.edges[edge + 1];
      auto ramp = [&](double x) {
        // A rise of zero never reaches the division, as one of the first two cases then takes
        // every x.
        return x <= 0 ? 0.0 : x >= c.rise_seconds ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * x / c.rise_seconds);
      };
      // Centred on the edge, so that the half-way point is the key's time.
      envelope = ramp(s - on + c.rise_seconds / 2) * (1 - ramp(s - off + c.rise_seconds / 2));
    }
    const double hz = c.pitch + c.drift_hz_per_minute * s / 60;
    // The phase is accumulated, not computed from the time, so a drifting pitch causes no jumps.
    phase += 2 * std::numbers::pi * hz / c.rate;
    if (phase > 2 * std::numbers::pi) phase -= 2 * std::numbers::pi;
    out.samples[i] = static_cast<float>(c.level * fading(s) * envelope * std::sin(phase) + noise());
  }
  return out;
}

std::vector<float> render_noise(double seconds, const AirConditions& c, std::mt19937& random) {
  std::vector<float> out(static_cast<std::size_t>(seconds * c.rate));
  ReceiverNoise noise(noise_power(c), c.rate, random);
  for (float& x : out) x = static_cast<float>(noise());
  return out;
}

bool write_wav(const std::string& path, const std::vector<float>& samples, int rate) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
  // data header make 36.
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * 2));
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  for (const float x : samples) {
    // Clamping before scaling keeps the result within 16 bits, since fading and noise can push a
    // sample past 1.
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767))));
  }
  return std::fclose(f) == 0;
}

double character_error_rate(const std::string& sent, const std::string& heard) {
  auto squeeze = [](const std::string& s) {
    std::string out;
    for (const char ch : s) {
      if (ch != ' ') out += ch;
    }
    return out;
  };
  const std::string a = squeeze(sent), b = squeeze(heard);
  // The rate can exceed 1: E heard as EEE is two edits over one character. With nothing sent,
  // anything heard counts as 1.
  return a.empty() ? (b.empty() ? 0 : 1) : static_cast<double>(edit_distance(a, b)) / a.size();
}

}  // namespace kesmo::bench
