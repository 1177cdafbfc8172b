/*
 * Drives the band renderer offline and measures the samples it returns. Tests begin from a plain
 * set of conditions, switch on the effects under study, key stations with marks given as start and
 * end samples, then render. Levels come from mean power, and keying from the marks found at a
 * station's pitch. Mark positions count from the renderer's first sample, so marks are keyed
 * before the render call that reaches them.
 */
#include "platform/audio/band_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/tone_measure.h"

namespace kesmo::audio {
namespace {

constexpr double RATE = 48000;
constexpr double A = BandRenderer::REFERENCE_AMPLITUDE;

// The passband takes in every pitch keyed below, 450 to 800 Hz, with room on both sides.
platform::BandConditions quiet_band() {
  platform::BandConditions c;
  c.on = true;
  c.level = 1;
  c.filter_low_hz = 100;
  c.filter_high_hz = 2800;
  return c;
}

std::vector<float> render(BandRenderer& r, std::size_t count) {
  std::vector<float> out(count);
  r.render(out);
  return out;
}

// Mean square from sample `from` on, which must lie below the size or the division is by zero. A
// sine of amplitude a gives a * a / 2, which is why callers multiply the root by sqrt(2).
double power(const std::vector<float>& s, std::size_t from = 0) {
  double sum = 0;
  for (std::size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return sum / static_cast<double>(s.size() - from);
}

double db(double ratio) { return 10 * std::log10(ratio); }

TEST(BandRenderer, TheFiltersMinus3dBPointsAreWhereTheyAreSet) {
  for (auto [low, high] : {std::pair{550.0, 650.0}, {350.0, 850.0}, {100.0, 2800.0}, {300.0, 3000.0}}) {
    BandRenderer r(RATE);
    platform::BandConditions c = quiet_band();
    c.filter_low_hz = low;
    c.filter_high_hz = high;
    r.set_conditions(c);
    // The filter's centre is the geometric mean of its edges: for 550 and 650 Hz, about 597.9 Hz.
    EXPECT_NEAR(r.filter_gain(std::sqrt(low * high)), 1.0, 1e-6) << low;
    EXPECT_NEAR(r.filter_gain(low), std::sqrt(0.5), 1e-3) << low;
    EXPECT_NEAR(r.filter_gain(high), std::sqrt(0.5), 1e-3) << high;
    // An octave out the skirt is far down.
    EXPECT_LT(r.filter_gain(high * 2), 0.1) << high;
    EXPECT_LT(r.filter_gain(low / 2), 0.1) << low;
  }
}

TEST(BandRenderer, NoiseIsAtTheSnrSetInTheFilter) {
  for (double snr : {-5.0, 0.0, 10.0, 25.0}) {
    for (double width : {100.0, 500.0, 2400.0}) {
      BandRenderer r(RATE);
      platform::BandConditions c = quiet_band();
      c.noise = true;
      c.snr_db = snr;
      // Centred on 600 Hz but never below 100: a width of 100 gives 550 to 650 Hz, while 2400
      // would start at -600 and so becomes 100 to 2500.
      c.filter_low_hz = 600 - width / 2 > 100 ? 600 - width / 2 : 100;
      c.filter_high_hz = c.filter_low_hz + width;
      c.level = 0.1;  // well below the limiter
      r.set_conditions(c);
      const std::vector<float> out = render(r, static_cast<std::size_t>(RATE * 20));
      // No station is keyed, so the output is noise alone; it is compared with the power a station
      // of strength 1 would have at this level. Twenty seconds steady the average, and the first
      // 0.1 s is left out.
      const double signal = A * A / 2 * c.level * c.level;
      EXPECT_NEAR(db(signal / power(out, 4800)), snr, 0.2) << snr << " " << width;
    }
  }
}

TEST(BandRenderer, AStationIsASineAtItsPitchWithItsMarksInPlace) {
  BandRenderer r(RATE);
  platform::BandConditions c = quiet_band();
  c.rit_hz = 100;
  r.set_conditions(c);
  // Marks of 60 ms and 20 ms, at strength 0.5.
  r.key(1, 600, 0.5, 0, {{4800, 4800 + 2880}, {12000, 12000 + 960}});
  const std::vector<float> out = render(r, 24000);
  const double cycles = 700 / RATE;  // the pitch plus the RIT
  const std::vector<test::Mark> marks = test::find_marks(out, cycles, A * 0.5 / std::sqrt(2.0), 240);
  ASSERT_EQ(marks.size(), 2u);
  // The filter delays both alike, by a few samples.
  EXPECT_NEAR(marks[0].start, 4800, 10);
  EXPECT_NEAR(marks[0].length(), 2880, 3);
  EXPECT_NEAR(marks[1].start - marks[0].start, 7200, 10);
  EXPECT_NEAR(marks[1].length(), 960, 3);
  // All of the power at the pitch: the fundamental carries the mark.
  const double amplitude = std::abs(test::fundamental_sum(out, 5400, 7400, cycles)) * 2 / 2000;
  // Over N samples a sine of amplitude a sums to a * N / 2, hence the 2 / 2000 above. The window,
  // 5400 to 7400, stays clear of both edges of the first mark, 4800 to 7680.
  EXPECT_NEAR(amplitude, A * 0.5, A * 0.01);
  EXPECT_TRUE(r.silent());
}

TEST(BandRenderer, QsbIsRayleighAtItsRateAndDepth) {
  BandRenderer r(RATE);
  platform::BandConditions c = quiet_band();
  c.qsb_rate_hz = 2;
  c.qsb_depth = 1;
  c.level = 0.5;
  r.set_conditions(c);
  const double seconds = 400;
  r.key(1, 600, 0.5, 0, {{100, RATE * seconds}});
  // The envelope every 10 ms (six cycles of the pitch).
  std::vector<double> envelope;
  const int step = 480;
  std::vector<float> block(step);
  for (int i = 0; i < static_cast<int>(seconds * 100) - 1; ++i) {
    r.render(block);
    // Dividing by strength times level makes 1.0 the unfaded amplitude. The first 11 blocks are
    // skipped, as the mark begins only at sample 100.
    if (i > 10) envelope.push_back(std::sqrt(power(block)) * std::sqrt(2.0) / (A * 0.5 * 0.5));
  }
  double mean_square = 0;
  for (double e : envelope) mean_square += e * e;
  mean_square /= static_cast<double>(envelope.size());
  EXPECT_NEAR(mean_square, 1.0, 0.1);
  // Rayleigh: below a tenth of the mean power a share 1 - e^-0.1 of the time.
  const auto below = std::count_if(envelope.begin(), envelope.end(), [&](double e) { return e * e < 0.1 * mean_square; });
  // The expected share is about 0.095.
  EXPECT_NEAR(static_cast<double>(below) / static_cast<double>(envelope.size()), 1 - std::exp(-0.1), 0.03);
  // Fades through the rms level: about 1.3 a second per hertz.
  int fades = 0;
  // Counts downward crossings only, so a fade counts once. At 2 Hz about 2.6 a second are due,
  // some 1,040 in the 400 s.
  for (std::size_t i = 1; i < envelope.size(); ++i)
    if (envelope[i - 1] * envelope[i - 1] >= mean_square && envelope[i] * envelope[i] < mean_square) ++fades;
  EXPECT_NEAR(fades / seconds, 1.30 * c.qsb_rate_hz, 1.30 * c.qsb_rate_hz * 0.1);

  // Half the depth: never below half the level.
  BandRenderer half(RATE);
  c.qsb_depth = 0.5;
  half.set_conditions(c);
  half.key(1, 600, 0.5, 0, {{100, RATE * 60}});
  render(half, 4800);
  double lowest = 1e9;
  for (int i = 0; i < 5000; ++i) {
    half.render(block);
    lowest = std::min(lowest, std::sqrt(power(block)) * std::sqrt(2.0) / (A * 0.5 * 0.5));
  }
  // The 5,000 blocks cover 50 s of the 60 s mark, so its end cannot pass for a fade. The floor is
  // 0.5, with a tenth allowed for measuring.
  EXPECT_GE(lowest, 0.45);
}

TEST(BandRenderer, TheLimiterKeepsCrashesAndLoudStationsBelowItsLimit) {
  BandRenderer r(RATE);
  platform::BandConditions c = quiet_band();
  c.noise = true;
  c.snr_db = -10;
  c.qrn_per_minute = 120;
  c.level = 1;
  r.set_conditions(c);
  // Eight stations of strength 3 could add up to 24 times the reference amplitude, far more than
  // one alone.
  for (int s = 1; s <= 8; ++s) r.key(s, 400 + 50 * s, 3.0, 0, {{100, RATE * 10}});
  const std::vector<float> out = render(r, static_cast<std::size_t>(RATE * 10));
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::abs(v));
  EXPECT_LE(peak, BandRenderer::LIMIT + 1e-6);
  // Shows that the limiter was really reached; a quiet output would pass the check above as well.
  EXPECT_GT(peak, BandRenderer::LIMIT * 0.9);
}

TEST(BandRenderer, TheSameSeedRendersTheSameBandAndAnotherAnother) {
  auto band = [](std::uint32_t seed) {
    BandRenderer r(RATE);
    platform::BandConditions c = quiet_band();
    c.noise = true;
    c.qrn_per_minute = 30;
    c.qsb_rate_hz = 1;
    c.qsb_depth = 0.8;
    c.flutter_hz = 15;
    c.seed = seed;
    r.set_conditions(c);
    r.key(1, 600, 1, 20, {{100, 5000}, {8000, 20000}});
    // In requests of odd sizes: the slicing changes nothing.
    std::vector<float> out;
    // 24,436 samples in all, past the end of the last mark at 20,000.
    for (std::size_t n : {7u, 1000u, 333u, 4096u, 19000u}) {
      const std::vector<float> part = render(r, n);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  };
  // Compared sample for sample with no tolerance, so any random draw not governed by the seed
  // would break it.
  EXPECT_EQ(band(7), band(7));
  EXPECT_NE(band(7), band(8));
}

TEST(BandRenderer, AStopCutsTheMarksFromItsTime) {
  BandRenderer r(RATE);
  r.set_conditions(quiet_band());
  r.key(1, 600, 1, 0, {{1000, 3000}, {5000, 9000}, {12000, 14000}});
  r.key(2, 800, 1, 0, {{7000, 9000}});
  // Station 1's second mark now ends at 6000 instead of 9000, and its third, due at 12000, never
  // sounds. That leaves two marks, the second 1,000 samples long.
  r.stop(6000, 1);
  r.stop(6500, 0);
  std::vector<float> out = render(r, 16000);
  const std::vector<test::Mark> marks = test::find_marks(out, 600 / RATE, A / std::sqrt(2.0), 240);
  ASSERT_EQ(marks.size(), 2u);
  // Measured from mark to mark, so a delay common to both drops out.
  EXPECT_NEAR(marks[1].start - marks[0].start, 4000, 10);
  EXPECT_NEAR(marks[1].length(), 1000, 3);
  EXPECT_TRUE(r.silent());
}

}  // namespace
}  // namespace kesmo::audio
