// The colour table: every colour item has one attribute in each of four
// colour sets. Selecting a set copies its column into the video layer's
// ColourMap, so every cell written with an item takes the new colour.
#pragma once

#include <cstdint>

namespace kesmo {

inline constexpr int COLOUR_SET_COUNT = 4;
inline constexpr int SET_BLACK_WHITE = 0;
inline constexpr int SET_COLOR = 1;
inline constexpr int SET_MONOCHROME = 2;
inline constexpr int SET_PSYCHEDELIC = 3;

inline constexpr int BASE_COLOUR_ITEMS = 17;
inline constexpr int MAX_COLOUR_ITEMS = 255;  // the table has room for 256

// One item's attribute in each set, in set order.
struct ColourAttributes {
  std::uint8_t in_set[COLOUR_SET_COUNT];
};

// Empties the table and registers the 17 base items. A set of 0..3 is
// selected, the ColourMap applied and the screen cleared; any other set
// selects MONOCHROME on a mono-like display and BLACK/WHITE elsewhere and
// leaves the screen alone. Item 0 becomes current and the border's item.
// hot_key -1 means Alt+F10.
void start_colours(int set, int hot_key);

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

// --- the readable colours ---
// Every item also has a readable attribute: its character colour against
// its background at least 4.5:1 (WCAG contrast on the CGA palette), with
// bit 7 clear so blinking or bright backgrounds do not matter. An item
// registered without one takes its COLOR attribute.
void set_readable_attributes(int first, int n, const std::uint8_t* attributes);
std::uint8_t readable_attribute(int item);
// Writes the readable attributes into the PSYCHEDELIC slot, selects it and
// repaints the screen (the configuration file holds four sets; this one
// is saved like any edit of PSYCHEDELIC). The settings are marked changed.
void select_readable_colours();
// The readable attributes are in the PSYCHEDELIC slot and in force.
bool readable_colours_in_force();
// The set the program starts with: MONOCHROME on a mono-like display,
// COLOR elsewhere; selected and the screen repainted.
void select_classic_colours();

// The editor's pointer: a column and a row on the whole screen.
int colour_pointer_column();
int colour_pointer_row();

}  // namespace kesmo
