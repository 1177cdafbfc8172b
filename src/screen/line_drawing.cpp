/*
 * Draws lines by treating each character as a set of arms. A character is turned into its mask,
 * one arm is replaced and the mask is turned back into a character, using two tables built at
 * compile time from one list. line_step does this for a cell and its neighbour, and draw_line
 * repeats the step along a row or column, so lines join whatever they meet on the screen.
 */
#include "screen/line_drawing.h"

#include <array>
#include <cstdlib>

#include "screen/video.h"

namespace kesmo {
namespace {

struct LinePair {
  LineMask mask;
  std::uint8_t ch;
};

// Every combination of none, single or double on each arm. Code page 437
// has 40 of them; line ends and the mixtures it lacks get stand-ins.
constexpr LinePair LINE_PAIRS[81] = {
    {0x00, 0x20},
    // The box-drawing characters 0xB3..0xDA.
    {0x05, 0xB3}, {0x0D, 0xB4}, {0x85, 0xB5}, {0x58, 0xB6}, {0x48, 0xB7}, {0x84, 0xB8}, {0xD0, 0xB9},
    {0x50, 0xBA}, {0xC0, 0xBB}, {0x90, 0xBC}, {0x18, 0xBD}, {0x81, 0xBE}, {0x0C, 0xBF}, {0x03, 0xC0},
    {0x0B, 0xC1}, {0x0E, 0xC2}, {0x07, 0xC3}, {0x0A, 0xC4}, {0x0F, 0xC5}, {0x25, 0xC6}, {0x52, 0xC7},
    {0x30, 0xC8}, {0x60, 0xC9}, {0xB0, 0xCA}, {0xE0, 0xCB}, {0x70, 0xCC}, {0xA0, 0xCD}, {0xF0, 0xCE},
    {0xA1, 0xCF}, {0x1A, 0xD0}, {0xA4, 0xD1}, {0x4A, 0xD2}, {0x12, 0xD3}, {0x21, 0xD4}, {0x24, 0xD5},
    {0x42, 0xD6}, {0x5A, 0xD7}, {0xA5, 0xD8}, {0x09, 0xD9}, {0x06, 0xDA},
    // Stand-ins.
    {0x01, 0x5E}, {0x02, 0xF2}, {0x04, 0x76}, {0x08, 0xF3}, {0x10, 0xEF}, {0x14, 0xE6}, {0x16, 0xEC},
    {0x1C, 0x8B}, {0x1E, 0xE7}, {0x20, 0xAF}, {0x28, 0xEE}, {0x29, 0xA6}, {0x2C, 0xE1}, {0x2D, 0x0D},
    {0x34, 0xED}, {0x38, 0xFC}, {0x3C, 0xF1}, {0x40, 0x56}, {0x41, 0x8F}, {0x43, 0xE5}, {0x49, 0xEB},
    {0x4B, 0xE3}, {0x61, 0xE8}, {0x68, 0xEA}, {0x69, 0xFB}, {0x78, 0x17}, {0x80, 0xAE}, {0x82, 0x91},
    {0x83, 0x0B}, {0x86, 0x9B}, {0x87, 0x0F}, {0x92, 0xFD}, {0x94, 0x0C}, {0x96, 0x9C}, {0xB4, 0x9D},
    {0xC1, 0x8C}, {0xC2, 0x81}, {0xC3, 0x92}, {0xD2, 0xF0}, {0xE1, 0x0E},
};

struct Tables {
  std::array<LineMask, 256> mask_of{};
  std::array<std::uint8_t, 256> char_of{};
};

constexpr Tables make_tables() {
  Tables t;
  // Masks that are not in the list keep this value, while characters that are not in it keep mask
  // 0, the same as a blank.
  for (auto& c : t.char_of) c = 0xFF;
  for (const LinePair& p : LINE_PAIRS) {
    t.mask_of[p.ch] = p.mask;
    t.char_of[p.mask] = p.ch;
  }
  return t;
}

constexpr Tables TABLES = make_tables();

// The two arm bits (single, double) of a direction, or 0 for a code that
// is none of the twelve.
constexpr LineMask arm_bits(int direction) {
  // Bits 5 and up give the variant and the low five bits the compass point: 'e' is 101, or 3 * 32
  // + 5, 'E' is 69, or 2 * 32 + 5, and Ctrl+E is plain 5.
  const int kind = direction >> 5;  // 0 erase, 2 double, 3 single
  if (direction < 0 || kind == 1 || kind > 3) return 0;
  switch (direction & 31) {
    case 5: return 0x22;   // east
    case 14: return 0x11;  // north
    case 19: return 0x44;  // south
    case 23: return 0x88;  // west
    default: return 0;
  }
}

}  // namespace

LineMask line_mask_of(std::uint8_t ch) { return TABLES.mask_of[ch]; }
std::uint8_t line_char_of(LineMask mask) { return TABLES.char_of[mask]; }

int opposite_direction(int direction) {
  if (arm_bits(direction) == 0) return direction;
  switch (direction & 31) {
    // The distance is the same in every variant: 'e' + 18 is 'w', and 5 + 18 is 23.
    case 5: return direction + 18;
    case 14: return direction + 5;
    case 19: return direction - 5;
    case 23: return direction - 18;
    default: return direction;
  }
}

std::uint8_t combine_line_char(std::uint8_t ch, int direction) {
  const LineMask arms = arm_bits(direction);
  if (arms == 0) return ch;
  // Both bits of the arm go first, so single and double never meet on one arm. Character 0xC4 has
  // mask 0x0A; with 'S' it becomes 0x4A, which is 0xD2. An erase code adds nothing back.
  LineMask mask = static_cast<LineMask>(line_mask_of(ch) & ~arms);
  if (direction >= 'a')
    mask |= arms & 0x0F;
  else if (direction >= 'A')
    mask |= arms & 0xF0;
  return line_char_of(mask);
}

void line_step(int direction) {
  auto add_arm = [](int d) {
    const std::uint16_t cell = read_item_cell();
    put_item_cell(static_cast<std::uint16_t>((cell & 0xFF00) |
                                             combine_line_char(static_cast<std::uint8_t>(cell), d)));
  };
  if (arm_bits(direction) == 0) return;
  add_arm(direction);
  int column, row;
  get_position(column, row);
  switch (direction & 31) {
    case 5: ++column; break;
    case 14: --row; break;
    case 19: ++row; break;
    case 23: --column; break;
    default: return;
  }
  // At the edge the cell keeps its new arm, but the position stays and no neighbour is touched.
  if (column < screen_left() || column > screen_right() || row < screen_top() || row > screen_bottom()) return;
  set_position(column, row);
  add_arm(opposite_direction(direction));
}

void draw_line(int row, int column, int end, int direction) {
  const CursorState saved = cursor_state();
  detach_cursor();
  set_position(column, row);
  const int d = direction & 31;
  // One step per gap between cells: columns 3 to 6 take three steps, and equal ends draw nothing.
  // Only the distance is used, so the caller must choose the direction that leads to the end.
  const int steps = (d == 5 || d == 23) ? std::abs(end - column) : std::abs(end - row);
  for (int i = 0; i < steps; ++i) line_step(direction);
  set_cursor_state_keep_shape(saved);
}

}  // namespace kesmo
