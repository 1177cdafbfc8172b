#include "morse/decoder.h"

#include <algorithm>
#include <span>
#include <utility>

#include "morse/code_table.h"
#include "morse/timing.h"
#include "morse/two_clusters.h"

namespace kesmo {
namespace {

constexpr std::int16_t UNSET = -1;
constexpr std::int16_t DOWN = 0;
constexpr std::int16_t UP = 1;

constexpr std::uint32_t PLACEHOLDER = 100'000'000;  // a ring entry not yet keyed
constexpr int QUEUE_SIZE = 140;
constexpr int MAX_SYMBOLS = 7;
constexpr int OUTBOX_SIZE = 64;
constexpr int MARK_LOG = 64;
constexpr int DELIVERED_LOG = 32;
// Read again after a slowing down: at most this many characters back,
// those whose marks and gaps inside are long enough for the new speed
// (/256 of its dit and gap inside a character).
constexpr int MOST_TAKEN_BACK = 24;
constexpr std::uint32_t SLOW_MARK = 154;  // 0.6
constexpr std::uint32_t SLOW_GAP = 192;   // 0.75

struct LoggedMark {
  std::uint32_t length = 0;
  std::uint32_t gap = 0;
  char kind = 0;  // a keyer's '.' or '-', HELD_SYMBOL, or 0 for a timed mark
};

// Something a poll hands out, and how many marks it was made of.
struct Output {
  int code = 0;
  std::int16_t marks = 0;
};
// Queued for a held key: no pattern has it.
constexpr char HELD_SYMBOL = '=';
// Inside a run too long for one character, gaps this much longer (/256)
// than the rest are where the letters were meant to part.
constexpr std::uint32_t RUN_GAPS_APART = 346;  // 1.35
// Gaps after characters at most this much (/256) longer than those inside
// one: a hand that runs letters together.
constexpr std::uint32_t RUN_TOGETHER_RATIO = 563;  // 2.2

// How much of the operator's recent keying the thresholds follow: few
// enough marks and spaces that a change of speed is followed within about a
// word, and as many character ends as hold a few word gaps.
constexpr int MARK_WINDOW = 16;
constexpr int SPACE_WINDOW = 12;
constexpr int GAP_HISTORY = 24;
// Groups closer than this (/256) are one group: dits alone, or dahs alone.
constexpr std::uint32_t MARK_GROUPS_APART = 410;   // 1.6
constexpr std::uint32_t SPACE_GROUPS_APART = 384;  // 1.5
// Gaps after characters and after words can be as close as 3 and 5 dits.
constexpr std::uint32_t GAP_GROUPS_APART = 352;  // 1.375
constexpr std::uint32_t GAP_WIDTH = 282;         // 1.1
constexpr std::size_t FEW_GAPS = 6;
// A mark at least this far above the dits (and at most 0.8 of a dah)
// lies between the groups.
constexpr std::uint32_t BETWEEN_DITS = 461;  // 1.8
// This many marks in a row between the groups are a change of speed.
constexpr std::int16_t BETWEEN_RUN = 3;
// A dit and the gap after it this much longer than before, then a dah far
// beyond the old ones: a slowing down at once.
constexpr std::uint32_t SLOWER_DIT = 346;  // 1.35
// Marks this much longer than a dah show a slowing down sooner: jitter
// never makes them (one alone may be a slip of the hand).
constexpr std::uint32_t BEYOND_DAHS = 371;  // 1.45
constexpr std::int16_t BEYOND_RUN = 2;
// The pause after a character made of such marks is a word space only at
// 1.25 C: at the old speed it may look like one.
constexpr std::uint32_t HELD_WORD_GAP = 320;
// Character gaps all within 1.25 of each other are even, and a word gap
// is at least 1.45 times their median.
constexpr std::uint32_t EVEN_GAPS_APART = 320;
constexpr std::size_t EVEN_GAPS = 3;  // that many at least
constexpr std::uint32_t ABOVE_EVEN_GAPS = 371;
constexpr std::uint32_t FEW_GAPS_APART = 512;  // 2
// A space this many element gaps long is a pause, not a gap the operator
// means: it does not move the word threshold.
constexpr std::uint32_t PAUSE_GAPS = 40;

constexpr DurationRing placeholders() {
  DurationRing r{};
  for (auto& v : r) v = PLACEHOLDER;
  return r;
}

// A mark longer than this many dahs is a key held down, not keying.
constexpr std::uint32_t HELD_DAHS = 4;

}  // namespace

// Everything a decoder keeps; `{}` is its start.
struct DecoderState {
  std::int16_t key_state = UNSET;
  FineTime last_edge = 0;
  DurationRing marks = placeholders();
  DurationRing spaces = placeholders();
  RingEntries mark_kinds{};  // all RING_UNKEYED
  RingEntries space_kinds{};
  std::int16_t characters_read = 0;  // characters decoded, up to a few hundred
  std::int16_t mark_index = 0;
  std::int16_t space_index = 0;
  std::int16_t mark_count = 0;  // entries keyed so far, at most 30
  std::int16_t space_count = 0;

  // Until the first mark and space, the thresholds follow the sending speed.
  std::uint32_t threshold_a = 0;
  std::uint32_t threshold_s = 0;
  std::uint32_t threshold_b = 0;
  std::uint32_t threshold_c = 0;

