// The modifier keys as their timed edges left them: one record for the
// keying key and the paddles, which take their edges from the same queue.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kesmo {

// The LINE_* held down after the edges taken so far.
std::uint16_t held_lines();
// Takes a modifier edge into the record; answers the lines as they were
// before it.
std::uint16_t hold_edge(const platform::LineEdge& edge);
// The edges were dropped: the keys as the keyboard has them now.
void hold_lines(std::uint16_t lines);

// Back to the state at program start (for tests).
void held_lines_to_start();

}  // namespace kesmo
