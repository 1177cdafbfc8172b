// The text screen: an off-screen buffer of cells that the rest of the
// program writes, with the ColourItem of every cell beside it, copied to the
// display only by `refresh_screen`. Also the cursor, the border colour and
// the blink switch.
//
// Coordinates are (column, row) from the top left; rectangles are left, top,
// right, bottom, inclusive. Nothing checks coordinates beyond keeping writes
// inside the buffer: callers keep to the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "platform/platform.h"

namespace kesmo {

inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_CELLS = 2000;   // visible cells
inline constexpr int BUFFER_CELLS = 2048;   // cells 2000..2047 exist but are not shown

// Geometry; it never changes.
constexpr int screen_rows() { return SCREEN_ROWS; }
constexpr int screen_columns() { return SCREEN_COLUMNS; }
constexpr int screen_top() { return 0; }
constexpr int screen_left() { return 0; }
constexpr int screen_bottom() { return SCREEN_ROWS - 1; }
constexpr int screen_right() { return SCREEN_COLUMNS - 1; }

// Bits 0-12 cell index of the visible cursor, 13 visible, 14 detached,
// 15 block shape.
using CursorState = std::uint16_t;
inline constexpr CursorState CURSOR_VISIBLE_BIT = 0x2000;
inline constexpr CursorState CURSOR_DETACHED_BIT = 0x4000;
inline constexpr CursorState CURSOR_BLOCK_BIT = 0x8000;

// A caller-owned save buffer; false when memory was short.
struct SaveBuffer {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
  explicit operator bool() const { return data != nullptr; }
  std::span<std::uint8_t> bytes() const { return {data.get(), size}; }
};
// Empty when the machine cannot spare `size` bytes.
SaveBuffer allocate_save_buffer(std::size_t size);

// --- start and end ---

// Detects the adapter and sets the layer up; answers FastRefresh.
bool video_init(bool stay_careful = false);
// Blinking on, border black, and the text mode set again when forced
// (which clears the display).
void video_shutdown(bool force_mode_reset = true);

// --- writing (into the buffer only) ---

// Character in the current attribute at the WritePosition, the current
// ColourItem beside it; the WritePosition advances by the write step. The
// visible cursor stays: only set_position and set_cursor_state move it.
void put_char(int ch);
void put_string(const char* text);
// The stream that means the screen, besides null.
inline std::FILE* const SCREEN_STREAM = reinterpret_cast<std::FILE*>(-1);
// The formatted-output sink: the screen for null or SCREEN_STREAM, else the file.
void put_char_to(int ch, std::FILE* stream);
// ColourItem in the high byte, character in the low byte; does not advance.
void put_item_cell(std::uint16_t item_char);
// Replaces the attribute at the WritePosition; character and item stay.
void set_cell_attribute(std::uint8_t attribute);
// Blanks in the current colours everywhere; WritePosition 0, the visible
// cursor stays where it is.
void clear_screen();
void fill_rect(int left, int top, int right, int bottom, std::uint16_t item_char);
void recolour_rect(int left, int top, int right, int bottom, std::uint8_t item);
// recolour_rect for a shadow: a cell whose character colour is its
// background colour shows nothing, and keeps its colours and item.
void shade_rect(int left, int top, int right, int bottom, std::uint8_t item);
void set_rect_chars(int left, int top, int right, int bottom, std::uint8_t ch);

// --- reading at the WritePosition ---

std::uint16_t read_cell();            // attribute:character
std::uint8_t read_cell_attribute();
std::uint16_t read_item_cell();       // ColourItem:character
std::uint8_t read_cell_item();

// --- saving and restoring rectangles ---
// The buffer must hold the size below; a smaller one is left alone (false).

constexpr std::size_t rect_area(int left, int top, int right, int bottom) {
  if (right < left || bottom < top) return 0;
  return static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1);
}
// 2-byte MapGeneration stamp, the cells row by row, then their ColourItems.
constexpr std::size_t rect_save_size(int left, int top, int right, int bottom) {
  return 2 + 3 * rect_area(left, top, right, bottom);
}
bool save_rect(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer);
// When the colour map was applied since the save, the saved cells come back
// in the new colours of their items (the buffer is recoloured in place).
bool restore_rect(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer);
// Cells alone; the ColourItems are not touched.
constexpr std::size_t rect_cells_size(int left, int top, int right, int bottom) {
  return 2 * rect_area(left, top, right, bottom);
}
bool save_rect_cells(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer);
bool restore_rect_cells(int left, int top, int right, int bottom, std::span<const std::uint8_t> buffer);

