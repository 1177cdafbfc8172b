#include "morse/sender.h"

#include <string_view>

#include "base/fine_time.h"
#include "morse/code_table.h"
#include "morse/timing.h"
#include "signal/lines.h"

namespace kesmo {
namespace {

constexpr std::int16_t IDLE = 0;
constexpr std::int16_t FETCH = 1;
constexpr std::int16_t GAP = 2;

struct State {
  std::int16_t phase = IDLE;  // or the symbol being timed: '.', '-', ' ', '_'
  std::string_view pattern;
  std::size_t position = 0;
  FineTime element_start = 0;
  std::uint32_t element_length = 0;
  FineTime interval_start = 0;
  std::uint16_t interval_counts = 0;
  // Farnsworth gaps are no counts: their time is kept apart, so that the
  // correction measures the counts alone.
  std::uint32_t interval_fixed = 0;
  SenderStatistics last_interval;
  // The element that ended last ended on the schedule (not cut short by a
  // stop): the next one is due at its end.
  bool on_schedule = false;
};
State state;

// Installed once by the main loop; a reset of the sender keeps them.
ElementOnHook on_hook = nullptr;
ElementOffHook off_hook = nullptr;

// When a transition due at `due` happens: at `due` itself as long as the
// outputs can still place a change stamped with it (a pass may come early,
// as below, or a little late), so that the lateness of a pass never
// lengthens an element; a pass later than that starts from now.
FineTime on_time(FineTime due, FineTime now) {
  return static_cast<std::int32_t>(now - due) <= static_cast<std::int32_t>(signal_lateness_allowed()) ? due : now;
}

FineTime element_end() { return state.element_start + state.element_length; }

// The outputs take changes this long before their time and keep them until
// then: a transition is made that early, so that a pass kept waiting by a
// busy machine is still in time.
std::uint32_t lead() { return signal_lead_allowed(); }

// The element being timed is not yet over (less its lead).
bool still_running(FineTime now) {
  return static_cast<std::int32_t>(element_end() - now) > static_cast<std::int32_t>(lead());
}

// n counts of the length in use: the count sign-extended, modulo 2^32.
std::uint32_t counts_long(std::int16_t n) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(n)) * count_length();
}

void schedule(FineTime t, std::int16_t counts) {
  state.element_start = t;
  state.element_length = counts_long(counts);
  state.interval_counts = static_cast<std::uint16_t>(state.interval_counts + counts);
}

// A silence of its own length, beside the two element gaps around it.
void schedule_fixed(FineTime t, std::uint32_t whole, std::uint32_t around) {
  state.element_start = t;
  state.element_length = whole > around ? whole - around : 0;
  state.interval_fixed += state.element_length;
}

// Scales the count length by nominal / measured once an interval has run
// long enough, so that the real speed follows the chosen one. The interval
// is measured on the stamps, which is when the outputs really switch: only
// passes too late to keep the schedule make it longer than its counts.
void correct(FineTime t) {
  const std::int16_t speed = current_speed();
  if (correction_restart_pending() || 11 * speed > state.interval_counts) return;
  const std::uint32_t elapsed = t - state.interval_start - state.interval_fixed;
  std::uint32_t measured = elapsed / state.interval_counts;
  std::uint32_t current = count_length();
  std::uint32_t nominal = count_length_at_one_wpm() / static_cast<std::uint32_t>(speed);
  auto fits = [&] { return nominal == 0 || current * nominal / nominal == current; };
  while (!fits()) {
    nominal >>= 1;
    measured >>= 1;
    if (fits()) break;
    current >>= 1;
    measured >>= 1;
  }
  // A count can never have taken no time; and a length of 0 could never
  // grow back, since every later correction scales it.
  if (measured != 0) {
    const std::uint32_t corrected = current * nominal / measured;
    set_count_length(corrected != 0 ? corrected : 1);
  }
  state.last_interval = {state.interval_counts, elapsed};
  state.interval_start = t;
  state.interval_counts = 0;
  state.interval_fixed = 0;
}

}  // namespace

void sender_to_start() { state = {}; }

void set_signal_hooks(ElementOnHook on, ElementOffHook off) {
  on_hook = on;
  off_hook = off;
}

