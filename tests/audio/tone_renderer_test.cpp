#include "platform/audio/tone_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/tone_measure.h"

namespace kesmo::audio {
namespace {

using test::find_marks;
using test::Mark;

constexpr double RATE = 48000;
constexpr float A = ToneRenderer::DEFAULT_AMPLITUDE;

std::vector<float> render(ToneRenderer& r, std::size_t count) {
  std::vector<float> out(count);
  r.render(out);
  return out;
}

double half_of(std::uint32_t divisor) { return divisor * RATE / 1'193'180.0 / 2; }

TEST(ToneRenderer, AMarkKeepsItsLengthToAFractionOfASample) {
  for (double start : {1000.0, 1000.3, 1234.75}) {
    ToneRenderer r(RATE);
    const double length = 0.060 * RATE;  // 2880 samples
    EXPECT_EQ(r.tone_on(start, half_of(1193)), 0.0);
    EXPECT_EQ(r.tone_off(start + length), 0.0);
    const std::vector<float> out = render(r, 6000);
    const std::vector<Mark> marks = find_marks(out, 1 / (2 * half_of(1193)), A, 240);
    ASSERT_EQ(marks.size(), 1u) << start;
    EXPECT_NEAR(marks[0].length(), length, 1.0) << start;
    EXPECT_NEAR(marks[0].start, start, 2.0) << start;
    EXPECT_TRUE(r.silent());
  }
}

TEST(ToneRenderer, EdgesAreRaisedCosineRampsWithoutClick) {
  ToneRenderer r(RATE);
  const double on = 1000, off = 4000;
  const double ramp = ToneRenderer::DEFAULT_RAMP_SECONDS * RATE;  // 240 samples
  r.tone_on(on, half_of(1356));
  r.tone_off(off);
  const std::vector<float> out = render(r, 6000);

  // Silence before the ramp and after it; nothing abrupt at its ends.
  const double pre = on - ramp / 2 - ToneRenderer::STEP_HALF_WIDTH;
  for (int i = 0; i < static_cast<int>(pre); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (int i = static_cast<int>(off + ramp / 2) + 1; i < 6000; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (int i = static_cast<int>(on - ramp / 2); i < on - ramp / 2 + 24; ++i) EXPECT_LT(std::fabs(out[i]), 0.03 * A) << i;
  for (int i = static_cast<int>(off + ramp / 2) - 24; i < off + ramp / 2; ++i) EXPECT_LT(std::fabs(out[i]), 0.03 * A) << i;

  // The envelope takes about 0.59 ramp from 10 % to 90 %: a soft attack.
  const std::vector<double> rms = test::moving_rms(out, 54);
  const double full = rms[2500];
  EXPECT_NEAR(full, A, 0.05 * A);
  int t10 = 0, t90 = 0;
  for (int i = 0; i < 2500 && !t90; ++i) {
    if (!t10 && rms[i] >= 0.1 * full) t10 = i;
    if (rms[i] >= 0.9 * full) t90 = i;
  }
  EXPECT_GT(t90 - t10, 0.5 * ramp);
  EXPECT_LT(t90 - t10, 0.7 * ramp);
}

TEST(ToneRenderer, SquareWaveIsBandLimited) {
  // 3,977 Hz: its 9th harmonic (35.8 kHz) would alias to 12.2 kHz, between
  // the 3rd (11.9 kHz) and the 5th (19.9 kHz).
  ToneRenderer r(RATE);
  r.tone_on(100, half_of(300));
  const std::vector<float> out = render(r, 30000);
  const double f0 = 1'193'180.0 / 300;
  const double fundamental = test::amplitude_at(out, 4000, 24000, f0, RATE);
  const double third = test::amplitude_at(out, 4000, 24000, 3 * f0, RATE);
  const double alias = test::amplitude_at(out, 4000, 24000, RATE - 9 * f0, RATE);
  EXPECT_NEAR(fundamental, A * 4 / 3.14159265, 0.05 * A);
  EXPECT_NEAR(third / fundamental, 1.0 / 3, 0.03);  // harmonics in the band stay
  EXPECT_LT(alias / fundamental, 1e-3);             // below -60 dB
}

TEST(ToneRenderer, RetuningKeepsTheToneGoingAtTheNewPitch) {
  ToneRenderer r(RATE);
  r.tone_on(500, 30);
  EXPECT_EQ(r.tone_on(3000, 30), 0.0);  // same pitch: nothing changes
  r.tone_on(3005, 20);
  r.tone_off(6000);
  const std::vector<float> out = render(r, 7000);
  const std::vector<double> rms = test::moving_rms(out, 60);
  for (int i = 900; i < 5600; ++i) ASSERT_GT(rms[i], 0.9 * A) << i;
  // Zero crossings 30 samples apart before the change, 20 after.
  std::vector<double> crossings;
  for (int i = 1000; i < 5500; ++i)
    if ((out[i - 1] < 0) != (out[i] < 0)) crossings.push_back(i - 1 + out[i - 1] / (out[i - 1] - out[i]));
  int before = 0, after = 0;
  for (std::size_t k = 1; k < crossings.size(); ++k) {
    const double gap = crossings[k] - crossings[k - 1];
    if (crossings[k] < 2900) {
      EXPECT_NEAR(gap, 30, 0.5);
      ++before;
    } else if (crossings[k - 1] > 3100) {
      EXPECT_NEAR(gap, 20, 0.5);
      ++after;
    }
  }
  EXPECT_GT(before, 50);
  EXPECT_GT(after, 100);
}

TEST(ToneRenderer, SweepFlipsOnItsSchedule) {
  ToneRenderer r(RATE);
  const std::vector<double> halves = {80, 80, 70, 60, 50, 50};
  r.sweep(1000, halves);
  const std::vector<float> out = render(r, 3000);
  std::vector<double> crossings;
  for (int i = 1; i < 3000; ++i)
    if ((out[i - 1] < 0) != (out[i] < 0) && out[i - 1] != 0 && out[i] != 0)
      crossings.push_back(i - 1 + out[i - 1] / (out[i - 1] - out[i]));
  const std::vector<double> flips = {1080, 1160, 1230, 1290, 1340};  // the first one rises from silence
  ASSERT_EQ(crossings.size(), flips.size());
  for (std::size_t k = 0; k < flips.size(); ++k) EXPECT_NEAR(crossings[k], flips[k], 0.5) << k;
  for (int i = 1390 + ToneRenderer::STEP_HALF_WIDTH; i < 3000; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_TRUE(r.silent());
}

TEST(ToneRenderer, ASweepEndsTheToneAndAToneEndsTheSweep) {
  ToneRenderer r(RATE);
  r.tone_on(500, 27);
  const std::vector<double> halves(40, 40.0);  // 1600 samples
  r.sweep(2000, halves);
  r.tone_on(2800, 27);  // cuts the sweep short
  r.tone_off(4000);
  const std::vector<float> out = render(r, 5000);
  const std::vector<double> rms = test::moving_rms(out, 54);
  for (int i = 900; i < 4000 - 200; ++i) ASSERT_GT(rms[i], 0.35 * A) << i;  // sound throughout
  for (int i = 4200; i < 5000; ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(ToneRenderer, LateChangesAreMovedToTheFirstFreeSample) {
  ToneRenderer r(RATE);
  render(r, 1000);
  const double late = r.tone_on(900, 27);
  EXPECT_NEAR(late, 1000 + r.lead() - 900, 1e-9);
  r.tone_off(1000 + r.lead() + 2000);
  const std::vector<float> out = render(r, 4000);
  const std::vector<Mark> marks = find_marks(out, 1.0 / 54, A, 240);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_NEAR(marks[0].length(), 2000, 1.0);
}

TEST(ToneRenderer, NothingSoundsWithoutATone) {
  ToneRenderer r(RATE);
  EXPECT_TRUE(r.silent());
  r.tone_off(500);
  r.sweep(600, {});
  EXPECT_TRUE(r.silent());
  for (float v : render(r, 2000)) ASSERT_EQ(v, 0.0f);
  // A pitch above the band is silence too (the PC's divisor 1 is 1.19 MHz).
  r.tone_on(2500, half_of(1));
  r.tone_off(4000);
  for (float v : render(r, 3000)) ASSERT_EQ(v, 0.0f);
  EXPECT_TRUE(r.silent());
}

// Written ahead as far as settled() after each change, the stream is the one
// rendered with every change known from the start, sample for sample: also
// for a change stamped before the last one, which waits for it either way.
TEST(ToneRenderer, SamplesBeforeSettledNeverChange) {
  struct Given {
    char kind;  // n: tone on, f: off, s: sweep
    double at;
    double half;
  };
  const std::vector<Given> changes = {
      {'n', 500, 30},  {'f', 1700, 0}, {'n', 2900, 30}, {'n', 3300, 42},  // retuned while on
      {'f', 2800, 0},                                                      // stamped before the last
      {'s', 5200, 0},  {'n', 5400, 30},                                    // a tone ends the sweep
      {'f', 7000, 0},
  };
  const std::vector<double> sweep_halves(40, 12.5);
  auto give = [&](ToneRenderer& r, const Given& c) {
    if (c.kind == 'n') return r.tone_on(c.at, c.half);
    if (c.kind == 'f') return r.tone_off(c.at);
    return r.sweep(c.at, sweep_halves);
  };
  constexpr std::size_t TOTAL = 9000;
  ToneRenderer known(RATE);
  for (const Given& c : changes) give(known, c);
  const std::vector<float> expected = render(known, TOTAL);

  ToneRenderer ahead(RATE);
  std::vector<float> got;
  for (const Given& c : changes) {
    EXPECT_EQ(give(ahead, c), 0.0) << "a change at " << c.at << " was late";
    const double settled = std::floor(ahead.settled()) - static_cast<double>(ahead.position());
    if (settled > 0) {
      const std::vector<float> part = render(ahead, static_cast<std::size_t>(settled));
      got.insert(got.end(), part.begin(), part.end());
    }
  }
  ASSERT_GT(got.size(), 6000u);
  const std::vector<float> rest = render(ahead, TOTAL - got.size());
  got.insert(got.end(), rest.begin(), rest.end());
  for (std::size_t i = 0; i < TOTAL; ++i) ASSERT_EQ(got[i], expected[i]) << "sample " << i;
}

// Rendered in blocks of any size, overlapping voices, a retune and a sweep
// come out as in one block: what a voice carries from block to block (its
// steps and level) is complete.
TEST(ToneRenderer, BlockSizeDoesNotChangeTheSamples) {
  auto give_all = [](ToneRenderer& r) {
    r.tone_on(300.25, 34.3);
    r.tone_on(900.5, 21.7);  // retuned
    r.tone_off(1500.75);
    r.tone_on(1510, 34.3);   // rises while the last one falls
    r.sweep(2400.5, std::vector<double>(60, 9.5));
    r.tone_on(2700, 17.1);   // ends the sweep
    r.tone_off(3600);
  };
  constexpr std::size_t TOTAL = 4400;
  ToneRenderer whole(RATE);
  give_all(whole);
  const std::vector<float> expected = render(whole, TOTAL);
  for (std::size_t block : {1u, 3u, 31u, 256u}) {
    SCOPED_TRACE(block);
    ToneRenderer r(RATE);
    give_all(r);
    std::vector<float> got;
    while (got.size() < TOTAL) {
      const std::vector<float> part = render(r, std::min(block, TOTAL - got.size()));
      got.insert(got.end(), part.begin(), part.end());
    }
    for (std::size_t i = 0; i < TOTAL; ++i) ASSERT_EQ(got[i], expected[i]) << "sample " << i;
  }
}

TEST(ToneRenderer, BandLimitedStepIsAStep) {
  EXPECT_EQ(band_limited_step(-16), 0.0);
  EXPECT_EQ(band_limited_step(16), 1.0);
  EXPECT_NEAR(band_limited_step(0), 0.5, 1e-6);
  for (double x = -15.5; x < 16; x += 0.5) EXPECT_NEAR(band_limited_step(x) + band_limited_step(-x), 1.0, 1e-6) << x;
}

}  // namespace
}  // namespace kesmo::audio