  // The operator's rhythm: the dit, the dah-to-dit ratio, the gap inside
  // a character, and the gaps after a character and after a word as
  // multiples of it (/256).
  std::uint32_t dit = 0;
  std::uint32_t dah_ratio = 3 * 256;
  std::uint32_t element_gap = 0;
  std::uint32_t character_ratio = 3 * 256;
  std::uint32_t word_ratio = 0;
  // Until the gaps are even or have shown two kinds, C stays at least
  // this (from the sending speed's counts), whatever the element gap.
  std::uint32_t first_c = 0;
  // The start's C and dit: until words are seen C follows the operator's
  // dit, whatever the sending speed.
  std::uint32_t start_c = 0, start_dit = 1, start_b = 0, start_gap = 0;
  std::array<std::uint32_t, GAP_HISTORY> gaps{};  // gaps that ended a character, /256 element gaps
  std::int16_t gap_index = 0;
  std::int16_t gap_count = 0;
  bool words_seen = false;  // the gaps have shown two kinds
  // The operator's gaps after characters, as a multiple of those inside
  // one (/256), once the spaces have parted into the two; 0 before.
  std::uint32_t parted_ratio = 0;

  // The character being keyed: where its elements wait in the queue, their
  // lengths (0 for a keyer's element, whose kind is known), and how long a
  // gap inside it may be.
  std::array<std::int16_t, MAX_SYMBOLS> element_at{};
  std::array<std::uint32_t, MAX_SYMBOLS> element_length{};
  std::int16_t elements = 0;
  std::uint32_t held_b = 0;
  // Floors the caller sets for B and C (0: none), kept through to_start.
  std::uint32_t least_b = 0, least_c = 0;
  std::int16_t between_run = 0;  // marks in a row between the groups
  std::uint32_t run_dit = 0, run_dah = 0, run_gap = 0;
  // Marks and spaces keyed since the operator last slowed down: only they
  // say where the groups lie now.
  std::int16_t marks_since = DECODER_RING_SIZE;
  std::int16_t spaces_since = DECODER_RING_SIZE;
  std::int16_t character_between = 0;  // marks of the character being keyed between the groups
  bool word_held = false;              // the last character had such marks only

  std::array<char, QUEUE_SIZE> queue{};
  // For each element queued, the gap that followed it inside its run.
  std::array<std::uint32_t, QUEUE_SIZE> gap_after{};
  // Decoded characters not yet handed out: a run of letters keyed close
  // together gives several at once.
  std::array<Output, OUTBOX_SIZE> outbox{};
  std::int16_t outbox_count = 0;

  // The latest marks, each with the gap after it (0 while none has
  // ended), and what was handed out of them: to read them again.
  std::array<LoggedMark, MARK_LOG> mark_log{};
  std::int16_t logged = 0;  // entries in use, the newest last
  std::array<Output, DELIVERED_LOG> delivered{};
  std::int16_t delivered_count = 0;
  bool corrections = true;
  std::int16_t write_index = 0;
  std::int16_t read_index = 0;
  bool character_in_progress = false;
  bool word_pending = false;
};

namespace {

std::int16_t next_in_queue(std::int16_t i) { return static_cast<std::int16_t>(i + 1 == QUEUE_SIZE ? 0 : i + 1); }

std::uint32_t geometric_mean(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>(isqrt(a * b)); }
std::uint32_t times_q8(std::uint32_t v, std::uint32_t q8) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * q8) >> 8);
}

// Marks in a row between the dits and the dahs: the operator has slowed
// down and these are the new dits. Everything scales with them, and what
// was keyed before has no say in the groups any more.
void slowed_down(DecoderState& state, std::uint32_t dit) {
  const std::uint64_t old_dit = std::max<std::uint32_t>(state.run_dit, 1);
  auto scaled = [&](std::uint32_t v) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) * dit / old_dit);
  };
  state.dit = dit;
  state.threshold_a = geometric_mean(dit, times_q8(dit, state.dah_ratio));
  state.threshold_s = 2 * dit;
  state.element_gap = std::max<std::uint32_t>(scaled(state.element_gap), 1);
  state.threshold_b = scaled(state.threshold_b);
  state.marks_since = static_cast<std::int16_t>(state.between_run - 1);  // the run, this mark still to come
  state.spaces_since = 0;
  state.between_run = 0;
  state.first_c = scaled(state.first_c);
  state.threshold_c = std::max({times_q8(state.element_gap, state.word_ratio), state.first_c, state.threshold_b + 1});
}

// B for the character being keyed.
std::uint32_t character_b(DecoderState& state) { return std::max({state.threshold_b, state.held_b, state.least_b}); }

// C as the word spaces are judged by, never below the caller's floor.
std::uint32_t floored_c(const DecoderState& state) { return std::max(state.threshold_c, state.least_c); }

// C for the pause after the last character.
std::uint32_t word_c(DecoderState& state) {
  return state.word_held ? times_q8(floored_c(state), HELD_WORD_GAP) : floored_c(state);
}

void update_c(DecoderState& state) {
  state.threshold_c = std::max({times_q8(state.element_gap, state.word_ratio), state.first_c, state.threshold_b + 1});
}

// The start: the thresholds of the starting timing, where the operator
// practises. Followed until the operator's own keying replaces it.
void start_from(DecoderState& state, const DecoderTiming& timing) {
  const std::uint32_t dit = std::max<std::uint32_t>(timing.dit, 1), dah = timing.dah;
  const std::uint32_t inside = std::max<std::uint32_t>(timing.element_gap, 1);
  const std::uint32_t after = timing.character_gap, word = timing.word_gap;
  state.dit = dit;
  state.dah_ratio = static_cast<std::uint32_t>(static_cast<std::uint64_t>(dah) * 256 / dit);
  state.threshold_a = geometric_mean(dit, dah);
  state.threshold_s = 2 * dit;
  state.element_gap = inside;
  state.character_ratio = static_cast<std::uint32_t>(static_cast<std::uint64_t>(after) * 256 / inside);
  // C starts well above the character gap: a learner's first gaps after
  // letters spread widely; short word gaps bring it down (below).
  state.first_c = after + (word > after ? (word - after) * 3 / 5 : 0);
  state.start_c = state.first_c;
  state.start_dit = dit;
  state.word_ratio = 0;
  state.threshold_b = geometric_mean(inside, after);
  state.start_b = state.threshold_b;
  state.start_gap = inside;
  update_c(state);
}

