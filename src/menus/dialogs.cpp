/*
 * Runs a one-line text field, a boxed dialog around it and a scrolling pick list, each a loop that
 * draws, waits for a key and acts on it. Both boxed forms get their size and place from
 * dialog_width, save the screen under the box, and afterwards put back screen, role, colour item
 * and cursor. The pick list hands its first row to edit_line while an editable entry is selected,
 * and acts on the keys that edit_line returns. The shape of the cursor is the insert or overwrite
 * state, so it is not restored with the rest.
 */
#include "menus/dialogs.h"

#include <algorithm>
#include <cstring>

#include "base/idle.h"
#include "menus/menu_system.h"
#include "screen/video.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

// Texts up to this long can be brought back with Ctrl+R.
constexpr int RESTORE_COPY_LENGTH = 80;

int length(const char* text) { return static_cast<int>(std::strlen(text)); }

// The first shown index that keeps `index` in a view of `view` of `total`.
void keep_in_view(int index, int& first, int view, int total) {
  // Moving by half a view leaves some context: with a view of 10 and first 0, index 10 moves first
  // by 6 to 6. The clamps below then keep the view within the total, or at 0 when the total is
  // smaller than the view.
  const int jump = view / 2 + 1;
  while (index < first) first -= jump;
  if (first < 0) first = 0;
  while (index >= first + view) first += jump;
  if (total >= view && first > total - view) first = total - view;
  if (first < 0) first = 0;
}

// Leaves the key unread for the caller's read_key.
void wait_for_key() {
  while (!peek_key()) {
    if (refresh_unless_key()) break;
    idle();
  }
}

void toggle_insert() {
  if (cursor_is_block()) set_underline_cursor();
  else set_block_cursor();
}

// The default box flags for a dialog: interior cleared, no tweet unless the
// menus tweet.
int dialog_box_flags() {
  int flags = current_box_flags() | BOX_CLEAR;
  if (current_menus_tweeting() != 'y') flags &= ~BOX_TWEET;
  return flags;
}

}  // namespace

// The masked bits become the answer, so any non-zero result is true. With CHARS_NUMBERS (2 | 8 =
// 10), '5' gives 10 & 2 = 2 and is taken, while 'A' gives 10 & 1 = 0 and is refused.
bool char_acceptable(KeyCode key, int classes) {
  // A typed letter of code page 437 (Ü, É ...) goes in with the letters.
  if (is_typed_character(key)) return classes & CHARS_LETTERS;
  if (key < 0x20 || key > 0x7E) return false;
  if (key == ' ') return classes & CHARS_BLANK;
  if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) return classes & CHARS_LETTERS;
  if (key >= '0' && key <= '9') return classes & CHARS_DIGITS;
  return classes & CHARS_PUNCTUATION;
}

