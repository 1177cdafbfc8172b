/*
 * Runs the keyer as a small state machine over Idle, Mark and Gap, whose edges wait in a queue
 * until the caller takes them. The paddle, take and stop calls first run advance, which makes up
 * everything due by their time, each edge stamped with its scheduled time and not that of the
 * call. At the end of a gap, decide reads the memories and the contacts and either starts the next
 * element or falls idle. The straight key goes past all this and queues an edge when its contact
 * changes.
 */
#include "morse/keyer.h"

#include <algorithm>
#include <utility>

namespace kesmo {
namespace {

using Phase = Keyer::Phase;

// The sign of the 32-bit difference gives the order, so it holds across a wrap while the times lie
// less than 2^31 units apart: at 5 against until 0xFFFFFFFE the difference is 7, not yet due.
bool due(FineTime at, FineTime until) { return static_cast<std::int32_t>(at - until) <= 0; }

std::uint32_t mark_units(const Keyer& k, int kind) {
  // At least one unit, as for the gap: with lengths of 0 and a paddle held, phase_end would stand
  // still and advance would never leave its loop.
  return std::max<std::uint32_t>(1, kind == KEYER_DIT ? k.timing.dit_units : k.timing.dah_units);
}

bool& memory(Keyer& k, int kind) { return kind == KEYER_DIT ? k.dit_memory : k.dah_memory; }
bool paddle_down(const Keyer& k, int kind) { return kind == KEYER_DIT ? k.dit_down : k.dah_down; }
int other(int kind) { return kind == KEYER_DIT ? KEYER_DAH : KEYER_DIT; }

void start_element(Keyer& k, int kind, FineTime at) {
  k.edges.push_back({at, true, kind});
  k.phase = Phase::Mark;
  k.element = kind;
  k.phase_end = at + mark_units(k, kind);
  memory(k, kind) = false;
  // In B the other paddle counts for the whole element, also when it was
  // already held as the element began (a squeeze in progress).
  if (k.mode == KeyerMode::IambicB && paddle_down(k, other(kind))) memory(k, other(kind)) = true;
}

// What follows a gap: the other element when it is wanted (alternation),
// else the same one again, else nothing.
void decide(Keyer& k, FineTime at) {
  const bool want_dit = k.dit_memory || k.dit_down;
  const bool want_dah = k.dah_memory || k.dah_down;
  const bool want_other = k.element == KEYER_DIT ? want_dah : want_dit;
  const bool want_same = k.element == KEYER_DIT ? want_dit : want_dah;
  if (want_other)
    start_element(k, other(k.element), at);
  else if (want_same)
    start_element(k, k.element, at);
  else
    k.phase = Phase::Idle;
}

// Makes every edge and decision due up to `until`, in time order.
void advance(Keyer& k, FineTime until) {
  while (k.phase != Phase::Idle && due(k.phase_end, until)) {
    const FineTime at = k.phase_end;
    if (k.phase == Phase::Mark) {
      k.edges.push_back({at, false, k.element});
      k.phase = Phase::Gap;
      k.phase_end = at + std::max<std::uint32_t>(1, k.timing.gap_units);
    } else {
      decide(k, at);
    }
  }
}

}  // namespace

KeyerTiming keyer_timing(std::int16_t s, std::int16_t l, std::int16_t q, std::uint32_t count_units) {
  const auto times = [count_units](std::int16_t n) {
    // A negative count is sign-extended before the unsigned product: -1 at 1000 units gives 2^32 -
    // 1000.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(n)) * count_units;
  };
  return {times(s), times(l), times(q)};
}

void keyer_set_timing(Keyer& keyer, const KeyerTiming& timing) { keyer.timing = timing; }

void keyer_set_mode(Keyer& keyer, KeyerMode mode, FineTime at) {
  // The stop comes before the new mode is stored, so elements still due up to `at` are made by the
  // old mode's rules.
  keyer_stop(keyer, at);
  keyer.mode = mode;
}

void keyer_paddles(Keyer& k, FineTime at, bool dit_down, bool dah_down) {
  // Must run before the contacts are replaced: a gap that ended by `at` is decided with the
  // paddles as they were then.
  advance(k, at);
  const bool dit_pressed = dit_down && !k.dit_down;
  const bool dah_pressed = dah_down && !k.dah_down;
  k.dit_down = dit_down;
  k.dah_down = dah_down;

  if (k.mode == KeyerMode::Straight) {
    const bool on = dit_down || dah_down;
    if (on != k.straight_on) k.edges.push_back({at, on, KEYER_DAH});
    k.straight_on = on;
    return;
  }

  if (dit_pressed) k.dit_memory = true;
  if (dah_pressed) k.dah_memory = true;
  if (k.phase == Phase::Idle) {
    // Both pressed in the same instant: the dit first, the dah remembered.
    if (k.dit_memory)
      start_element(k, KEYER_DIT, at);
    else if (k.dah_memory)
      start_element(k, KEYER_DAH, at);
  } else if (k.mode == KeyerMode::IambicB && paddle_down(k, other(k.element))) {
    memory(k, other(k.element)) = true;
  }
}

bool keyer_take_edge(Keyer& keyer, FineTime now, KeyerEdge& edge) {
  advance(keyer, now);
  // A paddle change or stop may have queued an edge later than `now`, which has to wait.
  if (keyer.edges.empty() || !due(keyer.edges.front().at, now)) return false;
  edge = keyer.edges.front();
  keyer.edges.pop_front();
  return true;
}

bool keyer_next_deadline(const Keyer& keyer, FineTime& at) {
  if (!keyer.edges.empty()) {
    at = keyer.edges.front().at;
    return true;
  }
  if (keyer.phase == Phase::Idle) return false;
  at = keyer.phase_end;
  return true;
}

void keyer_stop(Keyer& k, FineTime at) {
  advance(k, at);
  // After advance a running mark would end later than `at`, so it is cut short here.
  if (k.phase == Phase::Mark) k.edges.push_back({at, false, k.element});
  if (k.straight_on) k.edges.push_back({at, false, KEYER_DAH});
  k.phase = Phase::Idle;
  k.straight_on = false;
  k.dit_memory = false;
  k.dah_memory = false;
}

void keyer_reset(Keyer& keyer, bool dit_down, bool dah_down) {
  // The queue goes too, and unlike keyer_stop this adds no closing edge for a mark whose start was
  // already taken.
  Keyer fresh;
  fresh.mode = keyer.mode;
  fresh.timing = keyer.timing;
  fresh.dit_down = dit_down;
  fresh.dah_down = dah_down;
  keyer = std::move(fresh);
}

bool keyer_busy(const Keyer& keyer) { return keyer.phase != Phase::Idle || keyer.straight_on || !keyer.edges.empty(); }

}  // namespace kesmo
