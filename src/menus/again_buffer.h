// F2's AgainBuffer: ESC and the letters of the last menu command, ended by
// 0. The option commands record each command here and F2 queues it as if
// typed; a command whose own dialog a choice is made in trims the last
// letter, so that F2 reopens that menu rather than repeating the choice.
#pragma once

#include <cstdint>

namespace kesmo {

inline constexpr int AGAIN_BUFFER_SIZE = 50;
std::uint16_t* again_buffer();

// Removes the last key code of the AgainBuffer, so that F2 reopens the
// menu in which the last choice was made.
void trim_again_buffer();

}  // namespace kesmo
