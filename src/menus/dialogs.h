// Boxed input dialogs, the line editor inside them, and the scrolling pick
// list with an editable first entry. A dialog opened from the menus appears
// where a submenu of the selected item would, like one more menu level.
#pragma once

#include <cstdint>

#include "screen/keyboard.h"

namespace kesmo {

// CharClasses: which characters a field takes (only 0x20..0x7E ever).
inline constexpr int CHARS_LETTERS = 1;
inline constexpr int CHARS_DIGITS = 2;
inline constexpr int CHARS_PUNCTUATION = 4;  // 0x21-0x2F, 0x3A-0x40, 0x5B-0x60, 0x7B-0x7E
inline constexpr int CHARS_BLANK = 8;
// Makes edit_line return every key it does not use itself.
inline constexpr int CHARS_RETURN_OTHERS = 0x8000;
inline constexpr int CHARS_ALL = -1;
inline constexpr int CHARS_NUMBERS = CHARS_DIGITS | CHARS_BLANK;

bool char_acceptable(KeyCode key, int classes);

// Edits the NUL-terminated text (room for max_length + 1 bytes) in a field
// of `width` columns at (column, row). scroll and cursor are the caller's
// between calls. Block cursor = insert, underline = overwrite. Answers the
// key that ended editing: Enter or Esc, or (with CHARS_RETURN_OTHERS) any
// key it does not use.
KeyCode edit_line(char* text, int max_length, int& scroll, int& cursor, int column, int row, int width,
                  int classes);

// The width of a box for a field of `width` x `height` with the title, or 0
// when it does not fit. left or top -1: placed beside the menus (both are
// set then).
int dialog_width(int& left, int& top, int width, int height, const char* title);

// A boxed one-line field with the title in its top border. The text holds
// what the user left in it, also after Esc. Answers 13 (Enter), 27 (Esc),
// or 0 when the dialog could not be opened.
int input_dialog(int left, int top, int width, const char* title, char* text, int max_length,
                 int classes);

// A scrolling list of `items` (ended by a null entry) in `rows` rows. With
// `entry`, item 0 is a buffer of entry_length + 1 bytes the user may type
// into. Answers the chosen index, or -1 (Esc, no items, no room).
int pick_list(int left, int top, int item_width, int rows, const char* title, char* const* items,
              int entry_length, bool entry);

}  // namespace kesmo
