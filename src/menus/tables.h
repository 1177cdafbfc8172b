// Three pop-up views into the Morse engine: the code table (every known
// character with its pattern), the dit/dah table (the pattern index as a
// tree, dits to the left, dahs to the right) and the histograms of the
// operator's last 30 marks and spaces with the decoder's thresholds. Each
// opens a box and leaves it on the screen until `close_table`.
#pragma once

namespace kesmo {

inline constexpr int TABLE_CODES = 0;
inline constexpr int TABLE_DIT_DAH = 1;
inline constexpr int TABLE_HISTOGRAM = 2;  // any other value too

// Opens and draws one display with `title` in its top border; one display
// is open at a time (an open one is closed first).
void show_table(int kind, const char* title);
// Closes the open display, putting back the screen, colour and cursor.
void close_table();
bool table_is_open();

struct TableBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// The open display's rectangle (all 0 when none is open).
TableBox table_box();

// The code table's columns and rows for n entries under a title of
// title_length characters, each column column_width wide (10 for single
// characters; wider where prosigns are listed by name).
void code_table_layout(int n, int title_length, int& columns, int& rows, int column_width = 10);

}  // namespace kesmo
