// Keyer benchmark: a squeeze of both paddles (Left and Right Ctrl, as timed
// key edges from a keyboard) held for a while, keyed in iambic B by the
// program's own paddle path (the keyer, the signal hooks, each element
// stamped with the time it belongs to, the decoder) and sounded by the real
// speaker (SDL audio on its disk driver). The loop waits with the terminal
// back end's clock until the next deadline, as the main loop does. The recording is analysed for every mark and gap,
// each against its ideal length: its counts times K / speed.
//
// The recording is read through the speaker's mapping from FineTime to
// samples, as bench_sound reads it (see there): a mark's length from its
// samples alone, a gap between the places its two edges stand for.
//
// Row (tab-separated, as bench/lib.sh describes): keyer element timing.
//
// Usage: bench_keyer WPM SECONDS RECORDING
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/audio_analyser.h"
#include "bench/disk_recording.h"
#include "morse/decoder.h"
#include "morse/keyer.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "platform/line_edges.h"
#include "platform/platform.h"
#include "platform/audio/audio_speaker.h"
#include "platform/term/term_input.h"
#include "base/fine_time.h"
#include "base/idle.h"
#include "morse/paddles.h"
#include "shell/paddle_keying.h"
#include "signal/lines.h"
#include "signal/tone.h"

namespace kesmo::bench {
namespace {

struct SpeakerCall {
  FineTime at = 0;
  bool on = false;
  FineTime sample0 = 0;
  int kind = 0;
};

class LoggingSpeaker final : public platform::Speaker {
 public:
  explicit LoggingSpeaker(audio::AudioSpeaker& real) : real_(real) {}
  void tone_on(FineTime at, std::uint16_t divisor) override {
    real_.tone_on(at, divisor);
    calls.push_back({at, true, real_.sample0_fine_time(), kind});
  }
  void tone_off(FineTime at) override {
    real_.tone_off(at);
    calls.push_back({at, false, real_.sample0_fine_time(), kind});
  }
  void sweep(FineTime at, std::span<const std::uint32_t> half_cycles) override { real_.sweep(at, half_cycles); }
  std::vector<SpeakerCall> calls;
  int kind = 0;  // of the element being passed on

