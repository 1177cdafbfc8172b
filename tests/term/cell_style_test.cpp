/*
 * Checks, mostly by tables, the rules that fit a PC text screen to a terminal: which colour depth
 * it can carry, how an attribute byte looks at that depth, and what replaces a character it cannot
 * show. Further tests cover the placing of the 80 x 25 screen, the message for a terminal too
 * small for it, and the translation of the Linux console's shift byte. The functions are called
 * with plain values, so no terminal is needed. The depth ties the colour tests together, as it
 * sets both colour numbers and pair numbers.
 */
#include "platform/term/cell_style.h"

#include <gtest/gtest.h>

#include "platform/term/console_shift.h"
#include "platform/term/screen_layout.h"

namespace kesmo::term {
namespace {

TEST(CellStyle, DepthFollowsWhatTheTerminalOffers) {
  // Colours and pairs must both suffice, and the smaller offer decides. Without colour support the
  // counts do not matter.
  struct Case { bool has; int colours, pairs; ColourDepth depth; };
  for (const Case& c : {Case{false, 256, 65536, ColourDepth::None},
                        Case{true, 2, 0, ColourDepth::None},
                        Case{true, 8, 64, ColourDepth::Eight},
                        Case{true, 16, 64, ColourDepth::Eight},   // too few pairs for sixteen
                        Case{true, 16, 256, ColourDepth::Sixteen},
                        Case{true, 256, 256, ColourDepth::Palette256},
                        Case{true, 256, 65536, ColourDepth::Palette256},
                        Case{true, 0x1000000, 65536, ColourDepth::Direct}})
    EXPECT_EQ(colour_depth(c.has, c.colours, c.pairs), c.depth) << c.colours << " colours";
  // One pair for each foreground on each background: 8 x 8, and 16 x 16 even with a palette of
  // 256, as the PC has sixteen colours.
  EXPECT_EQ(pairs_needed(ColourDepth::Eight), 64);
  EXPECT_EQ(pairs_needed(ColourDepth::Palette256), 256);
}

TEST(CellStyle, PcColoursOnEachDepth) {
  // Blue, brown, light grey, dark grey, yellow.
  EXPECT_EQ(terminal_colour(1, ColourDepth::Sixteen), 4);
  // The PC keeps blue in bit 0 and red in bit 2, the terminal the other way round: 6 (110) becomes
  // 3 (011). The bright bit stays, so 14 becomes 8 + 3 = 11, or plain 3 with eight colours.
  EXPECT_EQ(terminal_colour(6, ColourDepth::Sixteen), 3);
  EXPECT_EQ(terminal_colour(7, ColourDepth::Sixteen), 7);
  EXPECT_EQ(terminal_colour(8, ColourDepth::Sixteen), 8);
  EXPECT_EQ(terminal_colour(14, ColourDepth::Sixteen), 11);
  EXPECT_EQ(terminal_colour(14, ColourDepth::Eight), 3);
  EXPECT_EQ(terminal_colour(1, ColourDepth::Palette256), 19);   // #0000af
  // In the palette's colour cube this is 16 + 3 * 36 + 1 * 6 + 0 = 130.
  EXPECT_EQ(terminal_colour(6, ColourDepth::Palette256), 130);  // #af5f00, brown
  EXPECT_EQ(terminal_colour(8, ColourDepth::Palette256), 240);  // #585858
  EXPECT_EQ(terminal_colour(6, ColourDepth::Direct), 0xAA5500);
  EXPECT_EQ(terminal_colour(15, ColourDepth::Direct), 0xFFFFFF);
}

TEST(CellStyle, AttributeBytes) {
  struct Case {
    std::uint8_t attribute;
    bool blinking;
    ColourDepth depth;
    // Listed as pair, foreground, background, bold, blink, reverse. The colours are PC numbers,
    // not yet turned into terminal ones.
    CellStyle want;
  };
  // The pair is background * 16 + foreground, so 0x1F gives 1 * 16 + 15 = 31. With eight colours
  // the factor is 8 and both colours lose their bright bit: 0x1E gives 1 * 8 + 6 = 14. Without
  // colours the pair stays 0.
  const Case cases[] = {
      {0x07, true, ColourDepth::Sixteen, {7, 7, 0, false, false, false}},
      {0x1F, true, ColourDepth::Sixteen, {31, 15, 1, false, false, false}},
      // Bit 7: blinking, or a bright background.
      {0x9E, true, ColourDepth::Sixteen, {30, 14, 1, false, true, false}},
      {0x9E, false, ColourDepth::Sixteen, {9 * 16 + 14, 14, 9, false, false, false}},
      {0x9E, false, ColourDepth::Palette256, {9 * 16 + 14, 14, 9, false, false, false}},
      // Eight colours: a bright foreground is bold; a bright background is lost.
      {0x1E, true, ColourDepth::Eight, {8 + 6, 6, 1, true, false, false}},
      {0x9E, false, ColourDepth::Eight, {8 + 6, 6, 1, true, false, false}},
      // No colours: dark on light becomes reverse video.
      {0x70, true, ColourDepth::None, {0, 0, 7, false, false, true}},
      {0x0F, true, ColourDepth::None, {0, 15, 0, true, false, false}},
      {0x1F, true, ColourDepth::None, {0, 15, 1, true, false, false}},
      {0x8F, true, ColourDepth::None, {0, 15, 0, true, true, false}},
  };
  for (const Case& c : cases) {
    const CellStyle s = cell_style(c.attribute, c.blinking, c.depth);
    // The attribute is cast because a stream would print the byte as a character.
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int(c.attribute) << " depth "
                                    << int(c.depth) << " blinking " << c.blinking);
    EXPECT_EQ(s.pair, c.want.pair);
    EXPECT_EQ(s.foreground, c.want.foreground);
    EXPECT_EQ(s.background, c.want.background);
    EXPECT_EQ(s.bold, c.want.bold);
    EXPECT_EQ(s.blink, c.want.blink);
    EXPECT_EQ(s.reverse, c.want.reverse);
  }
  EXPECT_EQ(border_pair(4, ColourDepth::Palette256), 4 * 16);
  // A border is a background with foreground 0. Colour 12 loses its bright bit here and becomes 4.
  EXPECT_EQ(border_pair(12, ColourDepth::Eight), 4 * 8);
}

TEST(CellStyle, LineDrawingFallbacks) {
  // With acs set, ch names a glyph of the terminal's line-drawing set: 'q' is a horizontal line,
  // not a letter. Single and double lines share one glyph, as 196 and 205 do.
  struct Case { std::uint8_t c; bool acs; char ch; };
  for (const Case& c : {Case{196, true, 'q'}, Case{205, true, 'q'}, Case{179, true, 'x'},
                        Case{186, true, 'x'}, Case{218, true, 'l'}, Case{201, true, 'l'},
                        Case{191, true, 'k'}, Case{187, true, 'k'}, Case{192, true, 'm'},
                        Case{200, true, 'm'}, Case{217, true, 'j'}, Case{188, true, 'j'},
                        Case{195, true, 't'}, Case{185, true, 'u'}, Case{193, true, 'v'},
                        Case{203, true, 'w'}, Case{197, true, 'n'}, Case{216, true, 'n'},
                        Case{219, true, '0'}, Case{177, true, 'a'}, Case{'A', false, 'A'},
                        Case{0, false, ' '}, Case{130, false, '?'}}) {
    const Fallback f = glyph_fallback(c.c);
    EXPECT_EQ(f.acs, c.acs) << int(c.c);
    EXPECT_EQ(f.ch, c.ch) << int(c.c);
  }
}

TEST(ScreenLayout, CentredWhenLargerAndAMessageWhenSmaller) {
  // Spare rows and columns are halved, rounding down: 30 rows leave 5, so top is 2, and 100
  // columns leave 20, so left is 10. One spare row or column shifts nothing.
  struct Case { int rows, columns; bool fits; int top, left; };
  for (const Case& c : {Case{25, 80, true, 0, 0}, Case{30, 100, true, 2, 10},
                        Case{26, 81, true, 0, 0}, Case{50, 132, true, 12, 26},
                        Case{24, 80, false, 0, 0}, Case{25, 79, false, 0, 0}}) {
    const Layout l = layout_for(c.rows, c.columns);
    EXPECT_EQ(l.fits, c.fits) << c.columns << "x" << c.rows;
    EXPECT_EQ(l.top, c.top) << c.columns << "x" << c.rows;
    EXPECT_EQ(l.left, c.left) << c.columns << "x" << c.rows;
  }
  for (const auto& [rows, columns] : {std::pair{20, 60}, std::pair{24, 80}, std::pair{3, 12}, std::pair{1, 5}}) {
    const auto lines = too_small_message(rows, columns);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), static_cast<std::size_t>(rows));
    // Joined with spaces, so that a phrase wrapped over two lines can still be found.
    std::string all;
    for (const auto& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(columns)) << line;
      all += line + " ";
    }
    // The wording is checked where there is room for it; smaller sizes must merely keep within
    // their rows and columns. The message gives columns first.
    if (rows >= 3 && columns >= 40) {
      EXPECT_NE(all.find("this one is " + std::to_string(columns) + " x " + std::to_string(rows)),
                std::string::npos)
          << all;
    }
  }
  EXPECT_TRUE(too_small_message(0, 0).empty());
  // A size is never split between two lines, whatever the width.
  for (int columns = 10; columns < 80; ++columns) {
    const auto lines = too_small_message(24, columns);
    // Looks at each line by itself, since joined lines would hide a split. Both sizes have seven
    // characters and so fit even the narrowest width tried, 10.
    const auto on_one_line = [&](const std::string& size) {
      for (const auto& line : lines)
        if (line.find(size) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(on_one_line("80 x 25")) << columns;
    EXPECT_TRUE(on_one_line(std::to_string(columns) + " x 24")) << columns;
  }
}

// The PC word has right Shift in bit 0, left Shift in bit 1, Ctrl in bit 2 and Alt in bit 3, with
// left and right Ctrl again in bits 8 and 9. Shift of unknown side sets both Shift bits, but a
// known side wins: 0x01 gives 3, 0x21 gives 1. 0x2C is right Shift, Ctrl and Alt: 1 + 4 + 8 = 13.
TEST(ConsoleShift, LinuxShiftByteToThePcWord) {
  // Bits of the console byte: 0 Shift, 1 AltGr, 2 Ctrl, 3 Alt, 4 ShiftL,
  // 5 ShiftR, 6 CtrlL, 7 CtrlR.
  struct Case { std::uint8_t console; std::uint16_t pc; };
  for (const Case& c : {Case{0x00, 0}, Case{0x01, 3}, Case{0x20, 1}, Case{0x10, 2},
                        Case{0x21, 1}, Case{0x30, 3}, Case{0x04, 4}, Case{0x40, 0x104},
                        Case{0x80, 0x204}, Case{0xC0, 0x304}, Case{0x08, 8}, Case{0x02, 8}, Case{0x2C, 13}})
    EXPECT_EQ(pc_shift_state(c.console), c.pc) << int(c.console);
}

}  // namespace
}  // namespace kesmo::term
