// The main screen's two edge rows: the top row (title and the file that text
// is loaded from) and the status line at the bottom, which shows the legend of
// the function keys or, while a long operation runs, a one-line message. Also
// the title screen shown during start-up and the practice text's colours.
#pragma once

#include <cstdint>
#include <string>

namespace kesmo {

inline constexpr std::uint8_t ITEM_LEGEND_WORDS = 4;   // legend words, the title
inline constexpr std::uint8_t ITEM_LEGEND_LABELS = 5;  // key labels, messages, file name

// The title on the top row and on the plain title screen.
const char* program_title();

// The legend is rebuilt from the settings it shows (speed, flashing, tone,
// mode) at the next `update_legend` after this.
void mark_legend_changed();
// Rebuilds and shows the legend when it was marked changed.
void update_legend();
// The legend as last built: its text (up to 80 characters) and the colour
// item of each character.
const std::string& legend_text();
const std::string& legend_items();

// A formatted one-line message in place of the legend; `argument` fills a %s.
void show_message(const char* format, const char* argument = nullptr);
// The stored legend again, centred, each character in its own colour item.
void restore_legend();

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
