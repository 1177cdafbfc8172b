// Tone latency through a real sound server: marks keyed live into the
// speaker (each switched on "now", as a key does), played through a private
// PulseAudio or PipeWire server's null sink, recorded from its monitor and
// placed on CLOCK_MONOTONIC (bench/sound_server.h).
//
// Usage: bench_sound_server SERVER DRIVER GAP_MS MARKS [MARK_MS]
//   SERVER: pulseaudio or pipewire; DRIVER: the SDL audio driver
//   (pulseaudio, pipewire, alsa); GAP_MS: from one mark's start to the next.
// Prints one row (bench/lib.sh) for the latency, and with -v each mark.
// The latency is from a mark's stamp to the server's null sink taking it
// (the sink hands a block to its monitor as it takes it, a millisecond or
// two before a sound card would play it).
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio_analyser.h"
#include "bench/sound_server.h"
#include "platform/monotonic.h"
#include "platform/audio/audio_speaker.h"

namespace kesmo::bench {
namespace {

struct Sent {
  std::int64_t on_ns;
  std::int64_t off_ns;
};

// The CPU time (ns) and times put on a core of this process's threads so
// far, less those of `others` (this program's own: the keying and the
// recording's reader): what the speaker's threads cost.
struct Usage {
  double cpu_ns = 0;
  double runs = 0;
};
std::vector<std::string> thread_ids() {
  std::vector<std::string> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(dir))
      if (e->d_name[0] != '.') ids.emplace_back(e->d_name);
    closedir(dir);
  }
  return ids;
}
Usage usage_now(const std::vector<std::string>& others) {
  Usage u;
  for (const std::string& id : thread_ids()) {
    if (std::find(others.begin(), others.end(), id) != others.end()) continue;
    if (FILE* f = std::fopen(("/proc/self/task/" + id + "/schedstat").c_str(), "r")) {
      double run = 0, wait = 0, runs = 0;
      if (std::fscanf(f, "%lf %lf %lf", &run, &wait, &runs) == 3) {
        u.cpu_ns += run;
        u.runs += runs;
      }
      std::fclose(f);
    }
  }
  return u;
}

void sleep_until_ns(std::int64_t t) {
  const std::int64_t now = static_cast<std::int64_t>(platform::monotonic_ns());
  if (t > now) std::this_thread::sleep_for(std::chrono::nanoseconds(t - now));
}

