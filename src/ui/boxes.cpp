/*
 * Draws framed boxes over the screen and removes them by restoring the cells they covered. Opening
 * saves the area under box and shadow first and then draws; closing works out the same area from
 * the coordinates and puts it back. Drawing goes from the animation frames to the interior, the
 * shadow and finally the border, and each frame is itself a plain box drawn by draw_box. The
 * style, default flags and effect letters are shared settings read at the time of drawing, so a
 * change affects later boxes and also the closing of one already open.
 */
#include "ui/boxes.h"

#include <algorithm>

#include "base/fine_time.h"
#include "base/idle.h"
#include "screen/keyboard.h"
#include "signal/tone.h"

namespace kesmo {
namespace {

constexpr std::uint8_t STYLE_CHARS[5][13] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x18, 0x19, 0x20, 0x20, 0x20},  // blank
    {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3, 0x1E, 0x1F, 0xB4, 0xC3, 0x20},  // single
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA, 0x18, 0x19, 0xB5, 0xC6, 0x20},  // double
    {0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB, 0xDB, 0x1E, 0x1F, 0xDB, 0xDB, 0x20},  // solid
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA, 0x18, 0x19, 0xB5, 0xC6, 0x20},  // double
};

// Top, right, bottom, left edges of the styles that draw with lines.
constexpr int LINE_WALKS[3][4] = {
    {LINE_ERASE_EAST, LINE_ERASE_SOUTH, LINE_ERASE_WEST, LINE_ERASE_NORTH},
    {'e', 's', 'w', 'n'},
    {'E', 'S', 'W', 'N'},
};

// On a fast display the frames would pass unseen; each is shown this long
// (8 ms) unless a key comes.
constexpr std::uint32_t FRAME_UNITS = 9'546;

// Boxes this large are copied with the display blanked during the retrace.
constexpr int BLANKING_SIZE = 350;

// Indexes STYLE_CHARS directly up to 4, and LINE_WALKS after subtracting 5 from there on;
// set_box_style keeps it within 0 to 7 so that neither table is overrun.
int BoxStyle = 2;
int BoxFlags = BOX_DEFAULT_FLAGS;
int horizontal_explosion = 'c';
int vertical_explosion = 'c';
int boxes_tweeting = 'y';
int boxes_shadowed = 'y';
int key_help_line = 'y';

bool key_waiting() { return peek_key() != 0; }

void put_at(int column, int row, std::uint8_t ch) {
  set_position(column, row);
  put_char(ch);
}

void pause_for_frame() {
  const FineTime due = fine_time_now() + FRAME_UNITS;
  // The difference is taken as signed, so a moment already past comes out negative and ends the
  // wait instead of looking like a very long one.
  while (static_cast<std::int32_t>(due - fine_time_now()) > 0 && !key_waiting()) {
    wake_at(due);
    idle();
  }
}

void explode(int L, int T, int R, int B, int flags) {
  const int w = R - L;
  const int h = B - T;
  int left, right, hstep;
  switch (horizontal_explosion) {
    case 'r': left = right = R; hstep = w / 12; break;
    case 'l': left = right = L; hstep = w / 12; break;
    case 'c':
      // From w = 64 on, the frames start 16 columns in from each side and take eight steps of 2. A
      // narrower box grows from its middle: L = 10 and R = 50 start at 30 with a step of 20 / 12 =
      // 1, raised to 2 below, which makes ten steps.
      if (w / 2 >= 32) {
        left = L + 16;
        right = R - 16;
        hstep = 2;
      } else {
        left = right = (L + R) / 2;
        hstep = (R - left) / 12;
      }
      break;
    default: left = L; right = R; hstep = 0; break;
  }
  int top, bottom, vstep;
  switch (vertical_explosion) {
    case 'b': top = bottom = B; vstep = h / 6; break;
    case 't': top = bottom = T; vstep = h / 6; break;
    case 'c':
      top = bottom = (T + B) / 2;
      vstep = (B - top) / 6;
      break;
    default: top = T; bottom = B; vstep = 0; break;
  }
  // In a small box the divisions give 0, and an edge that never got nearer would keep the loop
  // below running until a key came.
  if (vstep <= 0) vstep = 1;
  if (hstep <= 1) hstep = 2;
  // A row weighs 40 and a column 1: nine rows reach BLANKING_SIZE at any width, while eight rows
  // (320) need 30 columns.
  const int size = (h + 1) * 40 + w + 1;

  if (!(flags & BOX_EXPLODE) || (horizontal_explosion == 'n' && vertical_explosion == 'n')) return;
  while (!key_waiting()) {
    bool moved = false;
    if (left != L) left = std::max(left - hstep, L), moved = true;
    if (top != T) top = std::max(top - vstep, T), moved = true;
    if (right != R) right = std::min(right + hstep, R), moved = true;
    if (bottom != B) bottom = std::min(bottom + vstep, B), moved = true;
    if (!moved) break;
    if (size >= BLANKING_SIZE) set_blank_during_copy(1);
    // Without BOX_EXPLODE the nested draw_box returns from explode at once, which ends the
    // recursion; without BOX_TWEET the sound is not repeated for each frame.
    draw_box(left, top, right, bottom, flags & ~(BOX_EXPLODE | BOX_TWEET), nullptr);
    update_rect_direct(left, top, right, bottom);
    pause_for_frame();
  }
}