// --- position and cursor ---

// Moves the WritePosition, and the visible cursor unless it is detached.
void set_position(int column, int row);
void get_position(int& column, int& row);
void get_cursor(int& column, int& row);
void show_cursor();
void hide_cursor();
bool cursor_hidden();
void detach_cursor();
void attach_cursor();
bool cursor_detached();
void set_underline_cursor();
void set_block_cursor();
bool cursor_is_block();
// The cursor state in force: position, detached, visible and shape.
CursorState cursor_state();
// -1 only queries. Otherwise attaches, moves WritePosition and cursor to the
// packed position, then takes detached, visible and shape from the state.
// Answers the state in force after the call.
CursorState set_cursor_state(int state = -1);
// The same, but the shape in force before the call stays.
CursorState set_cursor_state_keep_shape(int state = -1);

// --- write step ---

// Answers the new step; nothing but 1 is ever used.
int set_write_step(int step);
int write_step();

// --- colours ---

void set_colour_item(std::uint8_t item);  // attribute becomes ColourMap[item]
std::uint8_t current_colour_item();
// Cells written afterwards still carry the current ColourItem.
void set_attribute(std::uint8_t attribute);
std::uint8_t current_attribute();
std::uint8_t colour_map_entry(std::uint8_t item);
// Changes nothing on the screen until apply_colour_map.
void set_colour_map_entry(std::uint8_t item, std::uint8_t attribute);
// Recolours every cell (and the border) from its item; bumps MapGeneration.
void apply_colour_map();
std::uint16_t map_generation();
// The border follows the background of an item. The setter answers the
// border ColourItem after the call (-1 leaves it); current_border_item reads.
int set_border_item(int item);
int current_border_item();
// 0..15, negative only queries; answers the border colour (-1: not set).
int set_border_colour(int colour);
// The moment the next border change belongs to (a mark's edge); without
// one, a change belongs to the refresh that sends it.
void set_border_time(FineTime at);
// 'b' blinking, 'h' bright backgrounds (upper case too); any other letter
// queries. Answers the previous letter.
int set_intensity_setting(int letter);
// 'y' snow allowed (fast), 'n' careful copying, 'a' as detected (upper
// case too); any other letter queries. Answers the previous letter.
int set_snow_setting(int letter);
// 1 on, 0 off, -1 query; answers the current value.
int set_blank_during_copy(int on);
int current_blank_during_copy();

// What start-up found.
bool colour_adapter();
bool ega_class();
bool mono_like_display();
bool fast_refresh();
bool snow_sync();

// --- refresh ---

// Sends blink, border, cursor and the dirty pages to the display; nothing
// when nothing changed.
void refresh_screen();
// A queued key without refreshing, else refreshes and answers 0.
std::uint16_t refresh_unless_key();
// Shows one frame of an opening box by copying only what changed since the
// previous frame (a plain refresh when copying is fast).
void update_rect_direct(int left, int top, int right, int bottom);
// The next refresh sends cursor, border and blink again.
void invalidate_hardware_state();

struct ScreenSnapshot {
  bool has_image = false;
  CursorState cursor = 0;
  std::uint8_t attribute = 7;
  std::uint8_t item = 7;
  int border_colour = -1;
  int border_item = -1;
  bool blinking = true;
  int write_step = 1;
  SaveBuffer image;  // save_rect of the whole screen
};
// Null when memory was short even without the screen image.
std::unique_ptr<ScreenSnapshot> save_screen_state();
// Accepts null.
void restore_screen_state(std::unique_ptr<ScreenSnapshot> snapshot);

}  // namespace kesmo
