// The keying spectrum of a tone for two ramp widths: dits at 50 wpm (24 ms
// on, 24 ms off) of the default note rendered by the speaker's renderer,
// the spectrum around the tone's fundamental, and how wide the keying
// sidebands are (the bandwidth within which everything above -40 and
// -60 dB of the peak lies) and how much energy lies beyond +-150 Hz (what
// the ear hears as clicks).
//
// Usage: bench_sound_ramp [RAMP_MS...]   (default 2 5)
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/audio/tone_renderer.h"

namespace {

constexpr double RATE = 48000;
constexpr double PI = 3.14159265358979323846;

struct Result {
  double width40 = 0, width60 = 0, beyond_db = 0;
};

Result measure(double ramp_seconds) {
  kesmo::audio::ToneRenderer renderer(RATE, ramp_seconds);
  const double tone = 1'193'180.0 / 1356;  // the default note, 5A
  const double half = RATE / tone / 2;
  const double dit = 0.024 * RATE;  // 50 wpm
  const int seconds = 2;
  const auto total = static_cast<std::size_t>(seconds * RATE);
  std::vector<float> samples(total);
  for (double at = 1000; at + 2 * dit < total - 1000; at += 2 * dit) {
    renderer.tone_on(at, half);
    renderer.tone_off(at + dit);
  }
  renderer.render(samples);
  // A Hann window, then the spectrum at 1 Hz steps around the fundamental.
  std::vector<double> power;
  const int span = 1000;
  double peak = 0;
  for (int f = -span; f <= span; ++f) {
    std::complex<double> sum = 0;
    const double w = 2 * PI * (tone + f) / RATE;
    for (std::size_t i = 0; i < total; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2 * PI * static_cast<double>(i) / static_cast<double>(total - 1));
      sum += hann * samples[i] * std::polar(1.0, -w * static_cast<double>(i));
    }
    power.push_back(std::norm(sum));
    peak = std::max(peak, power.back());
  }
  Result r;
  double beyond = 0, all = 0;
  for (int k = 0; k <= 2 * span; ++k) {
    const int f = k - span;
    const double db = 10 * std::log10(power[k] / peak + 1e-30);
    if (db > -40) r.width40 = std::max(r.width40, 2.0 * std::abs(f));
    if (db > -60) r.width60 = std::max(r.width60, 2.0 * std::abs(f));
    all += power[k];
    if (std::abs(f) > 150) beyond += power[k];
  }
  r.beyond_db = 10 * std::log10(beyond / all);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> ramps;
  for (int i = 1; i < argc; ++i) ramps.push_back(std::atof(argv[i]));
  if (ramps.empty()) ramps = {2, 5};
  for (double ms : ramps) {
    const Result r = measure(ms / 1000);
    std::printf("ramp %.1f ms: keying sidebands at 50 wpm %.0f Hz wide at -40 dB, %.0f Hz at -60 dB; "
                "energy beyond +-150 Hz %.1f dB\n",
                ms, r.width40, r.width60, r.beyond_db);
  }
}
