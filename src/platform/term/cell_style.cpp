#include "platform/term/cell_style.h"

#include <array>
#include <string_view>

namespace kesmo::term {
namespace {

// The CGA palette, brown included.
constexpr std::array<std::uint32_t, 16> CGA_RGB = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// ANSI numbers of the PC colours (ANSI orders red before blue).
constexpr std::array<int, 16> ANSI = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Nearest entries of xterm's 6x6x6 cube and grey ramp.
constexpr std::array<int, 16> XTERM_256 = {16,  19,  34,  37,  124, 127, 130, 248,
                                           240, 63,  83,  87,  203, 207, 227, 231};

int luminance(int pc_colour) {
  const std::uint32_t rgb = CGA_RGB[pc_colour];
  return static_cast<int>(299 * (rgb >> 16) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF));
}

int colours_in(ColourDepth depth) { return depth == ColourDepth::Eight ? 8 : 16; }

}  // namespace

ColourDepth colour_depth(bool has_colours, int colours, int pairs) {
  if (!has_colours) return ColourDepth::None;
  if (colours > 256 && pairs >= 256) return ColourDepth::Direct;
  if (colours >= 256 && pairs >= 256) return ColourDepth::Palette256;
  if (colours >= 16 && pairs >= 256) return ColourDepth::Sixteen;
  if (colours >= 8 && pairs >= 64) return ColourDepth::Eight;
  return ColourDepth::None;
}

int pairs_needed(ColourDepth depth) {
  if (depth == ColourDepth::None) return 0;
  return colours_in(depth) * colours_in(depth);
}

int terminal_colour(int pc_colour, ColourDepth depth) {
  pc_colour &= 15;
  switch (depth) {
    case ColourDepth::None: return 0;
    case ColourDepth::Eight: return ANSI[pc_colour & 7];
    case ColourDepth::Sixteen: return ANSI[pc_colour];
    case ColourDepth::Palette256: return XTERM_256[pc_colour];
    // Colour numbers below 8 still name the palette's ANSI colours; black
    // is the only CGA colour that low, and ANSI black is black.
    case ColourDepth::Direct: return static_cast<int>(CGA_RGB[pc_colour]);
  }
  return 0;
}

CellStyle cell_style(std::uint8_t attribute, bool blinking, ColourDepth depth) {
  CellStyle s;
  s.foreground = attribute & 0x0F;
  s.background = (attribute >> 4) & 0x07;
  if (attribute & 0x80) {
    if (blinking)
      s.blink = true;
    else
      s.background |= 8;
  }
  switch (depth) {
    case ColourDepth::None:
      // Light on dark stays as it is; dark on light becomes reverse video.
      s.bold = s.foreground & 8;
      s.reverse = s.background != 0 && luminance(s.background) > luminance(s.foreground);
      s.pair = 0;
      return s;
    case ColourDepth::Eight:
      s.bold = s.foreground & 8;
      s.foreground &= 7;
      s.background &= 7;
      break;
    default: break;
  }
  s.pair = s.background * colours_in(depth) + s.foreground;
  return s;
}

int border_pair(std::uint8_t colour, ColourDepth depth) {
  if (depth == ColourDepth::None) return 0;
  const int n = colours_in(depth);
  return (colour % n) * n;
}

Fallback glyph_fallback(std::uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return {false, static_cast<char>(c)};
  if (c == 0 || c == 255) return {false, ' '};
  // Box drawing (179..218), single and double lines alike, by the arms each
  // character has: up, down, left, right.
  static constexpr const char* BOX_ARMS[] = {
      "ud",  "udl", "udl", "udl", "dl",  "dl",  "udl", "ud",  "dl",  "ul",
      "ul",  "ul",  "dl",  "ur",  "ulr", "dlr", "udr", "lr",  "udlr", "udr",
      "udr", "ur",  "dr",  "ulr", "dlr", "udr", "lr",  "udlr", "ulr", "ulr",
      "dlr", "dlr", "ur",  "ur",  "dr",  "dr",  "udlr", "udlr", "ul",  "dr"};
  if (c >= 179 && c <= 218) {
    const std::string_view arms = BOX_ARMS[c - 179];
    struct Shape { std::string_view arms; char acs; };
    static constexpr Shape SHAPES[] = {{"ud", 'x'},  {"lr", 'q'},  {"dr", 'l'},  {"dl", 'k'},
                                       {"ur", 'm'},  {"ul", 'j'},  {"udr", 't'}, {"udl", 'u'},
                                       {"ulr", 'v'}, {"dlr", 'w'}, {"udlr", 'n'}};
    for (const Shape& s : SHAPES)
      if (s.arms == arms) return {true, s.acs};
  }
  switch (c) {
    case 176: case 177: return {true, 'a'};   // light and medium shade: checker board
    case 178: return {true, 'h'};             // dark shade: board of squares
    case 219: case 220: case 221: case 222: case 223: case 254: return {true, '0'};  // blocks
    case 24: case 30: return {true, '-'};     // arrows and triangles
    case 25: case 31: return {true, '.'};
    case 26: case 16: return {true, '+'};
    case 27: case 17: return {true, ','};
    case 4: return {true, '`'};               // diamond
    case 7: case 249: case 250: return {true, '~'};  // bullet, middle dots
    case 248: return {true, 'f'};             // degree
    case 241: return {true, 'g'};             // plus-minus
    case 243: return {true, 'y'};             // less or equal
    case 242: return {true, 'z'};             // greater or equal
    case 227: return {true, '{'};             // pi
    case 156: return {true, '}'};             // pound sign
    case 127: return {false, '^'};
    default: return {false, '?'};
  }
}

}  // namespace kesmo::term