void draw_style_border(int L, int T, int R, int B, const char* title) {
  const std::uint8_t* c = STYLE_CHARS[BoxStyle];
  put_at(L, T, c[BOX_TOP_LEFT]);
  int i = L + 1;
  // The variable i follows the column that put_char has reached. With L = 10 and R = 20, the title
  // "AB" has its opening mark in 11, the letters in 12 and 13 and the closing mark in 14, and the
  // top edge fills 15 to 19. A title cut at R gets no closing mark.
  if (title && *title) {
    if (i < R) {
      put_char(c[BOX_TITLE_OPEN]);
      i = L + 2;
    }
    for (; *title && i < R; ++title, ++i) put_char(static_cast<unsigned char>(*title));
    if (i < R) put_char(c[BOX_TITLE_CLOSE]);
    ++i;
  }
  for (; i < R; ++i) put_char(c[BOX_TOP]);
  // A title that does not fit is cut before the corner, so the corner
  // always stands in column R.
  put_at(R, T, c[BOX_TOP_RIGHT]);
  put_at(L, B, c[BOX_BOTTOM_LEFT]);
  for (int column = L + 1; column < R; ++column) put_char(c[BOX_BOTTOM]);
  put_at(R, B, c[BOX_BOTTOM_RIGHT]);
  for (int row = T + 1; row < B; ++row) {
    put_at(L, row, c[BOX_LEFT]);
    put_at(R, row, c[BOX_RIGHT]);
  }
}

void draw_line_border(int L, int T, int R, int B) {
  // The lines keep the ColourItems of their cells; the border is in the
  // box's colour, so it takes that first.
  const std::uint8_t item = current_colour_item();
  recolour_rect(L, T, R, T, item);
  recolour_rect(L, B, R, B, item);
  recolour_rect(L, T, L, B, item);
  recolour_rect(R, T, R, B, item);
  const int* d = LINE_WALKS[BoxStyle - 5];
  // The four strokes run clockwise, each starting at the corner where the last one ended.
  draw_line(T, L, R, d[0]);
  draw_line(T, R, B, d[1]);
  draw_line(B, R, L, d[2]);
  draw_line(B, L, T, d[3]);
}

// Joins the box and its shadow into one rectangle: a box 10, 5, 40, 12 gives 8, 5, 40, 13 where
// the screen has room. Those 33 columns by 9 rows are what box_save_size allows for.
BoxRect save_area(int left, int top, int right, int bottom) {
  const BoxRect s = shadow_rect(left, top, right, bottom);
  return {s.left, top, right, s.bottom};
}

}  // namespace