KeyCode edit_line(char* text, int max_length, int& scroll, int& cursor, int column, int row, int width,
                  int classes) {
  const CursorState saved = cursor_state();
  show_cursor();
  attach_cursor();

  // At least 1, so the text needs room for two bytes even when max_length is 0.
  const int limit = std::max(max_length, 1);
  const int view = std::max(width, 1);
  const int shown = std::min(view, limit);
  // The copy is made on each call, so Ctrl+R goes back to the text as it was when this call began.
  // A longer text has no copy and Ctrl+R then does nothing.
  char copy[RESTORE_COPY_LENGTH + 1];
  const bool has_copy = length(text) <= RESTORE_COPY_LENGTH;
  if (has_copy) std::strcpy(copy, text);

  int& c = cursor;
  int& s = scroll;
  // The cursor may stand just behind the text, but not beyond the last place of the field: in a
  // full text it stays on the last character.
  c = std::clamp(c, 0, std::min(length(text), limit - 1));

  // Also pulls the view back when the cursor could not move, which Ctrl+F relies on at the end of
  // the text.
  auto move_right = [&] {
    if (c < length(text) && c < limit - 1) ++c;
    if (s > c) s = c;
  };
  auto finish = [&](KeyCode key) {
    set_cursor_state_keep_shape(saved);
    return key;
  };

  for (;;) {
    keep_in_view(c, s, view, limit);
    detach_cursor();
    set_position(column, row);
    // Columns behind the end of the text are written as blanks, which erases what a deletion left
    // there.
    const int len = length(text);
    for (int k = 0; k < shown; ++k) put_char(s + k < len ? static_cast<unsigned char>(text[s + k]) : ' ');
    attach_cursor();
    set_position(column + c - s, row);
    refresh_screen();

    wait_for_key();
    const KeyCode key = read_key();
    const int n = length(text);
    switch (key) {
      case KEY_ENTER:
      case KEY_ESC:
        return finish(key);
      case KEY_DELETE:
      case KEY_CTRL_G:
        // n - c bytes from c + 1 on include the closing NUL, so the text stays terminated.
        if (c < n) std::memmove(text + c, text + c + 1, static_cast<std::size_t>(n - c));
        break;
      case KEY_BACKSPACE:
        if (c > 0) {
          std::memmove(text + c - 1, text + c, static_cast<std::size_t>(n - c + 1));
          --c;
        }
        break;
      case KEY_LEFT:
      case KEY_CTRL_S:
        if (c > 0) --c;
        break;
      case KEY_RIGHT:
      case KEY_CTRL_D:
        move_right();
        break;
      case KEY_CTRL_A:
      case KEY_CTRL_LEFT:
        if (s > 0) --s;
        // The view moved left by one; a cursor that fell off its right edge goes along.
        if (c - s >= view) --c;
        break;
      case KEY_CTRL_F:
      case KEY_CTRL_RIGHT:
        if (limit > view) {
          s = std::min(s + 1, limit - view);
          // A cursor left of the view follows it; at the end of the text it cannot, and move_right
          // then takes the scroll back.
          if (c < s) move_right();
        }
        break;
      case KEY_HOME:
        c = 0;
        break;
      case KEY_END:
        c = std::min(n, limit - 1);
        break;
      case KEY_CTRL_T:
        if (c < n) text[c] = '\0';
        break;
      case KEY_CTRL_U:
      case KEY_CTRL_Y:
        text[0] = '\0';
        c = s = 0;
        break;
      case KEY_CTRL_R:
        if (has_copy) {
          std::strcpy(text, copy);
          c = s = 0;
        }
        break;
      case KEY_INS:
        toggle_insert();
        break;
      case KEY_F1:
        option_help(true);
        break;
      case KEY_BREAK:
        // Break does not end the field here: it queues another key and the loop goes on.
        push_back_key(KEY_ESCAPE_ALL);
        break;
      default:
        if (char_acceptable(key, classes)) {
          if (n >= limit && c >= n) break;
          if (cursor_is_block()) {
            // Insert: the rest moves one place on; a full text loses its last.
            const int keep = std::min(n, limit - 1);
            // With limit 5 and "abcde", typing 'x' at 1 gives keep = 4, moves "bcd" one place on
            // and puts the NUL at 5: "axbcd". The move must come before the new character is
            // stored.
            std::memmove(text + c + 1, text + c, static_cast<std::size_t>(std::max(keep - c, 0)));
            text[c] = static_cast<char>(key);
            text[keep + 1] = '\0';
          } else {
            text[c] = static_cast<char>(key);
            // Overwriting at the end lengthens the text, so the NUL moves on by one.
            if (c == n) text[c + 1] = '\0';
          }
          if (c + 1 < limit) ++c;
        } else if (classes & CHARS_RETURN_OTHERS) {
          return finish(key);
        }
        break;
    }
  }
}

