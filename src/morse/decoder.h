// The keying decoder: times the operator's marks and spaces, classifies them
// with thresholds that follow the operator's own rhythm, and decodes them.
//
// The thresholds start from the sending speed and then follow the
// operator's own groups, recomputed at every edge: a mark of at least A
// (between the recent dits and dahs) is a dah, a space of at least B
// (between the recent gaps inside and after characters) ends a character,
// and a pause of at least C after a character is a word space, C lying
// between the operator's own gaps after characters and after words (kept
// as multiples of the gap inside a character, so that a change of speed
// does not move them). A character's own marks, when they fall in two
// groups, decide its dits and dahs; a run of marks between the dits and
// dahs, or far beyond the dahs, is a slowing down, and everything scales
// to it at once, and the word keyed at the new speed is read again (the
// poll then takes back what it gave of it). Letters run together part at
// the gaps that stand out among theirs; a run of even gaps too long for
// a character is none. A pause teaches nothing about the gaps, nor a key
// held far beyond the dahs about the marks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kesmo {

inline constexpr int DECODER_RING_SIZE = 30;
using DurationRing = std::array<std::uint32_t, DECODER_RING_SIZE>;
// What each ring entry is: never keyed (the start's placeholder), keyed, or
// a key held far beyond the operator's dahs (kept for the histogram only).
inline constexpr std::uint8_t RING_UNKEYED = 0, RING_KEYED = 1, RING_HELD = 2;
using RingEntries = std::array<std::uint8_t, DECODER_RING_SIZE>;

// The lengths the thresholds start from, in fine-time units: the dit and
// dah, and the gaps inside a character, after one and after a word.
struct DecoderTiming {
  std::uint32_t dit = 0;
  std::uint32_t dah = 0;
  std::uint32_t element_gap = 0;
  std::uint32_t character_gap = 0;
  std::uint32_t word_gap = 0;
};

// The sending speed's timing counts (Farnsworth gaps when they are in
// force): the settings the program's decoder starts from.
DecoderTiming decoder_timing_from_settings();

struct DecoderState;

// One keying decoder. Each keeps its own rings, thresholds, queue and what
// it may take back, and is fed its own edges; the starting timing is read
// through `start_timing` until its first mark or space is keyed, so a
// change of speed before then is followed.
class Decoder {
 public:
  explicit Decoder(std::function<DecoderTiming()> start_timing = decoder_timing_from_settings);
  Decoder(const Decoder& other);
  Decoder& operator=(const Decoder& other);
  ~Decoder();

  // As the free functions below of the same names.
  void key_down(FineTime at);
  void key_up(FineTime at);
  void key_up_as(FineTime at, char element);
  void reset();  // decoder_reset
  int poll(FineTime now);
  void set_corrections(bool on);
  bool next_deadline(FineTime now, FineTime& at);
  std::uint32_t short_mark_sum();
  const DurationRing& mark_ring() const;
  const DurationRing& space_ring() const;
  const RingEntries& mark_ring_entries() const;
  const RingEntries& space_ring_entries() const;
  int characters_read() const;
  std::uint32_t dah_threshold();
  std::uint32_t character_gap_threshold();
  std::uint32_t word_gap_threshold();
  std::string pending_symbols() const;
  void to_start();  // back to a new decoder's state, keeping its timing source and floors
  // Floors for B and C (0: none, as at the start): a caller that knows the
  // speed from elsewhere keeps a few bad marks from pulling the gaps down.
  // The thresholds reported stay the decoder's own.
  void set_least_gaps(std::uint32_t character_gap, std::uint32_t word_gap);

 private:
  void start_from_timing();

  std::unique_ptr<DecoderState> state_;
  std::function<DecoderTiming()> start_timing_;
};

// The program's decoder, fed by the keying: the free functions below are
// its own.
Decoder& default_decoder();

// The keying line went active (down) or inactive (up) at `at`; the same
// state again changes nothing. Times come from the caller, in order: the
// decoder reads no clock and drives no output (the caller sounds the
// sidetone), so what it decodes depends on the edges alone.
void key_down(FineTime at);
void key_up(FineTime at);
// As key_up, for a mark whose kind is known (a keyer's element, '.' or '-'):
// it is recorded as any mark and queued as what it was, not guessed from
// its length. Any other `element` classifies as key_up does.
void key_up_as(FineTime at, char element);

// Forgets the key state: the next edge only sets it, recording and
// classifying nothing. Rings, thresholds and queue are kept.
void decoder_reset();

// At `now` (not before the last edge): -1 nothing yet, 0 an unreadable
// character, 32 a word space, or the decoded character; or, after a
// slowing down found inside a word, DECODER_TAKE_BACK - n: the last n
// answers it gave (characters, blanks and unreadables) are to be taken
// back, and what follows replaces them.
int decoder_poll(FineTime now);
inline constexpr int DECODER_TAKE_BACK = -1000;
// n for such an answer, 0 for any other.
inline int taken_back(int polled) { return polled <= DECODER_TAKE_BACK ? DECODER_TAKE_BACK - polled : 0; }

// Whether the decoder may take back what it gave (on at the start): off
// where what it gave has been judged and cannot be taken back.
void decoder_set_corrections(bool on);

// When a poll would next give something with the key left as it is (the end
// of a character at B, a word space at C); false when nothing is pending.
// `now` when a poll is due at once.
bool decoder_next_deadline(FineTime now, FineTime& at);

// S: the sum of the two shortest recent marks, for matching_speed.
std::uint32_t short_mark_sum();

// For the histograms: the last 30 marks and spaces and the thresholds.
const DurationRing& mark_ring();
const DurationRing& space_ring();
// Which entries of the rings are the operator's own.
const RingEntries& mark_ring_entries();
const RingEntries& space_ring_entries();
// Characters decoded since the start (counting stops at 1000).
int characters_read();
std::uint32_t dah_threshold();            // A
std::uint32_t character_gap_threshold();  // B
std::uint32_t word_gap_threshold();       // C

// The classified symbols not yet decoded (".", "-", " "), oldest first.
std::string decoder_pending_symbols();

// Back to the state at program start (for tests).
void decoder_to_start();

}  // namespace kesmo
