// The decoder's characters on their way to the screen, and the taking back
// of a word it has read again: only cells it wrote itself, still as it
// wrote them, with the cursor right after them.
#pragma once

#include "platform/platform.h"

namespace kesmo {

// Whether the decoder may correct what it gave: only in a mode where what
// it gives is written as it is (Free keying), not where it is judged.
void follow_mode_for_corrections();

// One answer of decoder_poll (not -1): a take-back is done here, anything
// else goes to `decoded`, and what that wrote is remembered.
void hand_on_decoded(int polled, void (*decoded)(int));

// Polls the decoder at `now` and hands on everything it gives.
void drain_decoded(FineTime now, void (*decoded)(int));

// Something else touched the text or the keying: nothing before is taken back.
void forget_decoded_text();

// Keying read somewhere else than the practice text (a contact): while a
// taker is set the decoder may always correct itself, and a take-back of
// the last n answers goes to the taker instead of the screen. Null ends it.
void set_decoded_taker(void (*take_back)(int n));

}  // namespace kesmo
