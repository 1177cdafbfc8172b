// Finding marks in recorded sound, to a fraction of a sample.
//
// A mark is first found where its envelope (a moving RMS) crosses half the
// steady level; its length is then measured as the envelope's area over its
// full level, taken from the tone's fundamental (a linear measure, so that
// neither the wave's phase at the edges nor the sampling grid matters). For
// ramps symmetric about the edges that area is exactly the mark's length.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace kesmo::test {

struct Mark {
  double start = 0;  // sample positions of the half-level crossings
  double end = 0;
  double area_length = 0;
  double length() const { return area_length; }
};

// The root mean square over `window` samples centred on each sample.
inline std::vector<double> moving_rms(const std::vector<float>& samples, int window) {
  std::vector<double> out(samples.size(), 0.0);
  double sum = 0;
  const int half = window / 2;
  const auto n = static_cast<long>(samples.size());
  auto sq = [&](long i) { return i >= 0 && i < n ? static_cast<double>(samples[i]) * samples[i] : 0.0; };
  for (long i = -half; i < window - half; ++i) sum += sq(i);
  for (long i = 0; i < n; ++i) {
    out[i] = std::sqrt(std::max(sum, 0.0) / window);
    sum += sq(i + window - half) - sq(i - half);
  }
  return out;
}

// The tone's fundamental (cycles per sample) demodulated, summed over [from, to).
inline std::complex<double> fundamental_sum(const std::vector<float>& s, long from, long to, double cycles) {
  const double pi = 3.14159265358979323846;
  std::complex<double> sum = 0;
  for (long i = std::max(from, 0L); i < std::min(to, static_cast<long>(s.size())); ++i)
    sum += static_cast<double>(s[i]) * std::polar(1.0, -2 * pi * cycles * static_cast<double>(i));
  return sum;
}

// Marks of a tone of `cycles` cycles per sample whose steady RMS is about
// `full`; `ramp` is the width of its edges in samples.
inline std::vector<Mark> find_marks(const std::vector<float>& samples, double cycles, double full, double ramp) {
  const double period = 1 / cycles;
  const std::vector<double> rms = moving_rms(samples, static_cast<int>(std::lround(period)));
  const double level = full / 2;
  std::vector<Mark> marks;
  bool inside = false;
  Mark m;
  for (std::size_t i = 1; i < rms.size(); ++i) {
    const bool above = rms[i] >= level;
    if (above == inside) continue;
    const double at = static_cast<double>(i - 1) + (level - rms[i - 1]) / (rms[i] - rms[i - 1]);
    if (above)
      m.start = at;
    else {
      m.end = at;
      marks.push_back(m);
    }
    inside = above;
  }
  for (std::size_t k = 0; k < marks.size(); ++k) {
    Mark& mk = marks[k];
    // The full level from a whole number of periods of the steady middle.
    const auto from = static_cast<long>(mk.start + ramp);
    const double periods = std::floor((mk.end - ramp - static_cast<double>(from)) / period);
    if (periods < 1) continue;
    const auto count = static_cast<long>(std::lround(periods * period));
    const double full_level = std::abs(fundamental_sum(samples, from, from + count, cycles)) / static_cast<double>(count);
    const double lo = k > 0 ? (marks[k - 1].end + mk.start) / 2 : 0;
    const double hi = k + 1 < marks.size() ? (mk.end + marks[k + 1].start) / 2 : static_cast<double>(samples.size());
    mk.area_length =
        std::abs(fundamental_sum(samples, static_cast<long>(lo), static_cast<long>(hi), cycles)) / full_level;
  }
  return marks;
}

// Amplitude of one frequency (Hz) in a Hann-windowed stretch of samples.
inline double amplitude_at(const std::vector<float>& s, std::size_t first, std::size_t count, double frequency,
                           double rate) {
  const double pi = 3.14159265358979323846;
  double re = 0, im = 0, wsum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / static_cast<double>(count));
    const double phase = 2 * pi * frequency * static_cast<double>(i) / rate;
    re += w * s[first + i] * std::cos(phase);
    im += w * s[first + i] * std::sin(phase);
    wsum += w;
  }
  return 2 * std::sqrt(re * re + im * im) / wsum;
}

}  // namespace kesmo::test
