// The practice-text area between the top row and the status line: its
// cursor, the movement keys, writing at the cursor, and `ScreenText`, the
// copy of its characters kept so that the area can be recoloured and
// scanned for words without reading the screen back.
//
// The area reads as one long line, row after row: moving on from its last
// cell continues at its first and raises the end-of-screen flag, and moving
// back from its first cell continues at its last and raises it too.
#pragma once

#include <cstdint>
#include <span>

namespace kesmo {

struct TextArea {
  int left = 0, top = 1, right = 79, bottom = 23;
  int width = 80, height = 23;
};

// Takes the bounds from the screen (all columns, the rows between the first
// and the last) and puts the cursor on the area's top-left cell.
void init_text_area(std::uint8_t text_item);
const TextArea& text_area();

// Cursor top-left, the area blanked on the screen in the text colour, and
// the buffer obtained and blanked. False when the memory could not be had:
// the program goes on without it (no word moves; redrawing only recolours).
bool create_screen_text();

// A positive code other than KEY_ESCAPE_ALL is written at the cursor (its
// low byte) and the cursor moves on; -1 only puts the hardware cursor where
// the text cursor is.
void type_char(int code);

// Performs a movement key and answers true; false for any other key.
bool editor_key(int code);

// Set when the last move wrapped around the area's top or bottom edge.
bool end_of_screen_reached();

// The text cursor, in screen coordinates, always inside the area.
int text_cursor_column();
int text_cursor_row();
// Moves the cursor (wrapping into the area) and the hardware cursor there.
void set_text_cursor(int column, int row);
// The character shown under the cursor, read from the screen; the write
// position and the hardware cursor are left there.
int char_under_cursor();
// The same for any cell of the area, and writing one (its low byte) in the
// text colour; the text cursor stays where it is.
int char_at_cell(int column, int row);
void write_cell(int column, int row, int code);

// Copies what the screen shows in the area into ScreenText.
void capture_screen();
// The colour item later writes use.
void set_text_colour(std::uint8_t item);
std::uint8_t text_colour();
// Makes `item` the text colour and rewrites the area from ScreenText in it;
// without a buffer the area is recoloured in place.
void redraw_text_area(std::uint8_t item);
void clear_screen_text();

// The characters of the area, row after row; empty without a buffer.
std::span<const std::uint8_t> screen_text();

}  // namespace kesmo
