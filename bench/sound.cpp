// Sound benchmark: "PARIS " sent for a while by the real sender through the
// real signal hooks into the real speaker (SDL audio on its disk driver),
// timed by the terminal back end's clock and wait, in a loop like the main
// loop's: wait until the sender's next transition, step it, start the next
// character when it is idle. The recorded audio is then analysed for every
// mark and gap.
//
// The disk driver takes samples at its own pace (a few percent off real
// time, in bursts), and the speaker follows the device it plays on by moving
// its mapping from FineTime to samples while nothing sounds. So the
// recording is read through that mapping: each edge stands for the time the
// mapping in force when it was placed gives its sample (the speaker reports
// the mapping as the FineTime of its first sample, and DiskOutput says how
// much of SDL's silence comes before that in the file). A mark's length is
// taken from its samples alone.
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
#include <sys/prctl.h>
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
#include "bench/disk_recording.h"
#include "morse/code_table.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "platform/monotonic.h"
#include "platform/platform.h"
#include "platform/audio/audio_speaker.h"
#include "platform/term/term_input.h"
#include "base/fine_time.h"
#include "base/idle.h"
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
void logged_on(FineTime at, int kind, MarkSource source) {
  hook_calls.push_back({at, true, count_length(), corrected_yet()});
  element_on(at, kind, source);
}
void logged_off(FineTime at, MarkSource source) {
  hook_calls.push_back({at, false, count_length(), corrected_yet()});
  element_off(at, source);
}

// Every change the speaker was given, with the FineTime that the speaker's
// first sample stood for right after it was given (the file's, once the
// recording is finished): the mapping the speaker placed it by (the
// mapping moves only while nothing sounds or waits).
struct SpeakerCall {
  FineTime at = 0;
  bool on = false;
  FineTime sample0 = 0;
};

class LoggingSpeaker final : public platform::Speaker {
 public:
  explicit LoggingSpeaker(audio::AudioSpeaker& real) : real_(real) {}
  void tone_on(FineTime at, std::uint16_t divisor) override {
    real_.tone_on(at, divisor);
    calls.push_back({at, true, real_.sample0_fine_time()});
  }
  void tone_off(FineTime at) override {
    real_.tone_off(at);
    calls.push_back({at, false, real_.sample0_fine_time()});
  }
  void sweep(FineTime at, std::span<const std::uint32_t> half_cycles) override { real_.sweep(at, half_cycles); }
  std::uint32_t lateness_allowed() override { return real_.lateness_allowed(); }
  std::uint32_t lead_allowed() override { return real_.lead_allowed(); }
  std::vector<SpeakerCall> calls;

 private:
  audio::AudioSpeaker& real_;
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
  setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
  // The device must never run ahead of real time, or changes would come too
  // late to be placed: each buffer of the speaker (5.3 ms) takes 6 ms.
  setenv("SDL_DISKAUDIODELAY", "6", 0);
  DiskOutput disk;
  audio::AudioSpeaker audio;
  if (!audio.open(disk)) {
    std::fprintf(stderr, "bench_sound: SDL's disk audio driver did not open\n");
    return 1;
  }
  // The terminal back end's clock and wait, on a pipe that brings no input.
  int no_input[2];
  if (pipe(no_input) != 0) return 1;
  term::TermInput clock(no_input[0], term::KeyDialect::Xterm);
  prctl(PR_SET_TIMERSLACK, 1000UL);  // as the terminal machine sets itself up
  LoggingSpeaker speaker(audio);
  platform::Machine machine;
  machine.clock = &clock;
  machine.speaker = &speaker;
  platform::install(machine);

  // Sending starts once the stream runs and its mapping is known.
  for (int tries = 0; tries < 200 && audio.sample0_fine_time() == 0; ++tries) {
    wake_at(fine_time_now() + FINE_UNITS_PER_SECOND / 200);
    idle();
  }
  if (audio.sample0_fine_time() == 0) {
    std::fprintf(stderr, "bench_sound: the audio stream did not start\n");
    return 1;
  }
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
  const FineTime last_change = speaker.calls.empty() ? fine_time_now() : speaker.calls.back().at;
  const std::vector<float> samples = finish_disk_recording(audio, disk, recording, last_change);
  // Each call's mapping, as the file's sample 0 stands for.
  for (auto& call : speaker.calls) call.sample0 = disk.file_sample0(call.sample0);
  platform::install({});

