// The program's colours: the 17 base items of the colour table
// (screen/colour_table.h), the set it starts with, the readable colours of
// Look and feel, and the colour editor's pointer.
#pragma once

#include "screen/colour_table.h"

namespace kesmo {

inline constexpr int BASE_COLOUR_ITEMS = 17;

// Empties the table and registers the 17 base items. A set of 0..3 is
// selected, the ColourMap applied and the screen cleared; any other set
// selects MONOCHROME on a mono-like display and BLACK/WHITE elsewhere and
// leaves the screen alone. Item 0 becomes current and the border's item.
// hot_key -1 means Alt+F10.
void start_colours(int set, int hot_key);

// --- the readable colours ---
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
