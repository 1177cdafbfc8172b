/*
 * Offers two ways from samples to edge times. find_edges rectifies and averages the whole signal
 * and derives its own threshold, so it suits a tone alone; tone_marks shifts one frequency to
 * zero, averages there and needs the tone's amplitude from the caller. Both interpolate their
 * crossings into fractional sample positions, and intervals_fine turns the distances between
 * successive edges into fine-time units.
 */
#include "bench/audio_analyser.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace kesmo::bench {

std::vector<Edge> find_edges(std::span<const float> samples, const AnalyserOptions& options) {
  std::vector<Edge> edges;
  const std::size_t n = samples.size();
  if (n == 0) return edges;
  // At the default options this is 4 * 48000 / 880 / 2, rounded to 109, so the window spans 219
  // samples.
  const auto half = static_cast<std::size_t>(
      std::max(1.0, std::round(options.periods * options.sample_rate / options.tone_hz / 2)));

  // Centred running mean of |x| over 2*half+1 samples (prefix sums in double).
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + std::fabs(samples[i]);
  std::vector<double> envelope(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t lo = i >= half ? i - half : 0;
    const std::size_t hi = std::min(n, i + half + 1);
    // Near either end the window is cut short, so the sum is divided by the samples really in it.
    envelope[i] = (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
  }

  const double peak = *std::max_element(envelope.begin(), envelope.end());
  // Pure silence ends here; beyond this point the peak itself is above a quarter of the peak, so
  // loud is never empty.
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
    // If the recording begins inside a mark, its falling edge is dropped to keep the list starting
    // with a rising one. A mark still sounding at the end leaves a rising edge without a partner.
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

std::vector<Edge> tone_marks(std::span<const float> samples, double sample_rate, double tone_hz, double full) {
  constexpr double PI = 3.14159265358979323846;
  const auto window = static_cast<std::size_t>(sample_rate / 40);
  std::vector<double> envelope(samples.size(), 0.0);
  std::complex<double> sum = 0;
  std::vector<std::complex<double>> mixed(samples.size());
  for (std::size_t n = 0; n < samples.size(); ++n) {
    // Mixing moves the wanted tone to 0 Hz, where it adds up steadily, while a tone 40 Hz away
    // makes one full turn per window and cancels.
    mixed[n] = static_cast<double>(samples[n]) * std::polar(1.0, -2 * PI * tone_hz * static_cast<double>(n) / sample_rate);
    sum += mixed[n];
    if (n >= window) sum -= mixed[n - window];
    // A real tone keeps half its amplitude after mixing, hence the factor 2. Storing the value
    // half a window back centres it.
    if (n >= window / 2) envelope[n - window / 2] = 2 * std::abs(sum) / static_cast<double>(window);
  }
  struct Mark {
    double on, off;
  };
  std::vector<Mark> marks;
  const double half = full / 2;
  bool inside = false;
  for (std::size_t i = 1; i < envelope.size(); ++i) {
    const bool above = envelope[i] >= half;
    if (above == inside) continue;
    const double at = static_cast<double>(i - 1) + (half - envelope[i - 1]) / (envelope[i] - envelope[i - 1]);
    if (above)
      marks.push_back({at, 0});
    else
      marks.back().off = at;
    inside = above;
  }
  // A mark that never fell has no valid end, so it is left out.
  if (inside) marks.pop_back();
  std::vector<Mark> kept;
  for (const Mark& m : marks) {
    // Joining comes before the length test: two 6 ms pieces split by a 2 ms dip become one 14 ms
    // mark, where each alone would be discarded.
    if (!kept.empty() && m.on - kept.back().off < sample_rate / 200)
      kept.back().off = m.off;
    else
      kept.push_back(m);
  }
  std::vector<Edge> edges;
  for (const Mark& m : kept) {
    if (m.off - m.on < sample_rate / 100) continue;
    edges.push_back({m.on, true});
    edges.push_back({m.off, false});
  }
  return edges;
}

}  // namespace kesmo::bench
