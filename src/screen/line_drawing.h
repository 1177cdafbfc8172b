// Single and double lines that cross and join into the proper junction
// characters of code page 437.
#pragma once

#include <cstdint>

namespace kesmo {

// The arms of a line character: bits 0-3 single north, east, south, west;
// bits 4-7 double north, east, south, west.
using LineMask = std::uint8_t;

// 0 for every character that is not a line character.
LineMask line_mask_of(std::uint8_t ch);
// The character of one of the 81 combinations; 0xFF for a mask that mixes
// single and double on one arm.
std::uint8_t line_char_of(LineMask mask);

// Direction codes: e n s w single arm, E N S W double arm, Ctrl+E, Ctrl+N,
// Ctrl+S, Ctrl+W (5, 14, 19, 23) erase the arm.
inline constexpr int LINE_ERASE_EAST = 5;
inline constexpr int LINE_ERASE_NORTH = 14;
inline constexpr int LINE_ERASE_SOUTH = 19;
inline constexpr int LINE_ERASE_WEST = 23;
// The same variant pointing the other way (e <-> w, N <-> S, ...).
int opposite_direction(int direction);

// ch with the arm of the direction replaced: single, double or none.
std::uint8_t combine_line_char(std::uint8_t ch, int direction);
// Adds the arm to the cell at the WritePosition, moves there when the
// neighbour in that direction is on the screen and gives it the opposite
// arm. Cells keep their ColourItems.
void line_step(int direction);
// A line from (column, row) to column `end` (east, west) or row `end`
// (north, south); the cursor is left as it was.
void draw_line(int row, int column, int end, int direction);

}  // namespace kesmo