// The latest `window` entries to learn from among the last `count` of a
// ring, sorted.
std::span<std::uint32_t> latest(const DurationRing& ring, const RingEntries& kinds, std::int16_t index,
                                std::int16_t count, int window, std::array<std::uint32_t, DECODER_RING_SIZE>& out) {
  int n = 0;
  for (int i = 0; i < count && n < window; ++i) {
    const auto at = static_cast<std::size_t>((index - 1 - i + 2 * DECODER_RING_SIZE) % DECODER_RING_SIZE);
    if (kinds[at] == RING_KEYED) out[static_cast<std::size_t>(n++)] = std::max<std::uint32_t>(ring[at], 1);
  }
  std::sort(out.begin(), out.begin() + n);
  return {out.data(), static_cast<std::size_t>(n)};
}

void store(DurationRing& ring, RingEntries& kinds, std::int16_t& index, std::int16_t& count, std::uint32_t value,
           std::uint8_t kind) {
  ring[static_cast<std::size_t>(index)] = value;
  kinds[static_cast<std::size_t>(index)] = kind;
  index = static_cast<std::int16_t>(index + 1 == DECODER_RING_SIZE ? 0 : index + 1);
  if (count < DECODER_RING_SIZE) ++count;
}

void record_mark(DecoderState& state, std::uint32_t length, bool held, bool known) {
  store(state.marks, state.mark_kinds, state.mark_index, state.mark_count, length, held ? RING_HELD : RING_KEYED);
  if (state.marks_since < DECODER_RING_SIZE) ++state.marks_since;
  if (held) return;  // far outside the operator's range: nothing to learn from
  std::array<std::uint32_t, DECODER_RING_SIZE> buffer;
  const auto marks = latest(state.marks, state.mark_kinds, state.mark_index,
                            std::min(state.mark_count, state.marks_since), MARK_WINDOW, buffer);
  if (marks.empty()) return;
  const TwoClusters groups = two_clusters(marks, MARK_GROUPS_APART);
  if (groups.found) {
    state.dit = groups.short_median;
    state.dah_ratio = static_cast<std::uint32_t>(static_cast<std::uint64_t>(groups.long_median) * 256 / state.dit);
    state.threshold_a = groups.boundary;
  } else {
    // One kind of mark only: dits or dahs, by the threshold so far.
    const std::uint32_t median = marks[(marks.size() - 1) / 2];
    const std::uint32_t dah_ratio = std::max<std::uint32_t>(state.dah_ratio, 512);
    state.dit = median < state.threshold_a
                    ? median
                    : static_cast<std::uint32_t>(static_cast<std::uint64_t>(median) * 256 / dah_ratio);
    state.dit = std::max<std::uint32_t>(state.dit, 1);
    state.threshold_a = geometric_mean(state.dit, times_q8(state.dit, dah_ratio));
  }
  state.threshold_s = 2 * state.dit;
  auto as_keyed = [&](std::uint32_t v) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) * state.dit / state.start_dit);
  };
  // A keyer's marks are timed from the sending speed: nothing to follow.
  if (known) return;
  if (state.space_count == 0) {
    // No gap keyed yet: the first one is judged at the operator's speed.
    state.element_gap = std::max<std::uint32_t>(as_keyed(state.start_gap), 1);
    state.threshold_b = as_keyed(state.start_b);
  }
  if (state.first_c != 0 && !state.words_seen) {
    state.first_c = as_keyed(state.start_c);
    update_c(state);
  }
}

// A gap that ended a character, as a multiple of the gap inside one: the
// word threshold goes between the operator's own character and word gaps.
// A pause far beyond any word gap says nothing of them.
void learn_character_gap(DecoderState& state, std::uint32_t length) {
  if (length / PAUSE_GAPS >= state.element_gap) return;
  // A pause counts as no longer than twice the word threshold: one long
  // pause must not lift C over the word gaps that follow.
  length = std::min(length, 2 * state.threshold_c);
  // What already read as a word space is no gap after a character.
  const std::uint64_t word_ratio_now = static_cast<std::uint64_t>(state.threshold_c) * 256 / state.element_gap;
  state.gaps[static_cast<std::size_t>(state.gap_index)] =
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(length) * 256 / state.element_gap);
  state.gap_index = static_cast<std::int16_t>((state.gap_index + 1) % GAP_HISTORY);
  if (state.gap_count < GAP_HISTORY) ++state.gap_count;
  std::array<std::uint32_t, GAP_HISTORY> sorted{};
  const auto n = static_cast<std::size_t>(state.gap_count);
  std::copy_n(state.gaps.begin(), n, sorted.begin());
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
  const std::span<const std::uint32_t> gaps(sorted.data(), n);
  // Word gaps are fewer than character gaps; a few gaps alone must be far
  // apart to be two kinds, not the spread of one.
  const TwoClusters kinds = widest_gap(gaps, GAP_GROUPS_APART, GAP_WIDTH);
  const bool clear = n >= FEW_GAPS || static_cast<std::uint64_t>(kinds.long_median) * 256 >=
                                          static_cast<std::uint64_t>(kinds.short_median) * FEW_GAPS_APART;
  if (kinds.found && clear) {
    state.character_ratio = kinds.short_median;
    state.word_ratio = kinds.boundary;
    state.first_c = 0;
    state.words_seen = true;
  } else if (!state.words_seen) {
    // Character gaps only so far (those below the word threshold): the
    // word threshold stays above them.
    const std::size_t m =
        static_cast<std::size_t>(std::lower_bound(gaps.begin(), gaps.end(), word_ratio_now) - gaps.begin());
    if (m == 0) return;
    const std::span<const std::uint32_t> characters = gaps.first(m);
    state.character_ratio = characters[(m - 1) / 2];
    // Gaps this even are a steady hand's: its word gaps may be short, so
    // C may come down from its start towards them.
    const bool even = m >= EVEN_GAPS && static_cast<std::uint64_t>(characters[m - 1]) * 256 <=
                                            static_cast<std::uint64_t>(characters[0]) * EVEN_GAPS_APART;
    const std::uint32_t above_all = characters[m - 1] + characters[m - 1] / 4;
    state.word_ratio = even ? std::max(above_all, times_q8(characters[(m - 1) / 2], ABOVE_EVEN_GAPS))
                            : std::max(state.word_ratio, above_all);
    if (even) state.first_c = 0;
  }
}

