/*
 * Owns the legend's text and colours and draws either it or a passing message on the bottom screen
 * row. The changed flag starts true, so the first query asks for a build, and storing a legend
 * clears it. A message leaves the stored legend alone, so it can be drawn again afterwards.
 */
#include "ui/status_row.h"

#include <utility>

#include "screen/format.h"
#include "ui/attributed_text.h"

namespace kesmo {
namespace {

constexpr int LEGEND_LIMIT = 80;
constexpr int STATUS_ROW = SCREEN_ROWS - 1;

bool changed = true;
std::string legend;
std::string legend_colour_items;

}  // namespace

void mark_legend_changed() { changed = true; }
bool legend_needs_building() { return changed; }

void set_legend(std::string text, std::string items) {
  legend = std::move(text);
  legend_colour_items = std::move(items);
  changed = false;
}

const std::string& legend_text() { return legend; }
const std::string& legend_items() { return legend_colour_items; }

void show_message(const char* format, const char* argument) {
  char text[LEGEND_LIMIT + 1];
  string_printf(text, format, argument);
  // Must come before the colour is set, since it puts back what it finds on return.
  KeepCursorAndColour keep;
  set_colour_item(ITEM_LEGEND_LABELS);
  centred_line(STATUS_ROW, text);
}

void restore_legend() {
  KeepCursorAndColour keep;
  set_colour_item(ITEM_LEGEND_WORDS);
  // The items go as a bare pointer, so they must cover every legend character.
  centred_item_line(STATUS_ROW, legend.c_str(),
                    reinterpret_cast<const std::uint8_t*>(legend_colour_items.data()));
}

}  // namespace kesmo
