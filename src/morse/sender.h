// The sender: one character at a time, polled from the main loop. Each step
// makes at most one transition and returns at once; the marks reach the
// outputs through the two signal hooks.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "signal/mark_source.h"

namespace kesmo {

// A mark starts or ends at `at`, the time the change belongs to; kind 1 a
// dit (dit note), 0 a dah or a keyed mark (dah note).
using ElementOnHook = void (*)(FineTime at, int kind, MarkSource source);
using ElementOffHook = void (*)(FineTime at, MarkSource source);

// Installed once by the main loop; the keying decoder uses the same hooks.
void set_signal_hooks(ElementOnHook on, ElementOffHook off);
// Call the installed hooks (nothing when none is installed).
void signal_element_on(FineTime at, int kind, MarkSource source = MarkSource::Sent);
void signal_element_off(FineTime at, MarkSource source = MarkSource::Sent);

// 1 started, 0 busy (nothing changes), -1 the character has no pattern.
int send_character(std::uint8_t ch);

// 1 while busy, 0 when idle (also on the call that finds the pattern done).
int sender_step();

// Stops at once: idle, outputs off, and a new correction interval later.
void sender_stop();

// A character is being sent (its last gap included).
bool sender_busy();
// Its marks are not all sounded yet: one sounds or is still to come (false
// in the gap that closes the character, and while idle).
bool sender_marks_ahead();

// When the next step has a transition to make (as early before its time as
// the outputs take changes); false while idle. A time already past (the
// next symbol is due) means: step again now.
bool sender_next_deadline(FineTime& at);

struct SenderStatistics {
  std::uint16_t counts = 0;     // of the last completed correction interval
  std::uint32_t elapsed = 0;    // its fine time
};
SenderStatistics sender_statistics();

// Back to the state at program start, hooks kept (for tests).
void sender_to_start();

}  // namespace kesmo