int dialog_width(int& left, int& top, int width, int height, const char* title) {
  if (height <= 0 || width <= 0) return 0;
  // The box needs two rows more than the field, for its borders.
  if (height + top + 2 >= SCREEN_ROWS) return 0;
  const int room = SCREEN_COLUMNS - left;
  const int title_length = title ? length(title) : 0;
  if (room - 4 <= 0 || title_length > room - 2) return 0;
  // Four columns go to the borders and a blank inside each: a field of 20 makes a box of 24, with
  // the text from left + 2. Where room is short, the field is narrowed.
  int box = std::min(width, room - 4) + 4;
  if (box < title_length) box = title_length + 4;
  if (left < 0 || top < 0) {
    // The windows must match the menu path before a place beside them can be worked out. Mode 2
    // finishes drawing even with keys waiting, and shows the top menu as inactive.
    update_menu_display(2);
    place_beside_menus(left, top, box, height + 2, menu_depth() - 1);
  }
  return box;
}

int input_dialog(int left, int top, int width, const char* title, char* text, int max_length,
                 int classes) {
  // Saved before dialog_width, which may redraw the menus.
  const CursorState cursor = cursor_state();
  const std::uint8_t item = current_colour_item();
  const int w = dialog_width(left, top, width, 1, title);
  if (w == 0) return 0;
  update_menu_display(2);
  SaveBuffer save = allocate_save_buffer(box_save_size(w, 3));
  if (!save) return 0;

  // The frame is drawn in the dialog role, the field in ROLE_EDITED; the role before both is kept
  // for the end.
  const int previous = menu_role(current_dialog_role());
  const int right = left + w - 1;
  open_box_into(save.bytes(), left, top, right, top + 2, dialog_box_flags(), title);
  menu_role(ROLE_EDITED);
  show_key_help_line(KEY_HELP_FIELDS, FIELD_KEY_HELP);

  int scroll = 0, position = 0;
  KeyCode key;
  do {
    // Without CHARS_RETURN_OTHERS, unused keys are dropped inside edit_line and only Enter or Esc
    // comes back.
    key = edit_line(text, max_length, scroll, position, left + 2, top + 1, w - 4, classes & ~CHARS_RETURN_OTHERS);
  } while (key != KEY_ENTER && key != KEY_ESC);

  hide_key_help_line(KEY_HELP_FIELDS);
  close_box(left, top, right, top + 2, std::move(save));
  menu_role(previous);
  // menu_role has just set a colour item of its own, so the caller's must be put back after it.
  set_colour_item(item);
  set_cursor_state_keep_shape(cursor);
  return key;
}

