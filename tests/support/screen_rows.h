// A row of the screen as text, for tests that compare what is shown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cp437.h"
#include "screen/video.h"
#include "support/sim.h"

namespace kesmo::test {

// Columns from..to of a row of the video buffer, as code page 437 bytes.
// Moves the write position, as any read of the buffer does.
inline std::string buffer_row(int row, int from = 0, int to = 79) {
  std::string out;
  for (int column = from; column <= to; ++column) {
    set_position(column, row);
    out += static_cast<char>(read_cell() & 0xFF);
  }
  return out;
}

// The same as UTF-8, so that box characters read as they look.
inline std::string buffer_row_utf8(int row, int from = 0, int to = 79) {
  std::string out;
  for (char c : buffer_row(row, from, to)) out += platform::cp437_to_utf8(static_cast<std::uint8_t>(c));
  return out;
}

// What the simulated display shows on a row, as code page 437 bytes.
inline std::string display_row(int row) {
  std::string out;
  for (int column = 0; column < 80; ++column) out += static_cast<char>(sim().char_at(column, row));
  return out;
}

}  // namespace kesmo::test
