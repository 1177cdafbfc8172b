// The PC's colour text screen as pixels: 80x25 cells of 8x16 glyphs in the
// CGA palette, blinking text or bright backgrounds, the hardware cursor.
//
// Only cells whose picture changed are drawn again (a new character or
// attribute, a turned blink phase, the cursor arriving or leaving). Pure
// code: the window uploads the pixels.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/sdl/unifont.h"

namespace kesmo::sdl {

// The 16 colours of the CGA (with brown, not dark yellow), as 0xAARRGGBB.
inline constexpr std::array<std::uint32_t, 16> CGA_PALETTE = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};

// The PC's blink rates: the cursor turns every 8 frames of the CGA's
// 59.92 Hz, blinking text every 16.
inline constexpr std::int64_t CURSOR_PHASE_NS = 133'505'000;
inline constexpr std::int64_t TEXT_PHASE_NS = 2 * CURSOR_PHASE_NS;

class TextRaster {
 public:
  static constexpr int COLUMNS = 80;
  static constexpr int ROWS = 25;
  static constexpr int CELL_WIDTH = 8;
  static constexpr int CELL_HEIGHT = 16;
  static constexpr int WIDTH = COLUMNS * CELL_WIDTH;
  static constexpr int HEIGHT = ROWS * CELL_HEIGHT;
  static constexpr int CELLS = 2048;  // display page 0, of which 2000 show

  explicit TextRaster(const Font& font);

  void write_cells(std::uint16_t first, std::span<const std::uint16_t> cells);
  void set_cursor_position(int column, int row);
  void set_cursor_shape(std::uint16_t shape);
  void set_blink(bool blinking);
  void clear();  // every cell a blank on light grey-on-black
  // The blink phases to draw with: the cursor shown, blinking text shown.
  void set_phases(bool cursor_on, bool text_on);
  static bool cursor_phase_at(std::int64_t ns) { return (ns / CURSOR_PHASE_NS) % 2 == 0; }
  static bool text_phase_at(std::int64_t ns) { return (ns / TEXT_PHASE_NS) % 2 == 0; }

  // Draws every cell whose picture changed; answers the band of pixel rows
  // touched (count 0: nothing changed).
  struct Band {
    int first = 0;
    int count = 0;
  };
  Band draw();

  // Something on the screen changes with the blink phases.
  bool cursor_blinks() const;
  bool text_blinks() const { return blinking_ && blinking_cells_ > 0; }

  const std::uint32_t* pixels() const { return pixels_.data(); }
  std::uint32_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * WIDTH + x]; }
  std::uint16_t cell(int index) const { return cells_[index]; }

 private:
  std::uint64_t picture(int index) const;
  void draw_cell(int index, std::uint64_t picture);
  void cursor_rows(int& first, int& last) const;

  const Font& font_;
  std::array<std::uint16_t, CELLS> cells_{};
  std::array<std::uint64_t, COLUMNS * ROWS> drawn_{};
  std::vector<std::uint32_t> pixels_;
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  std::uint16_t cursor_shape_ = 0x0607;
  bool blinking_ = true;
  bool cursor_on_ = true;
  bool text_on_ = true;
  int blinking_cells_ = 0;  // visible cells with attribute bit 7
  bool changed_ = true;     // something may look different since the last draw
};

}  // namespace kesmo::sdl
