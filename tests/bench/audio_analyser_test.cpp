#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/audio_analyser.h"

namespace kesmo::bench {
namespace {

// A keyed square-ish tone (a sum of odd harmonics below Nyquist) with
// raised-cosine ramps centred on each given edge time (seconds).
std::vector<float> keyed_tone(const std::vector<std::pair<double, double>>& marks, double rate, double hz,
                              double ramp_s, double seconds) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double gain = 0;
    for (auto [on, off] : marks) {
      auto ramp = [&](double edge) {
        const double x = (t - edge) / ramp_s + 0.5;
        if (x <= 0) return 0.0;
        if (x >= 1) return 1.0;
        return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
      };
      gain += ramp(on) - ramp(off);
    }
    double wave = 0;
    for (int k = 1; k * hz < rate / 2; k += 2) wave += std::sin(2 * std::numbers::pi * k * hz * t) / k;
    out[i] = static_cast<float>(0.5 * gain * wave);
  }
  return out;
}

TEST(AudioAnalyser, FindsEdgesOfRampedMarksWithinAFewMicroseconds) {
  const double rate = 48'000;
  // Edges that fall between samples, marks from 24 ms to 180 ms.
  const std::vector<std::pair<double, double>> marks = {
      {0.0500123, 0.1100123}, {0.1700456, 0.1940456}, {0.2500789, 0.4300789}};
  auto audio = keyed_tone(marks, rate, 880, 0.005, 0.5);
  auto edges = find_edges(audio, {rate, 880});
  ASSERT_EQ(edges.size(), 6u);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_TRUE(edges[2 * i].rising);
    EXPECT_FALSE(edges[2 * i + 1].rising);
    EXPECT_NEAR(edges[2 * i].sample / rate, marks[i].first, 10e-6) << i;
    EXPECT_NEAR(edges[2 * i + 1].sample / rate, marks[i].second, 10e-6) << i;
  }
  auto lengths = intervals_fine(edges, rate);
  ASSERT_EQ(lengths.size(), 5u);
  EXPECT_NEAR(lengths[0], 0.060 * 1'193'180, 12);  // 60 ms mark within 10 us
  EXPECT_NEAR(lengths[1], 0.0600333 * 1'193'180, 12);  // then a 60.03 ms gap
}

TEST(AudioAnalyser, SilenceAndALeadingToneGiveNoFalseEdges) {
  std::vector<float> silence(48'000, 0.0f);
  EXPECT_TRUE(find_edges(silence, {}).empty());
  // A tone already sounding at the start: its fall is not reported without a rise.
  auto audio = keyed_tone({{-1.0, 0.1}, {0.2, 0.3}}, 48'000, 880, 0.005, 0.4);
  auto edges = find_edges(audio, {});
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_TRUE(edges[0].rising);
}

}  // namespace
}  // namespace kesmo::bench
