/*
 * Draws the fixed texts around the practice text: the legend of function keys, the top row and the
 * title screen, and holds the two colour items for visible and hidden practice text. The legend is
 * built from the current settings as characters plus a colour item for each, handed over with
 * set_legend and then drawn by restore_legend. The top row is composed from the current state on
 * every call. The colour items stay 0 until register_text_colours has run.
 */
#include "shell/status_line.h"

#include <cstdio>
#include <utility>

#include "learn/learning.h"
#include "morse/timing.h"
#include "screen/format.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "settings/modes.h"
#include "signal/lines.h"
#include "text/section_files.h"
#include "text/text_sources.h"
#include "ui/attributed_text.h"

namespace kesmo {
namespace {

constexpr std::size_t LEGEND_LIMIT = 80;
constexpr const char* TITLE_SCREEN_FILE = "KESMO.SCR";
constexpr std::size_t TITLE_HEADER_BYTES = 7;
constexpr std::size_t TITLE_IMAGE_BYTES = 4096;

// The order matters: register_text_colours takes the first number for the visible entry and the
// next for the invisible one.
constexpr ColourAttributes TEXT_COLOURS[2] = {
    {{0x0F, 0x1F, 0x0F, 0x12}},  // visible
    {{0x00, 0x00, 0x00, 0x00}},  // invisible: black on black
};

std::uint8_t visible_text_item = 0;
std::uint8_t invisible_text_item = 0;

// Appends one item byte per character, so both strings stay equally long. Text past the limit is
// cut: with 78 characters in the legend, a five-letter word adds two.
void add_piece(std::string& legend, std::string& items, const std::string& text, std::uint8_t item) {
  for (char c : text) {
    if (legend.size() >= LEGEND_LIMIT) return;
    legend += c;
    items += static_cast<char>(item);
  }
}

void build_legend() {
  std::string legend;
  std::string items;
  std::string speed;
  // With Farnsworth spacing on, both speeds in the same room: 18/10.
  if (effective_speed() != 0)
    string_printf(speed, "%d/%d", current_speed(), effective_speed());
  else
    string_printf(speed, "%dwpm", current_speed());
  // Label and word are kept apart because each gets its own colour item; an empty word adds
  // nothing.
  const struct {
    const char* label;
    std::string word;
  } pieces[] = {
      {"F1", "Help"},
      {" 2", "Again"},
      {" 3", "\x11" + speed + "\x10"},
      {"4", ""},
      {" 5", "File"},
      {" 6", "Fill"},
      {" 7", current_flashing_setting() == 'y' ? "Flash" : "NoFlash"},
      {" 8", read_tone_setting() == 'y' ? "Beep" : "Quiet"},
      {" 9", mode_status_name(current_mode_index())},
      {" 10", "Table"},
      {" ESC", "Menu"},
  };
  for (const auto& piece : pieces) {
    add_piece(legend, items, piece.label, ITEM_LEGEND_LABELS);
    add_piece(legend, items, piece.word, ITEM_LEGEND_WORDS);
  }
  set_legend(std::move(legend), std::move(items));
}

// The header is read only to move past it. A short file can leave the buffer partly filled, so on
// false the caller must drop the image.
bool read_title_image(SaveBuffer& image) {
  std::FILE* file = open_along_path(TITLE_SCREEN_FILE, "rb");
  if (file == nullptr) return false;
  std::uint8_t header[TITLE_HEADER_BYTES];
  const bool whole = std::fread(header, 1, sizeof header, file) == sizeof header &&
                     std::fread(image.data.get(), 1, TITLE_IMAGE_BYTES, file) == TITLE_IMAGE_BYTES;
  std::fclose(file);
  return whole;
}

}  // namespace

const char* program_title() { return "Kesmo Morse code trainer"; }

// Cheap to call often: it returns at once unless the legend is marked as needing a rebuild.
void update_legend() {
  if (!legend_needs_building()) return;
  build_legend();
  restore_legend();
}

void draw_top_row() {
  KeepCursorAndColour keep;
  const std::string title = program_title();
  // What the title and one blank leave of the row: with 80 columns and the 24-character title, 55.
  // The format both pads and cuts to it, so a shorter name wipes the rest of a longer one.
  const int width = SCREEN_COLUMNS - static_cast<int>(title.size()) - 1;
  set_position(0, 0);
  set_colour_item(ITEM_LEGEND_WORDS);
  put_string(title.c_str());
  set_colour_item(ITEM_LEGEND_LABELS);
  // Code groups come from no file; until text is loaded, the file named is
  // the one the next load reads.
  const ScreenHolds now = screen_holds();
  const char* holds = now == ScreenHolds::code_groups ? "code groups"
                      : now == ScreenHolds::file_text ? screen_holds_file().c_str()
                                                      : FileToLoad.c_str();
  screen_printf(" %-*.*s", width, width, holds);
  // The Koch lesson in force stands at the right end, over the name's padding.
  const std::string lesson = lesson_label();
  if (lesson.empty()) return;
  // A blank on either side of the label ends the text in the last column: a 5-character label
  // gives column 74, and printing runs from 73 to 79.
  const int column = SCREEN_COLUMNS - 1 - static_cast<int>(lesson.size());
  set_position(column - 1, 0);
  set_colour_item(ITEM_LEGEND_WORDS);
  screen_printf(" %s ", lesson);
}

void register_text_colours() {
  const int first = register_colour_items(2, TEXT_COLOURS);
  if (first < 0) return;  // no room: the practice text keeps item 0
  visible_text_item = static_cast<std::uint8_t>(first);
  invisible_text_item = static_cast<std::uint8_t>(first + 1);
}

std::uint8_t text_colour_item(bool invisible) {
  return invisible ? invisible_text_item : visible_text_item;
}

void select_text_colour(bool invisible) { set_colour_item(text_colour_item(invisible)); }

void show_title_screen() {
  SaveBuffer image = allocate_save_buffer(TITLE_IMAGE_BYTES);
  // An image that cannot be read whole is emptied, so it takes the same plain-text path as a
  // failed allocation.
  if (image && !read_title_image(image)) image = {};
  set_border_colour(1);
  set_colour_item(0);
  if (image) {
    // Raw character and attribute pairs, 80 cells a row from the top.
    restore_rect_cells(0, 0, SCREEN_COLUMNS - 1, SCREEN_ROWS - 1,
                       image.bytes().first(rect_cells_size(0, 0, SCREEN_COLUMNS - 1, SCREEN_ROWS - 1)));
  } else {
    clear_screen();
    set_position(20, 9);
    put_string(program_title());
    set_position(20, 10);
    put_string("Send, key and copy Morse at the speed you choose.");
  }
  refresh_screen();
}

}  // namespace kesmo
