/*
 * Keeps a text cursor inside the practice area and writes characters both to the screen and to
 * ScreenText, a buffer with one byte per cell. The area, cursor, colour and end-of-screen flag are
 * shared by all functions here; init_text_area sets the bounds and create_screen_text then sizes
 * the buffer from them. A move changes column and row freely, then wrap_cursor brings them back
 * inside and place_hardware_cursor shows the result. Without a buffer, writing and simple moves
 * still work.
 */
#include "text/screen_text.h"

#include <algorithm>

#include "screen/keyboard.h"
#include "screen/video.h"

namespace kesmo {
namespace {

constexpr std::uint8_t BLANK = ' ';
constexpr int TAB_WIDTH = 8;

TextArea area;
int column = 0, row = 1;
std::uint8_t item = 7;
bool end_of_screen = false;
SaveBuffer ScreenText;

// Colour in the high byte, character in the low one: item 7 with 'A' gives 0x0741.
std::uint16_t cell_of(std::uint8_t ch) { return static_cast<std::uint16_t>(item << 8 | ch); }

int cell_count() { return area.width * area.height; }
// In an area 80 wide from column 0, row 1, the cursor at column 5, row 3 has index 2 * 80 + 5 =
// 165; cursor_to_index reverses this.
int index_of_cursor() { return (row - area.top) * area.width + (column - area.left); }
void cursor_to_index(int index) {
  column = area.left + index % area.width;
  row = area.top + index / area.width;
}

// Brings the cursor back into the area after a move of at most one row.
void wrap_cursor() {
  // Columns are settled before rows, because leaving a row sideways changes the row. Left from
  // column 0, row 1 gives column 79, row 0, and the row test then makes it the bottom row: the
  // last cell.
  if (column < area.left) {
    while (column < area.left) column += area.width;
    --row;
  } else if (column > area.right) {
    while (column > area.right) column -= area.width;
    ++row;
  }
  if (row < area.top) {
    row = area.bottom;
    end_of_screen = true;
  } else if (row > area.bottom) {
    row = area.top;
    end_of_screen = true;
  }
}

void place_hardware_cursor() { set_position(column, row); }

// The cursor must already be inside the area, as the buffer index is not checked. The cursor does
// not advance.
void write_at_cursor(std::uint8_t ch) {
  if (ScreenText) ScreenText.data[index_of_cursor()] = ch;
  set_position(column, row);
  put_item_cell(cell_of(ch));
}

bool blank_at(int index) { return ScreenText.data[index] == BLANK; }

void next_word() {
  if (!ScreenText) return;
  const int count = cell_count();
  const int start = index_of_cursor();
  int p = start;
  if (!blank_at(p)) {
    // The current word is taken to end with its row, so a letter at the start of the next row
    // begins a new word.
    const int row_end = (p / area.width + 1) * area.width - 1;
    while (p < row_end && !blank_at(p)) ++p;
  }
  bool wrapped = false;
  do {
    if (++p == count) {
      p = 0;
      wrapped = true;
    }
  } while (blank_at(p) && p != start);
  if (p != start) cursor_to_index(p);
  // Raised even when the search came back to its start and the cursor stayed, as in a blank area.
  if (wrapped) end_of_screen = true;
}

void word_start() {
  if (!ScreenText) return;
  const int count = cell_count();
  const int start = index_of_cursor();
  bool wrapped = false;
  const auto back = [&](int p) {
    if (p == 0) {
      wrapped = true;
      return count - 1;
    }
    return p - 1;
  };
  int p = back(start);
  while (blank_at(p) && p != start) p = back(p);
  // Nothing but blanks elsewhere: the cursor stays and the flag is not raised.
  if (p == start) return;
  // The word may not reach back past the start of its row.
  const int row_start = p / area.width * area.width;
  while (!blank_at(p)) {
    if (p == row_start) {
      p = back(p);
      break;
    }
    p = back(p);
  }
  // p is now the cell before the word. For a word at index 0 that step wrapped to the last cell,
  // so p + 1 equals count and means 0.
  cursor_to_index(p + 1 == count ? 0 : p + 1);
  // A word at the first cell sets wrapped merely by that extra step back, so landing there does
  // not raise the flag.
  if (wrapped && !(column == area.left && row == area.top)) end_of_screen = true;
}

void tab(bool forward) {
  const int relative = column - area.left;
  // From offset 10, forward gives 16 and back gives 8; from 8, back gives 0. A stop outside the
  // row, such as -8 from offset 0, is left for wrap_cursor.
  const int stop = forward ? relative / TAB_WIDTH * TAB_WIDTH + TAB_WIDTH
                           : (relative + TAB_WIDTH - 1) / TAB_WIDTH * TAB_WIDTH - TAB_WIDTH;
  column = area.left + stop;
}

}  // namespace

// The buffer keeps its old size, so create_screen_text has to follow when the bounds change.
void init_text_area(std::uint8_t text_item) {
  item = text_item;
  area.left = screen_left();
  area.right = screen_right();
  area.top = screen_top() + 1;
  area.bottom = screen_bottom() - 1;
  area.width = area.right - area.left + 1;
  area.height = area.bottom - area.top + 1;
  column = area.left;
  row = area.top;
  end_of_screen = false;
}

const TextArea& text_area() { return area; }

bool create_screen_text() {
  column = area.left;
  row = area.top;
  fill_rect(area.left, area.top, area.right, area.bottom, cell_of(BLANK));
  const std::size_t size = static_cast<std::size_t>(cell_count());
  // The old buffer is given up before the new one is requested, so both are not needed at once.
  ScreenText = SaveBuffer{};
  ScreenText = allocate_save_buffer(size);
  clear_screen_text();
  return static_cast<bool>(ScreenText);
}

void type_char(int code) {
  end_of_screen = false;
  if (code > 0 && code != KEY_ESCAPE_ALL) {
    write_at_cursor(static_cast<std::uint8_t>(code & 0xFF));
    ++column;
  }
  wrap_cursor();
  place_hardware_cursor();
}

bool editor_key(int code) {
  // Cleared for keys that are not movement keys too, so the flag describes the latest call.
  end_of_screen = false;
  switch (code) {
    case KEY_RIGHT:
    case KEY_CTRL_D:
      ++column;
      break;
    case KEY_LEFT:
    case KEY_CTRL_S:
      --column;
      break;
    case KEY_UP:
    case KEY_CTRL_E:
      --row;
      break;
    case KEY_DOWN:
    case KEY_CTRL_X:
    case '\n':
      ++row;
      break;
    case KEY_CTRL_RIGHT:
    case KEY_CTRL_F:
      next_word();
      break;
    case KEY_CTRL_LEFT:
    case KEY_CTRL_A:
      word_start();
      break;
    case KEY_BACKSPACE:
      --column;
      // Wrapped before writing, since write_at_cursor needs a cell inside the area; at the first
      // cell this blanks the last one.
      wrap_cursor();
      write_at_cursor(BLANK);
      break;
    case KEY_TAB:
      tab(true);
      break;
    case KEY_SHIFT_TAB:
      tab(false);
      break;
    case KEY_ENTER:
      ++row;
      wrap_cursor();
      column = area.left;
      break;
    case KEY_HOME:
      // Tested before the column changes: the first press goes to the row's start, a second to the
      // top row. End, PgUp and PgDn work in two steps likewise.
      if (column == area.left) row = area.top;
      column = area.left;
      break;
    case KEY_END:
      if (column == area.right) row = area.bottom;
      column = area.right;
      break;
    case KEY_PGUP:
      if (row == area.top) column = area.left;
      row = area.top;
      break;
    case KEY_PGDN:
      if (row == area.bottom) column = area.right;
      row = area.bottom;
      break;
    default:
      return false;
  }
  wrap_cursor();
  place_hardware_cursor();
  return true;
}

bool end_of_screen_reached() { return end_of_screen; }

int text_cursor_column() { return column; }
int text_cursor_row() { return row; }

void set_text_cursor(int new_column, int new_row) {
  end_of_screen = false;
  column = new_column;
  row = new_row;
  wrap_cursor();
  place_hardware_cursor();
}

int char_under_cursor() {
  place_hardware_cursor();
  return read_cell() & 0xFF;
}

int char_at_cell(int cell_column, int cell_row) {
  // Reading moves the screen position, so it is put back on the text cursor afterwards.
  set_position(cell_column, cell_row);
  const int ch = read_cell() & 0xFF;
  place_hardware_cursor();
  return ch;
}

// The cell must lie inside the area; the buffer index is not checked.
void write_cell(int cell_column, int cell_row, int code) {
  const std::uint8_t ch = static_cast<std::uint8_t>(code & 0xFF);
  if (ScreenText) ScreenText.data[(cell_row - area.top) * area.width + (cell_column - area.left)] = ch;
  set_position(cell_column, cell_row);
  put_item_cell(cell_of(ch));
  place_hardware_cursor();
}

void capture_screen() {
  if (!ScreenText) return;
  const CursorState cursor = cursor_state();
  int i = 0;
  for (int r = area.top; r <= area.bottom; ++r) {
    for (int c = area.left; c <= area.right; ++c) {
      set_position(c, r);
      ScreenText.data[i++] = static_cast<std::uint8_t>(read_cell() & 0xFF);
    }
  }
  set_cursor_state(cursor);
}

void set_text_colour(std::uint8_t new_item) { item = new_item; }

std::uint8_t text_colour() { return item; }

// With a buffer the characters come from it, so anything drawn in the area without reaching
// ScreenText is overwritten unless capture_screen ran first.
void redraw_text_area(std::uint8_t new_item) {
  item = new_item;
  if (!ScreenText) {
    recolour_rect(area.left, area.top, area.right, area.bottom, item);
    return;
  }
  const CursorState cursor = cursor_state();
  int i = 0;
  for (int r = area.top; r <= area.bottom; ++r) {
    for (int c = area.left; c <= area.right; ++c) {
      set_position(c, r);
      put_item_cell(cell_of(ScreenText.data[i++]));
    }
  }
  set_cursor_state(cursor);
}

void clear_screen_text() {
  if (ScreenText) std::fill_n(ScreenText.data.get(), ScreenText.size, BLANK);
}

// A view of the buffer itself, not a copy: it must not be used after create_screen_text replaces
// the buffer.
std::span<const std::uint8_t> screen_text() {
  if (!ScreenText) return {};
  return {ScreenText.data.get(), ScreenText.size};
}

}  // namespace kesmo
