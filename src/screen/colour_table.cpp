/*
 * Keeps each screen item's attribute for every colour set and copies those of the current set into
 * the video colour map. Modules register their items in blocks and get back the first index;
 * choosing another set then maps all registered items again. Readable attributes are held apart
 * from the sets.
 */
#include "screen/colour_table.h"

#include "screen/video.h"

namespace kesmo {
namespace {

constexpr int TABLE_ENTRIES = 256;

ColourAttributes table[TABLE_ENTRIES];
std::uint8_t readable[TABLE_ENTRIES];
bool readable_given[TABLE_ENTRIES];
int item_count = 0;
int current_set = SET_BLACK_WHITE;

bool valid_set(int set) { return set >= 0 && set < COLOUR_SET_COUNT; }

}  // namespace

void empty_colour_table() {
  for (auto& entry : table) entry = {};
  item_count = 0;
}

// Refuses a block that does not fit with -1 and changes nothing. With 10 items registered, a block
// of 5 takes 10 to 14 and answers 10.
int register_colour_items(int n, const ColourAttributes* attributes) {
  if (n < 0 || item_count + n >= TABLE_ENTRIES) return -1;
  const int first = item_count;
  for (int i = 0; i < n; ++i) {
    table[first + i] = attributes[i];
    set_colour_map_entry(static_cast<std::uint8_t>(first + i), attributes[i].in_set[current_set]);
  }
  item_count += n;
  return first;
}

int select_colour_set(int set) {
  // An unknown set leaves everything as it is, and the answer tells the caller which set is in
  // force.
  if (!valid_set(set)) return current_set;
  current_set = set;
  for (int item = 0; item < item_count; ++item)
    set_colour_map_entry(static_cast<std::uint8_t>(item), table[item].in_set[set]);
  return current_set;
}

int current_colour_set() { return current_set; }

int colour_item_count() { return item_count; }

std::uint8_t colour_attribute(int item, int set) {
  if (item < 0 || item >= TABLE_ENTRIES || !valid_set(set)) return 0;
  return table[item].in_set[set];
}

void set_colour_attribute(int item, int set, std::uint8_t attribute) {
  if (item < 0 || item >= TABLE_ENTRIES || !valid_set(set)) return;
  // Changes the table only; the colour map takes the new value when select_colour_set next runs.
  table[item].in_set[set] = attribute;
}

void set_readable_attributes(int first, int n, const std::uint8_t* attributes) {
  for (int i = 0; i < n; ++i)
    if (first + i >= 0 && first + i < TABLE_ENTRIES) {
      readable[first + i] = attributes[i];
      readable_given[first + i] = true;
    }
}

std::uint8_t readable_attribute(int item) {
  if (item < 0 || item >= TABLE_ENTRIES) return 0;
  // The separate flag lets 0 be a given attribute; items without one fall back to their SET_COLOR
  // attribute.
  return readable_given[item] ? readable[item] : table[item].in_set[SET_COLOR];
}

}  // namespace kesmo