void record_space(DecoderState& state, std::uint32_t length) {
  const std::uint32_t b_before = character_b(state);
  store(state.spaces, state.space_kinds, state.space_index, state.space_count, length, RING_KEYED);
  // The gaps inside and after characters part the latest spaces; pauses
  // have no say in that.
  std::array<std::uint32_t, DECODER_RING_SIZE> buffer;
  if (state.spaces_since < DECODER_RING_SIZE) ++state.spaces_since;
  auto spaces = latest(state.spaces, state.space_kinds, state.space_index,
                       std::min(state.space_count, state.spaces_since), SPACE_WINDOW, buffer);
  // Word gaps and pauses are no gap inside or after a character: left in,
  // they would be the long group, and letters run close together would
  // read as one.
  spaces = spaces.first(
      static_cast<std::size_t>(std::lower_bound(spaces.begin(), spaces.end(), floored_c(state)) - spaces.begin()));
  const TwoClusters groups = two_clusters(spaces, SPACE_GROUPS_APART);
  if (groups.found) {
    state.element_gap = groups.short_median;
    state.threshold_b = groups.boundary;
    state.parted_ratio =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(groups.long_median) * 256 / groups.short_median);
  } else if (!spaces.empty() &&
             (spaces[(spaces.size() - 1) / 2] < b_before ||
              static_cast<std::uint64_t>(spaces[(spaces.size() - 1) / 2]) * 2 < std::uint64_t{state.dit} * 3)) {
    // Gaps inside characters only so far: shorter than B, or (keyed
    // slower than the sending speed) no longer than the operator's dits.
    state.element_gap = spaces[(spaces.size() - 1) / 2];
    state.threshold_b = geometric_mean(state.element_gap, times_q8(state.element_gap, state.character_ratio));
  }
  state.element_gap = std::max<std::uint32_t>(state.element_gap, 1);

  if (length >= character_b(state)) learn_character_gap(state, length);
  update_c(state);
}

void queue_symbol(DecoderState& state, char symbol) {
  state.queue[static_cast<std::size_t>(state.write_index)] = symbol;
  state.gap_after[static_cast<std::size_t>(state.write_index)] = 0;  // until the next mark begins
  state.write_index = next_in_queue(state.write_index);
  if (state.write_index == state.read_index)
    state.read_index = next_in_queue(state.read_index);  // full: drop the oldest
}

// A character's own marks, when they fall in two groups, say which are
// its dits and which its dahs, whatever the threshold made of them: a
// change of speed moves them all across A together.
void classify_character(DecoderState& state) {
  const auto n = static_cast<std::size_t>(state.elements);
  if (n < 2 || n > MAX_SYMBOLS - 1) return;
  std::array<std::uint32_t, MAX_SYMBOLS> sorted{};
  for (std::size_t i = 0; i < n; ++i) {
    if (state.element_length[i] == 0) return;  // a keyer's: the kinds are known
    sorted[i] = state.element_length[i];
  }
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
  std::size_t split = 0;
  std::uint64_t widest = 0;  // the widest step between neighbours, /256
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint64_t step = static_cast<std::uint64_t>(sorted[i]) * 256 / sorted[i - 1];
    if (step > widest) widest = step, split = i;
  }
  if (widest < MARK_GROUPS_APART) return;
  for (std::size_t i = 0; i < n; ++i)
    state.queue[static_cast<std::size_t>(state.element_at[i])] = state.element_length[i] < sorted[split] ? '.' : '-';
}

void end_character(DecoderState& state) {
  classify_character(state);
  state.word_held = state.character_between > 0 && state.character_between == state.elements;
  state.character_between = 0;
  queue_symbol(state, ' ');
  state.character_in_progress = false;
  state.elements = 0;
  state.held_b = 0;
}

void end_character_after_pause(DecoderState& state, FineTime t) {
  if (state.character_in_progress && state.key_state == UP && t - state.last_edge >= character_b(state))
    end_character(state);
}

// Whether the queue holds something a poll would act on at once: a blank,
// or a run too long to be a character.
bool queue_has_work(DecoderState& state) {
  for (std::int16_t i = state.read_index; i != state.write_index; i = next_in_queue(i)) {
    if (state.queue[static_cast<std::size_t>(i)] == ' ') return true;
  }
  return false;
}

void to_outbox(DecoderState& state, int c, int marks) {
  if (state.outbox_count < OUTBOX_SIZE)
    state.outbox[static_cast<std::size_t>(state.outbox_count++)] = {c, static_cast<std::int16_t>(marks)};
}

Output from_outbox(DecoderState& state) {
  const Output o = state.outbox[0];
  std::copy(state.outbox.begin() + 1, state.outbox.begin() + state.outbox_count, state.outbox.begin());
  --state.outbox_count;
  if (o.code > DECODER_TAKE_BACK) {
    if (state.delivered_count == DELIVERED_LOG) {
      std::copy(state.delivered.begin() + 1, state.delivered.end(), state.delivered.begin());
      --state.delivered_count;
    }
    state.delivered[static_cast<std::size_t>(state.delivered_count++)] = o;
  }
  return o;
}

