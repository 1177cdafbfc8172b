// The help viewer: one topic at a time in a framed window sized to its text,
// beside a small menu of related topics. The user chooses related topics by
// hot key or arrows, pages through the file with PgUp and PgDn, goes back
// and forth in a history of requested topics (Tab, Shift-Tab), asks for help
// on the viewer with F1 ("helphelp") and leaves with Esc. Asking again for
// the same help resumes at the topic that was on screen last time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "help/help_file.h"

namespace kesmo {

inline constexpr int HELP_HISTORY_SIZE = 15;

// Shows the topic with that key and runs the viewer until it is left. True
// when a topic of the call was found in the index (even if it could not be
// shown); false at once while the viewer or the reader is busy.
bool help_show(std::uint16_t key);
// help_show of the topic named so.
bool help_show_named(const char* name);

// Lines the program adds below the text of a topic (by its key): what a
// fixed text cannot know, such as the settings in use. A topic whose window
// does not fit with them is shown without them.
using HelpNotes = std::vector<std::string> (*)(std::uint16_t key);
void set_help_notes(HelpNotes notes);

// Opens the help window of an index entry and draws its text, leaving the
// window open: 0 not shown, 1 shown, 2 shown through an alias. The window
// rectangle, then help_close_display.
int help_display(int entry);
struct HelpWindowRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<HelpWindowRect> help_window_rect();
void help_close_display();

// Where a window of width x height and a reference list of list_width x
// list_height go in the area of a WindowSpec: the list at the area's top
// left, the window below it, else right of it, else in the bottom right
// corner; "south" and "east" then put the window above or left of the list.
// `fits` is false when the window's top left corner leaves the area.
struct HelpLayout {
  bool fits = false;
  int window_left = 0, window_top = 0;
  int list_left = 0, list_top = 0;
};
HelpLayout help_place_window(const WindowSpec& spec, int width, int height, int list_width, int list_height);

// Forgets the history, the remembered topics and the flags (help_open does).
void help_viewer_reset();

// --- the topic history, for tests ---

// Records a topic as requested: a key already there moves to the newest
// place. 0 is ignored.
void help_history_visit(std::uint16_t key);
// One step forward / back, skipping empty slots; 0 when the history is empty.
std::uint16_t help_history_forward();
std::uint16_t help_history_back();
// The current place's key.
std::uint16_t help_history_current();

}  // namespace kesmo
