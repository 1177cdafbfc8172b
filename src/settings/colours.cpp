#include "settings/colours.h"

#include "base/settings_changed.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colour_editor.h"

namespace kesmo {
namespace {

// Attribute of each base item in BLACK/WHITE, COLOR, MONOCHROME, PSYCHEDELIC.
// Item 4 is the legend's words, 5 its key labels and the messages, 0 the
// normal screen (and the border between elements).
constexpr ColourAttributes BASE_ITEMS[BASE_COLOUR_ITEMS] = {
    {{0x07, 0x1F, 0x0F, 0xE9}}, {{0x0F, 0x1E, 0x0F, 0xEF}}, {{0x05, 0x17, 0x07, 0xD2}},
    {{0x70, 0x9F, 0x0F, 0x9E}}, {{0x60, 0x30, 0x07, 0xA7}}, {{0x63, 0x3E, 0x0F, 0x56}},
    {{0x07, 0x3F, 0x0F, 0x35}}, {{0x07, 0x3E, 0x0F, 0xC3}}, {{0x07, 0x3B, 0x0F, 0xA2}},
    {{0x07, 0x3F, 0x0F, 0xC3}}, {{0x07, 0x7E, 0x0F, 0xA2}}, {{0x07, 0x07, 0x07, 0x04}},
    {{0x0F, 0x4E, 0x0F, 0x2A}}, {{0x0E, 0x0E, 0x0F, 0x5F}}, {{0x70, 0x70, 0x0F, 0x3C}},
    {{0x30, 0x30, 0x0F, 0x4E}}, {{0xF0, 0xF0, 0x0F, 0xF0}},
};

// The base items' readable attributes: the COLOR set's look where it reads
// well; the legend and the tables on light grey, the shadow grey on black.
constexpr std::uint8_t BASE_READABLE[BASE_COLOUR_ITEMS] = {
    0x1F, 0x1E, 0x17, 0x1B, 0x70, 0x71, 0x70, 0x70, 0x71,
    0x30, 0x70, 0x07, 0x4E, 0x0E, 0x70, 0x30, 0x70,
};

constexpr int DEFAULT_HOT_KEY = KEY_ALT_F10;

int pointer_column = SCREEN_COLUMNS / 2;
int pointer_row = SCREEN_ROWS / 2;

bool valid_set(int set) { return set >= 0 && set < COLOUR_SET_COUNT; }

}  // namespace

void start_colours(int set, int hot_key) {
  forget_held_colours();
  empty_colour_table();
  if (valid_set(set))
    select_colour_set(set);
  else
    select_colour_set(mono_like_display() ? SET_MONOCHROME : SET_BLACK_WHITE);
  register_colour_items(BASE_COLOUR_ITEMS, BASE_ITEMS);
  set_readable_attributes(0, BASE_COLOUR_ITEMS, BASE_READABLE);
  set_colour_item(0);
  set_border_item(0);
  pointer_column = SCREEN_COLUMNS / 2;
  pointer_row = SCREEN_ROWS / 2;
  set_hot_key(hot_key == -1 ? DEFAULT_HOT_KEY : hot_key);
  if (valid_set(set)) {
    apply_colour_map();
    clear_screen();
  }
}

void select_readable_colours() {
  for (int item = 0; item < colour_item_count(); ++item)
    set_colour_attribute(item, SET_PSYCHEDELIC, readable_attribute(item));
  select_colour_set(SET_PSYCHEDELIC);
  apply_colour_map();
  mark_settings_changed();
}

bool readable_colours_in_force() {
  if (current_colour_set() != SET_PSYCHEDELIC) return false;
  for (int item = 0; item < colour_item_count(); ++item)
    if (colour_attribute(item, SET_PSYCHEDELIC) != readable_attribute(item)) return false;
  return true;
}

void select_classic_colours() {
  const int set = mono_like_display() ? SET_MONOCHROME : SET_COLOR;
  if (set != current_colour_set()) mark_settings_changed();
  select_colour_set(set);
  apply_colour_map();
}

int colour_pointer_column() { return pointer_column; }
int colour_pointer_row() { return pointer_row; }

}  // namespace kesmo