void draw_box(int L, int T, int R, int B, int flags, const char* title) {
  if (R < L || B < T || T < screen_top() || B > screen_bottom() || L < screen_left() || R > screen_right())
    return;
  const CursorState saved = cursor_state();
  detach_cursor();
  if ((flags & BOX_TWEET) && boxes_tweeting == 'y' && !key_waiting()) tweet_up();
  const bool blanking = current_blank_during_copy() != 0;

  if (flags & BOX_CLEAR) {
    explode(L, T, R, B, flags);
    fill_rect(L + 1, T + 1, R - 1, B - 1,
              static_cast<std::uint16_t>((current_colour_item() << 8) | box_style_char(BOX_FILL)));
  } else if (flags & BOX_RECOLOUR) {
    recolour_rect(L + 1, T + 1, R - 1, B - 1, current_colour_item());
  }

  if (boxes_shadowed == 'y' && (flags & BOX_SHADOW)) {
    const BoxRect s = shadow_rect(L, T, R, B);
    shade_rect(s.left, s.top, L - 1, s.bottom, SHADOW_ITEM);
    shade_rect(s.left, B + 1, s.right, s.bottom, SHADOW_ITEM);
  }

  if (BoxStyle >= 5)
    draw_line_border(L, T, R, B);
  else
    draw_style_border(L, T, R, B, title);

  // Explode may have switched blanking on. A nested call for a later frame finds it on already and
  // leaves it, so the outer call switches it off after the last frame.
  if (!blanking) set_blank_during_copy(0);
  set_cursor_state_keep_shape(saved);
}

SaveBuffer open_box(int left, int top, int right, int bottom, int flags, const char* title) {
  SaveBuffer buffer = allocate_save_buffer(box_save_size(left, top, right, bottom));
  if (buffer) open_box_into(buffer.bytes(), left, top, right, bottom, flags, title);
  return buffer;
}

void open_box_into(std::span<std::uint8_t> buffer, int left, int top, int right, int bottom, int flags,
                   const char* title) {
  save_under_box(left, top, right, bottom, buffer);
  draw_box(left, top, right, bottom, flags, title);
}

void close_box(int left, int top, int right, int bottom, SaveBuffer buffer) {
  if (!buffer) return;
  // The coordinates must be those the box was opened with, since the buffer is put back into the
  // area computed from them.
  restore_under_box(left, top, right, bottom, buffer.bytes());
  buffer = SaveBuffer();
  // tweet_down itself stays silent while a key waits or sound is off.
  if (boxes_tweeting == 'y' && (BoxFlags & BOX_TWEET)) tweet_down();
}

bool save_under_box(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer) {
  const BoxRect a = save_area(left, top, right, bottom);
  return save_rect(a.left, a.top, a.right, a.bottom, buffer);
}

bool restore_under_box(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer) {
  const BoxRect a = save_area(left, top, right, bottom);
  return restore_rect(a.left, a.top, a.right, a.bottom, buffer);
}

// The shadow is the box moved two columns left and one row down, so 10, 5, 40, 12 gives 8, 6, 38,
// 13; draw_box shades only the strips that lie outside the box.
BoxRect shadow_rect(int left, int top, int right, int bottom) {
  return {std::max(left - 2, 0), top + 1, right - 2, std::min(bottom + 1, screen_bottom())};
}

int set_box_style(int style) {
  const int before = BoxStyle;
  if (style >= 0 && style <= 7) BoxStyle = style;
  return before;
}

std::uint8_t box_style_char(int part) {
  if (part < 0 || part > BOX_FILL) return ' ';
  const int style = BoxStyle >= 5 ? BoxStyle - 5 : BoxStyle;
  return STYLE_CHARS[style][part];
}

int current_box_flags() { return BoxFlags; }

int set_box_flags(int flags) {
  if (flags != -1) BoxFlags = flags;
  return BoxFlags;
}

namespace {
// Letters are stored unchecked. Tweeting and shadows are on only for 'y', and an explosion letter
// that explode does not know starts that direction at full size.
int set_letter(int& setting, int letter) {
  if (letter != -1) setting = letter;
  return setting;
}
}  // namespace

int set_horizontal_explosion(int letter) { return set_letter(horizontal_explosion, letter); }
int current_horizontal_explosion() { return horizontal_explosion; }
int set_vertical_explosion(int letter) { return set_letter(vertical_explosion, letter); }
int current_vertical_explosion() { return vertical_explosion; }
int set_boxes_tweeting(int letter) { return set_letter(boxes_tweeting, letter); }
int set_boxes_shadowed(int letter) { return set_letter(boxes_shadowed, letter); }
int set_key_help_line(int letter) { return set_letter(key_help_line, letter); }
int current_key_help_line() { return key_help_line; }

}  // namespace kesmo
