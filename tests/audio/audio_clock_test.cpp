#include "platform/audio/audio_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace kesmo::audio {
namespace {

constexpr double RATE = 48000;
constexpr double LATENCY = AudioClock::DEFAULT_LATENCY_SECONDS;
constexpr int BUFFER = 256;
constexpr double LONG_SILENCE = 1e9;  // samples: room for any move

// A device that takes buffers at its own rate (nominal rate times 1 + ppm
// / 10^6), each request reaching the callback up to `jitter_ms` late.
struct Device {
  double ppm = 0;
  double jitter_ms = 0;
  std::mt19937 random{7};
  std::int64_t buffers = 0;

  std::int64_t first_sample() const { return buffers * BUFFER; }
  // Monotonic time (ns) at which the current buffer is requested.
  std::int64_t request_ns() {
    const double ideal = static_cast<double>(first_sample()) / (RATE * (1 + ppm * 1e-6));
    std::uniform_real_distribution<double> late(0, jitter_ms * 1e-3);
    return static_cast<std::int64_t>((ideal + late(random)) * 1e9) + 5'000'000'000;
  }
};

// How far ahead of the device a change stamped now is placed, in seconds.
double ahead(const AudioClock& clock, std::int64_t now, std::int64_t device_sample) {
  return (clock.sample_at(now) - static_cast<double>(device_sample)) / RATE;
}

TEST(AudioClock, AnExactDeviceKeepsTheLatency) {
  Device d;
  AudioClock clock(RATE);
  for (int k = 0; k < 20000; ++k, ++d.buffers) {
    const std::int64_t now = d.request_ns();
    clock.observe(now, d.first_sample(), LONG_SILENCE);
    ASSERT_NEAR(ahead(clock, now, d.first_sample()), AudioClock::DEFAULT_LATENCY_SECONDS, 1e-6) << k;
  }
  EXPECT_EQ(clock.moves(), 0);
}

TEST(AudioClock, DriftIsFollowedForHoursAndOnlyWhileSilent) {
  for (double ppm : {300.0, -300.0, 2000.0}) {
    Device d;
    d.ppm = ppm;
    d.jitter_ms = 2;
    AudioClock clock(RATE);
    const std::int64_t three_hours = static_cast<std::int64_t>(3 * 3600 * RATE / BUFFER);
    double worst = 0;
    for (std::int64_t k = 0; k < three_hours; ++k, ++d.buffers) {
      const std::int64_t now = d.request_ns();
      // Sound for a second, silence for a second.
      const bool idle = (k * BUFFER / static_cast<std::int64_t>(RATE)) % 2 == 1;
      const double before = clock.sample_at(now);
      clock.observe(now, d.first_sample(), idle ? LONG_SILENCE : 0);
      if (k > 0 && !idle) {
        ASSERT_EQ(clock.sample_at(now), before) << "moved while sounding, ppm " << ppm;
      }
      if (k > 60 * RATE / BUFFER) worst = std::max(worst, std::fabs(ahead(clock, now, d.first_sample()) - LATENCY));
    }
    // The latency never wanders by more than the drift of one sounding
    // second plus the callbacks' lateness.
    EXPECT_LT(worst, std::fabs(ppm) * 1e-6 * 1.0 + 0.0025) << ppm;
    EXPECT_GT(clock.moves(), 0) << ppm;
  }
}

TEST(AudioClock, AStallIsTakenUpAtOnce) {
  Device d;
  AudioClock clock(RATE);
  std::int64_t stall_ns = 0;
  for (int k = 0; k < 4000; ++k, ++d.buffers) {
    if (k == 2000) stall_ns = 400'000'000;  // the device stops for 0.4 s, then goes on
    const std::int64_t now = d.request_ns() + stall_ns;
    clock.observe(now, d.first_sample(), LONG_SILENCE);
    if (k > 2001) {
      ASSERT_NEAR(ahead(clock, now, d.first_sample()), LATENCY, 0.0006) << k;
    }
  }
}

TEST(AudioClock, LateChangesRaiseTheLatencyWhenSilent) {
  Device d;
  AudioClock clock(RATE);
  clock.observe(d.request_ns(), d.first_sample(), LONG_SILENCE);
  ++d.buffers;
  clock.note_late(96);  // 2 ms late
  clock.observe(d.request_ns(), d.first_sample(), 0);
  EXPECT_EQ(clock.latency_samples(), LATENCY * RATE);  // not while sounding
  ++d.buffers;
  clock.observe(d.request_ns(), d.first_sample(), LONG_SILENCE);
  EXPECT_EQ(clock.latency_samples(), LATENCY * RATE + 96 + 48);  // plus a millisecond's margin
  for (int i = 0; i < 100; ++i) {
    clock.note_late(480);
    clock.observe(d.request_ns(), d.first_sample(), LONG_SILENCE);
  }
  EXPECT_EQ(clock.latency_samples(), AudioClock::MAX_LATENCY_SECONDS * RATE);
}


// SDL's disk and dummy drivers: a rate that is only their sleeps'.
TEST(AudioClock, AHeldMappingKeepsItsRateAndOnlyAvoidsBeingOvertaken) {
  for (double ppm : {-120000.0, 60000.0}) {
    Device d;
    d.ppm = ppm;
    d.jitter_ms = 1;
    AudioClock clock(RATE);
    clock.hold_rate();
    const std::int64_t t0 = d.request_ns();
    clock.observe(t0, d.first_sample(), LONG_SILENCE);
    const double start = clock.sample_at(t0);
    for (int k = 1; k < 60 * RATE / BUFFER; ++k) {
      ++d.buffers;
      const std::int64_t now = d.request_ns();
      clock.observe(now, d.first_sample(), LONG_SILENCE);
      const double nominal = start + static_cast<double>(now - t0) * RATE / 1e9;
      if (ppm < 0) {
        ASSERT_EQ(clock.sample_at(now), nominal) << k;  // a slow device never moves it
      } else {
        ASSERT_GT(clock.sample_at(now), static_cast<double>(d.first_sample()) + 100) << k;  // never overtaken
      }
    }
    if (ppm < 0) {
      EXPECT_EQ(clock.moves(), 0);
    } else {
      EXPECT_GT(clock.moves(), 0);
    }
  }
}

// However far the device has gone, one gap gives up no more than its own
// silence: a change can never land before the sound ahead of it.
TEST(AudioClock, AMoveNeverExceedsTheSilenceOfItsGap) {
  for (bool held : {false, true}) {
    Device d;
    AudioClock clock(RATE);
    if (held) clock.hold_rate();
    clock.observe(d.request_ns(), d.first_sample(), 0);
    std::int64_t shift_ns = 0;
    double silence = 0;
    double moved_in_gap = 0;
    for (int k = 1; k < 4000; ++k) {
      ++d.buffers;
      if (k == 1000) shift_ns = held ? -200'000'000 : 400'000'000;  // runs 0.2 s ahead / stalls 0.4 s
      // Sound for 30 buffers, then silence for 10.
      const bool sounding = k % 40 < 30;
      silence = sounding ? 0 : silence + BUFFER;
      if (silence <= BUFFER) moved_in_gap = 0;
      const std::int64_t now = d.request_ns() + shift_ns;
      const double before = clock.sample_at(now);
      clock.observe(now, d.first_sample(), silence);
      moved_in_gap += std::fabs(clock.sample_at(now) - before);
      ASSERT_LE(moved_in_gap, silence + 1e-6) << k << (held ? " held" : "");
    }
    // Taken up in steps all the same.
    const std::int64_t now = d.request_ns() + shift_ns;
    EXPECT_LT(std::fabs(ahead(clock, now, d.first_sample()) - LATENCY), held ? 0.006 : 0.001) << held;
  }
}

// A server that says when each sample is heard: its times are exact to a
// few microseconds, but its clock runs at its own rate (a null sink at
// 44.1 kHz runs some 360 ppm fast). The mapping takes up the rate, so the
// latency holds to a tenth of a millisecond, and moves only in silence.
TEST(AudioClock, AServersHeardTimesAreFollowedInRateAndOffset) {
  for (double ppm : {360.0, -150.0}) {
    Device d;
    d.ppm = ppm;
    d.jitter_ms = 0.02;
    constexpr double HEARD = 0.021;
    AudioClock clock(RATE, HEARD, AudioClock::Times::Heard);
    double worst = 0;
    const int minute = static_cast<int>(60 * RATE / BUFFER);
    for (int k = 0; k < minute; ++k, ++d.buffers) {
      const std::int64_t now = d.request_ns();
      // Marks of 80 ms every 350 ms, as steady keying makes them.
      const bool sounding = (k * BUFFER % static_cast<int>(0.35 * RATE)) < 0.08 * RATE;
      const double before = clock.sample_at(now);
      clock.observe(now, d.first_sample(), sounding ? 0 : LONG_SILENCE);
      if (sounding && k > 0) {
        ASSERT_EQ(clock.sample_at(now), before) << k;
      }
      if (k > minute / 6) worst = std::max(worst, std::fabs(ahead(clock, now, d.first_sample()) - HEARD));
    }
    EXPECT_LT(worst, 0.0002) << ppm;
    EXPECT_NEAR(clock.speed(), 1 + ppm * 1e-6, 20e-6) << ppm;
  }
}

// Where the server says when samples are heard, a change given late is a
// late wake-up, not a sign that the latency is too short: it stays.
TEST(AudioClock, LateChangesKeepAHeardLatency) {
  Device d;
  AudioClock clock(RATE, 0.021, AudioClock::Times::Heard);
  for (int i = 0; i < 10; ++i, ++d.buffers) {
    clock.note_late(480);
    clock.observe(d.request_ns(), d.first_sample(), LONG_SILENCE);
  }
  EXPECT_EQ(clock.latency_samples(), 0.021 * RATE);
}

// A first guess (before the server has said anything) is dropped outright
// once its word comes.
TEST(AudioClock, ForgettingStartsFromTheNextObservation) {
  AudioClock clock(RATE, 0.021, AudioClock::Times::Heard);
  clock.observe(5'000'000'000, 0, LONG_SILENCE);  // a guess 8 ms off
  clock.forget();
  EXPECT_FALSE(clock.anchored());
  clock.observe(5'008'000'000, 0, LONG_SILENCE);
  EXPECT_DOUBLE_EQ(clock.sample_at(5'008'000'000), 0.021 * RATE);
}

}  // namespace
}  // namespace kesmo::audio
