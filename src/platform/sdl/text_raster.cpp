/*
 * Holds a grid of text cells with the cursor, blink mode and blink phases, and turns them into
 * pixels on demand. The setters store a value and raise changed_ only when it differs; they draw
 * nothing. draw() packs each visible cell's look into one number and repaints the cell only when
 * that differs from the number last drawn there. New state that alters the look must therefore
 * enter picture() and raise changed_.
 */
#include "platform/sdl/text_raster.h"

namespace kesmo::sdl {
namespace {

constexpr int VISIBLE = TextRaster::COLUMNS * TextRaster::ROWS;
// picture() uses no bit above 31, so this matches no real picture and the first draw() paints
// every visible cell.
constexpr std::uint64_t NEVER_DRAWN = ~0ull;

bool blinks(std::uint16_t cell) { return (cell & 0x8000) != 0; }

}  // namespace

TextRaster::TextRaster(const Font& font) : font_(font), pixels_(static_cast<std::size_t>(WIDTH) * HEIGHT, 0) {
  clear();
  drawn_.fill(NEVER_DRAWN);
}

void TextRaster::write_cells(std::uint16_t first, std::span<const std::uint16_t> cells) {
  for (std::size_t i = 0; i < cells.size() && first + i < CELLS; ++i) {
    const std::size_t index = first + i;
    if (cells_[index] == cells[i]) continue;
    // Cells from 2000 up are stored but not counted. The count moves by new minus old: 0x8741 over
    // 0x0741 adds 1.
    if (index < VISIBLE) blinking_cells_ += (blinks(cells[i]) ? 1 : 0) - (blinks(cells_[index]) ? 1 : 0);
    cells_[index] = cells[i];
    changed_ = true;
  }
}

void TextRaster::clear() {
  cells_.fill(0x0720);
  blinking_cells_ = 0;
  changed_ = true;
}

void TextRaster::set_cursor_position(int column, int row) {
  if (column == cursor_column_ && row == cursor_row_) return;
  cursor_column_ = column;
  cursor_row_ = row;
  changed_ = true;
}

void TextRaster::set_cursor_shape(std::uint16_t shape) {
  if (shape == cursor_shape_) return;
  cursor_shape_ = shape;
  changed_ = true;
}

void TextRaster::set_blink(bool blinking) {
  if (blinking == blinking_) return;
  blinking_ = blinking;
  changed_ = true;
}

void TextRaster::set_phases(bool cursor_on, bool text_on) {
  if (cursor_on == cursor_on_ && text_on == text_on_) return;
  cursor_on_ = cursor_on;
  text_on_ = text_on;
  changed_ = true;
}

// Ignores the current phase: if this turned false while the cursor is off, next_blink in the
// window might not schedule the wake-up that shows it again.
bool TextRaster::cursor_blinks() const {
  int first = 0, last = -1;
  cursor_rows(first, last);
  return last >= first && cursor_column_ < COLUMNS && cursor_row_ < ROWS;
}

void TextRaster::cursor_rows(int& first, int& last) const {
  first = 0;
  last = -1;
  if (cursor_shape_ & 0x2000) return;  // hidden
  if (cursor_shape_ == 0x0607) {        // the underline, under the glyphs' lowest row
    first = 14;
    last = 15;
    return;
  }
  const int start = (cursor_shape_ >> 8) & 0x1F;
  const int end = cursor_shape_ & 0x1F;
  // Scan lines of the CGA's 8-line cell, or of a 16-line one.
  if (end < 8) {
    first = start * 2;
    last = end * 2 + 1;
  } else {
    first = start;
    last = end;
  }
  // end can reach 31, past the cell. A start beyond the clamped end leaves last < first, which
  // callers take as no cursor.
  if (last > CELL_HEIGHT - 1) last = CELL_HEIGHT - 1;
}

// Everything that decides how one cell looks, in one value.
std::uint64_t TextRaster::picture(int index) const {
  const std::uint16_t cell = cells_[index];
  std::uint64_t p = cell;
  if (blinking_) p |= 1ull << 16;
  if (blinking_ && blinks(cell) && !text_on_) p |= 1ull << 17;  // the glyph is off
  // Without the column test, column 80 on row 0 would match index 80, the first cell of row 1.
  if (cursor_on_ && index == cursor_row_ * COLUMNS + cursor_column_ && cursor_column_ < COLUMNS) {
    int first = 0, last = -1;
    cursor_rows(first, last);
    if (last >= first) p |= (1ull << 18) | (static_cast<std::uint64_t>(first) << 20) | (static_cast<std::uint64_t>(last) << 26);
  }
  return p;
}

void TextRaster::draw_cell(int index, std::uint64_t p) {
  const std::uint16_t cell = cells_[index];
  const std::uint8_t attr = cell >> 8;
  const std::uint32_t fg = CGA_PALETTE[attr & 0x0F];
  // With blinking on, attribute bit 7 means blink, leaving three background bits: 0x9E gives
  // background 1, or 9 with blinking off.
  const std::uint32_t bg = CGA_PALETTE[(attr >> 4) & (blinking_ ? 0x07 : 0x0F)];
  const bool glyph_shown = !(p & (1ull << 17));
  int cursor_first = 0, cursor_last = -1;
  if (p & (1ull << 18)) {
    cursor_first = static_cast<int>((p >> 20) & 0x3F);
    cursor_last = static_cast<int>((p >> 26) & 0x3F);
  }
  const auto& glyph = font_.glyphs[cell & 0xFF];
  const int x0 = (index % COLUMNS) * CELL_WIDTH;
  const int y0 = (index / COLUMNS) * CELL_HEIGHT;
  for (int y = 0; y < CELL_HEIGHT; ++y) {
    std::uint32_t* row = &pixels_[static_cast<std::size_t>(y0 + y) * WIDTH + x0];
    const bool cursor = y >= cursor_first && y <= cursor_last;
    const std::uint8_t bits = glyph_shown ? glyph[y] : 0;
    for (int x = 0; x < CELL_WIDTH; ++x) row[x] = cursor || (bits & (0x80 >> x)) ? fg : bg;
  }
}

TextRaster::Band TextRaster::draw() {
  if (!changed_) return {};  // nothing to compare: most calls come from waits and border flashes
  changed_ = false;
  int first_row = ROWS, last_row = -1;
  for (int i = 0; i < VISIBLE; ++i) {
    const std::uint64_t p = picture(i);
    if (p == drawn_[i]) continue;
    draw_cell(i, p);
    drawn_[i] = p;
    const int row = i / COLUMNS;
    if (row < first_row) first_row = row;
    if (row > last_row) last_row = row;
  }
  if (last_row < 0) return {};
  // One span from the topmost to the lowest changed row, untouched rows between included: rows 2
  // and 5 give {32, 64}.
  return {first_row * CELL_HEIGHT, (last_row - first_row + 1) * CELL_HEIGHT};
}

}  // namespace kesmo::sdl
