// Where the 80x25 screen sits in a terminal of any size.
#pragma once

#include <string>
#include <vector>

namespace kesmo::term {

inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;

struct Layout {
  bool fits = false;  // the terminal has room for the whole screen
  int top = 0;        // row and column of the screen's top left cell
  int left = 0;
};

// Centred; the rows and columns around it are the border margin.
Layout layout_for(int rows, int columns);

// What a terminal too small for the screen shows instead, one string per
// row, each at most `columns` wide, at most `rows` of them.
std::vector<std::string> too_small_message(int rows, int columns);

}  // namespace kesmo::term