int pick_list(int left, int top, int item_width, int rows, const char* title, char* const* items,
              int entry_length, bool entry) {
  int n = 0;
  while (items && items[n]) ++n;
  if (n == 0) return -1;
  // A list shorter than `rows` gets a box just as high as its items; `rows` of 0 or less makes
  // dialog_width answer 0 and the list -1.
  const int shown = std::min(rows, n);
  const int w = dialog_width(left, top, item_width, shown, title);
  if (w == 0) return -1;
  update_menu_display(2);
  SaveBuffer save = allocate_save_buffer(box_save_size(w, shown + 2));
  if (!save) return -1;

  const CursorState cursor = cursor_state();
  const std::uint8_t item = current_colour_item();
  const int previous = menu_role(ROLE_CHOICES);
  const int right = left + w - 1;
  const int bottom = top + shown + 1;
  open_box_into(save.bytes(), left, top, right, bottom, current_box_flags() | BOX_CLEAR, title);
  hide_cursor();

  const int first_choice = entry ? 1 : 0;
  const int field = std::min(entry_length, w - 4);
  const int page = shown / 2 + 1;
  // k is the selected item and t the one in the first row.
  int k = 0, t = 0;
  int entry_scroll = 0, entry_cursor = 0;

  auto down = [&] {
    if (k >= n - 1) {
      k = t = 0;
    } else {
      ++k;
      if (k >= t + shown) ++t;
    }
  };
  auto up = [&] {
    if (k <= 0) {
      k = n - 1;
      t = std::max(n - shown, 0);
    } else {
      --k;
      if (k < t) t = k;
    }
  };

  KeyCode key = 0;
  for (;;) {
    // The keys below may leave t too far down or k outside the view; both are put right here
    // before drawing.
    keep_in_view(k, t, shown, n);
    menu_role(ROLE_CHOICES);
    detach_cursor();
    set_position(left, top + 1);
    // The left border shows whether more items lie above the first row or below the last.
    put_char(box_style_char(t > 0 ? 8 : 7));
    set_position(left, top + shown);
    put_char(box_style_char(t < n - shown ? 9 : 7));
    if (entry) {
      // The first row holds either the entry field or a plain item, and their widths may differ.
      // With item_width 10 and a field of 15, columns left + 12 to left + 16 are blanked, so that
      // no rest of the wider one remains.
      const int from = left + std::min(item_width, field) + 2;
      const int to = left + std::max(item_width, field) + 1;
      if (to >= from) fill_rect(from, top + 1, to, top + 1, static_cast<std::uint16_t>(current_colour_item() << 8 | ' '));
    }
    // While the entry is selected, its row is left to edit_line, which draws it itself.
    for (int i = (k == 0 ? std::max(t, first_choice) : t); i < n && i - t < shown; ++i) {
      set_position(left + 2, top + 1 + i - t);
      draw_menu_item(items[i], true, i == k, 0, entry && i == 0 ? field : item_width);
    }

    if (k != 0 || !entry) {
      wait_for_key();
      key = read_key();
    } else {
      menu_role(ROLE_EDITED);
      show_key_help_line(KEY_HELP_FIELDS, FIELD_KEY_HELP);
      // CHARS_ALL has the CHARS_RETURN_OTHERS bit set, so Down, PgDn and the like come back and
      // move the selection. Keys that edit_line uses itself, such as Home and Ctrl+R, act on the
      // text instead.
      key = edit_line(items[0], entry_length, entry_scroll, entry_cursor, left + 2, top + 1, field, CHARS_ALL);
      hide_key_help_line(KEY_HELP_FIELDS);
    }

    switch (key) {
      case KEY_DOWN:
      case KEY_CTRL_X:
        down();
        continue;
      case KEY_UP:
      case KEY_CTRL_E:
        up();
        continue;
      case KEY_CTRL_Z:
        if (n > shown) {
          t = std::min(t + 1, n - shown);
          // The selection has left the view at the top, so it moves down one with it.
          if (k < t) down();
        }
        continue;
      case KEY_CTRL_W:
        if (t > 0) --t;
        if (k - t >= shown) up();
        continue;
      case KEY_PGDN:
      case KEY_CTRL_C:
        k = std::min(k + page, n - 1);
        t += page;
        continue;
      case KEY_PGUP:
      case KEY_CTRL_R:
        k = std::max(k - page, 0);
        t = std::max(t - page, 0);
        continue;
      case KEY_HOME:
        // With an entry, Home goes to the first item below it, or stays on the entry when there is
        // nothing else.
        k = std::min(first_choice, n - 1);
        continue;
      case KEY_END:
        k = n - 1;
        continue;
      case KEY_INS:
        toggle_insert();
        continue;
      case KEY_F1:
        option_help(true);
        continue;
      case KEY_BREAK:
        push_back_key(KEY_ESCAPE_ALL);
        continue;
      case KEY_ENTER:
      case KEY_ESC:
        // Leaves only the switch; the break after it ends the loop, which the other cases avoid
        // with continue.
        break;
      default:
        continue;
    }
    break;
  }

  close_box(left, top, right, bottom, std::move(save));
  menu_role(previous);
  set_colour_item(item);
  set_cursor_state_keep_shape(cursor);
  return key == KEY_ENTER ? k : -1;
}

}  // namespace kesmo
