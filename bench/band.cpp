// The band's cost and the sidetone beside it: the speaker in this process
// plays into a private PulseAudio server's null sink, whose monitor is
// recorded. First the sidetone alone (a 60 ms mark at 880 Hz every 250 ms),
// then the same with the band: 8 stations keying their texts, noise, QRN
// and QSB. Prints the rows: the CPU the band adds (user and system time of
// the whole process over wall time, less the sidetone's alone), and how far
// the sidetone's latency and mark lengths moved with the band playing.
//
// Usage: bench_band SECONDS
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "band/band.h"
#include "band/band_settings.h"
#include "bench/audio_analyser.h"
#include "bench/sound_server.h"
#include "platform/audio/audio_speaker.h"
#include "platform/monotonic.h"

namespace {

using namespace kesmo;

std::int64_t now_ns() { return static_cast<std::int64_t>(platform::monotonic_ns()); }
FineTime fine(std::int64_t ns) { return platform::fine_time_from_ns(static_cast<std::uint64_t>(ns)); }

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(4, std::atoi(argv[1])) : 20;
  bench::SoundServer server;
  if (!server.start(bench::SoundServer::Kind::PulseAudio) || !server.start_recording()) {
    std::fprintf(stderr, "%s\n", server.why().c_str());
    return 1;
  }
  server.use_in_this_process();
  audio::AudioSpeaker speaker;
  if (!speaker.open() || speaker.driver() != "pulseaudio") {
    std::fprintf(stderr, "libpulse did not reach the server\n");
    return 1;
  }
  platform::Machine machine;
  machine.speaker = &speaker;
  platform::install(machine);

  const FineTime ms = FINE_UNITS_PER_SECOND / 1000;
  std::vector<std::int64_t> stamps;
  std::size_t alone = 0;
  // Sidetone marks for `count` quarter seconds; answers the CPU % meanwhile.
  auto sidetone = [&](int count) {
    const double cpu = cpu_seconds();
    const std::int64_t from = now_ns();
    for (int i = 0; i < count; ++i) {
      const std::int64_t on = now_ns() + 20'000'000;
      stamps.push_back(on);
      speaker.tone_on(fine(on), 1356);
      speaker.tone_off(fine(on) + 60 * ms);
      std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(250));
    }
    return (cpu_seconds() - cpu) / ((now_ns() - from) / 1e9) * 100;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::int64_t start = now_ns();
  const double without = sidetone(seconds * 2);
  alone = stamps.size();

  band::set_value(band::Setting::Snr, 10);
  band::set_value(band::Setting::Qrn, 30);
  band::set_value(band::Setting::Qsb, 20);
  band::set_value(band::Setting::Seed, 9);
  // 450 to 750 Hz: the noise keeps clear of the sidetone's measure.
  band::set_value(band::Setting::Bandwidth, 300);
  band::open();
  const char* texts[] = {"CQ TEST DL1ABC DL1ABC", "EA8/G4XYZ 599 001", "VE3QRP TU 5NN", "JA1ZZZ JA1ZZZ K",
                         "TEST OH2BH", "CQ CQ DE K1ABC K", "PA3XYZ 599 14", "QRZ? DE SP9AAA"};
  // 320 to 800 Hz: each a multiple of 40 Hz from the sidetone, which the
  // measure of its marks then does not hear.
  const int offsets[] = {-280, -240, -200, -120, -40, 40, 120, 200};
  for (int i = 0; i < 8; ++i) {
    band::Station st;
    st.pitch_offset_hz = offsets[i];
    st.wpm = 18 + 3 * i;
    st.level_db = -3 * (i % 4);
    st.fist.jitter = 5 * (i % 3);
    st.chirp_hz = i == 5 ? 40 : 0;
    std::string text;
    for (int n = 0; n < 12; ++n) text += std::string(texts[i]) + " ";
    if (band::send(st, text, fine(now_ns() + 50'000'000)) == 0) std::fprintf(stderr, "the band was full\n");
  }
  const double with = sidetone(seconds * 2);
  band::close();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  speaker.close();
  server.stop_recording();

  const std::vector<float> samples = server.samples();
  const std::vector<bench::Edge> edges = bench::tone_marks(samples, server.measured_rate(), 880, 0.25 * 4 / 3.14159265);
  std::vector<double> late_alone, late_band, length_error;
  std::size_t next = 0;
  for (std::size_t i = 0; i + 1 < edges.size() && next < stamps.size(); i += 2) {
    const double on_ns = server.time_ns_of(edges[i].sample);
    if (on_ns < static_cast<double>(start)) continue;
    const double late_ms = (on_ns - static_cast<double>(stamps[next])) / 1e6;
    const double length_ms = (edges[i + 1].sample - edges[i].sample) * 1000 / server.measured_rate();
    (next < alone ? late_alone : late_band).push_back(late_ms);
    if (next >= alone) length_error.push_back(std::fabs(length_ms - 60));
    ++next;
  }
  // Medians: a static crash on an edge moves what the measure hears.
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double added = std::max(0.0, with - without);
  std::printf("band: 8 stations, noise, QRN and QSB (CPU it adds, %.2f%% with it, %.2f%% without)\t%.2f%% of one core\tat most 2%%\t%s\n",
              with, without, added, added <= 2 ? "met" : "missed");
  if (next != stamps.size()) {
    std::printf("sidetone beside the band\tnot measured: %zu of %zu marks heard\tmedian latency within 0.5 ms of without, median length within 0.5 ms\tmissed\n",
                next, stamps.size());
    return 0;
  }
  const double moved = std::fabs(median(late_band) - median(late_alone));
  const double off = median(length_error);
  const double worst = length_error.empty() ? 0 : *std::max_element(length_error.begin(), length_error.end());
  std::printf("sidetone beside the band (latency %.2f ms alone, %.2f ms with the band; worst length off by %.2f ms)\tlatency moved %.2f ms, lengths off by %.2f ms\tmedian latency within 0.5 ms of without, median length within 0.5 ms\t%s\n",
              median(late_alone), median(late_band), worst, moved, off, moved <= 0.5 && off <= 0.5 ? "met" : "missed");
  return 0;
}
