/*
 * Turns recorded samples into the positions where a tone starts and stops, and those into lengths.
 * find_edges smooths the rectified signal, derives its on/off level from the recording itself and
 * interpolates each crossing. intervals_fine then converts the differences between neighbouring
 * edges through samples_to_fine.
 */
#include "bench/audio_analyser.h"

#include <algorithm>
#include <cmath>

namespace kesmo::bench {

std::vector<Edge> find_edges(std::span<const float> samples, const AnalyserOptions& options) {
  std::vector<Edge> edges;
  const std::size_t n = samples.size();
  if (n == 0) return edges;
  // Half the window, at least one sample: 4 periods of 880 Hz at 48000 Hz give 109, so 219 samples
  // are averaged.
  const auto half = static_cast<std::size_t>(
      std::max(1.0, std::round(options.periods * options.sample_rate / options.tone_hz / 2)));

  // Centred running mean of |x| over 2*half+1 samples (prefix sums in double).
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + std::fabs(samples[i]);
  std::vector<double> envelope(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Near either end the window is cut short, and the mean divides by what is left of it.
    const std::size_t lo = i >= half ? i - half : 0;
    const std::size_t hi = std::min(n, i + half + 1);
    envelope[i] = (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
  }

  const double peak = *std::max_element(envelope.begin(), envelope.end());
  // Silence stops here; beyond it the peak itself exceeds peak / 4, so loud cannot be empty.
  if (peak <= 0) return edges;
  std::vector<double> loud;
  for (double e : envelope)
    if (e > peak / 4) loud.push_back(e);
  std::nth_element(loud.begin(), loud.begin() + static_cast<std::ptrdiff_t>(loud.size() / 2), loud.end());
  const double level = loud[loud.size() / 2] * options.threshold;

  bool on = envelope[0] >= level;
  for (std::size_t i = 1; i < n; ++i) {
    const bool now_on = envelope[i] >= level;
    if (now_on == on) continue;
    // Where the envelope crosses the level, between samples i-1 and i.
    const double a = envelope[i - 1], b = envelope[i];
    const double fraction = b != a ? (level - a) / (b - a) : 0.5;
    // If the recording begins loud, its first fall is dropped, so the list starts with a rise and
    // alternates.
    if (!edges.empty() || now_on) edges.push_back({static_cast<double>(i - 1) + fraction, now_on});
    on = now_on;
  }
  return edges;
}

double samples_to_fine(double samples, double sample_rate) { return samples * 1'193'180.0 / sample_rate; }

std::vector<double> intervals_fine(const std::vector<Edge>& edges, double sample_rate) {
  std::vector<double> out;
  for (std::size_t i = 1; i < edges.size(); ++i)
    out.push_back(samples_to_fine(edges[i].sample - edges[i - 1].sample, sample_rate));
  return out;
}

}  // namespace kesmo::bench