 private:
  audio::AudioSpeaker& real_;
};

// A keyboard whose modifier keys the benchmark presses, with their times.
class PaddleKeyboard final : public platform::Keyboard {
 public:
  std::uint16_t read_key() override { return 0; }
  std::uint16_t shift_state() override { return edges.level(); }
  bool take_break() override { return false; }
  bool has_line_edges() override { return true; }
  bool take_line_edge(platform::LineEdge& edge) override { return edges.take(edge); }
  platform::LineEdgeQueue edges;
};

void ignore_decoded(int) {}

// The hooks the program installs, noting each element's kind for the log.
LoggingSpeaker* logging = nullptr;
void kind_noted_on(FineTime at, int kind, MarkSource source) {
  if (logging) logging->kind = kind;
  element_on(at, kind, source);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

constexpr double UNITS_PER_MS = FINE_UNITS_PER_SECOND / 1000.0;

int run(int wpm, double seconds, const std::string& recording) {
  setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "6", 0);  // never ahead of real time (see bench_sound)
  DiskOutput disk;
  audio::AudioSpeaker audio;
  if (!audio.open(disk)) {
    std::fprintf(stderr, "bench_keyer: SDL's disk audio driver did not open\n");
    return 1;
  }
  int no_input[2];
  if (pipe(no_input) != 0) return 1;
  term::TermInput clock(no_input[0], term::KeyDialect::Xterm);
  prctl(PR_SET_TIMERSLACK, 1000UL);
  LoggingSpeaker speaker(audio);
  PaddleKeyboard paddles;
  platform::Machine machine;
  machine.clock = &clock;
  machine.speaker = &speaker;
  machine.keyboard = &paddles;
  platform::install(machine);
  for (int tries = 0; tries < 200 && audio.sample0_fine_time() == 0; ++tries) {
    wake_at(fine_time_now() + FINE_UNITS_PER_SECOND / 200);
    idle();
  }
  if (audio.sample0_fine_time() == 0) {
    std::fprintf(stderr, "bench_keyer: the audio stream did not start\n");
    return 1;
  }
  logging = &speaker;
  set_signal_hooks(kind_noted_on, element_off);
  set_note(DIT_NOTE, "5A");
  set_speed(static_cast<std::int16_t>(wpm));
  keyer_mode_setting('b');
  paddle_source_setting('c');

  // The dah side first, the dit side squeezed in a moment later; both let
  // go after `seconds`.
  const FineTime start = fine_time_now();
  const std::uint16_t dit_side = platform::LINE_LEFT_CTRL, dah_side = platform::LINE_RIGHT_CTRL;
  paddles.edges.set_level(dah_side | platform::LINE_CTRL, start);
  paddles.edges.set_level(dah_side | dit_side | platform::LINE_CTRL, start + FINE_UNITS_PER_SECOND / 100);
  const auto length = static_cast<std::uint32_t>(seconds * FINE_UNITS_PER_SECOND);
  bool released = false;
  for (;;) {
    const FineTime now = fine_time_now();
    if (!released && now - start >= length) {
      paddles.edges.set_level(0, now);
      released = true;
    }
    feed_paddles(now, ignore_decoded);
    decoder_poll(now);
    FineTime at;
    const bool busy = paddles_next_deadline(at);
    if (released && !busy) break;
    if (busy) wake_at(at);
    if (!released) wake_at(start + length);
    idle();
  }
  const FineTime last_change = speaker.calls.empty() ? fine_time_now() : speaker.calls.back().at;
  const std::vector<float> samples = finish_disk_recording(audio, disk, recording, last_change);
  // Each call's mapping, as the file's sample 0 stands for.
  for (auto& call : speaker.calls) call.sample0 = disk.file_sample0(call.sample0);
  platform::install({});

  const double rate = audio.sample_rate();
  const double tone_hz = FINE_UNITS_PER_SECOND / static_cast<double>(stored_note_divisor(DIT_NOTE));
  const auto edges = find_edges(samples, {rate, tone_hz});
  const auto& calls = speaker.calls;
  if (calls.size() < 4 || edges.empty() || calls.size() % 2 != 0) {
    std::fprintf(stderr, "bench_keyer: no keyed squeeze in the recording\n");
    return 1;
  }
  // Each change and its edge in the recording, in order (as bench_sound).
  const FineTime origin = calls.front().sample0;
  auto stamp_of = [&](std::size_t i) { return static_cast<double>(static_cast<std::int32_t>(calls[i].at - origin)); };
  auto mapping_of = [&](std::size_t i) {
    return static_cast<double>(static_cast<std::int32_t>(calls[i].sample0 - origin));
  };
  const double tolerance = 3 * UNITS_PER_MS;
  std::vector<double> edge_at(calls.size(), 0), edge_sample(calls.size(), 0);
  std::vector<bool> found(calls.size(), false);
  {
    double latency = mapping_of(0) + samples_to_fine(edges[0].sample, rate) - stamp_of(0);
    std::size_t next = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const double wanted = stamp_of(i) + latency;
      for (std::size_t k = next; k < edges.size(); ++k) {
        const double at = mapping_of(i) + samples_to_fine(edges[k].sample, rate);
        if (at > wanted + tolerance) break;
        if (edges[k].rising == calls[i].on && at >= wanted - tolerance) {
          found[i] = true;
          edge_at[i] = at;
          edge_sample[i] = edges[k].sample;
          latency = at - stamp_of(i);
          next = k + 1;
          break;
        }
      }
    }
  }
  // Marks (rise to fall) and the gaps between them, against the ideal.
  const double ideal_count = static_cast<double>(count_length_at_one_wpm() / static_cast<std::uint32_t>(wpm));
  const double dit = timing_count('s') * ideal_count, dah = timing_count('l') * ideal_count,
               gap = timing_count('q') * ideal_count;
  std::vector<double> errors;
  std::size_t unheard = 0, marks = 0;
  for (std::size_t rise = 0; rise + 1 < calls.size(); rise += 2) {
    const std::size_t fall = rise + 1;
    ++marks;
    if (!found[rise] || !found[fall]) {
      ++unheard;
      continue;
    }
    const double mark = samples_to_fine(edge_sample[fall] - edge_sample[rise], rate);
    errors.push_back(std::fabs(mark - (calls[rise].kind == 1 ? dit : dah)) / UNITS_PER_MS);
    if (fall + 1 < calls.size()) {
      if (found[fall + 1])
        errors.push_back(std::fabs(edge_at[fall + 1] - edge_at[fall] - gap) / UNITS_PER_MS);
      else
        ++unheard;
    }
  }
  const double p99 = percentile(errors, 0.99), worst = percentile(errors, 1.0);
  std::string measured;
  char text[160];
  std::snprintf(text, sizeof text, "error p99 %.3f ms, max %.3f ms", p99, worst);
  measured = text;
  if (unheard) {
    std::snprintf(text, sizeof text, "; %zu not heard as keyed", unheard);
    measured += text;
  }
  std::printf("keyer element timing, iambic B squeeze at %d wpm: %zu marks and gaps\t%s\tp99 at most 0.1 ms\t%s\n", wpm,
              errors.size() + unheard, measured.c_str(), p99 <= 0.1 && unheard == 0 ? "met" : "missed");
  std::fprintf(stderr, "keyer %d wpm: %zu marks keyed, elements against counts x K / speed (%.0f units a count)\n", wpm,
               marks, ideal_count);
  return 0;
}

}  // namespace
}  // namespace kesmo::bench

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_keyer WPM SECONDS RECORDING\n");
    return 2;
  }
  const int wpm = std::atoi(argv[1]);
  const double seconds = std::atof(argv[2]);
  if (wpm < 1 || wpm > 50 || seconds < 1 || seconds > 3600) {
    std::fprintf(stderr, "bench_keyer: WPM from 1 to 50, SECONDS from 1 to 3600\n");
    return 2;
  }
  return kesmo::bench::run(wpm, seconds, argv[3]);
}
