#include "base/break_state.h"

#include "platform/platform.h"

namespace kesmo {
namespace {

std::uint16_t BreakState = 0;

}  // namespace

std::uint16_t break_state(int value) {
  // The console reports breaks instead of interrupting us; take them in
  // here so that every reader sees them, as it would on the PC.
  if (platform::keyboard().take_break()) BreakState |= BREAK_REQUESTED;
  const std::uint16_t before = BreakState;
  if (value == -1) return before;
  if (value == 0)
    BreakState = 0;
  else if (value & BREAK_CLEAR)
    BreakState &= static_cast<std::uint16_t>(~(value & ~BREAK_CLEAR));
  else
    BreakState |= static_cast<std::uint16_t>(value);
  return before;
}

std::uint16_t read_break_state() { return break_state(-1); }

std::uint16_t peek_break_state() { return BreakState; }

}  // namespace kesmo