void log_mark(DecoderState& state, std::uint32_t length, char kind) {
  if (state.logged == MARK_LOG) {
    std::copy(state.mark_log.begin() + 1, state.mark_log.end(), state.mark_log.begin());
    --state.logged;
  }
  state.mark_log[static_cast<std::size_t>(state.logged++)] = {std::max<std::uint32_t>(length, 1), 0, kind};
}

// One character's elements: its character, or 0 when no character has
// the pattern or it is longer than any.
int decode_elements(const char* symbols, int n) {
  if (n < 1 || n > MAX_SYMBOLS - 1) return 0;
  char text[MAX_SYMBOLS + 1];
  std::copy_n(symbols, n, text);
  text[n] = ' ';
  return decode_pattern(std::string_view(text, static_cast<std::size_t>(n + 1)));
}

// A character that reads as one, though one gap inside it stands out: at
// least half as long again as a gap inside a character, 1.4 times every
// other gap in it, with characters on both sides: letters keyed close
// together before the gaps were learnt (or where B is high). Where it
// parts, or -1.
int two_letters_run_together(DecoderState& state, const char* symbols, const std::uint32_t* gaps, int n) {
  // A hand whose letter gaps are known to be wide keys no letters together.
  if (n < 3 || state.parted_ratio > RUN_TOGETHER_RATIO) return -1;
  int longest = 0;
  std::uint32_t others = 0;
  for (int i = 1; i + 1 < n; ++i)
    if (gaps[i] > gaps[longest]) longest = i;
  for (int i = 0; i + 1 < n; ++i)
    if (i != longest) others = std::max(others, gaps[i]);
  const std::uint64_t g = gaps[longest];
  const bool apart = g * 2 >= std::uint64_t{state.element_gap} * 3 && g * 5 >= std::uint64_t{others} * 7 &&
                     decode_elements(symbols, longest + 1) != 0 &&
                     decode_elements(symbols + longest + 1, n - longest - 1) != 0;
  return apart ? longest : -1;
}

// A run of elements too long for one character, or one that no character
// has: letters keyed closer together than the gaps so far had it. Where
// some of its gaps stand out from the rest, the letters part there (and
// the gaps after characters are learnt to be that short); a run of even
// gaps is no character at all, never a letter made of its last elements.
void decode_run_apart(DecoderState& state, const char* symbols, const std::uint32_t* gaps, int n) {
  std::array<std::uint32_t, QUEUE_SIZE> sorted{};
  std::copy_n(gaps, n - 1, sorted.begin());
  std::sort(sorted.begin(), sorted.begin() + (n - 1));
  const TwoClusters kinds =
      two_clusters(std::span<const std::uint32_t>(sorted.data(), static_cast<std::size_t>(n - 1)), RUN_GAPS_APART);
  if (!kinds.found) {
    to_outbox(state, 0, n);
    return;
  }
  int start = 0;
  for (int i = 0; i < n; ++i) {
    if (i + 1 < n && gaps[i] < kinds.boundary) continue;
    to_outbox(state, decode_elements(symbols + start, i + 1 - start), i + 1 - start);
    start = i + 1;
  }
  state.threshold_b = std::min(state.threshold_b, kinds.boundary);
  for (int i = 0; i + 1 < n; ++i)
    if (gaps[i] >= kinds.boundary) learn_character_gap(state, gaps[i]);
  update_c(state);
}

// Whether a character's marks (the `n` logged from `first` on) fit the new
// speed: none shorter than most of its dit, no gap inside it far shorter
// than its gap inside a character, and none keyed by a keyer.
bool fits_new_speed(DecoderState& state, int first, int n) {
  for (int i = first; i < first + n; ++i) {
    const LoggedMark& m = state.mark_log[static_cast<std::size_t>(i)];
    if (m.kind == '.' || m.kind == '-') return false;
    if (m.kind != HELD_SYMBOL &&
        static_cast<std::uint64_t>(m.length) * 256 < static_cast<std::uint64_t>(state.dit) * SLOW_MARK)
      return false;
    if (i + 1 < first + n &&
        static_cast<std::uint64_t>(m.gap) * 256 < static_cast<std::uint64_t>(state.element_gap) * SLOW_GAP)
      return false;
  }
  return true;
}

