// Texts that carry their own colours: NUL-terminated strings with escape
// bytes, whose colour numbers are offsets from a base ColourItem given with
// the text.
//
//   0xFF n          the current ColourItem becomes base + n (n != 0xFF)
//   0xFF 0xFF 'r'   foreground and background of the attribute exchanged
//   0xFF 0xFF 'f' n foreground from item base + n, background kept
//   0xFF 0xFF 'b' n background from item base + n, foreground kept
//   0xFF 0xFF x     the current ColourItem becomes base + x
//
// 'f' and 'b' start from the colours of the current ColourItem, not from an
// attribute an earlier escape set; when the two halves would come out the
// same, the foreground's intensity bit is flipped so the text stays
// readable. 'r', 'f' and 'b' set the attribute only: the ColourItem stays.
#pragma once

#include <cstdint>

#include "screen/keyboard.h"
#include "screen/video.h"

namespace kesmo {

inline constexpr char ATTR_ESCAPE = '\xFF';

// From the WritePosition to the NUL.
void write_attributed(const char* text, std::uint8_t base);

// A box in box_item with the default flags and a cleared interior; line k
// goes to column left + 2 of row top + 1 + k, each starting in the colours
// the previous one ended in. `lines` ends with a null entry. Lines are not
// cut to the box. Empty when the box could not be opened (nothing drawn).
SaveBuffer open_text_box(int left, int top, int right, int bottom, const char* const* lines, const char* title,
                         std::uint8_t base, std::uint8_t box_item);
// The same box until a key comes: answers the key (Esc included), or 0 at
// once when the box could not be opened. Cursor and colours are left as
// they were.
KeyCode message_box(int left, int top, int right, int bottom, const char* const* lines, const char* title,
                    std::uint8_t base, std::uint8_t box_item);

// The whole row: the text centred between blanks, in the current colours.
// A text longer than the row is cut. The visible cursor does not move.
void centred_line(int row, const char* text);
// The same with each character in its own ColourItem (items[i] for text[i]);
// the blanks, and the current ColourItem afterwards, are the one current on
// entry.
void centred_item_line(int row, const char* text, const std::uint8_t* items);

}  // namespace kesmo
