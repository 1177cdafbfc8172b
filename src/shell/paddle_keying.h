// Keying with a paddle: the paddle contacts through the keyer to the
// outputs and the decoder, while a keyer mode (iambic A or B) is chosen.
// Each element the keyer makes switches the outputs through the signal
// hooks, as the sender's do, stamped with the time it belongs to, and
// reaches the decoder as that element, at those times.
#pragma once

#include "platform/platform.h"

namespace kesmo {

// A keyer mode is chosen: the paddles key, not the keying line.
bool paddles_in_use();
// A keyer is chosen and its paddles are a MIDI keyer's notes.
bool paddles_on_midi();
// A key the paddle types as it keys (the bracket keys of a VBand adapter),
// which is keying and no typed key.
bool is_paddle_key(std::uint16_t key);

// Takes the paddle changes that came since the last call (timed key edges,
// or serial DSR and CTS as they are at `now`), runs the keyer up to `now`
// and passes on each of its edges. Before each edge the decoder is polled
// at its time and every result handed to `decoded`.
void feed_paddles(FineTime now, void (*decoded)(int));

// The same in three steps, for a caller that shares the key edges with the
// keying key: before the edges, each edge, then after them.
void paddles_begin(FineTime now);
// Each edge comes after it was taken into the held lines (hold_edge),
// with the lines as they were before it.
void paddles_take_edge(const platform::LineEdge& edge, std::uint16_t held_before, void (*decoded)(int));
void paddles_end(FineTime now, void (*decoded)(int));

// The modifier lines the paddle contacts are on (none for a serial paddle).
std::uint16_t paddle_key_lines();

// What the paddles did until `now` is not keying (a menu or help was open):
// a running element ends at once, the memories are forgotten and the
// decoder is reset.
void skip_paddles(FineTime now);

// When the keyer next has an edge to make or a gap to end.
bool paddles_next_deadline(FineTime& at);
// Paddles on a serial port cannot wake a wait: they must be sampled.
bool paddles_need_polling();

// Back to the state at program start (for tests).
void paddle_keying_to_start();

}  // namespace kesmo