void signal_element_on(FineTime at, int kind, MarkSource source) {
  if (on_hook) on_hook(at, kind, source);
}

void signal_element_off(FineTime at, MarkSource source) {
  if (off_hook) off_hook(at, source);
}

int send_character(std::uint8_t ch) {
  if (state.phase != IDLE) return 0;
  const std::string_view p = pattern_of(ch);
  if (p.empty()) return -1;
  state.pattern = p;
  state.position = 0;
  state.phase = FETCH;
  return 1;
}

int sender_step() {
  const FineTime now = fine_time_now();
  switch (state.phase) {
    case IDLE: return 0;

    case FETCH: {
      const FineTime t = state.on_schedule ? on_time(element_end(), now) : now;
      state.on_schedule = true;
      if (correction_restart_pending()) {
        state.interval_start = t;
        state.interval_counts = 0;
        state.interval_fixed = 0;
        set_correction_restart(false);
      }
      if (state.position >= state.pattern.size()) {
        state.phase = IDLE;
        return 0;
      }
      const char symbol = state.pattern[state.position];
      state.phase = static_cast<std::int16_t>(static_cast<unsigned char>(symbol));
      const std::int16_t q = timing_count('q');
      switch (symbol) {
        case '.':
          signal_element_on(t, 1);
          schedule(t, timing_count('s'));
          break;
        case '-':
          schedule(t, timing_count('l'));
          signal_element_on(t, 0);
          break;
        case ' ': {
          if (farnsworth_spacing_in_force()) {
            schedule_fixed(t, gap_lengths().character, counts_long(static_cast<std::int16_t>(2 * q)));
            break;
          }
          const auto d = static_cast<std::int16_t>(timing_count('c') - 2 * q);
          schedule(t, d > 0 ? d : 0);
          break;
        }
        default: {  // '_'
          if (farnsworth_spacing_in_force()) {
            const GapLengths gaps = gap_lengths();
            schedule_fixed(t, gaps.word, 2 * gaps.character);
            break;
          }
          const auto d = static_cast<std::int16_t>(timing_count('w') - 2 * timing_count('c'));
          schedule(t, d > 0 ? d : 0);
          break;
        }
      }
      return 1;
    }

    case GAP: {
      if (still_running(now)) return 1;
      const FineTime t = on_time(element_end(), now);
      signal_element_off(t);
      state.phase = FETCH;
      ++state.position;
      state.element_start = t;
      state.element_length = 0;
      correct(t);
      return 1;
    }

    default: {  // a symbol is being timed
      if (still_running(now)) return 1;
      const FineTime t = on_time(element_end(), now);
      signal_element_off(t);
      state.phase = GAP;
      schedule(t, timing_count('q'));
      return 1;
    }
  }
}

void sender_stop() {
  const FineTime now = fine_time_now();
  // A change already handed over may lie ahead: the stop comes after it.
  const bool ahead = state.phase != IDLE && static_cast<std::int32_t>(state.element_start - now) > 0;
  const FineTime at = ahead ? state.element_start : now;
  state.phase = IDLE;
  state.on_schedule = false;
  signal_element_off(at);
  set_correction_restart(true);
}

bool sender_busy() { return state.phase != IDLE; }

bool sender_marks_ahead() {
  if (state.phase == IDLE) return false;
  // The pattern's last symbol is the blank that ends the character.
  const std::size_t last_mark = state.pattern.size() >= 2 ? state.pattern.size() - 2 : 0;
  return state.position < last_mark || (state.position == last_mark && state.phase != GAP);
}

bool sender_next_deadline(FineTime& at) {
  if (state.phase == IDLE) return false;
  const FineTime now = fine_time_now();
  if (state.phase == FETCH) {
    at = now;
    return true;
  }
  // A wake-up comes when the next transition is half the lead away and
  // makes every one within the lead: at 50 wpm two or three at a time,
  // each still handed over at least half the lead ahead.
  const FineTime makeable = element_end() - lead();
  at = static_cast<std::int32_t>(makeable - now) <= 0 ? makeable : makeable + lead() / 2;
  return true;
}

SenderStatistics sender_statistics() { return state.last_interval; }

}  // namespace kesmo
