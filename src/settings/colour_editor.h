// The colour editor: a pop-up, opened from anywhere with the hot key
// (Alt+F10), in which a pointer is moved onto any cell of the screen and
// keys change the colours of that cell's colour item in the current colour
// set. Enter keeps the changes, ESC puts everything back. Also the two
// PSYCHEDELIC helpers and the colour record of the configuration file.
#pragma once

#include <cstdio>

namespace kesmo {

// 1 the changes were kept (the settings are marked changed), -1 they were thrown
// away, 0 the editor was already running.
int run_colour_editor();
// While the editor is open, puts the colours back as they were when it
// opened (the program is leaving from inside it); otherwise nothing.
void abandon_colour_editing();

// Makes the hot key run the editor wherever the program waits for a key.
// Start-up calls it once, with the colours started.
void install_colour_editor();

// The current set's column copied into PSYCHEDELIC (the ColourMap is not
// touched).
void copy_set_to_psychedelic();
// PSYCHEDELIC filled with every attribute whose two colours differ, in a
// random order (the ColourMap is not touched).
void randomise_psychedelic();

// --- the colour record of the configuration file ---

// "Colorizer:", the number of items, one line of four attributes per item,
// and the current set, the border colour item and the hot key.
void write_colours(std::FILE* out);
// Reads the record into a holding place; nothing is applied. Makes `ok`
// false on a malformed record, an item count other than the registered
// one, when colours are already held, or when memory is short.
void read_colours(bool& ok, std::FILE* in);
// The held colours replace the table, select their set, border item and
// hot key and repaint the screen. Only after the whole file was good;
// nothing when nothing is held.
void apply_colours();
// Drops held colours without applying them (after a bad file, and when the
// colour table starts again).
void forget_held_colours();

// Back to the state at program start (for tests): not running, the pointer
// at the centre, nothing held.
void colour_editor_to_start();

}  // namespace kesmo