// The operator has just been found to have slowed down: the characters
// of the word keyed at the new speed were read at the old one. They are
// read again with the new thresholds, and when that differs from what was
// handed out, the poll takes those back and hands out the new reading.
// The character being keyed goes on from its elements read again.
void read_again_after_slowing(DecoderState& state) {
  if (!state.corrections) return;
  int pending = 0;  // marks not yet handed out
  for (std::int16_t i = state.read_index; i != state.write_index; i = next_in_queue(i))
    pending += state.queue[static_cast<std::size_t>(i)] != ' ';
  for (int i = 0; i < state.outbox_count; ++i) {
    if (state.outbox[static_cast<std::size_t>(i)].code <= DECODER_TAKE_BACK) return;  // a correction still going out
    pending += state.outbox[static_cast<std::size_t>(i)].marks;
  }
  if (pending > state.logged) return;
  // Back over what was handed out, word by word as it was handed out, as
  // far as it fits the new speed: a word with a character that does not
  // fit was keyed at the old speed, and it stays with the space after it.
  int region = 0, region_marks = 0;  // handed-out entries and their marks
  int entries = 0, marks = 0, taken = 0;
  bool all_fit = true;
  for (int k = state.delivered_count - 1; k >= 0; --k) {
    const Output& o = state.delivered[static_cast<std::size_t>(k)];
    const int first = state.logged - pending - marks - o.marks;
    if (o.code == ' ') {
      region = entries, region_marks = marks;
    } else if (first < 0 || taken == MOST_TAKEN_BACK || !fits_new_speed(state, first, o.marks)) {
      all_fit = false;
      break;
    }
    ++entries;
    marks += o.marks;
    ++taken;
  }
  if (all_fit) {
    // Everything handed out fits: all but the word spaces before it.
    region = entries, region_marks = marks;
    while (region > 0 && state.delivered[static_cast<std::size_t>(state.delivered_count - region)].code == ' ')
      --region;
  }
  const int first = state.logged - pending - region_marks;
  // The marks read again: complete characters (and word spaces between
  // them) for the poll, the last group still being keyed.
  std::array<Output, OUTBOX_SIZE> reading{};
  int readings = 0;
  char symbols[MAX_SYMBOLS];
  int group_start = first;
  // A mark held too long for the old speed may be a dah of the new one.
  auto symbol_of = [&](const LoggedMark& m) {
    return m.kind == '.' || m.kind == '-'                                                              ? m.kind
           : m.length / HELD_DAHS > times_q8(state.dit, std::max<std::uint32_t>(state.dah_ratio, 512)) ? HELD_SYMBOL
           : m.length < state.threshold_a                                                              ? '.'
                                                                                                       : '-';
  };
  for (int i = first; i < state.logged && readings < OUTBOX_SIZE - 2; ++i) {
    const LoggedMark& m = state.mark_log[static_cast<std::size_t>(i)];
    if (i + 1 == state.logged || m.gap < character_b(state)) continue;
    const int n = i + 1 - group_start;
    for (int j = 0; j < n && j < MAX_SYMBOLS; ++j)
      symbols[j] = symbol_of(state.mark_log[static_cast<std::size_t>(group_start + j)]);
    reading[static_cast<std::size_t>(readings++)] = {n < MAX_SYMBOLS ? decode_elements(symbols, n) : 0,
                                                     static_cast<std::int16_t>(n)};
    if (m.gap >= floored_c(state)) reading[static_cast<std::size_t>(readings++)] = {' ', 0};
    group_start = i + 1;
  }
  // Unchanged: nothing to take back.
  bool same = state.outbox_count == 0 && readings == region;
  for (int k = 0; same && k < region; ++k)
    same = reading[static_cast<std::size_t>(k)].code ==
           state.delivered[static_cast<std::size_t>(state.delivered_count - region + k)].code;
  // The queue holds the character being keyed, read again.
  state.read_index = state.write_index;
  state.outbox_count = 0;
  state.elements = 0;
  for (int i = group_start; i < state.logged; ++i) {
    const LoggedMark& m = state.mark_log[static_cast<std::size_t>(i)];
    if (state.elements < MAX_SYMBOLS) {
      state.element_at[static_cast<std::size_t>(state.elements)] = state.write_index;
      state.element_length[static_cast<std::size_t>(state.elements)] = m.kind != 0 ? 0 : m.length;
      ++state.elements;
    }
    const auto at = static_cast<std::size_t>(state.write_index);
    queue_symbol(state, symbol_of(m));
    state.gap_after[at] = m.gap;
  }
  if (same) {
    for (int k = region; k < readings; ++k)
      state.outbox[static_cast<std::size_t>(state.outbox_count++)] = reading[static_cast<std::size_t>(k)];
    return;
  }
  state.delivered_count = static_cast<std::int16_t>(state.delivered_count - region);
  if (region > 0) to_outbox(state, DECODER_TAKE_BACK - region, 0);
  for (int k = 0; k < readings; ++k)
    to_outbox(state, reading[static_cast<std::size_t>(k)].code, reading[static_cast<std::size_t>(k)].marks);
}

}  // namespace

DecoderTiming decoder_timing_from_settings() {
  const std::uint32_t count = std::max<std::uint32_t>(count_length(), 1);
  auto counts = [&](char letter) {
    return count * static_cast<std::uint32_t>(std::max<std::int16_t>(timing_count(letter), 1));
  };
  // A learner who practises Farnsworth keys its longer gaps too.
  const bool stretched = farnsworth_spacing_in_force();
  return {counts('s'), counts('l'), counts('q'), stretched ? gap_lengths().character : counts('c'),
          stretched ? gap_lengths().word : counts('w')};
}

Decoder::Decoder(std::function<DecoderTiming()> start_timing)
    : state_(std::make_unique<DecoderState>()), start_timing_(std::move(start_timing)) {}
Decoder::Decoder(const Decoder& other)
    : state_(std::make_unique<DecoderState>(*other.state_)), start_timing_(other.start_timing_) {}
Decoder& Decoder::operator=(const Decoder& other) {
  if (this != &other) {
    *state_ = *other.state_;
    start_timing_ = other.start_timing_;
  }
  return *this;
}
Decoder::~Decoder() = default;

void Decoder::start_from_timing() {
  if (state_->mark_count > 0 || state_->space_count > 0) return;
  start_from(*state_, start_timing_());
}

void Decoder::to_start() {
  const std::uint32_t least_b = state_->least_b, least_c = state_->least_c;
  *state_ = {};
  state_->least_b = least_b;
  state_->least_c = least_c;
}

void Decoder::set_least_gaps(std::uint32_t character_gap, std::uint32_t word_gap) {
  state_->least_b = character_gap;
  state_->least_c = word_gap;
}

void Decoder::key_up(FineTime t) { key_up_as(t, 0); }

