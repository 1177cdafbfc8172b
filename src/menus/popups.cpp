/*
 * Runs short dialogues over the current screen and turns typed text into numbers. The message box
 * notes cursor and colour, draws, waits for a key and puts both back before it returns. The wait
 * box splits that work between an open and a close call that share file-level state, so the two go
 * in pairs and cannot nest. Number entry repeats a dialog until its text passes the same parser
 * that number lists use.
 */
#include "menus/popups.h"

#include "platform/platform.h"

#include <cstring>
#include <string>

#include "base/break_state.h"
#include "base/idle.h"
#include "menus/dialogs.h"
#include "menus/menu_system.h"
#include "screen/format.h"
#include "screen/keyboard.h"
#include "screen/strings.h"
#include "signal/tone.h"
#include "ui/attributed_text.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

// Open and close must name the same rectangle. It is 15 columns wide: the 11 characters of the
// text plus 4.
constexpr int WAIT_LEFT = 32, WAIT_TOP = 11, WAIT_RIGHT = 46, WAIT_BOTTOM = 13;

// What please_wait_open found, for please_wait_close.
CursorState wait_cursor = 0;
std::uint8_t wait_item = 0;

bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text as `trim` leaves it, without touching the caller's copy.
std::string trimmed(const char* text) {
  std::string copy = text ? text : "";
  trim(copy.data());
  // `trim` shortens only the C string, so the length must be brought back to its terminator.
  copy.resize(std::strlen(copy.c_str()));
  return copy;
}

}  // namespace

int press_esc_popup(int code, const char* message) {
  if (code != -1) return code;
  // Leaving on a signal: nobody would close it, and it would take the keys
  // that lead the program out. What matters goes to stderr instead.
  if (platform::leaving_unattended()) return code;
  tweet_down_up();

  const int m = message ? static_cast<int>(std::strlen(message)) : 0;
  const int height = message ? 5 : 3;
  // The press-Esc text has 31 characters, so 35 is its length plus 4. A message of 40 gives 44
  // columns, from 18 to 61.
  const int width = message && m >= 32 ? m + 4 : 35;
  const int left = (SCREEN_COLUMNS - width) / 2;
  const int top = 4, right = left + width - 1, bottom = height + 3;

  const CursorState cursor = cursor_state();
  const std::uint8_t item = current_colour_item();
  hide_cursor();
  detach_cursor();
  update_menu_display(2);
  SaveBuffer save = allocate_save_buffer(box_save_size(width, height));

  const int previous = menu_role(current_dialog_role());
  if (save) {
    // With a message inside, the press-Esc text moves to the title; without one it is the body and
    // the box has no title.
    open_box_into(save.bytes(), left, top, right, bottom, current_box_flags() | BOX_CLEAR,
                  message ? PRESS_ESC_TEXT : nullptr);
    set_position(left + 2, height / 2 + 4);
    put_string(message ? message : PRESS_ESC_TEXT);
  }

  while (peek_key()) read_key_raw();

  if (save) {
    for (;;) {
      while (!peek_key()) {
        refresh_screen();
        idle();
      }
      const KeyCode key = read_key();
      if (key == KEY_ESC) break;
      if (key == KEY_BREAK) {
        // The answer is 0 for Esc and break alike, so the break is noted here for others to see.
        break_state(BREAK_SEEN);
        break;
      }
    }
    close_box(left, top, right, bottom, std::move(save));
    refresh_screen();
  }

  menu_role(previous);
  set_cursor_state_keep_shape(cursor);
  set_colour_item(item);
  return 0;
}

int press_esc_popup_text(const std::string& text) {
  // At the limit, 74 characters plus 2 blanks plus 4 columns of box fill the 80 columns exactly.
  const std::string framed = " " + text.substr(0, POPUP_TEXT_LIMIT) + " ";
  return press_esc_popup(-1, framed.c_str());
}

SaveBuffer please_wait_open(int number) {
  if (number != 0) return {};
  wait_cursor = cursor_state();
  wait_item = current_colour_item();
  hide_cursor();
  detach_cursor();

  const int sound = current_sound_switch();
  const int horizontal = current_horizontal_explosion();
  const int vertical = current_vertical_explosion();
  // Sound and both explosions are off only while this box opens; the user's settings go back right
  // after.
  sound_switch('n');
  set_horizontal_explosion('n');
  set_vertical_explosion('n');
  static const char* const lines[] = {"Please wait", nullptr};
  const std::uint8_t base = menu_role_base();
  SaveBuffer save = open_text_box(WAIT_LEFT, WAIT_TOP, WAIT_RIGHT, WAIT_BOTTOM, lines, nullptr, base,
                                  static_cast<std::uint8_t>(base + ROLE_CHOICES));
  sound_switch(sound);
  set_horizontal_explosion(horizontal);
  set_vertical_explosion(vertical);

  refresh_unless_key();
  return save;
}

void please_wait_close(int number, SaveBuffer buffer) {
  if (number != 0 || !buffer) return;
  const int sound = current_sound_switch();
  sound_switch('n');
  close_box(WAIT_LEFT, WAIT_TOP, WAIT_RIGHT, WAIT_BOTTOM, std::move(buffer));
  sound_switch(sound);
  set_colour_item(wait_item);
  set_cursor_state_keep_shape(wait_cursor);
}

int number_entry(int lowest, int highest, const char* title, int& value) {
  char text[7];
  string_printf(text, "%d", value);
  for (;;) {
    const int answer = input_dialog(-1, -1, 6, title, text, 6, CHARS_NUMBERS);
    if (answer == KEY_ESC || answer == 0) return 0;
    if (answer != KEY_ENTER) continue;
    const std::string entry = trimmed(text);
    const char* position = entry.c_str();
    int number = 0;
    // The whole entry must be one number: "12 5" stops at the blank and is refused.
    if (parse_number(position, number) && *position == '\0' && number >= lowest && number <= highest) {
      value = number;
      return 1;
    }
    tweet_down_up();
  }
}

int parse_number(const char*& position, int& value) {
  while (is_white_space(*position)) ++position;
  if (!is_digit(static_cast<unsigned char>(*position))) return 0;
  int number = 0;
  bool in_range = true;
  while (is_digit(static_cast<unsigned char>(*position))) {
    number = number * 10 + (*position - '0');
    // Once too large, the value sticks at 32767, so further digits cannot overflow the int:
    // "40000" stores 32767 and answers 0.
    if (number > 32767) in_range = false;
    if (!in_range) number = 32767;
    ++position;
  }
  value = number;
  return in_range ? 1 : 0;
}

int parse_number_list(int lowest, int highest, const char* text, std::span<std::int16_t> values) {
  // A trailing blank would start another round with no digits and fail the list.
  const std::string list = trimmed(text);
  const char* position = list.c_str();
  std::size_t count = 0;
  while (*position) {
    int number = 0;
    if (!parse_number(position, number) || number < lowest || number > highest) return -1;
    // Keeps a place for the closing 0: three numbers need room for four.
    if (count + 1 >= values.size()) return -1;
    values[count++] = static_cast<std::int16_t>(number);
  }
  if (count < values.size()) values[count] = 0;
  return static_cast<int>(count);
}

}  // namespace kesmo
