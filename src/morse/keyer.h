// The keyer: turns paddle contacts into timed marks. A pure function of the
// paddle edges and the time it is asked about; it reads no clock and
// switches no output. Its caller hands each paddle change in with the time
// it happened and takes the mark edges out, each stamped with the exact
// time it belongs to (element lengths are whole dits, dahs and gaps of the
// timing it was given, whenever the caller happens to ask).
//
// Straight: one contact (either paddle) is the key; the mark follows it.
// Iambic A and B: a held paddle repeats its element; both held alternate
// dits and dahs (a squeeze). A paddle pressed while an element or the gap
// after it runs is remembered (dit memory during a dah, dah memory during a
// dit), so its element follows even when it is released again at once.
// An element always runs to its full length. The two modes differ only at
// the end of a squeeze: in A the keyer stops after the element during which
// both paddles were released; in B, when the other paddle was held at any
// moment of that element, one more element of the other kind follows.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/platform.h"

namespace kesmo {

enum class KeyerMode { Straight, IambicA, IambicB };

// Fine-time lengths, normally the counts s, l and q times the count length.
struct KeyerTiming {
  std::uint32_t dit_units = 0;
  std::uint32_t dah_units = 0;
  std::uint32_t gap_units = 0;
};

inline constexpr int KEYER_DAH = 0;  // the kinds of the signal hooks
inline constexpr int KEYER_DIT = 1;

struct KeyerEdge {
  FineTime at = 0;
  bool on = false;
  int kind = KEYER_DAH;  // of the mark that starts or ends here
};

struct Keyer {
  enum class Phase { Idle, Mark, Gap };

  KeyerMode mode = KeyerMode::Straight;
  KeyerTiming timing{};
  bool dit_down = false;
  bool dah_down = false;
  Phase phase = Phase::Idle;
  int element = KEYER_DIT;  // the element running, or the last one
  FineTime phase_end = 0;   // the end of the mark or gap running
  bool dit_memory = false;
  bool dah_memory = false;
  bool straight_on = false;
  std::deque<KeyerEdge> edges;  // made, not yet taken
};

// The lengths of s, l and q counts of `count_units` each, products modulo
// 2^32 as the sender makes them.
KeyerTiming keyer_timing(std::int16_t s, std::int16_t l, std::int16_t q, std::uint32_t count_units);

// The timing takes effect from the next mark or gap on.
void keyer_set_timing(Keyer& keyer, const KeyerTiming& timing);
// Stops (see keyer_stop) and keys in the new mode from the next press on.
void keyer_set_mode(Keyer& keyer, KeyerMode mode, FineTime at);

// The paddles' contacts after a change that happened at `at`. Times must
// not go backwards, also against the times edges are taken at.
void keyer_paddles(Keyer& keyer, FineTime at, bool dit_down, bool dah_down);

// The oldest edge due at or before `now`; false when there is none yet.
bool keyer_take_edge(Keyer& keyer, FineTime now, KeyerEdge& edge);

// When the keyer next makes an edge or decides what follows a gap; false
// while it is idle with nothing left to take.
bool keyer_next_deadline(const Keyer& keyer, FineTime& at);

// Ends a running mark at `at` (the edge is still to be taken), forgets the
// memories and falls idle; the paddles keep their state, so a paddle held
// meanwhile keys again only once it is pressed anew.
void keyer_stop(Keyer& keyer, FineTime at);

// Drops whatever the keyer was making, unsounded: idle with nothing left
// to take and no memories, its mode and timing kept, the paddles as given.
void keyer_reset(Keyer& keyer, bool dit_down, bool dah_down);

// True while a mark is on or elements are still to come.
bool keyer_busy(const Keyer& keyer);

}  // namespace kesmo