void Decoder::key_up_as(FineTime t, char element) {
  DecoderState& state = *state_;
  if (state.key_state == UP) return;
  start_from_timing();
  // After a reset the edge only sets the state: the time since the last
  // edge is no mark the operator keyed.
  if (state.key_state == DOWN) {
    const std::uint32_t length = t - state.last_edge;
    const bool known = element == '.' || element == '-';
    // A mark far from both the dits and the dahs may be a new, slower
    // speed's dit. A run of them is judged against the groups as they were
    // when it began (its own marks soon move them); once it is a change of
    // speed, the gaps inside the character may be as long as the mark.
    if (state.between_run == 0)
      state.run_dit = state.dit, state.run_dah = times_q8(state.dit, state.dah_ratio),
      state.run_gap = state.element_gap;
    const std::uint64_t dit = state.run_dit, dah = state.run_dah;
    const bool beyond = !known && static_cast<std::uint64_t>(length) * 256 >= dah * BEYOND_DAHS;
    bool slowed = false;
    // Between the groups, after a gap longer than one inside a character
    // (a short dah inside a letter is no new dit).
    const std::uint64_t gap_before =
        state.logged > 0 ? state.mark_log[static_cast<std::size_t>(state.logged - 1)].gap : 0;
    const bool after_long_gap = gap_before == 0 || gap_before * 256 >= std::uint64_t{state.run_gap} * SLOWER_DIT;
    const bool between = !known && !beyond && after_long_gap &&
                         static_cast<std::uint64_t>(length) * 256 >= dit * BETWEEN_DITS &&
                         static_cast<std::uint64_t>(length) * 5 <= dah * 4;
    state.between_run = between || beyond ? static_cast<std::int16_t>(std::min(state.between_run + 1, 100)) : 0;
    if (between || beyond) ++state.character_between;
    // A mark far beyond the dahs right after one a third as long, both
    // apart by far more than a gap inside a character: a new, slower
    // speed's dit and dah, though its dit looks like an old dah.
    bool dit_then_dah = false;
    if (beyond && state.logged > 0) {
      const LoggedMark& before = state.mark_log[static_cast<std::size_t>(state.logged - 1)];
      const std::uint64_t b = before.length;
      dit_then_dah =
          before.kind == 0 && before.gap != 0 && b * 100 >= std::uint64_t{length} * 22 &&
          b * 100 <= std::uint64_t{length} * 45 && b * 256 >= dit * SLOWER_DIT &&
          static_cast<std::uint64_t>(before.gap) * 256 >= static_cast<std::uint64_t>(state.element_gap) * SLOWER_DIT;
    }
    if (state.between_run >= (beyond ? BEYOND_RUN : BETWEEN_RUN) || dit_then_dah) {
      // The new dit: this mark, or this dah's share of it, or the shortest
      // mark of the run when the run holds dits and dahs of the new speed.
      std::uint32_t new_dit = beyond ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(length) * 256 /
                                                                  std::max<std::uint32_t>(state.dah_ratio, 256))
                                     : length;
      if (beyond) {
        std::uint32_t shortest = length;
        const int run = std::min<int>(std::max<int>(state.between_run, 2), state.logged + 1);
        for (int i = state.logged - run + 1; i < state.logged; ++i)
          shortest = std::min(shortest, state.mark_log[static_cast<std::size_t>(i)].length);
        if (static_cast<std::uint64_t>(shortest) * 2 <= length) new_dit = shortest;
      }
      state.held_b = std::max(state.held_b, new_dit + new_dit / 2);
      slowed_down(state, new_dit);
      slowed = true;
    }
    // A key held far beyond any dah is no character and nothing to learn
    // from (a slowing down shows in several marks, not one).
    const bool held = !known && length / HELD_DAHS > times_q8(state.dit, std::max<std::uint32_t>(state.dah_ratio, 512));
    // Learnt from first: a mark between two groups is judged with itself
    // among them.
    record_mark(state, length, held, known);
    if (state.elements < MAX_SYMBOLS) {
      state.element_at[static_cast<std::size_t>(state.elements)] = state.write_index;
      state.element_length[static_cast<std::size_t>(state.elements)] =
          known || held ? 0 : std::max<std::uint32_t>(length, 1);
      ++state.elements;
    }
    queue_symbol(state, held ? HELD_SYMBOL : known ? element : length < state.threshold_a ? '.' : '-');
    log_mark(state, length, held ? HELD_SYMBOL : known ? element : 0);
    state.character_in_progress = true;
    if (slowed) read_again_after_slowing(state);
  }
  state.last_edge = t;
  state.key_state = UP;
}

void Decoder::key_down(FineTime t) {
  DecoderState& state = *state_;
  if (state.key_state == DOWN) return;
  start_from_timing();
  if (state.key_state == UP) {
    const std::uint32_t length = t - state.last_edge;
    record_space(state, length);
    if (state.logged > 0 && state.mark_log[static_cast<std::size_t>(state.logged - 1)].gap == 0)
      state.mark_log[static_cast<std::size_t>(state.logged - 1)].gap = std::max<std::uint32_t>(length, 1);
    if (state.character_in_progress && length >= character_b(state)) {
      end_character(state);
    } else if (state.character_in_progress) {
      const std::int16_t last =
          static_cast<std::int16_t>(state.write_index == 0 ? QUEUE_SIZE - 1 : state.write_index - 1);
      state.gap_after[static_cast<std::size_t>(last)] = std::max<std::uint32_t>(length, 1);
    }
  }
  state.word_held = false;
  state.last_edge = t;
  state.key_state = DOWN;
}

void Decoder::reset() {
  DecoderState& state = *state_;
  state.key_state = UNSET;
  // What follows is no continuation of what was read before.
  state.logged = 0;
  state.delivered_count = 0;
}

void Decoder::set_corrections(bool on) { state_->corrections = on; }

