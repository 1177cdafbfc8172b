#include "platform/sdl/text_raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/unifont.h"

namespace kesmo::sdl {
namespace {

const Font& font() {
  static Font f;
  static bool loaded = [] {
    std::string error;
    const bool ok = load_cp437_font(UNIFONT_HEX, f, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }();
  (void)loaded;
  return f;
}

std::uint16_t cell(std::uint8_t c, std::uint8_t attr) { return static_cast<std::uint16_t>(attr << 8 | c); }

// The cell's pixels as rows of '#' (foreground) and '.' (background).
std::vector<std::string> picture(const TextRaster& r, int column, int row, std::uint32_t fg, std::uint32_t bg) {
  std::vector<std::string> rows;
  for (int y = 0; y < 16; ++y) {
    std::string line;
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t p = r.pixel(column * 8 + x, row * 16 + y);
      line += p == fg ? '#' : p == bg ? '.' : '?';
    }
    rows.push_back(line);
  }
  return rows;
}

std::vector<std::string> glyph(std::uint8_t c) {
  std::vector<std::string> rows;
  for (int y = 0; y < 16; ++y) {
    std::string line;
    for (int x = 0; x < 8; ++x) line += font().glyphs[c][y] & (0x80 >> x) ? '#' : '.';
    rows.push_back(line);
  }
  return rows;
}

TEST(Unifont, EveryCodePage437CharacterHasItsGlyph) {
  const Font& f = font();
  auto blank = [&](int c) {
    for (std::uint8_t row : f.glyphs[c])
      if (row) return false;
    return true;
  };
  EXPECT_TRUE(blank(0));
  EXPECT_TRUE(blank(' '));
  EXPECT_TRUE(blank(255));
  for (int c : {1, 3, 65, 103, 130, 176, 196, 205, 219, 224, 254}) EXPECT_FALSE(blank(c)) << c;
  // Box-drawing characters reach the cell's edges, so that lines join.
  EXPECT_EQ(f.glyphs[196][7], 0xFF);         // ─ from side to side
  const int bar = f.glyphs[179][0];         // │ at the top
  EXPECT_NE(bar, 0);
  EXPECT_EQ(f.glyphs[179][15], bar);        // and at the bottom, same column
  EXPECT_EQ(f.glyphs[219][0], 0xFF);        // █ fills the cell
  EXPECT_EQ(f.glyphs[219][15], 0xFF);
}

TEST(Unifont, AMissingFileIsReported) {
  Font f;
  std::string error;
  EXPECT_FALSE(load_cp437_font("/nonexistent/unifont.hex", f, error));
  EXPECT_NE(error.find("/nonexistent/unifont.hex"), std::string::npos);
}

TEST(TextRaster, CellsInTheCgaColours) {
  TextRaster r(font());
  const std::uint16_t cells[] = {cell('K', 0x1E), cell(205, 0x4F), cell(205, 0x4F)};
  r.write_cells(81, cells);  // column 1, row 1
  r.set_cursor_shape(0x3000);
  EXPECT_GT(r.draw().count, 0);
  EXPECT_EQ(picture(r, 1, 1, CGA_PALETTE[14], CGA_PALETTE[1]), glyph('K'));  // yellow on blue
  EXPECT_EQ(picture(r, 2, 1, CGA_PALETTE[15], CGA_PALETTE[4]), glyph(205));  // white on red
  EXPECT_EQ(picture(r, 0, 0, CGA_PALETTE[7], CGA_PALETTE[0]), glyph(' '));   // cleared cells
  EXPECT_EQ(CGA_PALETTE[6], 0xFF'AA'55'00u);                                   // brown, not dark yellow
  // ═ ═ side by side: the lines run through without a gap.
  for (int y = 0; y < 16; ++y) {
    if (!(font().glyphs[205][y] & 0x80)) continue;
    for (int x = 16; x < 32; ++x) EXPECT_EQ(r.pixel(x, 16 + y), CGA_PALETTE[15]) << x << "," << y;
  }
}

TEST(TextRaster, DrawsOnlyWhatChanged) {
  TextRaster r(font());
  r.set_cursor_shape(0x3000);
  TextRaster::Band first = r.draw();
  EXPECT_EQ(first.first, 0);
  EXPECT_EQ(first.count, 400);  // everything, the first time
  EXPECT_EQ(r.draw().count, 0);
  const std::uint16_t same[] = {cell(' ', 0x07)};
  r.write_cells(0, same);
  EXPECT_EQ(r.draw().count, 0);  // same cell again: nothing
  const std::uint16_t one[] = {cell('x', 0x07)};
  r.write_cells(24 * 80 + 5, one);
  const TextRaster::Band band = r.draw();
  EXPECT_EQ(band.first, 24 * 16);
  EXPECT_EQ(band.count, 16);
  const std::uint16_t hidden[] = {cell('x', 0x07)};
  r.write_cells(2000, hidden);  // beyond the visible screen
  EXPECT_EQ(r.draw().count, 0);
}

TEST(TextRaster, BlinkingTextOrBrightBackgrounds) {
  TextRaster r(font());
  r.set_cursor_shape(0x3000);
  const std::uint16_t cells[] = {cell('B', 0x9E)};  // bit 7 set, background 1, yellow
  r.write_cells(0, cells);
  EXPECT_TRUE(r.text_blinks());
  r.set_phases(true, true);
  r.draw();
  EXPECT_EQ(picture(r, 0, 0, CGA_PALETTE[14], CGA_PALETTE[1]), glyph('B'));
  r.set_phases(true, false);  // the glyph's off phase: background only
  EXPECT_EQ(r.draw().count, 16);
  EXPECT_EQ(picture(r, 0, 0, CGA_PALETTE[14], CGA_PALETTE[1]), glyph(' '));

  r.set_blink(false);  // bit 7 is a bright background: light blue, steady
  EXPECT_FALSE(r.text_blinks());
  r.draw();
  EXPECT_EQ(picture(r, 0, 0, CGA_PALETTE[14], CGA_PALETTE[9]), glyph('B'));
  r.set_phases(true, true);
  EXPECT_EQ(r.draw().count, 0);

  // The PC's rates: the cursor turns every 133.5 ms, text every 267 ms.
  EXPECT_TRUE(TextRaster::cursor_phase_at(0));
  EXPECT_FALSE(TextRaster::cursor_phase_at(CURSOR_PHASE_NS));
  EXPECT_TRUE(TextRaster::text_phase_at(CURSOR_PHASE_NS));
  EXPECT_FALSE(TextRaster::text_phase_at(TEXT_PHASE_NS));
}

TEST(TextRaster, TheCursorInItsShapeAndPhase) {
  TextRaster r(font());
  const std::uint16_t cells[] = {cell(' ', 0x1C)};  // light red on blue
  r.write_cells(2 * 80 + 3, cells);
  r.set_cursor_position(3, 2);
  r.set_cursor_shape(0x0607);
  r.set_phases(true, true);
  r.draw();
  std::vector<std::string> underline(16, "........");
  underline[14] = underline[15] = "########";
  EXPECT_EQ(picture(r, 3, 2, CGA_PALETTE[12], CGA_PALETTE[1]), underline);
  EXPECT_TRUE(r.cursor_blinks());

  r.set_phases(false, true);
  EXPECT_EQ(r.draw().count, 16);  // only the cursor's row
  EXPECT_EQ(picture(r, 3, 2, CGA_PALETTE[12], CGA_PALETTE[1]), glyph(' '));

  r.set_phases(true, true);
  r.set_cursor_shape(0x000F);
  r.draw();
  EXPECT_EQ(picture(r, 3, 2, CGA_PALETTE[12], CGA_PALETTE[1]), std::vector<std::string>(16, "########"));

  r.set_cursor_shape(0x3000);
  EXPECT_FALSE(r.cursor_blinks());
  r.draw();
  EXPECT_EQ(picture(r, 3, 2, CGA_PALETTE[12], CGA_PALETTE[1]), glyph(' '));

  r.set_cursor_shape(0x0607);
  r.set_cursor_position(3, 25);  // off the screen: nothing blinks
  EXPECT_FALSE(r.cursor_blinks());
}

}  // namespace
}  // namespace kesmo::sdl
