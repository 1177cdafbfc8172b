// The band through a private PulseAudio server: the speaker in this process
// plays into its null sink, whose monitor is recorded. The noise at its SNR,
// the receiver filter's -3 dB points, QSB's depth and rate, a station's
// pitch, speed and fist, and the sidetone beside the band, as heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <string>
#include <thread>
#include <vector>

#include "band/band.h"
#include "band/band_settings.h"
#include "bench/audio_analyser.h"
#include "bench/sound_server.h"
#include "platform/audio/audio_speaker.h"
#include "platform/audio/band_renderer.h"
#include "platform/monotonic.h"

namespace kesmo {
namespace {

using namespace std::chrono_literals;
using bench::SoundServer;

constexpr double PI = 3.14159265358979323846;
constexpr double RATE = SoundServer::RATE;

std::int64_t now_ns() { return static_cast<std::int64_t>(platform::monotonic_ns()); }
FineTime fine(std::int64_t ns) { return platform::fine_time_from_ns(static_cast<std::uint64_t>(ns)); }

class BandServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.start(SoundServer::Kind::PulseAudio) || !server.start_recording()) GTEST_SKIP() << server.why();
    server.use_in_this_process();
    if (!speaker.open() || speaker.driver() != "pulseaudio") GTEST_SKIP() << "libpulse did not reach the server";
    std::this_thread::sleep_for(300ms);
  }
  void TearDown() override { finish(); }
  // The recording is placed on the clock once it has stopped.
  void finish() {
    if (finished) return;
    finished = true;
    speaker.close();
    server.stop_recording();
  }
  bool finished = false;
  // The recorded samples between two monotonic times (plus the speaker's
  // latency, after which what was stamped then is heard).
  std::vector<float> heard(std::int64_t from_ns, std::int64_t to_ns) {
    const std::vector<float> all = server.samples();
    const double latency_ns = speaker.latency() * 1e9 / FINE_UNITS_PER_SECOND;
    auto index = [&](std::int64_t ns) {
      const double first = server.time_ns_of(0);
      return static_cast<std::size_t>(std::clamp((ns + latency_ns - first) / (1e9 / server.measured_rate()), 0.0,
                                                 static_cast<double>(all.size())));
    };
    return {all.begin() + static_cast<std::ptrdiff_t>(index(from_ns)), all.begin() + static_cast<std::ptrdiff_t>(index(to_ns))};
  }
  static platform::BandConditions plain() {
    platform::BandConditions c;
    c.on = true;
    c.level = 0.5;
    c.filter_low_hz = 100;
    c.filter_high_hz = 2800;
    return c;
  }
  void key(int station, double pitch, std::int64_t on_ns, std::int64_t off_ns) {
    platform::BandKeying k;
    k.station = station;
    k.pitch_hz = pitch;
    k.marks = {{fine(on_ns), fine(off_ns)}};
    speaker.band_key(k);
  }
  SoundServer server;
  audio::AudioSpeaker speaker;
};

double power(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0 : sum / static_cast<double>(s.size());
}

// The power density at `hz`, Hann-windowed blocks averaged.
double density(const std::vector<float>& s, double hz) {
  constexpr std::size_t N = 4410;
  double sum = 0;
  int blocks = 0;
  for (std::size_t at = 0; at + N <= s.size(); at += N, ++blocks) {
    std::complex<double> acc = 0;
    for (std::size_t n = 0; n < N; ++n) {
      const double w = 0.5 - 0.5 * std::cos(2 * PI * static_cast<double>(n) / N);
      acc += w * s[at + n] * std::polar(1.0, -2 * PI * hz * static_cast<double>(n) / RATE);
    }
    sum += std::norm(acc);
  }
  return sum / std::max(blocks, 1);
}

struct Mark {
  double on, off;  // samples
};

std::vector<Mark> marks_of(const std::vector<float>& s, double hz, double full) {
  const std::vector<bench::Edge> edges = bench::tone_marks(s, RATE, hz, full);
  std::vector<Mark> marks;
  for (std::size_t i = 0; i + 1 < edges.size(); i += 2) marks.push_back({edges[i].sample, edges[i + 1].sample});
  return marks;
}