int Decoder::poll(FineTime t) {
  DecoderState& state = *state_;
  start_from_timing();
  end_character_after_pause(state, t);

  for (;;) {
    if (state.outbox_count > 0) {
      const int c = from_outbox(state).code;
      if (c == ' ') state.word_pending = false;
      if (c > 0 && c != ' ') {
        state.word_pending = true;
        if (state.characters_read < 1000) ++state.characters_read;
      }
      return c;
    }
    // The next run of elements, up to its character end.
    std::array<char, QUEUE_SIZE> collected;
    std::array<std::uint32_t, QUEUE_SIZE> gaps;
    int n = 0;
    std::int16_t scan = state.read_index;
    bool ended = false;
    while (scan != state.write_index) {
      const char c = state.queue[static_cast<std::size_t>(scan)];
      const std::size_t at = static_cast<std::size_t>(scan);
      scan = next_in_queue(scan);
      if (c == ' ') {
        if (n > 0) {
          ended = true;
          break;
        }
        state.read_index = scan;  // a blank without elements: thrown away
        continue;
      }
      gaps[static_cast<std::size_t>(n)] = state.gap_after[at];
      collected[static_cast<std::size_t>(n++)] = c;
    }
    if (n == 0) {
      if (state.word_pending && state.key_state == UP && t - state.last_edge >= word_c(state)) {
        to_outbox(state, ' ', 0);
        continue;
      }
      return -1;
    }
    if (!ended) return -1;  // still being keyed
    state.read_index = scan;
    const int c = n < MAX_SYMBOLS ? decode_elements(collected.data(), n) : 0;
    const int parts = c != 0 ? two_letters_run_together(state, collected.data(), gaps.data(), n) : -1;
    if (parts >= 0) {
      to_outbox(state, decode_elements(collected.data(), parts + 1), parts + 1);
      to_outbox(state, decode_elements(collected.data() + parts + 1, n - parts - 1), n - parts - 1);
      learn_character_gap(state, gaps[static_cast<std::size_t>(parts)]);
      std::uint32_t inside = state.element_gap;
      for (int i = 0; i + 1 < n; ++i)
        if (i != parts) inside = std::max(inside, gaps[static_cast<std::size_t>(i)]);
      state.threshold_b = std::min(state.threshold_b, geometric_mean(inside, gaps[static_cast<std::size_t>(parts)]));
      update_c(state);
    } else if (c != 0 || n == 1) {
      to_outbox(state, c, n);
    } else {
      decode_run_apart(state, collected.data(), gaps.data(), n);
    }
  }
}

bool Decoder::next_deadline(FineTime now, FineTime& at) {
  DecoderState& state = *state_;
  start_from_timing();
  // Answers already made go out one a poll: the next is due a unit on, so
  // that a caller polling once a wake-up moves on (a caller that polls
  // until -1 has them all at once).
  if (state.outbox_count > 0) {
    at = now + 1;
    return true;
  }
  if (queue_has_work(state)) {
    at = now;
    return true;
  }
  if (state.key_state != UP) return false;
  if (state.character_in_progress) {
    at = state.last_edge + character_b(state);
    return true;
  }
  if (state.word_pending) {
    at = state.last_edge + word_c(state);
    return true;
  }
  return false;
}

std::uint32_t Decoder::short_mark_sum() {
  start_from_timing();
  return state_->threshold_s;
}
const DurationRing& Decoder::mark_ring() const { return state_->marks; }
const DurationRing& Decoder::space_ring() const { return state_->spaces; }
const RingEntries& Decoder::mark_ring_entries() const { return state_->mark_kinds; }
const RingEntries& Decoder::space_ring_entries() const { return state_->space_kinds; }
int Decoder::characters_read() const { return state_->characters_read; }
std::uint32_t Decoder::dah_threshold() {
  start_from_timing();
  return state_->threshold_a;
}
std::uint32_t Decoder::character_gap_threshold() {
  start_from_timing();
  return state_->threshold_b;
}
std::uint32_t Decoder::word_gap_threshold() {
  start_from_timing();
  return state_->threshold_c;
}

std::string Decoder::pending_symbols() const {
  const DecoderState& state = *state_;
  std::string out;
  for (std::int16_t i = state.read_index; i != state.write_index; i = next_in_queue(i))
    out += state.queue[static_cast<std::size_t>(i)];
  return out;
}

Decoder& default_decoder() {
  static Decoder decoder;
  return decoder;
}

void key_down(FineTime at) { default_decoder().key_down(at); }
void key_up(FineTime at) { default_decoder().key_up(at); }
void key_up_as(FineTime at, char element) { default_decoder().key_up_as(at, element); }
void decoder_reset() { default_decoder().reset(); }
int decoder_poll(FineTime now) { return default_decoder().poll(now); }
void decoder_set_corrections(bool on) { default_decoder().set_corrections(on); }
bool decoder_next_deadline(FineTime now, FineTime& at) { return default_decoder().next_deadline(now, at); }
std::uint32_t short_mark_sum() { return default_decoder().short_mark_sum(); }
const DurationRing& mark_ring() { return default_decoder().mark_ring(); }
const DurationRing& space_ring() { return default_decoder().space_ring(); }
const RingEntries& mark_ring_entries() { return default_decoder().mark_ring_entries(); }
const RingEntries& space_ring_entries() { return default_decoder().space_ring_entries(); }
int characters_read() { return default_decoder().characters_read(); }
std::uint32_t dah_threshold() { return default_decoder().dah_threshold(); }
std::uint32_t character_gap_threshold() { return default_decoder().character_gap_threshold(); }
std::uint32_t word_gap_threshold() { return default_decoder().word_gap_threshold(); }
std::string decoder_pending_symbols() { return default_decoder().pending_symbols(); }
void decoder_to_start() { default_decoder().to_start(); }

}  // namespace kesmo
