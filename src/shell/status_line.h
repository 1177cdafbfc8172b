// The main screen's two edge rows: the top row (title and the file that text
// is loaded from) and the legend of the function keys on the status row at
// the bottom (screen/status_row.h shows it and messages). Also the title
// screen shown during start-up and the practice text's colours.
#pragma once

#include <cstdint>
#include <string>

#include "ui/status_row.h"

namespace kesmo {

// The title on the top row and on the plain title screen.
const char* program_title();

// Rebuilds and shows the legend when it was marked changed.
void update_legend();

// Title and FileToLoad on row 0.
void draw_top_row();

// The practice text's two colour items (visible, then invisible) are
// registered once at start; until then both are item 0.
void register_text_colours();
std::uint8_t text_colour_item(bool invisible);
// Makes the visible or the invisible practice-text item current.
void select_text_colour(bool invisible);

// "KESMO.SCR" (a 7-byte header, then 4096 bytes of cells) or the plain title.
void show_title_screen();

}  // namespace kesmo