int run(const std::string& server_name, const std::string& driver, double gap_ms, int count, double mark_ms,
        bool verbose) {
  SoundServer server;
  if (!server.start(server_name == "pipewire" ? SoundServer::Kind::PipeWire : SoundServer::Kind::PulseAudio)) {
    std::fprintf(stderr, "bench_sound_server: %s\n", server.why().c_str());
    return 3;
  }
  server.use_in_this_process();
  if (!server.start_recording()) {
    std::fprintf(stderr, "bench_sound_server: %s\n", server.why().c_str());
    return 3;
  }
  const std::vector<std::string> own_threads = thread_ids();
  setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  if (driver == "alsa") setenv("AUDIODEV", "pulse", 1);
  audio::AudioSpeaker speaker;
  if (!speaker.open()) {
    std::fprintf(stderr, "bench_sound_server: the %s driver did not open\n", driver.c_str());
    return 3;
  }
  const std::uint16_t divisor = 1356;
  std::vector<Sent> sent;
  const auto ms = [](double m) { return static_cast<std::int64_t>(m * 1e6); };
  std::int64_t next = static_cast<std::int64_t>(platform::monotonic_ns()) + ms(100);
  const std::int64_t keyed_from = next;
  const Usage before = usage_now(own_threads);
  for (int i = 0; i < count; ++i) {
    sleep_until_ns(next);
    Sent s{};
    s.on_ns = static_cast<std::int64_t>(platform::monotonic_ns());
    speaker.tone_on(platform::fine_time_from_ns(static_cast<std::uint64_t>(s.on_ns)), divisor);
    sleep_until_ns(s.on_ns + ms(mark_ms));
    s.off_ns = static_cast<std::int64_t>(platform::monotonic_ns());
    speaker.tone_off(platform::fine_time_from_ns(static_cast<std::uint64_t>(s.off_ns)));
    sent.push_back(s);
    next = s.on_ns + ms(gap_ms);
  }
  const Usage after = usage_now(own_threads);
  const double keyed_ns = static_cast<double>(static_cast<std::int64_t>(platform::monotonic_ns()) - keyed_from);
  const double cpu_percent = 100 * (after.cpu_ns - before.cpu_ns) / keyed_ns;
  const double wakeups = (after.runs - before.runs) * 1e9 / keyed_ns;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  speaker.close();
  server.stop_recording();

  const std::vector<float> samples = server.samples();
  const double rate = SoundServer::RATE;
  const auto edges = find_edges(samples, {rate, 1'193'180.0 / divisor});
  std::vector<double> latencies, length_errors;
  std::size_t e = 0;
  int missing = 0;
  for (const Sent& s : sent) {
    // The first rise after this mark was keyed, and the fall after it.
    while (e < edges.size() && (!edges[e].rising ||
                                server.time_ns_of(edges[e].sample) < s.on_ns - 2e6))
      ++e;
    if (e + 1 >= edges.size() ||
        server.time_ns_of(edges[e].sample) > s.on_ns + std::min(gap_ms - mark_ms, 500.0) * 1e6) {
      ++missing;
      continue;
    }
    const double heard_on = server.time_ns_of(edges[e].sample);
    const double latency = (heard_on - static_cast<double>(s.on_ns)) / 1e6;
    const double length = (edges[e + 1].sample - edges[e].sample) / rate * 1e3;
    const double meant = static_cast<double>(s.off_ns - s.on_ns) / 1e6;
    latencies.push_back(latency);
    length_errors.push_back(std::fabs(length - meant));
    if (verbose) std::fprintf(stderr, "mark %2zu: latency %7.3f ms, length %.3f ms (keyed %.3f)\n", latencies.size(), latency, length, meant);
    e += 2;
  }
  if (verbose) std::fprintf(stderr, "the server played %.2f samples a second\n", server.measured_rate());
  const std::string through = std::string(server_name == "pipewire" ? "PipeWire" : "PulseAudio") +
                              (driver == "pulseaudio" ? " (libpulse)" : " (SDL's " + driver + ")");
  // Kesmo's own stream is held to a sidetone that feels instant; SDL's
  // drivers keep buffers of their own.
  const double limit = driver == "pulseaudio" ? 10 : 30;
  if (latencies.empty()) {
    std::printf("tone latency through %s, keys %.2f s apart\tno tone in the recording\tat most %.0f ms\tmissed\n",
                through.c_str(), gap_ms / 1000, limit);
    return 1;
  }
  const double lo = *std::min_element(latencies.begin(), latencies.end());
  const double hi = *std::max_element(latencies.begin(), latencies.end());
  const double worst_length = *std::max_element(length_errors.begin(), length_errors.end());
  const bool met = hi <= limit && missing == 0 && worst_length <= 0.5;
  std::printf("tone latency through %s, keys %.2f s apart: %zu marks\t%.1f to %.1f ms; mark length off by at "
              "most %.3f ms%s; CPU %.2f%% of one core, %.0f wake-ups/s\tat most %.0f ms incl. the server, marks "
              "within 0.5 ms\t%s\n",
              through.c_str(), gap_ms / 1000, latencies.size(), lo, hi, worst_length,
              missing ? (", " + std::to_string(missing) + " not heard").c_str() : "", cpu_percent, wakeups, limit,
              met ? "met" : "missed");
  return 0;
}

}  // namespace
}  // namespace kesmo::bench

int main(int argc, char** argv) {
  bool verbose = false;
  if (argc > 1 && std::string(argv[1]) == "-v") {
    verbose = true;
    --argc;
    ++argv;
  }
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: bench_sound_server [-v] SERVER DRIVER GAP_MS MARKS [MARK_MS]\n");
    return 2;
  }
  return kesmo::bench::run(argv[1], argv[2], std::atof(argv[3]), std::atoi(argv[4]), argc == 6 ? std::atof(argv[5]) : 80,
                           verbose);
}