  // --- the recording: each edge belongs to one change given to the speaker ---
  const double rate = audio.sample_rate();
  const double tone_hz = FINE_UNITS_PER_SECOND / static_cast<double>(stored_note_divisor(DIT_NOTE));
  const auto edges = find_edges(samples, {rate, tone_hz});
  const auto& calls = speaker.calls;
  if (calls.empty() || edges.empty()) {
    std::fprintf(stderr, "bench_sound: no tone in the recording\n");
    return 1;
  }
  // Each change given to the speaker and its edge in the recording, in
  // order. A change is at its stamp by the mapping in force when it was
  // placed, plus a latency that stays nearly the same from one change to the
  // next; a change whose edge is not within a few milliseconds of that is
  // missing from the recording (two marks run together, a gap lost).
  const FineTime origin = calls.front().sample0;
  auto stamp_of = [&](std::size_t i) { return static_cast<double>(static_cast<std::int32_t>(calls[i].at - origin)); };
  auto mapping_of = [&](std::size_t i) {
    return static_cast<double>(static_cast<std::int32_t>(calls[i].sample0 - origin));
  };
  const double tolerance = 3 * UNITS_PER_MS;
  std::vector<double> edge_at(calls.size(), 0);  // fine time by the mapping
  std::vector<double> edge_sample(calls.size(), 0);
  std::vector<bool> found(calls.size(), false);
  std::size_t lost = 0;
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
      if (!found[i]) ++lost;
    }
  }
  double mapping_moved = 0;
  int moves = 0, moves_in_marks = 0;
  for (std::size_t i = 1; i < calls.size(); ++i)
    if (calls[i].sample0 != calls[i - 1].sample0) {
      ++moves;
      mapping_moved += std::fabs(mapping_of(i) - mapping_of(i - 1));
      if (!calls[i].on) ++moves_in_marks;
    }

  // --- what was meant: marks from the hook calls, parts from the text ---
  const auto parts = parts_of(word);
  struct Element {
    bool mark;
    int counts;
    double nominal;          // fine-time units
    double stamped;          // between the stamps of its ends
    bool corrected;          // starts after the first correction interval
    std::size_t mark_index;  // of the mark, or of the mark before the gap
  };
  std::vector<Element> elements;
  {
    // Walk the calls: a mark is on..off; every off ends one part.
    std::size_t part = 0, marks = 0;
    double gap_nominal = 0;
    int gap_counts = 0;
    FineTime gap_start = 0;
    bool in_gap = false;
    for (std::size_t i = 0; i < hook_calls.size(); ++i) {
      const HookCall& call = hook_calls[i];
      if (call.on) {
        if (in_gap)
          elements.push_back({false, gap_counts, gap_nominal, static_cast<double>(call.at - gap_start), call.corrected,
                              marks - 1});
        in_gap = false;
        continue;
      }
      // An off: the end of the current part.
      const Part& p = parts[part % parts.size()];
      const double nominal = static_cast<double>(p.counts) * call.count_length;
      if (p.mark) {
        const HookCall& on = hook_calls[i - 1];
        elements.push_back({true, p.counts, nominal, static_cast<double>(call.at - on.at), on.corrected, marks++});
        in_gap = true;
        gap_nominal = 0;
        gap_counts = 0;
        gap_start = call.at;
      } else {
        gap_nominal += nominal;
        gap_counts += p.counts;
      }
      ++part;
    }
  }
  const std::size_t mark_count = calls.size() / 2;
  if (mark_count * 2 != calls.size() ||
      mark_count != static_cast<std::size_t>(std::count_if(elements.begin(), elements.end(),
                                                           [](const Element& e) { return e.mark; }))) {
    std::fprintf(stderr, "bench_sound: the marks sent and the tone changes do not match\n");
    return 1;
  }
  char what[128];

  // Effective speed: from the first P after the first correction to the last P.
  const std::size_t marks_per_word = 14;  // P 4, A 2, R 3, I 2, S 3
  std::size_t first_word = mark_count;
  for (const Element& e : elements)
    if (e.mark && e.corrected) {
      first_word = (e.mark_index + marks_per_word - 1) / marks_per_word;
      break;
    }
  std::size_t last_word = (mark_count - 1) / marks_per_word;
  while (first_word < last_word && !found[2 * first_word * marks_per_word]) ++first_word;
  while (last_word > first_word && !found[2 * last_word * marks_per_word]) --last_word;
  if (first_word >= mark_count || last_word <= first_word + 1) {
    std::fprintf(stderr, "bench_sound: too short a run to measure the speed\n");
    return 1;
  }
  const double words = static_cast<double>(last_word - first_word);
  auto rise_of_word = [&](std::size_t w) { return edge_at[2 * w * marks_per_word]; };
  const double took = (rise_of_word(last_word) - rise_of_word(first_word)) / FINE_UNITS_PER_SECOND;
  const double effective = words * 60 / took;
  const double off_by = 100 * (effective - wpm) / wpm;
  std::snprintf(what, sizeof what, "speed of what is heard, %d wpm: %.0f words after the first correction", wpm,
                words);
  row(what, format("%.3f wpm (%+.3f%%)", effective, off_by), "within 0.2%", std::fabs(off_by) <= 0.2);

  // Element timing, after the first correction interval.
  std::vector<double> errors, stamp_errors, ideal_errors;
  const double ideal_count = static_cast<double>(count_length_at_one_wpm() / static_cast<std::uint32_t>(wpm));
  std::size_t unheard = 0;
  FILE* dump = dump_path.empty() ? nullptr : std::fopen(dump_path.c_str(), "w");
  if (dump) std::fprintf(dump, "# mark corrected nominal_ms stamped_ms heard_ms at_ms\n");
  for (const Element& e : elements) {
    const std::size_t rise = 2 * e.mark_index, fall = rise + 1;
    const std::size_t from = e.mark ? rise : fall, to = from + 1;
    if (to >= calls.size() || !found[from] || !found[to]) {
      if (e.corrected) ++unheard;
      continue;
    }
    const double heard = e.mark ? samples_to_fine(edge_sample[fall] - edge_sample[rise], rate)
                                : edge_at[to] - edge_at[from];
    if (dump)
      std::fprintf(dump, "%d %d %.4f %.4f %.4f %.3f\n", e.mark, e.corrected, e.nominal / UNITS_PER_MS,
                   e.stamped / UNITS_PER_MS, heard / UNITS_PER_MS, edge_at[e.mark ? rise : fall] / UNITS_PER_MS);
    if (!e.corrected) continue;
    errors.push_back(std::fabs(heard - e.nominal) / UNITS_PER_MS);
    stamp_errors.push_back(std::fabs(e.stamped - e.nominal) / UNITS_PER_MS);
    ideal_errors.push_back(std::fabs(heard - e.counts * ideal_count) / UNITS_PER_MS);
  }
  if (dump) std::fclose(dump);
  const double p99 = percentile(errors, 0.99), worst = percentile(errors, 1.0);
  std::snprintf(what, sizeof what, "element timing, %d wpm: %zu marks and gaps", wpm, errors.size() + unheard);
  std::string measured = format("error p99 %.3f ms, max %.3f ms", p99, worst);
  if (unheard) measured += format("; %.0f not heard as sent", static_cast<double>(unheard));
  row(what, measured, "p99 at most 0.05 ms, max at most 0.1 ms", p99 <= 0.05 && worst <= 0.1 && unheard == 0);

  // Latency: each change's place in the recording against its stamp.
  std::vector<double> latencies;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (found[i]) latencies.push_back((edge_at[i] - stamp_of(i)) / UNITS_PER_MS);
  const double lowest = *std::min_element(latencies.begin(), latencies.end());
  const double highest = *std::max_element(latencies.begin(), latencies.end());
  std::snprintf(what, sizeof what, "tone latency, %d wpm: %zu tone changes", wpm, calls.size());
  measured = format("%.3f to %.3f ms, spread %.3f ms", lowest, highest, highest - lowest);
  if (lost) measured += format("; %.0f not found in the recording", static_cast<double>(lost));
  row(what, measured, "at most 15 ms, spread at most 0.1 ms", highest <= 15 && highest - lowest <= 0.1 && lost == 0);

  std::fprintf(stderr,
               "sound %d wpm: against the count length in use, the sender's own stamps are off by p99 %.3f ms, "
               "max %.3f ms; against the ideal count length (K / speed) the heard elements are off by p99 %.3f ms, "
               "max %.3f ms; the speaker moved its mapping %d times by %.1f ms in all (%d times inside a mark)\n",
               wpm, percentile(stamp_errors, 0.99), percentile(stamp_errors, 1.0), percentile(ideal_errors, 0.99),
               percentile(ideal_errors, 1.0), moves, mapping_moved / UNITS_PER_MS, moves_in_marks);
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
