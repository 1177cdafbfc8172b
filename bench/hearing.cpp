// The hearing benchmark and its sound maker.
//
//   bench_hearing wav FILE [wpm snr jitter fading drift seconds seed]
//       writes a generated recording of random groups and prints its text
//       (snr "none": no noise; seconds with the text "noise": noise alone)
//   bench_hearing case wpm snr jitter fading drift seconds seed
//       prints the error rate of Kesmo's copy, the text sent and heard
//   bench_hearing edges    the mean and worst edge error at +10 dB, ms
//   bench_hearing cpu      the share of one core the hearing takes
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/air_sound.h"
#include "hearing/air_copy.h"

using namespace kesmo;
using namespace kesmo::bench;

namespace {

struct Case {
  int wpm = 20;
  double snr = 100, jitter = 0, fading = 0, drift = 0, seconds = 60;
  unsigned seed = 1;
  bool noise_only = false;
};

Case parse(int argc, char** argv, int from) {
  Case c;
  auto arg = [&](int i) -> std::string { return from + i < argc ? argv[from + i] : ""; };
  if (!arg(0).empty()) c.wpm = std::atoi(arg(0).c_str());
  if (!arg(1).empty()) c.snr = arg(1) == "none" ? 100 : std::atof(arg(1).c_str());
  if (!arg(2).empty()) c.jitter = std::atof(arg(2).c_str());
  if (!arg(3).empty()) c.fading = std::atof(arg(3).c_str());
  if (!arg(4).empty()) c.drift = std::atof(arg(4).c_str());
  if (!arg(5).empty()) c.seconds = std::atof(arg(5).c_str());
  if (!arg(6).empty()) c.seed = static_cast<unsigned>(std::atoi(arg(6).c_str()));
  if (arg(7) == "noise") c.noise_only = true;
  return c;
}

struct Made {
  std::string text;
  AirSound sound;
  int rate = 8000;
};

Made make(const Case& c) {
  std::mt19937 random(c.seed);
  AirConditions air;
  air.snr_db = c.snr;
  air.fading_hz = c.fading;
  air.drift_hz_per_minute = c.drift;
  Made m;
  m.rate = air.rate;
  if (c.noise_only) {
    m.sound.samples = render_noise(c.seconds, air, random);
    return m;
  }
  // Characters enough for the time: a group of five lasts about 60 dits.
  const auto characters = static_cast<std::size_t>(c.seconds * c.wpm / 1.2 / 60 * 5);
  m.text = random_groups(std::max<std::size_t>(characters, 5), random);
  m.sound = render_air(key_text(m.text, c.wpm, c.jitter, random), air, random);
  return m;
}

std::string heard_text(const Made& m) {
  std::string out;
  for (const HeardCharacter& h : copy_recording(m.sound.samples, m.rate)) out += h.c;
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "wav" && argc > 2) {
    const Made m = make(parse(argc, argv, 3));
    if (!write_wav(argv[2], m.sound.samples, m.rate)) {
      std::fprintf(stderr, "bench_hearing: cannot write %s\n", argv[2]);
      return 1;
    }
    std::printf("%s\n", m.text.c_str());
    return 0;
  }
  if (what == "case") {
    const Case c = parse(argc, argv, 2);
    const Made m = make(c);
    const std::string heard = heard_text(m);
    const double cer = c.noise_only ? static_cast<double>(heard.size()) : character_error_rate(m.text, heard);
    std::printf("%.4f\n%s\n%s\n", cer, m.text.c_str(), heard.c_str());
    return 0;
  }
  if (what == "edges") {
    Case c;
    c.snr = 10;
    c.seconds = 30;
    double worst = 0, sum = 0;
    int n = 0;
    for (int wpm : {12, 20, 30, 40}) {
      c.wpm = wpm;
      const Made m = make(c);
      std::vector<double> heard;
      AirCopy copy(m.rate, [&](bool, FineTime at) { heard.push_back(at / static_cast<double>(FINE_UNITS_PER_SECOND)); });
      copy.start_learnt(700, std::span<const float>(m.sound.samples).first(static_cast<std::size_t>(m.rate) * 4));
      copy.hear(m.sound.samples, 0);
      copy.finish(static_cast<FineTime>(m.sound.samples.size() * (FINE_UNITS_PER_SECOND / double(m.rate))));
      // Each keyed edge against the nearest heard edge, after the first seconds.
      std::size_t j = 0;
      for (std::size_t i = 0; i < m.sound.edges.size(); ++i) {
        const double e = m.sound.edges[i];
        if (e < 3) continue;
        while (j + 1 < heard.size() && std::fabs(heard[j + 1] - e) < std::fabs(heard[j] - e)) ++j;
        if (j < heard.size()) {
          const double d = std::fabs(heard[j] - e) * 1000;
          worst = std::max(worst, d);
          sum += d;
          ++n;
        }
      }
    }
    std::printf("%.2f %.2f\n", n ? sum / n : 0.0, worst);
    return 0;
  }
  if (what == "cpu") {
    Case c;
    c.snr = 0;
    c.seconds = 120;
    const Made m = make(c);
    const auto start = std::chrono::steady_clock::now();
    AirCopy copy(m.rate);
    for (std::size_t i = 0; i < m.sound.samples.size(); i += 400) {
      const std::size_t n = std::min<std::size_t>(400, m.sound.samples.size() - i);
      copy.hear(std::span<const float>(m.sound.samples).subspan(i, n), static_cast<FineTime>(i * 149));
      copy.take();
    }
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f\n", 100 * spent / c.seconds);
    return 0;
  }
  std::fprintf(stderr, "usage: bench_hearing wav FILE [wpm snr jitter fading drift seconds seed [noise]] | case ... | edges | cpu\n");
  return 2;
}
