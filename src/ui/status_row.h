// The main screen's bottom row: the legend of the function keys or, while a
// long operation runs, a one-line message in its place. The shell builds the
// legend; anything that works for a while shows its message here.
#pragma once

#include <cstdint>
#include <string>

#include "screen/video.h"

namespace kesmo {

inline constexpr std::uint8_t ITEM_LEGEND_WORDS = 4;   // legend words, the title
inline constexpr std::uint8_t ITEM_LEGEND_LABELS = 5;  // key labels, messages, file name

// The legend is rebuilt from the settings it shows (speed, flashing, tone,
// mode) at the shell's next update after this.
void mark_legend_changed();
bool legend_needs_building();

// Stores the legend (up to 80 characters) and the colour item of each
// character, which it no longer marks changed; `restore_legend` shows it.
void set_legend(std::string text, std::string items);
// The legend as last stored.
const std::string& legend_text();
const std::string& legend_items();

// A formatted one-line message in place of the legend; `argument` fills a %s.
void show_message(const char* format, const char* argument = nullptr);
// The stored legend again, centred, each character in its own colour item.
void restore_legend();

// Drawing the edge rows must not move the practice text's cursor or change
// the colour its writes use.
class KeepCursorAndColour {
 public:
  KeepCursorAndColour() : cursor_(cursor_state()), item_(current_colour_item()) {}
  ~KeepCursorAndColour() {
    set_colour_item(item_);
    set_cursor_state(cursor_);
  }
  KeepCursorAndColour(const KeepCursorAndColour&) = delete;
  KeepCursorAndColour& operator=(const KeepCursorAndColour&) = delete;

 private:
  CursorState cursor_;
  std::uint8_t item_;
};

}  // namespace kesmo
