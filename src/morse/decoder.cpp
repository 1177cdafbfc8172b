#include "morse/decoder.h"

#include "morse/code_table.h"
#include "morse/sender.h"
#include "signal/fine_time.h"
#include "signal/tone.h"

namespace kesmo {
namespace {

constexpr std::int16_t UNSET = -1;
constexpr std::int16_t DOWN = 0;
constexpr std::int16_t UP = 1;

constexpr std::uint32_t PLACEHOLDER = 100'000'000;
constexpr std::uint32_t CAP = 1'000'000;  // entries this long never count as shortest
constexpr int QUEUE_SIZE = 140;
constexpr int MAX_SYMBOLS = 7;

constexpr DurationRing ring_with(std::uint32_t first_two) {
  DurationRing r{};
  for (auto& v : r) v = PLACEHOLDER;
  r[0] = r[1] = first_two;
  return r;
}

// Everything the decoder keeps; `state = {}` is the program's start.
struct State {
  std::int16_t key_state = UNSET;
  FineTime last_edge = 0;
  DurationRing marks = ring_with(120'000);
  DurationRing spaces = ring_with(60'000);
  std::int16_t mark_index = 0;
  std::int16_t space_index = 0;

  std::uint32_t threshold_a = 120'000;
  std::uint32_t threshold_s = 60'000;
  std::uint32_t threshold_b = 100'000;
  std::uint32_t threshold_c = 260'000;

  std::array<char, QUEUE_SIZE> queue{};
  std::int16_t write_index = 0;
  std::int16_t read_index = 0;
  bool character_in_progress = false;
  bool word_pending = false;
};

State state;

std::int16_t next_in_queue(std::int16_t i) { return static_cast<std::int16_t>(i + 1 == QUEUE_SIZE ? 0 : i + 1); }

// The two smallest entries below CAP, CAP standing in for any missing.
std::uint32_t two_shortest_sum(const DurationRing& ring) {
  std::uint32_t first = CAP, second = CAP;
  for (std::uint32_t v : ring) {
    std::uint32_t carried = v;
    if (v < first) {
      carried = first;
      first = v;
    }
    if (carried < second) second = carried;
  }
  return first + second;
}

void store(DurationRing& ring, std::int16_t& index, std::uint32_t value) {
  ring[static_cast<std::size_t>(index)] = value;
  index = static_cast<std::int16_t>(index + 1 == DECODER_RING_SIZE ? 0 : index + 1);
}

void update_c() { state.threshold_c = ((state.threshold_a + state.threshold_b) * 13) / 8; }

void record_mark(std::uint32_t length) {
  store(state.marks, state.mark_index, length);
  state.threshold_a = two_shortest_sum(state.marks);
  state.threshold_s = state.threshold_a;
  update_c();
}

void record_space(std::uint32_t length) {
  store(state.spaces, state.space_index, length);
  state.threshold_b = two_shortest_sum(state.spaces);
  update_c();
}

void queue_symbol(char symbol) {
  state.queue[static_cast<std::size_t>(state.write_index)] = symbol;
  state.write_index = next_in_queue(state.write_index);
  if (state.write_index == state.read_index) state.read_index = next_in_queue(state.read_index);  // full: drop the oldest
}

void end_character_after_pause(FineTime t) {
  if (state.character_in_progress && state.key_state == UP && t - state.last_edge >= state.threshold_b) {
    queue_symbol(' ');
    state.character_in_progress = false;
  }
}

// Whether the queue holds something a poll would act on at once: a blank,
// or a run too long to be a character.
bool queue_has_work() {
  int run = 0;
  for (std::int16_t i = state.read_index; i != state.write_index; i = next_in_queue(i)) {
    if (state.queue[static_cast<std::size_t>(i)] == ' ' || ++run == MAX_SYMBOLS) return true;
  }
  return false;
}

}  // namespace

void decoder_to_start() { state = {}; }

void key_up() {
  if (state.key_state == UP) return;
  const FineTime t = fine_time_now();
  const std::uint32_t length = t - state.last_edge;
  record_mark(length);
  {
    SignalTime stamp(t);
    signal_element_off();
  }
  if (state.key_state == DOWN) {
    queue_symbol(length < state.threshold_a ? '.' : '-');
    state.character_in_progress = true;
  }
  state.last_edge = t;
  state.key_state = UP;
}

void key_down() {
  if (state.key_state == DOWN) return;
  const FineTime t = fine_time_now();
  const std::uint32_t length = t - state.last_edge;
  record_space(length);
  {
    SignalTime stamp(t);
    signal_element_on(0);  // the sidetone takes the dah note
  }
  if (state.character_in_progress && state.key_state == UP && length >= state.threshold_b) {
    queue_symbol(' ');
    state.character_in_progress = false;
  }
  state.last_edge = t;
  state.key_state = DOWN;
}

void decoder_reset() { state.key_state = UNSET; }

int decoder_poll() {
  const FineTime t = fine_time_now();
  end_character_after_pause(t);

  char collected[MAX_SYMBOLS];
  int n = 0;
  std::int16_t scan = state.read_index;
  std::int16_t consumed = state.read_index;  // past thrown-away blanks
  while (scan != state.write_index && n < MAX_SYMBOLS) {
    const char c = state.queue[static_cast<std::size_t>(scan)];
    scan = next_in_queue(scan);
    collected[n++] = c;
    if (c == ' ') {
      if (n > 1) break;
      n = 0;  // a blank without elements: thrown away
      consumed = scan;
    }
  }

  if (n == MAX_SYMBOLS && collected[n - 1] != ' ') {
    state.read_index = scan;
    return 0;  // more than six elements without a gap
  }
  if (n == 0) {
    state.read_index = consumed;
    if (state.word_pending && state.key_state == UP && t - state.last_edge >= state.threshold_c) {
      state.word_pending = false;
      return ' ';
    }
    return -1;
  }
  if (collected[n - 1] != ' ') return -1;  // still being keyed
  state.read_index = scan;
  const std::uint8_t c = decode_pattern(std::string_view(collected, static_cast<std::size_t>(n)));
  if (c != 0) state.word_pending = true;
  return c;
}

bool decoder_next_deadline(FineTime& at) {
  if (queue_has_work()) {
    at = fine_time_now();
    return true;
  }
  if (state.key_state != UP) return false;
  if (state.character_in_progress) {
    at = state.last_edge + state.threshold_b;
    return true;
  }
  if (state.word_pending) {
    at = state.last_edge + state.threshold_c;
    return true;
  }
  return false;
}

std::uint32_t short_mark_sum() { return state.threshold_s; }
const DurationRing& mark_ring() { return state.marks; }
const DurationRing& space_ring() { return state.spaces; }
std::uint32_t dah_threshold() { return state.threshold_a; }
std::uint32_t character_gap_threshold() { return state.threshold_b; }
std::uint32_t word_gap_threshold() { return state.threshold_c; }

std::string decoder_pending_symbols() {
  std::string out;
  for (std::int16_t i = state.read_index; i != state.write_index; i = next_in_queue(i)) out += state.queue[static_cast<std::size_t>(i)];
  return out;
}

}  // namespace kesmo
