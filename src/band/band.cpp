/*
 * Turns text into timed Morse marks for several stations at once and hands them to the speaker.
 * send() finds a slot for a caller, key() has keying_of() lay out the marks, and the slot keeps
 * the time the last one ends; sending(), ends_at() and the choice of a free slot work from that
 * time. Nothing runs in the background: interfering stations call again only when open(), send()
 * or sending() reaches keep_up(), so a caller must keep asking for the band to stay busy.
 */
#include "band/band.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "band/band_settings.h"
#include "morse/code_table.h"
#include "morse/timing.h"

namespace kesmo::band {
namespace {

// The band's own stations (QRM) are numbered after the callers'.
constexpr int QRM_FIRST = MAX_STATIONS + 1;
constexpr int MAX_QRM = 7;
// A bug's dahs are this much longer than three dits.
constexpr double BUG_DAH = 1.3;

struct Slot {
  bool used = false;
  // When the last mark goes off. A used slot whose end has passed counts as free; it is not
  // cleared.
  FineTime end = 0;
};

struct State {
  bool open = false;
  unsigned seed = 1;
  // Goes into each random seed, so that the same text sent twice is not keyed with the same
  // irregularities.
  std::uint64_t sends = 0;
  std::array<Slot, MAX_STATIONS + MAX_QRM + 1> slots{};  // by station number; 0 unused
  int qrm = 0;
};
State state;

// splitmix64, uniform in [0, 1).
double draw(std::uint64_t& s) {
  std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits divided by 2^53 fill a double exactly and stay below 1, so draw(r) * n cast to
  // an integer never reaches n.
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}
double either_way(std::uint64_t& s) { return 2 * draw(s) - 1; }

// Marks in fine-time units from the start, as doubles until the end.
std::vector<platform::BandMark> keying_of(const Station& st, std::string_view text, FineTime at, std::uint64_t* random) {
  const double wpm = std::clamp(st.wpm, 5, 60);
  const double dit = 1.2 * FINE_UNITS_PER_SECOND / wpm;
  // Weight moves time from the gap to the mark: at 60 a dit lasts 1.2 dits and the gap after it
  // 0.8, so the speed is unchanged.
  const double extra = (std::clamp(st.weight, 25, 75) - 50) / 50.0 * dit;
  double character_gap = 3 * dit, word_gap = 7 * dit;
  if (st.effective_wpm > 0 && st.effective_wpm < st.wpm) {
    const GapLengths gaps = farnsworth_gaps(static_cast<std::int16_t>(st.wpm), static_cast<std::int16_t>(st.effective_wpm));
    if (gaps.character > 0) {
      character_gap = gaps.character;
      word_gap = gaps.word;
    }
  }
  // Without a random source the timing is exact, which sending_length() relies on.
  const double jitter = random ? std::clamp(st.fist.jitter, 0, 50) / 100.0 * dit : 0;
  const double swing = random ? std::clamp(st.fist.swing, 0, 100) / 100.0 : 0;
  const bool bug = st.fist.bug;
  const auto stray = [&](double length, double by) { return random && by > 0 ? length + by * either_way(*random) : length; };

  std::vector<platform::BandMark> marks;
  double t = 0;
  // Paid only when another mark follows, so spaces at the end add nothing. Gaps that meet are
  // merged by max, not added: a letter gap of 3 dits followed by a space gives 7, not 10.
  double gap = 0;  // silence owed before the next mark
  bool any = false;
  bool in_sign = false;  // within "<...>": letters without gaps
  const auto key = [&](std::string_view pattern) {
    for (char e : pattern) {
      if (e != '.' && e != '-') continue;
      // The floor keeps marks apart when heavy weight and jitter would use up the gap.
      if (any) t += std::max(gap, dit * 0.25);
      double length = e == '.' ? dit + extra : 3 * dit + extra;
      double after = dit - extra;
      if (bug) {
        // The bug's dits and their gaps come from its pendulum, untouched.
        if (e == '-') length = stray(3 * dit * BUG_DAH + extra, jitter), after = stray(after, jitter);
      } else {
        length = stray(length, jitter);
        after = stray(after, jitter);
      }
      length = std::max(length, dit * 0.3);
      // Each edge is rounded from the running double, so rounding errors do not add up over a long
      // text.
      marks.push_back({static_cast<FineTime>(at + static_cast<std::uint32_t>(std::lround(t))),
                       static_cast<FineTime>(at + static_cast<std::uint32_t>(std::lround(t + length)))});
      t += length;
      gap = after;
      any = true;
    }
  };
  for (char c : text) {
    if (c == '<') {
      in_sign = true;
      continue;
    }
    if (c == '>') {
      in_sign = false;
      // Letters inside the sign were given no letter gap, so the one after the whole sign is owed
      // here.
      if (any) gap = std::max(gap, stray(character_gap, swing * character_gap));
      continue;
    }
    if (c == ' ') {
      if (any) gap = std::max(gap, stray(word_gap, swing * word_gap));
      continue;
    }
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    const std::string_view pattern = pattern_of(static_cast<std::uint8_t>(upper));
    // A character without a pattern is dropped and leaves no gap of its own.
    if (pattern.find_first_of(".-") == std::string_view::npos) continue;
    key(pattern);
    if (!in_sign) gap = std::max(gap, stray(character_gap, swing * character_gap));
  }
  return marks;
}

unsigned receiver_pitch() { return static_cast<unsigned>(value(Setting::Pitch)); }

// The id indexes the slots unchecked: callers pass 1 to MAX_STATIONS, or a QRM number.
void key(int id, const Station& st, std::string_view text, FineTime at) {
  std::uint64_t random = (static_cast<std::uint64_t>(state.seed) << 32) ^ (state.sends++ * 0x100000001B3ull) ^
                         static_cast<std::uint64_t>(id);
  platform::BandKeying k;
  k.station = id;
  k.pitch_hz = static_cast<double>(receiver_pitch()) + std::clamp(st.pitch_offset_hz, -1000, 1000);
  // Decibels to amplitude: -20 gives 0.1, 0 gives 1.
  k.level = std::pow(10.0, std::clamp(st.level_db, -40, 10) / 20.0);
  k.chirp_hz = std::clamp(st.chirp_hz, 0, 200);
  k.marks = keying_of(st, text, at, &random);
  Slot& slot = state.slots[static_cast<std::size_t>(id)];
  slot.used = true;
  slot.end = k.marks.empty() ? at : k.marks.back().off;
  platform::speaker().band_key(k);
}

// Compares by signed difference, so the order holds when the clock wraps: 0xFFFFFFF0 is before 5,
// as the difference is -21. The two times must lie less than 2^31 units apart.
bool before(FineTime a, FineTime b) { return static_cast<std::int32_t>(a - b) < 0; }

// A QRM station's next call, a few seconds after its last.
void send_qrm(int id, FineTime at) {
  // key() raises the count of sends, so the station's next call draws afresh. Every draw advances
  // r: changing their order changes the band a seed gives.
  std::uint64_t r = (static_cast<std::uint64_t>(state.seed) << 20) ^ (state.sends * 7919) ^ static_cast<std::uint64_t>(id);
  static constexpr const char* PREFIXES[] = {"DL", "G", "F", "I", "EA", "OH", "SM", "K", "W", "N", "VE", "JA", "OK", "SP", "PA", "ON"};
  std::string call = PREFIXES[static_cast<std::size_t>(draw(r) * std::size(PREFIXES))];
  call += static_cast<char>('0' + static_cast<int>(draw(r) * 10));
  const int letters = 2 + static_cast<int>(draw(r) * 2);
  for (int i = 0; i < letters; ++i) call += static_cast<char>('A' + static_cast<int>(draw(r) * 26));
  const std::string text = draw(r) < 0.5 ? "CQ CQ DE " + call + " " + call + " K" : "TEST " + call + " " + call;
  Station st;
  const int side = draw(r) < 0.5 ? -1 : 1;
  // 60 to 399 Hz to either side, so QRM never sits right on the receiver's pitch.
  st.pitch_offset_hz = side * (60 + static_cast<int>(draw(r) * 340));
  st.wpm = 16 + static_cast<int>(draw(r) * 16);
  st.level_db = -15 + static_cast<int>(draw(r) * 15);
  st.fist.jitter = static_cast<int>(draw(r) * 15);
  const auto pause = static_cast<std::uint32_t>((0.5 + 4 * draw(r)) * FINE_UNITS_PER_SECOND);
  key(id, st, text, at + pause);
}

// QRM stations that have ended call again.
void keep_up(FineTime now) {
  if (!state.open) return;
  for (int q = 0; q < state.qrm; ++q) {
    const int id = QRM_FIRST + q;
    const Slot& slot = state.slots[static_cast<std::size_t>(id)];
    // A station silent for long gets one new call counted from now; calls it missed in between are
    // not made up.
    if (!slot.used || before(slot.end, now)) send_qrm(id, slot.used ? std::max(now, slot.end, [](FineTime a, FineTime b) { return before(a, b); }) : now);
  }
}

}  // namespace

void open() {
  const int seed = value(Setting::Seed);
  // A new band each time from the clock (the simulated machine's keeps
  // scenarios the same on every run).
  state.seed = seed != 0 ? static_cast<unsigned>(seed) : platform::clock().now();
  // Must be set before keep_up() below, which does nothing on a closed band.
  state.open = true;
  platform::speaker().band_conditions(conditions(state.seed));
  const int qrm = std::clamp(value(Setting::Qrm), 0, MAX_QRM);
  const FineTime now = platform::clock().now();
  // Opening an open band again with fewer QRM stations silences the surplus; the others finish the
  // call they are in.
  for (int q = qrm; q < state.qrm; ++q) {
    platform::speaker().band_stop(now, QRM_FIRST + q);
    state.slots[static_cast<std::size_t>(QRM_FIRST + q)] = {};
  }
  state.qrm = qrm;
  keep_up(now);
}

void close() {
  if (!state.open) return;
  const FineTime now = platform::clock().now();
  platform::speaker().band_stop(now, 0);
  for (Slot& s : state.slots) s = {};
  state.open = false;
  state.qrm = 0;
  platform::BandConditions off;
  platform::speaker().band_conditions(off);
}

bool is_open() { return state.open; }

// A valid replace takes that slot even in mid-sending; any other value takes the first free one.
// Answers 0, with nothing keyed, when all are busy.
StationId send(const Station& station, std::string_view text, FineTime at, StationId replace) {
  keep_up(at);
  int id = 0;
  if (replace >= 1 && replace <= MAX_STATIONS) {
    id = replace;
  } else {
    for (int i = 1; i <= MAX_STATIONS && id == 0; ++i) {
      const Slot& s = state.slots[static_cast<std::size_t>(i)];
      if (!s.used || before(s.end, at)) id = i;
    }
  }
  if (id == 0) return 0;
  key(id, station, text, at);
  return id;
}

bool sending(StationId id, FineTime now) {
  keep_up(now);
  if (id < 1 || id > MAX_STATIONS) return false;
  const Slot& s = state.slots[static_cast<std::size_t>(id)];
  // Also true before the first mark, when the sending was set for a later time.
  return s.used && before(now, s.end);
}

FineTime ends_at(StationId id) {
  if (id < 1 || id > MAX_STATIONS) return 0;
  return state.slots[static_cast<std::size_t>(id)].end;
}

// An id of 0 stops all callers. QRM is outside the loop's range and goes on.
void stop(StationId id, FineTime at) {
  for (int i = 1; i <= MAX_STATIONS; ++i) {
    if (id != 0 && i != id) continue;
    Slot& s = state.slots[static_cast<std::size_t>(i)];
    if (!s.used) continue;
    platform::speaker().band_stop(at, i);
    // The end is only ever brought forward, so a sending already over keeps its own end.
    if (before(at, s.end)) s.end = at;
  }
}

// Measured from 0 to the end of the last mark, without the fist's irregularities; a real sending
// may differ a little. An "E" at 20 wpm and weight 50 gives 60 ms.
std::uint32_t sending_length(const Station& station, std::string_view text) {
  const std::vector<platform::BandMark> marks = keying_of(station, text, 0, nullptr);
  return marks.empty() ? 0 : marks.back().off;
}

// Also sets the count of sends back to 0, which close() does not, so a fixed seed repeats the same
// band from here. The speaker is not told.
void band_to_start() { state = State{}; }

}  // namespace kesmo::band
