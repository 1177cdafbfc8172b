// The bit set of break and abort requests that long file and print
// operations test to stop cleanly.
#pragma once

#include <cstdint>

namespace kesmo {

inline constexpr std::uint16_t BREAK_REQUESTED = 1;  // Ctrl-Break, Ctrl-C or SIGINT
inline constexpr std::uint16_t BREAK_ABORT = 2;      // Abort chosen in the critical-error box
inline constexpr std::uint16_t BREAK_SEEN = 4;       // a message was closed by a break
inline constexpr int BREAK_CLEAR = 0x4000;           // with bits: clear those bits

// Answers the bits before the call. -1 only reads; 0 clears all; a value
// with BREAK_CLEAR clears the bits it names; any other value sets its bits.
// A break the console has reported since the last call counts as having
// set BREAK_REQUESTED before this call, as the interrupt handler would have.
std::uint16_t break_state(int value);
// The bits in force, changing none (breaks reported meanwhile included).
std::uint16_t read_break_state();
// The bits as they stand, without asking the console: cheap enough for
// every byte a reader takes (an abort is only ever set by the program).
std::uint16_t peek_break_state();

}  // namespace kesmo
