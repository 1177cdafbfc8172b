// Sound benchmark: "PARIS " sent for a while by the real sender through the
// real signal hooks into the real speaker (SDL audio on its disk driver),
// timed by the terminal back end's clock and wait, in a loop like the main
// loop's: wait until the sender's next transition, step it, start the next
// character when it is idle. The recorded audio is then analysed for every
// mark and gap.
//
// Rows (tab-separated, as bench/lib.sh describes):
// - effective speed: words from the recording over the time they took, after
//   the first correction interval;
// - element timing: each mark and gap in the recording against its nominal
//   length, its counts times the count length the sender used for it;
// - tone latency: the place of each tone change in the recording against
//   its FineTime stamp.
//
// Usage: bench_sound WPM SECONDS RECORDING [ELEMENTS]
// ELEMENTS, when given, receives one line per mark and gap: its nominal,
// stamped and heard lengths.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/audio_analyser.h"
#include "morse/code_table.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "platform/monotonic.h"
#include "platform/platform.h"
#include "platform/sdl/audio_speaker.h"
#include "platform/term/term_input.h"
#include "shell/idle.h"
#include "signal/fine_time.h"
#include "signal/lines.h"
#include "signal/tone.h"

namespace kesmo::bench {
namespace {

// Every hook call with its stamp and the count length then in use.
struct HookCall {
  FineTime at = 0;
  bool on = false;
  std::uint32_t count_length = 0;
  bool corrected = false;  // a correction interval has completed by now
};
std::vector<HookCall> hook_calls;

bool corrected_yet() { return sender_statistics().counts != 0; }
void logged_on(int kind) {
  hook_calls.push_back({signal_time(), true, count_length(), corrected_yet()});
  element_on(kind);
}
void logged_off() {
  hook_calls.push_back({signal_time(), false, count_length(), corrected_yet()});
  element_off();
}

// Every change the speaker was given.
struct SpeakerCall {
  FineTime at = 0;
  bool on = false;
};

class LoggingSpeaker final : public platform::Speaker {
 public:
  explicit LoggingSpeaker(platform::Speaker& real) : real_(real) {}
  void tone_on(FineTime at, std::uint16_t divisor) override {
    calls.push_back({at, true});
    real_.tone_on(at, divisor);
  }
  void tone_off(FineTime at) override {
    calls.push_back({at, false});
    real_.tone_off(at);
  }
  void sweep(FineTime at, std::span<const std::uint32_t> half_cycles) override { real_.sweep(at, half_cycles); }
  std::vector<SpeakerCall> calls;

