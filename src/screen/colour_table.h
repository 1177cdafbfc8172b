// The colour table: every colour item has one attribute in each of four
// colour sets. Selecting a set copies its column into the video layer's
// ColourMap, so every cell written with an item takes the new colour. Each
// part of the program registers the items it draws with; settings/colours
// starts the table with the base items.
#pragma once

#include <cstdint>

namespace kesmo {

inline constexpr int COLOUR_SET_COUNT = 4;
inline constexpr int SET_BLACK_WHITE = 0;
inline constexpr int SET_COLOR = 1;
inline constexpr int SET_MONOCHROME = 2;
inline constexpr int SET_PSYCHEDELIC = 3;

inline constexpr int MAX_COLOUR_ITEMS = 255;  // the table has room for 256

// One item's attribute in each set, in set order.
struct ColourAttributes {
  std::uint8_t in_set[COLOUR_SET_COUNT];
};

// No items; the readable attributes stay (loading a colour record
// registers the items afresh).
void empty_colour_table();

// Registers n items; answers the first new item's number, or -1 when the
// table would reach 256 entries. The new items take the current set.
int register_colour_items(int n, const ColourAttributes* attributes);

// 0..3 makes that set current and copies its column into the ColourMap
// (without recolouring the screen); any other value leaves it. Answers the
// current set after the call; current_colour_set reads.
int select_colour_set(int set);
int current_colour_set();

int colour_item_count();
// An item's attribute in one set (0 for an item or set out of range).
std::uint8_t colour_attribute(int item, int set);
void set_colour_attribute(int item, int set, std::uint8_t attribute);

// Every item also has a readable attribute: its character colour against
// its background at least 4.5:1 (WCAG contrast on the CGA palette), with
// bit 7 clear so blinking or bright backgrounds do not matter. An item
// registered without one takes its COLOR attribute.
void set_readable_attributes(int first, int n, const std::uint8_t* attributes);
std::uint8_t readable_attribute(int item);

}  // namespace kesmo
