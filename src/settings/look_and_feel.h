// The look and feel: ten letters deciding how windows, boxes and menus
// appear and sound. The settings live with the layers that obey them (the
// sound switch, the video layer, the boxes, the menus); this module holds
// the commands of the Look and feel menu, the query that marks the current
// choice, and their record in the configuration file (which the colour
// editor's colour record follows).
#pragma once

#include <cstdio>

namespace kesmo {

// The ten settings in the order of their record.
enum LookAndFeelSetting {
  LF_TWEET = 0,              // y n: the sound switch of every window and menu sound
  LF_SNOW = 1,               // y n a: snow avoidance (a: as the display was sensed)
  LF_INTENSITY = 2,          // h b: attribute bit 7 is a bright background or blinking
  LF_BOXES_TWEETING = 3,     // y n
  LF_BOXES_HORIZONTAL = 4,   // n c l r: boxes exploding horizontally
  LF_BOXES_VERTICAL = 5,     // n c t b: boxes exploding vertically
  LF_BOXES_SHADOWED = 6,     // y n
  LF_MENUS_TWEETING = 7,     // y n
  LF_MENUS_EXPLODING = 8,    // y n
  LF_MENUS_SHADOWED = 9,     // y n
  LOOK_AND_FEEL_COUNT = 10,
};

// The setting's current letter, read from the layer that holds it.
int look_and_feel_setting(int setting);
// The letters a setting accepts.
const char* look_and_feel_letters(int setting);

// Start values of the eight settings the video layer does not set itself
// (snow and intensity are its own start values); boxes are not shadowed on
// a monochrome-class display.
void set_look_and_feel_defaults();

// --- the menu ---

// The command text after "cl" (Configure, Look and feel), such as "ty",
// "behc" or "msy". 1 when a setting was named with one of its letters (the
// menu closes one level), whether or not the value changed; 0 otherwise.
// "c" queues the colour editor's hot key and answers 0.
int look_and_feel_command(const char* command);
// For the path after "cl" of an opening choice list: the current letter of
// the setting it names, or 0.
int look_and_feel_query(const char* path);

// --- the configuration record ---

// "Look and feel:", the ten letters as decimal codes, then the colour record
// (settings/colour_editor.h).
void write_look_and_feel(std::FILE* out);
// Reads both records into holding places; nothing is applied yet.
void read_look_and_feel(bool& ok, std::FILE* in);
// When both records were read and the whole configuration was good: the ten
// held letters, then the held colours (the settings-changed mark stays as it was).
// Either way the held values are dropped.
void apply_look_and_feel(bool configuration_good);

}  // namespace kesmo