TEST_F(BandServer, NoiseIsHeardAtItsSnrAndTheFiltersMinus3dBPointsWhereSet) {
  const std::int64_t t0 = now_ns() + 200'000'000;
  speaker.band_conditions(plain());
  key(1, 800, t0, t0 + 2'000'000'000);  // at the centre of the filter below
  std::this_thread::sleep_for(2500ms);
  platform::BandConditions noisy = plain();
  noisy.noise = true;
  noisy.snr_db = 10;
  noisy.filter_low_hz = 400;
  noisy.filter_high_hz = 1600;
  const std::int64_t t1 = now_ns();
  speaker.band_conditions(noisy);
  std::this_thread::sleep_for(12s);
  const std::int64_t t2 = now_ns();
  speaker.band_conditions({});
  std::this_thread::sleep_for(500ms);
  finish();

  const double signal = power(heard(t0 + 300'000'000, t0 + 1'700'000'000));
  const std::vector<float> noise = heard(t1 + 500'000'000, t2 - 200'000'000);
  const double snr = 10 * std::log10(signal / power(noise));
  std::printf("snr heard %.2f dB\n", snr);
  EXPECT_NEAR(snr, 10, 0.5);
  // The passband's level is its density at the centre; the -3 dB points lie
  // where the density falls to half of it, within 10 % of where they are set.
  const double centre = density(noise, 800);
  auto crossing = [&](double from, double to, double step) {
    for (double hz = from; step > 0 ? hz <= to : hz >= to; hz += step)
      if (density(noise, hz) < centre / 2) return hz - step / 2;
    return 0.0;
  };
  const double low = crossing(800, 200, -10), high = crossing(800, 2400, 20);
  std::printf("-3 dB points heard %.0f and %.0f Hz\n", low, high);
  EXPECT_NEAR(low, 400, 40);
  EXPECT_NEAR(high, 1600, 160);
}

TEST_F(BandServer, QsbFadesAtItsRateAndDepth) {
  platform::BandConditions c = plain();
  c.qsb_rate_hz = 4;
  c.qsb_depth = 1;
  speaker.band_conditions(c);
  const std::int64_t t0 = now_ns() + 200'000'000;
  const std::int64_t seconds = 24;
  key(1, 600, t0, t0 + seconds * 1'000'000'000);
  std::this_thread::sleep_for(std::chrono::seconds(seconds + 1));
  finish();
  const std::vector<float> s = heard(t0 + 500'000'000, t0 + (seconds - 1) * 1'000'000'000);
  // The envelope every 10 ms.
  std::vector<double> env;
  const auto step = static_cast<std::size_t>(RATE / 100);
  for (std::size_t at = 0; at + step <= s.size(); at += step)
    env.push_back(power(std::vector<float>(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at + step))));
  double mean = 0;
  for (double p : env) mean += p;
  mean /= static_cast<double>(env.size());
  const double below = static_cast<double>(std::count_if(env.begin(), env.end(), [&](double p) { return p < 0.1 * mean; }));
  int fades = 0;
  for (std::size_t i = 1; i < env.size(); ++i)
    if (env[i - 1] >= mean && env[i] < mean) ++fades;
  const double rate = fades / ((seconds - 1.5) * 1.0);
  std::printf("below -10 dB %.3f of the time, %.2f fades a second\n", below / static_cast<double>(env.size()), rate);
  // Rayleigh: a share 1 - e^-0.1 below a tenth of the mean power.
  EXPECT_NEAR(below / static_cast<double>(env.size()), 1 - std::exp(-0.1), 0.04);
  EXPECT_NEAR(rate, 1.30 * c.qsb_rate_hz, 1.30 * c.qsb_rate_hz * 0.2);
}

TEST_F(BandServer, AStationsPitchSpeedAndFistAndTheSidetoneUnchangedBesideIt) {
  platform::Machine machine;
  machine.speaker = &speaker;
  platform::install(machine);
  band::settings_to_start();
  band::set_value(band::Setting::Snr, 25);
  band::set_value(band::Setting::Bandwidth, 500);
  band::set_value(band::Setting::Rit, 40);  // the station is heard at 640 Hz
  band::set_value(band::Setting::Seed, 3);
  const std::uint16_t divisor = 1356;  // the sidetone, 880 Hz
  const FineTime ms = FINE_UNITS_PER_SECOND / 1000;
  std::vector<std::int64_t> stamps;
  auto sidetone = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const std::int64_t on = now_ns() + 20'000'000;
      stamps.push_back(on);
      speaker.tone_on(fine(on), divisor);
      speaker.tone_off(fine(on) + 60 * ms);
      std::this_thread::sleep_for(250ms);
    }
  };
  const std::int64_t quiet_from = now_ns();
  sidetone(12);
  const std::int64_t band_from = now_ns();
  band::open();
  band::Station st;
  st.fist.bug = true;  // exact dits, long dahs
  st.fist.jitter = 10;
  const FineTime start = fine(now_ns() + 100'000'000);
  ASSERT_EQ(band::send(st, "PARIS PARIS", start), 1);
  sidetone(22);
  while (band::sending(1, fine(now_ns()))) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(500ms);
  const std::int64_t end = now_ns();
  band::close();
  std::this_thread::sleep_for(300ms);
  finish();

  // The sidetone: as long and as late beside the band as without it.
  const std::vector<float> all = heard(quiet_from, end);
  const std::vector<Mark> tones = marks_of(all, 880, 0.25 * 4 / PI);
  ASSERT_EQ(tones.size(), stamps.size());
  std::vector<double> late;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    EXPECT_NEAR((tones[i].off - tones[i].on) / RATE * 1000, 60, 1.0) << "mark " << i;
    late.push_back(tones[i].on * 1e9 / server.measured_rate() - static_cast<double>(stamps[i] - quiet_from));
  }
  std::string lates;
  for (double l : late) lates += " " + std::to_string(l / 1e6).substr(0, 5);
  // The server's clock creeps against the recorder's by about 0.1 ms a
  // second in the first seconds, whatever plays: 1.5 ms over the run leaves
  // room for that and still catches a band that holds the sidetone back
  // (twice that under AddressSanitizer, which slows the sound thread).
#if defined(__SANITIZE_ADDRESS__)
  constexpr double LATENCY_ROOM_MS = 3.0;
#else
  constexpr double LATENCY_ROOM_MS = 1.5;
#endif
  const auto [low, high] = std::minmax_element(late.begin(), late.end());
  EXPECT_LE((*high - *low) / 1e6, LATENCY_ROOM_MS) << "the sidetone's latency moved with the band:" << lates;

  // The station: 28 marks at 640 Hz, dits of 60 ms (20 wpm), dahs long.
  const std::vector<float> band = heard(band_from, end);
  const std::vector<Mark> marks = marks_of(band, 640, audio::BandRenderer::REFERENCE_AMPLITUDE * 0.5);
  std::string heard_marks;
  for (const Mark& m : marks) heard_marks += " " + std::to_string(static_cast<int>((m.off - m.on) / RATE * 1000));
  ASSERT_EQ(marks.size(), 28u) << heard_marks;
  int dits = 0, dahs = 0;
  for (const Mark& m : marks) {
    const double length_ms = (m.off - m.on) / RATE * 1000;
    if (length_ms < 120) {
      EXPECT_NEAR(length_ms, 60, 2.5);
      ++dits;
    } else {
      EXPECT_GT(length_ms, 3.5 * 60);
      ++dahs;
    }
  }
  EXPECT_EQ(dits, 20);
  EXPECT_EQ(dahs, 8);
  // Its pitch: the strongest line within a mark, to a hertz.
  const Mark& dah = marks[1];
  const std::vector<float> inside(band.begin() + static_cast<std::ptrdiff_t>(dah.on + 500),
                                  band.begin() + static_cast<std::ptrdiff_t>(dah.off - 500));
  double best = 0, best_hz = 0;
  for (double hz = 590; hz <= 690; hz += 0.5) {
    std::complex<double> acc = 0;
    for (std::size_t n = 0; n < inside.size(); ++n) acc += static_cast<double>(inside[n]) * std::polar(1.0, -2 * PI * hz * static_cast<double>(n) / RATE);
    if (std::abs(acc) > best) best = std::abs(acc), best_hz = hz;
  }
  EXPECT_NEAR(best_hz, 640, 1.5);
}

}  // namespace
}  // namespace kesmo
