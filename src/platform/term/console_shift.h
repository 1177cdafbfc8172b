// The Shift, Ctrl and Alt keys held down, where a terminal can tell: only
// the Linux virtual console can (TIOCLINUX 6). Elsewhere they stay unknown.
#pragma once

#include <cstdint>

namespace kesmo::term {

// The PC's shift-state word (bit 0 Right Shift, 1 Left Shift, 2 Ctrl,
// 3 Alt, and LINE_LEFT_CTRL, LINE_RIGHT_CTRL) from the console's shift byte. Keymaps that do not tell the two
// Shift keys apart report both as held, so that keying with either works.
std::uint16_t pc_shift_state(std::uint8_t console_shift);

// The console's shift byte, or -1 when `fd` is not a Linux virtual console.
int read_console_shift(int fd);

}  // namespace kesmo::term
