/*
 * Writes strings whose embedded escapes switch colours on the way, and builds text boxes, a
 * message that waits for a key, and centred rows. An escape changes either the current ColourItem
 * or the attribute alone, so the attribute can differ from the item's own colours until an item is
 * set again. A text box hands its save buffer to the caller, who needs it for closing; message_box
 * does both ends itself and restores cursor, item and attribute.
 */
#include "ui/attributed_text.h"

#include <cstring>

#include "base/idle.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

constexpr unsigned char ESCAPE = 0xFF;

std::uint8_t swap_halves(std::uint8_t attribute) {
  return static_cast<std::uint8_t>((attribute << 4) | (attribute >> 4));
}

// Foreground (low half) of `from`, background of the current item.
std::uint8_t foreground_from(std::uint8_t from) {
  const std::uint8_t kept = colour_map_entry(current_colour_item());
  std::uint8_t attribute = static_cast<std::uint8_t>((kept & 0xF0) | (from & 0x0F));
  // With an item entry of 0x17 and from 0x21 the halves combine to 0x11; foreground equals
  // background, so the flip gives 0x19.
  if ((attribute & 0x0F) == (kept >> 4)) attribute ^= 0x08;
  return attribute;
}

// Background (high half) of `from`, foreground of the current item.
std::uint8_t background_from(std::uint8_t from) {
  const std::uint8_t kept = colour_map_entry(current_colour_item());
  std::uint8_t attribute = static_cast<std::uint8_t>((kept & 0x0F) | (from & 0xF0));
  // The flip is in the foreground although the background is the new half: entry 0x17 and from
  // 0x70 give 0x77, then 0x7F.
  if ((from >> 4) == (kept & 0x0F)) attribute ^= 0x08;
  return attribute;
}

// The row's text, at most a row long.
int row_length(const char* text) {
  const std::size_t length = text ? std::strlen(text) : 0;
  return length > static_cast<std::size_t>(SCREEN_COLUMNS) ? SCREEN_COLUMNS : static_cast<int>(length);
}

// Keeps the visible cursor where it is while a whole row is written.
class CursorKept {
 public:
  // Notes whether the cursor was already detached, so a row written while it is detached does not
  // attach it on the way out.
  CursorKept() : was_detached_(cursor_detached()) { detach_cursor(); }
  ~CursorKept() {
    if (!was_detached_) attach_cursor();
  }
  CursorKept(const CursorKept&) = delete;
  CursorKept& operator=(const CursorKept&) = delete;

 private:
  bool was_detached_;
};

void blanks(int count) {
  for (int i = 0; i < count; ++i) put_char(' ');
}

}  // namespace

void write_attributed(const char* text, std::uint8_t base) {
  if (!text) return;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // A text cut off inside an escape simply ends there.
  while (*p) {
    if (*p != ESCAPE) {
      put_char(*p++);
      continue;
    }
    ++p;
    if (*p == 0) return;
    if (*p != ESCAPE) {
      set_colour_item(static_cast<std::uint8_t>(base + *p++));
      continue;
    }
    ++p;
    const unsigned char code = *p++;
    // The NUL has already been stepped over here, so going back to the loop test would read past
    // the end of the string.
    if (code == 0) return;
    if (code == 'r') {
      set_attribute(swap_halves(current_attribute()));
    } else if (code == 'f' || code == 'b') {
      if (*p == 0) return;
      const std::uint8_t from = colour_map_entry(static_cast<std::uint8_t>(base + *p++));
      set_attribute(code == 'f' ? foreground_from(from) : background_from(from));
    } else {
      set_colour_item(static_cast<std::uint8_t>(base + code));
    }
  }
}

SaveBuffer open_text_box(int left, int top, int right, int bottom, const char* const* lines, const char* title,
                         std::uint8_t base, std::uint8_t box_item) {
  set_colour_item(box_item);
  // The default flags lack BOX_CLEAR, and draw_box runs the opening animation only together with
  // it.
  SaveBuffer buffer = open_box(left, top, right, bottom, current_box_flags() | BOX_CLEAR, title);
  if (!buffer) return buffer;
  for (int k = 0; lines && lines[k]; ++k) {
    set_position(left + 2, top + 1 + k);
    write_attributed(lines[k], base);
  }
  return buffer;
}

KeyCode message_box(int left, int top, int right, int bottom, const char* const* lines, const char* title,
                    std::uint8_t base, std::uint8_t box_item) {
  const CursorState cursor = cursor_state();
  const std::uint8_t attribute = current_attribute();
  const std::uint8_t item = current_colour_item();
  hide_cursor();
  detach_cursor();
  KeyCode key = 0;
  SaveBuffer buffer = open_text_box(left, top, right, bottom, lines, title, base, box_item);
  if (buffer) {
    for (;;) {
      refresh_screen();
      if (peek_key() != 0) break;
      idle();
    }
    key = read_key();
    close_box(left, top, right, bottom, std::move(buffer));
  }
  set_cursor_state_keep_shape(cursor);
  // The attribute goes last, so that one set apart from its item, as by an 'r' escape, survives
  // setting the item.
  set_colour_item(item);
  set_attribute(attribute);
  return key;
}

void centred_line(int row, const char* text) {
  const CursorKept kept;
  const int length = row_length(text);
  // An odd spare column goes to the right: in an 80-column row, 5 characters get 37 blanks before
  // them and 38 after.
  const int left = (SCREEN_COLUMNS - length) / 2;
  set_position(0, row);
  blanks(left);
  for (int i = 0; i < length; ++i) put_char(static_cast<unsigned char>(text[i]));
  blanks(SCREEN_COLUMNS - left - length);
}

void centred_item_line(int row, const char* text, const std::uint8_t* items) {
  const CursorKept kept;
  const std::uint8_t entry = current_colour_item();
  // Brings back the item's own colours, which an earlier escape may have replaced, before the
  // blanks are written.
  set_colour_item(entry);
  const int length = row_length(text);
  const int left = (SCREEN_COLUMNS - length) / 2;
  set_position(0, row);
  blanks(left);
  for (int i = 0; i < length; ++i) {
    const std::uint8_t item = items ? items[i] : entry;
    put_item_cell(static_cast<std::uint16_t>((item << 8) | static_cast<unsigned char>(text[i])));
    set_position(left + i + 1, row);
  }
  blanks(SCREEN_COLUMNS - left - length);
}

}  // namespace kesmo
