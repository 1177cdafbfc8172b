// How a PC text cell looks on a terminal: its colours for what the terminal
// offers, and a stand-in glyph where the terminal cannot show the real one.
// Pure functions; the screen turns them into ncurses calls.
#pragma once

#include <cstdint>

namespace kesmo::term {

enum class ColourDepth {
  None,        // monochrome: bold and reverse only
  Eight,       // the eight ANSI colours; bright foregrounds as bold
  Sixteen,     // the sixteen ANSI colours (as the user's palette has them)
  Palette256,  // xterm's 256 colours: the CGA colours themselves
  Direct,      // 24-bit colour numbers: the CGA colours themselves
};

ColourDepth colour_depth(bool has_colours, int colours, int pairs);

// Number of colour pairs the screen uses (pair 0 included).
int pairs_needed(ColourDepth depth);

// The terminal colour number for PC colour 0..15.
int terminal_colour(int pc_colour, ColourDepth depth);

struct CellStyle {
  int pair = 0;          // colour pair: background * colours + foreground
  int foreground = 7;    // PC colours after the depth's reductions
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink or (when not
// blinking) a bright background.
CellStyle cell_style(std::uint8_t attribute, bool blinking, ColourDepth depth);

// The pair of a margin cell in PC colour `colour`.
int border_pair(std::uint8_t colour, ColourDepth depth);

// Where the terminal cannot show a code page 437 glyph: a line-drawing
// character of the alternate character set (`acs` set, `ch` its terminfo
// letter: 'q' horizontal line, 'l' upper left corner, ...) or plain ASCII.
struct Fallback {
  bool acs = false;
  char ch = '?';
};
Fallback glyph_fallback(std::uint8_t c);

}  // namespace kesmo::term
