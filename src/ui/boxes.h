// Pop-up boxes: eight border styles, a title, a shadow, a tweet and an
// opening animation, drawn over the screen and removed again by putting
// back what they covered. Also the appearance settings that choose these
// effects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/line_drawing.h"
#include "screen/video.h"

namespace kesmo {

// BoxFlags.
inline constexpr int BOX_RECOLOUR = 1;  // interior takes the current ColourItem
inline constexpr int BOX_CLEAR = 2;     // interior cleared
inline constexpr int BOX_EXPLODE = 4;   // opening animation
inline constexpr int BOX_TWEET = 8;
inline constexpr int BOX_SHADOW = 16;
inline constexpr int BOX_DEFAULT_FLAGS = BOX_EXPLODE | BOX_TWEET | BOX_SHADOW;

// The ColourItem of shadows.
inline constexpr std::uint8_t SHADOW_ITEM = 11;

// Positions in a style's characters.
enum BoxPart {
  BOX_TOP_LEFT = 0,
  BOX_TOP = 1,
  BOX_TOP_RIGHT = 2,
  BOX_RIGHT = 3,
  BOX_BOTTOM_RIGHT = 4,
  BOX_BOTTOM = 5,
  BOX_BOTTOM_LEFT = 6,
  BOX_LEFT = 7,
  BOX_MORE_ABOVE = 8,
  BOX_MORE_BELOW = 9,
  BOX_TITLE_OPEN = 10,
  BOX_TITLE_CLOSE = 11,
  BOX_FILL = 12,
};

// Draws into the screen buffer; nothing when the rectangle is inverted or
// leaves the screen. Title may be null.
void draw_box(int left, int top, int right, int bottom, int flags, const char* title);
// Saves what the box and its shadow will cover, then draws it. Empty when
// memory is short, and nothing is drawn.
SaveBuffer open_box(int left, int top, int right, int bottom, int flags, const char* title);
void open_box_into(std::span<std::uint8_t> buffer, int left, int top, int right, int bottom, int flags,
                   const char* title);
// Puts back what the box covered and frees the buffer; an empty buffer
// does nothing.
void close_box(int left, int top, int right, int bottom, SaveBuffer buffer);

// Bytes needed to save under a box of width w and height h.
constexpr std::size_t box_save_size(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  return static_cast<std::size_t>(width + 2) * static_cast<std::size_t>(height + 1) * 3 + 2;
}
constexpr std::size_t box_save_size(int left, int top, int right, int bottom) {
  return box_save_size(right - left + 1, bottom - top + 1);
}
// The box rectangle widened by its shadow area.
bool save_under_box(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer);
bool restore_under_box(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer);

struct BoxRect {
  int left, top, right, bottom;
  friend bool operator==(const BoxRect&, const BoxRect&) = default;
};
// Two columns to the left and one row below, clipped to the screen.
BoxRect shadow_rect(int left, int top, int right, int bottom);

// 0..7; any other value queries. Answers the previous style.
int set_box_style(int style);
// The current style's character at a BoxPart (styles 5-7 answer as 0-2).
std::uint8_t box_style_char(int part);
// The default BoxFlags; the setter answers the value after the call (-1
// leaves it), current_box_flags reads.
int set_box_flags(int flags);
int current_box_flags();

// Appearance settings: a letter sets (-1 leaves it); the setters answer the
// value after, current_... reads.
int set_horizontal_explosion(int letter);  // c l r n
int current_horizontal_explosion();
int set_vertical_explosion(int letter);    // c t b n
int current_vertical_explosion();
int set_boxes_tweeting(int letter);        // y n
int set_boxes_shadowed(int letter);        // y n
int set_key_help_line(int letter);         // y n
int current_key_help_line();

}  // namespace kesmo
