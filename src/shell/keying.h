// The operator's keying on its way from the chosen line to the decoder and
// the sidetone: every edge at the time it happened, however busy the
// program was when it came.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kesmo {

// Feeds the edges that came since the last call, each at its own time, and
// then, for a line that brings no edges (a serial port), the line as it is
// at `now`. Before each edge the decoder is polled at that edge's time and
// every result handed to `decoded` (-1 never is), so that a character end
// or a word space that passed meanwhile is not lost.
void feed_keying(FineTime now, void (*decoded)(int));

// What was keyed until now is not keying (it came while a menu or help was
// open): the edges are taken without a sound and the decoder is reset.
void skip_keying();

// The keying source's name for the learner ("Right Shift").
std::string keying_source_name(int source);

// Where the keyboard cannot report a key let go (a terminal without the
// kitty protocol), the keying key and the paddle keys key nothing: the
// message that says so, or "" when the chosen keys are heard.
std::string unheard_keys_message();
// Opens the sound input while the keying line is the microphone, and
// closes it when another line is chosen; says so in a pop-up when it cannot
// be opened. Called on every pass of the main loop.
void follow_sound_input();
// The line was chosen anew: a sound input that failed is tried again.
void retry_sound_input();
// The time the decoder may be polled at: `now`, or less while the keying is
// heard, whose edges come late.
FineTime keying_poll_time(FineTime now);

// Back to the state at program start (for tests).
void keying_to_start();

}  // namespace kesmo