 private:
  platform::Speaker& real_;
};

// Nominal parts of one "PARIS " in counts, as the sender's rules make them:
// each symbol, then the gap of q after it.
struct Part {
  bool mark;
  int counts;
};
std::vector<Part> parts_of(std::string_view text) {
  const int s = timing_count('s'), l = timing_count('l'), q = timing_count('q'), c = timing_count('c'),
            w = timing_count('w');
  std::vector<Part> out;
  for (char ch : text)
    for (char symbol : pattern_of(static_cast<std::uint8_t>(ch))) {
      if (symbol == '.') out.push_back({true, s});
      if (symbol == '-') out.push_back({true, l});
      if (symbol == ' ') out.push_back({false, std::max(c - 2 * q, 0)});
      if (symbol == '_') out.push_back({false, std::max(w - 2 * c, 0)});
      out.push_back({false, q});
    }
  return out;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

constexpr double UNITS_PER_MS = FINE_UNITS_PER_SECOND / 1000.0;

void row(const std::string& what, const std::string& measured, const std::string& target, bool met) {
  std::printf("%s\t%s\t%s\t%s\n", what.c_str(), measured.c_str(), target.c_str(), met ? "met" : "missed");
}

std::string format(const char* f, double a, double b = 0, double c = 0) {
  char text[256];
  std::snprintf(text, sizeof text, f, a, b, c);
  return text;
}

int run(int wpm, double seconds, const std::string& recording, const std::string& dump_path) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
  sdl::AudioSpeaker audio;
  if (!audio.open() || audio.driver() != "disk") {
    std::fprintf(stderr, "bench_sound: SDL's disk audio driver did not open\n");
    return 1;
  }
  // The terminal back end's clock and wait, on a pipe that brings no input.
  int no_input[2];
  if (pipe(no_input) != 0) return 1;
  term::TermInput clock(no_input[0], term::KeyDialect::Xterm);
  LoggingSpeaker speaker(audio);
  platform::Machine machine;
  machine.clock = &clock;
  machine.speaker = &speaker;
  platform::install(machine);

  set_signal_hooks(logged_on, logged_off);
  set_speed(static_cast<std::int16_t>(wpm));
  const std::string_view word = "PARIS ";
  const FineTime start = fine_time_now();
  const auto length = static_cast<std::uint32_t>(seconds * FINE_UNITS_PER_SECOND);
  std::size_t next = 0;
  // The main loop's passes: a step, and when the sender is idle the next
  // character; then a wait until its next transition. The last word is
  // finished, so that its word gap is whole.
  for (;;) {
    sender_step();
    if (sender_step() == 0) {
      if (fine_time_now() - start >= length && next % word.size() == 0) break;
      send_character(static_cast<std::uint8_t>(word[next++ % word.size()]));
    }
    FineTime at;
    if (sender_next_deadline(at)) wake_at(at);
    idle();
  }
  const FineTime sent_until = fine_time_now();
  wake_at(sent_until + FINE_UNITS_PER_SECOND / 2);  // let the audio catch up
  idle();
  const FineTime sample0 = audio.sample0_fine_time();
  audio.close();
  platform::install({});

  // --- the recording ---
  std::ifstream in(recording, std::ios::binary);
  std::vector<float> samples;
  for (float x; in.read(reinterpret_cast<char*>(&x), sizeof x);) samples.push_back(x);
  const double rate = audio.sample_rate();
  const double tone_hz = FINE_UNITS_PER_SECOND / static_cast<double>(stored_note_divisor(DIT_NOTE));
  const auto edges = find_edges(samples, {rate, tone_hz});
  std::vector<double> rises, falls;  // fine-time units from sample 0
  for (const Edge& e : edges) (e.rising ? rises : falls).push_back(samples_to_fine(e.sample, rate));

  // --- what was meant: marks from the hook calls, parts from the text ---
  const auto parts = parts_of(word);
  struct Element {
    bool mark;
    double nominal;   // fine-time units
    double stamped;   // between the stamps of its ends
    bool corrected;   // starts after the first correction interval
    std::size_t mark_index;  // of the mark, or of the mark before the gap
  };
  std::vector<Element> elements;
  {
    // Walk the calls: a mark is on..off; every off ends one part.
    std::size_t part = 0, marks = 0;
    double gap_nominal = 0;
    FineTime gap_start = 0;
    bool in_gap = false;
    for (std::size_t i = 0; i < hook_calls.size(); ++i) {
      const HookCall& call = hook_calls[i];
      if (call.on) {
        if (in_gap)
          elements.push_back({false, gap_nominal, static_cast<double>(call.at - gap_start), call.corrected, marks - 1});
        in_gap = false;
        continue;
      }
      // An off: the end of the current part.
      const Part& p = parts[part % parts.size()];
      const double nominal = static_cast<double>(p.counts) * call.count_length;
      if (p.mark) {
        const HookCall& on = hook_calls[i - 1];
        elements.push_back({true, nominal, static_cast<double>(call.at - on.at), on.corrected, marks++});
        in_gap = true;
        gap_nominal = 0;
        gap_start = call.at;
      } else {
        gap_nominal += nominal;
      }
      ++part;
    }
  }
  const std::size_t mark_count =
      static_cast<std::size_t>(std::count_if(elements.begin(), elements.end(), [](const Element& e) { return e.mark; }));
  char what[128];
  if (rises.size() != mark_count || falls.size() != mark_count) {
    std::fprintf(stderr, "bench_sound: %zu marks sent, %zu rises and %zu falls in the recording\n", mark_count,
                 rises.size(), falls.size());
    return 1;
  }

  // Element timing, after the first correction interval.
  std::vector<double> errors, stamp_errors;
  FILE* dump = dump_path.empty() ? nullptr : std::fopen(dump_path.c_str(), "w");
  if (dump) std::fprintf(dump, "# mark corrected nominal_ms stamped_ms heard_ms start_ms\n");
  for (const Element& e : elements) {
    const double heard = e.mark ? falls[e.mark_index] - rises[e.mark_index]
                                : rises[e.mark_index + 1] - falls[e.mark_index];
    if (dump)
      std::fprintf(dump, "%d %d %.4f %.4f %.4f %.3f\n", e.mark, e.corrected, e.nominal / UNITS_PER_MS,
                   e.stamped / UNITS_PER_MS, heard / UNITS_PER_MS,
                   (e.mark ? rises[e.mark_index] : falls[e.mark_index]) / UNITS_PER_MS);
    if (!e.corrected) continue;
    errors.push_back(std::fabs(heard - e.nominal) / UNITS_PER_MS);
    stamp_errors.push_back(std::fabs(e.stamped - e.nominal) / UNITS_PER_MS);
  }
  if (dump) std::fclose(dump);
  const double p99 = percentile(errors, 0.99), worst = percentile(errors, 1.0);
  std::snprintf(what, sizeof what, "element timing, %d wpm: %zu marks and gaps", wpm, errors.size());
  row(what, format("error p99 %.3f ms, max %.3f ms", p99, worst), "p99 at most 0.3 ms, max at most 1 ms",
      p99 <= 0.3 && worst <= 1.0);
  std::fprintf(stderr, "sound %d wpm: stamps against nominal lengths: p99 %.3f ms, max %.3f ms\n", wpm,
               percentile(stamp_errors, 0.99), percentile(stamp_errors, 1.0));

  // Effective speed: from the first P after the first correction to the last P.
  std::vector<std::size_t> word_starts;  // mark indexes of each P
  const std::size_t marks_per_word = 14;  // P 4, A 2, R 3, I 2, S 3
  std::size_t first_word = 0;
  for (const Element& e : elements)
    if (e.mark && e.corrected) {
      first_word = (e.mark_index + marks_per_word - 1) / marks_per_word;
      break;
    }
  const std::size_t last_word = (mark_count - 1) / marks_per_word;
  if (last_word <= first_word + 1) {
    std::fprintf(stderr, "bench_sound: too short a run to measure the speed\n");
    return 1;
  }
  const double words = static_cast<double>(last_word - first_word);
  const double took = (rises[last_word * marks_per_word] - rises[first_word * marks_per_word]) / FINE_UNITS_PER_SECOND;
  const double effective = words * 60 / took;
  const double off_by = 100 * (effective - wpm) / wpm;
  std::snprintf(what, sizeof what, "speed of what is heard, %d wpm: %.0f words after the first correction", wpm, words);
  row(what, format("%.3f wpm (%+.3f%%)", effective, off_by), "within 0.2%", std::fabs(off_by) <= 0.2);

  // Latency: each change's place in the recording against its stamp.
  std::vector<double> latencies;
  std::size_t rise = 0, fall = 0;
  for (const SpeakerCall& call : speaker.calls) {
    const std::vector<double>& list = call.on ? rises : falls;
    std::size_t& index = call.on ? rise : fall;
    if (index >= list.size()) break;
    const double placed = list[index++];  // units after sample 0
    const double stamp = static_cast<double>(static_cast<std::int32_t>(call.at - sample0));
    latencies.push_back((placed - stamp) / UNITS_PER_MS);
  }
  const double lowest = *std::min_element(latencies.begin(), latencies.end());
  const double highest = *std::max_element(latencies.begin(), latencies.end());
  std::snprintf(what, sizeof what, "tone latency, %d wpm: %zu tone changes", wpm, latencies.size());
  row(what, format("%.3f to %.3f ms, spread %.3f ms", lowest, highest, highest - lowest),
      "at most 15 ms, spread at most 0.5 ms", highest <= 15 && highest - lowest <= 0.5);
  return 0;
}

}  // namespace
}  // namespace kesmo::bench

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: bench_sound WPM SECONDS RECORDING [ELEMENTS]\n");
    return 2;
  }
  const int wpm = std::atoi(argv[1]);
  const double seconds = std::atof(argv[2]);
  if (wpm < 1 || wpm > 50 || seconds < 10 || seconds > 3600) {
    std::fprintf(stderr, "bench_sound: WPM from 1 to 50, SECONDS from 10 to 3600\n");
    return 2;
  }
  return kesmo::bench::run(wpm, seconds, argv[3], argc == 5 ? argv[4] : "");
}
