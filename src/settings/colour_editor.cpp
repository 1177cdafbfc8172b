#include "settings/colour_editor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "base/fine_time.h"
#include "base/idle.h"
#include "base/settings_changed.h"
#include "help/help_file.h"
#include "help/help_viewer.h"
#include "morse/sender.h"
#include "screen/format.h"
#include "screen/keyboard.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "text/section_files.h"
#include "text/text_sources.h"
#include "ui/attributed_text.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

constexpr int TABLE_ENTRIES = 256;

// The far corner of the window lies this far right of and below the near one.
constexpr int LARGE_WIDTH = 46;
constexpr int LARGE_HEIGHT = 9;
constexpr int SMALL_WIDTH = 14;
constexpr int SMALL_HEIGHT = 3;

// Rows and columns inside the large window, from its near corner.
constexpr int SAMPLE_ROW = 8;
constexpr int CHARACTER_SAMPLE_COLUMN = 3;
constexpr int BACKGROUND_SAMPLE_COLUMN = 21;
constexpr char CHARACTER_SAMPLE[] = "***Character****";
constexpr char BACKGROUND_SAMPLE[] = "***Background***";
constexpr int UP_ARROW = 24;

// The "!" show changes the colours of the whole screen at once: kept to a
// pace that stays below the rate at which flashing can trigger seizures.
constexpr std::uint32_t PSYCHEDELIC_STEP_UNITS = FINE_UNITS_PER_SECOND * 2 / 5;

constexpr const char* SET_NAMES[COLOUR_SET_COUNT] = {"BLACK/WHITE ", "COLOR ", "MONOCHROME ", "PSYCHEDELIC "};
constexpr const char* SET_LETTERS[COLOUR_SET_COUNT] = {"B", "C", "M", "P"};

#define ENTER_SYMBOL "\x11\xC4\xD9"

constexpr const char* LARGE_LINES[] = {
    "ESC           Quit; forget changes.",
    "\x18 \x19 \x1B \x1A       Move the cursor.",
    "F7 F8         Change character color.",
    "F9 F10        Change background color.",
    "Space-bar     Switch color sets.",
    "ENTER ( " ENTER_SYMBOL " ) Make changes permanent.",
    "F1            Help",
};
constexpr const char* SMALL_LINES[] = {"ESC - Quit", ENTER_SYMBOL " - OK"};

// The built-in help, in attributed text: offsets from item 0, the box in
// item 2, words stressed in item 7.
constexpr std::uint8_t HELP_BASE = 0;
constexpr std::uint8_t HELP_BOX_ITEM = 2;
constexpr const char* HELP_PROMPT = " Press  ESC  to continue or press  F1  for more help. ";
#define STRESS "\xFF\x07"
#define PLAIN "\xFF\x02"
#define STRESS_CHARACTER "\xFF\xFF" "f" "\x07"
#define STRESS_BACKGROUND "\xFF\xFF" "b" "\x07"

constexpr const char* HELP_FIRST_PAGE_START =
    "     This program displays %-3.3d differently colored items on the  screen.";
constexpr const char* HELP_FIRST_PAGE_REST[] = {
    "You may now change these items' colors.",
    "",
    "     First,  " STRESS "move" PLAIN " the blinking, odd-colored cursor onto an item with",
    "the arrow keys, Home, End, PgUp, PgDn, Tab or Shift Tab.  The window",
    "shows the item's number and moves out of the cursor's way.",
    "",
    "     Then press F7 or F8 to change the item's " STRESS_CHARACTER "character" PLAIN " colors,",
    "and F9 or F10 to change its " STRESS_BACKGROUND "background" PLAIN " colors.",
    "",
    "     Every item has its colors in each of four color-sets: BLACK AND",
    "WHITE, COLOR, MONOCHROME and PSYCHEDELIC.  The Space-bar switches to",
    "the next color-set.",
    "",
    "     Press " STRESS "ENTER" PLAIN " to keep the changes (save the changes when you leave",
    "the program to have them next time), or " STRESS "ESC" PLAIN " to forget them.  " STRESS "Ctrl R" PLAIN,
    "puts back the colors you started with and lets you go on.",
    "",
    "     The key that opens the color editor (Alt F10) makes its window",
    "small or large while the editor is open.",
    nullptr,
};
constexpr const char* HELP_SECOND_PAGE[] = {
    "     Here are other keys:",
    "",
    "B         Change to the BLACK AND WHITE color-set.",
    "C         Change to the COLOR color-set.",
    "M         Change to the MONOCHROME color-set.",
    "P         Change to the PSYCHEDELIC color-set.",
    "R         Exchange character and background colors.",
    "F         Exchange character/background, leaving the intensities as-is.",
    "L         Toggle the character intensity.",
    "I         Toggle the background intensity.",
    "F3 F4     Cycle the items' colors through the items, themselves.",
    "F5 F6     Cycle the border color.",
    "S         Copy the current color-set into the PSYCHEDELIC color-set.",
    "@         Randomize the PSYCHEDELIC color-set.",
    "!         Show people why you really bought this program.",
    nullptr,
};

#undef ENTER_SYMBOL
#undef STRESS
#undef PLAIN
#undef STRESS_CHARACTER
#undef STRESS_BACKGROUND

bool running = false;
// The hot key while the editor runs, when the keyboard's own is switched off.
int editor_hot_key = 0;

bool pointer_placed = false;
int pointer_column = 0;
int pointer_row = 0;

// The colour record read from the configuration file, until it is applied.
struct HeldColours {
  SaveBuffer attributes;  // four per item, in set order
  int count = 0;
  int set = 0;
  int border_item = 0;
  int hot_key = 0;
};
HeldColours held;

// What ESC and Ctrl+R put back.
struct Snapshot {
  std::array<ColourAttributes, TABLE_ENTRIES> table{};
  std::array<std::uint8_t, TABLE_ENTRIES> map{};
  int set = 0;
};

Snapshot take_snapshot() {
  Snapshot s;
  for (int item = 0; item < TABLE_ENTRIES; ++item) {
    for (int set = 0; set < COLOUR_SET_COUNT; ++set) s.table[item].in_set[set] = colour_attribute(item, set);
    s.map[item] = colour_map_entry(static_cast<std::uint8_t>(item));
  }
  s.set = current_colour_set();
  return s;
}

// The table, the current set and every ColourMap entry, including those of
// items nobody registered; the screen is recoloured.
void put_back(const Snapshot& s) {
  for (int item = 0; item < TABLE_ENTRIES; ++item)
    for (int set = 0; set < COLOUR_SET_COUNT; ++set) set_colour_attribute(item, set, s.table[item].in_set[set]);
  select_colour_set(s.set);
  for (int item = 0; item < TABLE_ENTRIES; ++item)
    set_colour_map_entry(static_cast<std::uint8_t>(item), s.map[item]);
  apply_colour_map();
}

void show_set(int set) {
  select_colour_set(set);
  apply_colour_map();
}

// A new attribute for an item in the current set, shown at once.
void store_attribute(int item, std::uint8_t attribute) {
  set_colour_attribute(item, current_colour_set(), attribute);
  set_colour_map_entry(static_cast<std::uint8_t>(item), attribute);
  apply_colour_map();
}

// F3: each item takes the attribute of the one before it (item 0 that of
// the last); F4 the other way round.
void rotate_items(bool upward) {
  const int n = colour_item_count();
  const int set = current_colour_set();
  if (n < 2) return;
  if (upward) {
    const std::uint8_t last = colour_attribute(n - 1, set);
    for (int item = n - 1; item > 0; --item) set_colour_attribute(item, set, colour_attribute(item - 1, set));
    set_colour_attribute(0, set, last);
  } else {
    const std::uint8_t first = colour_attribute(0, set);
    for (int item = 0; item < n - 1; ++item) set_colour_attribute(item, set, colour_attribute(item + 1, set));
    set_colour_attribute(n - 1, set, first);
  }
  show_set(set);
}

std::uint8_t character_colour_step(std::uint8_t a, int by) {
  return static_cast<std::uint8_t>((a & 0xF0) | ((a + by) & 0x0F));
}
std::uint8_t background_colour_step(std::uint8_t a, int by) {
  return static_cast<std::uint8_t>((a & 0x0F) | ((a + 16 * by) & 0xF0));
}
std::uint8_t exchange_halves(std::uint8_t a) { return static_cast<std::uint8_t>((a << 4) | (a >> 4)); }
std::uint8_t exchange_colours(std::uint8_t a) {
  return static_cast<std::uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
}
// Character and background colours inverted, blink kept, the character's
// intensity opposite to the blink bit: the cell stands out in any colours.
std::uint8_t pointer_attribute(std::uint8_t a) {
  const std::uint8_t blink = a & 0x80;
  return static_cast<std::uint8_t>(blink | (~a & 0x77) | (blink ? 0 : 0x08));
}

// --- the window ---

struct Window {
  bool large = true;     // the size wanted
  bool redraw = true;    // open it again on the next turn
  bool open = false;
  bool shown_large = false;
  int left = 0, top = 0;
  int item = 0;  // the item under the pointer: the one the keys change
  int set = 0;
  SaveBuffer under;
  bool small_placed = false;
  int small_left = 0, small_top = 0;
  // The large window's bottom edge as drawn, so the arrows can move.
  std::array<std::uint8_t, rect_save_size(0, 0, LARGE_WIDTH, 0)> bottom_edge{};

  int right() const { return left + (shown_large ? LARGE_WIDTH : SMALL_WIDTH); }
  int bottom() const { return top + (shown_large ? LARGE_HEIGHT : SMALL_HEIGHT); }
};

// Away from the pointer: below it when it is in the upper half, to its
// right when it is in the left half.
void place_large(int& left, int& top) {
  top = pointer_row < SCREEN_ROWS / 2 + 1 ? 14 : 2;
  left = pointer_column < SCREEN_COLUMNS / 2 + 1 ? SCREEN_COLUMNS - LARGE_WIDTH - 2 : 1;
}

void close_window(Window& w) {
  if (!w.open) return;
  close_box(w.left, w.top, w.right(), w.bottom(), std::move(w.under));
  w.open = false;
}

void write_lines(int left, int top, const char* const* lines, int count) {
  for (int k = 0; k < count; ++k) {
    set_position(left + 2, top + 1 + k);
    put_string(lines[k]);
  }
}

// The window is drawn in the colours of the item it shows.
bool open_window(Window& w, bool large, int left, int top) {
  const int right = left + (large ? LARGE_WIDTH : SMALL_WIDTH);
  const int bottom = top + (large ? LARGE_HEIGHT : SMALL_HEIGHT);
  std::string title;
  if (large)
    string_printf(title, " Point and change the %s colors. ", SET_NAMES[w.set]);
  else
    string_printf(title, "Color %s %3.3d", SET_LETTERS[w.set], w.item);
  set_colour_item(static_cast<std::uint8_t>(w.item));
  SaveBuffer under = open_box(left, top, right, bottom, current_box_flags() | BOX_CLEAR, title.c_str());
  if (!under) return false;
  if (large) {
    write_lines(left, top, LARGE_LINES, static_cast<int>(std::size(LARGE_LINES)));
    save_rect(left, bottom, right, bottom, w.bottom_edge);
  } else {
    write_lines(left, top, SMALL_LINES, static_cast<int>(std::size(SMALL_LINES)));
  }
  w.under = std::move(under);
  w.open = true;
  w.shown_large = large;
  w.left = left;
  w.top = top;
  return true;
}

// The sixteen character colours on the item's background, the sixteen
// backgrounds under its character colour, and an arrow under each of the
// item's own. Drawn on every turn: the item's colours may have changed.
void draw_samples(const Window& w) {
  if (!w.open || !w.shown_large) return;
  const std::uint8_t item = static_cast<std::uint8_t>(w.item);
  const std::uint8_t a = colour_map_entry(item);
  set_colour_item(item);
  set_position(w.left + CHARACTER_SAMPLE_COLUMN, w.top + SAMPLE_ROW);
  for (int k = 0; k < 16; ++k) {
    set_attribute(static_cast<std::uint8_t>((a & 0xF0) | k));
    put_char(static_cast<unsigned char>(CHARACTER_SAMPLE[k]));
  }
  set_position(w.left + BACKGROUND_SAMPLE_COLUMN, w.top + SAMPLE_ROW);
  for (int k = 0; k < 16; ++k) {
    set_attribute(static_cast<std::uint8_t>((a & 0x0F) | (k << 4)));
    put_char(static_cast<unsigned char>(BACKGROUND_SAMPLE[k]));
  }
  set_colour_item(item);
  std::array<std::uint8_t, rect_save_size(0, 0, LARGE_WIDTH, 0)> edge = w.bottom_edge;
  restore_rect(w.left, w.bottom(), w.right(), w.bottom(), edge);
  set_position(w.left + CHARACTER_SAMPLE_COLUMN + (a & 0x0F), w.bottom());
  put_char(UP_ARROW);
  set_position(w.left + BACKGROUND_SAMPLE_COLUMN + (a >> 4), w.bottom());
  put_char(UP_ARROW);
}

// Opens the window again when there is none, when its size, place, item or
// set changed, or when a redraw was asked for.
void show_window(Window& w) {
  set_position(pointer_column, pointer_row);
  const int item = read_cell_item();
  const int set = current_colour_set();
  int left = 0, top = 0;
  if (w.large) {
    place_large(left, top);
  } else {
    if (!w.small_placed) {
      if (w.open) {
        w.small_left = w.left;
        w.small_top = w.top;
      } else {
        place_large(w.small_left, w.small_top);
      }
      w.small_placed = true;
    }
    left = w.small_left;
    top = w.small_top;
  }
  const bool again = !w.open || w.redraw || w.shown_large != w.large || w.left != left || w.top != top ||
                     w.item != item || w.set != set;
  w.item = item;
  w.set = set;
  if (again) {
    close_window(w);
    if (!open_window(w, w.large, left, top) && w.large) {
      // Short of memory: the small window needs less.
      w.large = false;
      if (!w.small_placed) {
        w.small_left = left;
        w.small_top = top;
        w.small_placed = true;
      }
      open_window(w, false, w.small_left, w.small_top);
    }
    w.redraw = false;
  }
  draw_samples(w);
}

// Shows the pointer, waits for a key and takes the pointer away again.
KeyCode wait_at_pointer() {
  set_cursor_state((pointer_row * SCREEN_COLUMNS + pointer_column) | CURSOR_VISIBLE_BIT);
  const std::uint8_t attribute = read_cell_attribute();
  set_cell_attribute(pointer_attribute(attribute));
  for (;;) {
    refresh_screen();
    if (peek_key() != 0) break;
    idle();
  }
  const KeyCode key = read_key();
  set_position(pointer_column, pointer_row);
  set_cell_attribute(attribute);
  return key;
}

// "!": new PSYCHEDELIC colours at a steady pace until a key comes, which is
// dropped.
void psychedelic_show(const Window& w) {
  FineTime due = fine_time_now();
  for (;;) {
    if (static_cast<std::int32_t>(fine_time_now() - due) >= 0) {
      randomise_psychedelic();
      show_set(SET_PSYCHEDELIC);
      draw_samples(w);
      due = fine_time_now() + PSYCHEDELIC_STEP_UNITS;
    }
    refresh_screen();
    if (peek_key() != 0) break;
    wake_at(due);
    idle();
  }
  read_key_if_ready();
}

bool is_help_key(KeyCode key) {
  key = to_lower(key);
  return key == KEY_F1 || key == '?' || key == 'h';
}

// The help file's topic, else two pages of its own (also when the help
// file has no such topic: the general fall-backs know nothing of colours).
void show_help() {
  if (help_available() && help_show_named("colorize")) return;
  std::string first_line;
  string_printf(first_line, HELP_FIRST_PAGE_START, colour_item_count());
  std::array<const char*, std::size(HELP_FIRST_PAGE_REST) + 1> first_page{};
  first_page[0] = first_line.c_str();
  std::copy(std::begin(HELP_FIRST_PAGE_REST), std::end(HELP_FIRST_PAGE_REST), first_page.begin() + 1);
  bool first = true;
  for (;;) {
    const KeyCode key = message_box(2, 1, 77, 23, first ? first_page.data() : HELP_SECOND_PAGE, HELP_PROMPT,
                                    HELP_BASE, HELP_BOX_ITEM);
    if (!is_help_key(key)) return;
    first = !first;
  }
}

void move_pointer(KeyCode key) {
  constexpr int last_column = SCREEN_COLUMNS - 1;
  constexpr int last_row = SCREEN_ROWS - 1;
  int& c = pointer_column;
  int& r = pointer_row;
  switch (key) {
    case KEY_LEFT: case KEY_CTRL_S: case KEY_CTRL_LEFT: case '4': c -= 1; break;
    case KEY_RIGHT: case KEY_CTRL_D: case KEY_CTRL_RIGHT: case '6': c += 1; break;
    case KEY_UP: case KEY_CTRL_E: case '8': r -= 1; break;
    case KEY_DOWN: case KEY_CTRL_X: case '2': r += 1; break;
    case KEY_TAB: c += 8; break;
    case KEY_SHIFT_TAB: c -= 8; break;
    case KEY_HOME: case KEY_CTRL_A: case KEY_CTRL_HOME: case '7':
      if (c == 0) r = 0;
      c = 0;
      break;
    case KEY_END: case KEY_CTRL_F: case KEY_CTRL_END: case '1':
      if (c == last_column) r = last_row;
      c = last_column;
      break;
    case KEY_PGUP: case KEY_CTRL_PGUP: case '9':
      if (r == 0) c = 0;
      r = 0;
      break;
    case KEY_PGDN: case KEY_CTRL_PGDN: case '3':
      if (r == last_row) c = last_column;
      r = last_row;
      break;
    default: break;
  }
  c = (c % SCREEN_COLUMNS + SCREEN_COLUMNS) % SCREEN_COLUMNS;
  r = (r % SCREEN_ROWS + SCREEN_ROWS) % SCREEN_ROWS;
}

// 1 leave keeping the changes, -1 leave throwing them away, 0 go on.
int act_on_key(Window& w, KeyCode key, const Snapshot& entry) {
  if (key == KEY_ENTER) return 1;
  if (key == KEY_ESC || key == KEY_CTRL_C || key == KEY_BREAK) return -1;
  if (editor_hot_key != 0 && key == editor_hot_key) {
    w.large = !w.large;
    return 0;
  }
  key = to_lower(key);
  const int set = current_colour_set();
  const int item = w.item;
  const std::uint8_t a = colour_map_entry(static_cast<std::uint8_t>(item));
  const int border_item = current_border_item();
  switch (key) {
    case ' ': show_set((set + 1) % COLOUR_SET_COUNT); break;
    case 'b': show_set(SET_BLACK_WHITE); break;
    case 'c': show_set(SET_COLOR); break;
    case 'm': show_set(SET_MONOCHROME); break;
    case 'p': show_set(SET_PSYCHEDELIC); break;
    case 's':
      copy_set_to_psychedelic();
      show_set(SET_PSYCHEDELIC);
      break;
    case '@':
      randomise_psychedelic();
      show_set(SET_PSYCHEDELIC);
      break;
    case '!': psychedelic_show(w); break;
    case 'r': store_attribute(item, exchange_halves(a)); break;
    case 'f': store_attribute(item, exchange_colours(a)); break;
    case 'l': store_attribute(item, a ^ 0x08); break;
    case 'i': store_attribute(item, a ^ 0x80); break;
    case KEY_F1 + 6: store_attribute(item, character_colour_step(a, -1)); break;   // F7
    case KEY_F1 + 7: store_attribute(item, character_colour_step(a, +1)); break;   // F8
    case KEY_F1 + 8: store_attribute(item, background_colour_step(a, -1)); break;  // F9
    case KEY_F10: store_attribute(item, background_colour_step(a, +1)); break;
    case KEY_F1 + 4:  // F5
    case KEY_F1 + 5:  // F6
      if (border_item >= 0)
        store_attribute(border_item,
                        background_colour_step(colour_map_entry(static_cast<std::uint8_t>(border_item)),
                                               key == KEY_F1 + 4 ? -1 : +1));
      break;
    case KEY_F1 + 2: rotate_items(true); break;   // F3
    case KEY_F1 + 3: rotate_items(false); break;  // F4
    case KEY_CTRL_R:
      put_back(entry);
      w.large = true;
      break;
    case KEY_F1: case '?': case 'h':
      show_help();
      w.redraw = true;
      break;
    default: move_pointer(key); break;
  }
  return 0;
}

void open_colour_editor() { run_colour_editor(); }

// The colours as they were when the editor opened, while it is open.
const Snapshot* editing_entry = nullptr;

}  // namespace

void abandon_colour_editing() {
  if (editing_entry) put_back(*editing_entry);
}

int run_colour_editor() {
  if (running) return 0;
  running = true;
  // Modal: nothing is sent while it runs, and no tone is left sounding.
  sender_stop();
  if (!pointer_placed) {
    pointer_column = colour_pointer_column();
    pointer_row = colour_pointer_row();
    pointer_placed = true;
  }
  editor_hot_key = set_hot_key(0);
  const int box_flags = current_box_flags();
  set_box_flags(box_flags & ~(BOX_EXPLODE | BOX_TWEET));
  const CursorState cursor = cursor_state();
  const int step = write_step();
  set_write_step(1);
  const std::uint8_t item = current_colour_item();
  const std::uint8_t attribute = current_attribute();
  const bool attribute_from_item = attribute == colour_map_entry(item);
  const int border_item = current_border_item();
  const Snapshot entry = take_snapshot();
  editing_entry = &entry;

  Window window;
  int outcome = 0;
  while (outcome == 0) {
    show_window(window);
    outcome = act_on_key(window, wait_at_pointer(), entry);
  }
  close_window(window);
  editing_entry = nullptr;
  if (outcome > 0) {
    mark_settings_changed();
  } else {
    if (border_item >= 0) set_border_item(border_item);
    put_back(entry);
  }

  set_box_flags(box_flags);
  set_write_step(step);
  set_colour_item(item);  // in its colours as they now are
  if (!attribute_from_item) set_attribute(attribute);
  set_cursor_state(cursor);
  refresh_screen();
  set_hot_key(editor_hot_key);
  running = false;
  return outcome;
}

void install_colour_editor() { set_hot_key_action(open_colour_editor); }

void copy_set_to_psychedelic() {
  const int set = current_colour_set();
  for (int item = 0; item < TABLE_ENTRIES; ++item)
    set_colour_attribute(item, SET_PSYCHEDELIC, colour_attribute(item, set));
}

void randomise_psychedelic() {
  int value = 0;
  for (int item = 0; item < TABLE_ENTRIES; ++item) {
    do {
      value = (value + 1) & 0xFF;
    } while ((value & 0x0F) == (value >> 4));
    set_colour_attribute(item, SET_PSYCHEDELIC, static_cast<std::uint8_t>(value));
  }
  const int m = std::max(colour_item_count(), 240);
  for (int j = 0; j < m; ++j) {
    const int k = random_below(static_cast<std::uint16_t>(m));
    const std::uint8_t swapped = colour_attribute(j, SET_PSYCHEDELIC);
    set_colour_attribute(j, SET_PSYCHEDELIC, colour_attribute(k, SET_PSYCHEDELIC));
    set_colour_attribute(k, SET_PSYCHEDELIC, swapped);
  }
}

// --- the colour record ---

void write_colours(std::FILE* out) {
  const int n = colour_item_count();
  stream_printf(out, "%s\r\n%d\r\n", "Colorizer:", n);
  for (int item = 0; item < n; ++item) {
    for (int set = 0; set < COLOUR_SET_COUNT; ++set) stream_printf(out, "%04.4d ", colour_attribute(item, set));
    stream_printf(out, "\r\n");
  }
  // A border item the reader would refuse would make the whole file bad.
  int border_item = current_border_item();
  if (border_item < 0 || border_item >= n) border_item = 0;
  const int hot_key = running ? editor_hot_key : current_hot_key();
  stream_printf(out, "%d %d %d\r\n", current_colour_set(), border_item,
                static_cast<std::int16_t>(hot_key));
}

void read_colours(bool& ok, std::FILE* in) {
  if (held.attributes) ok = false;
  if (!ok) return;
  std::string line;
  do {
    line = read_line(ok, in, 19);
  } while (ok && line.empty());
  if (line != "Colorizer:") ok = false;
  const int n = colour_item_count();
  read_number(ok, in, n, n);
  if (!ok) return;
  SaveBuffer attributes = allocate_save_buffer(static_cast<std::size_t>(4 * n));
  if (!attributes) {
    ok = false;
    return;
  }
  for (int i = 0; i < 4 * n; ++i) attributes.data[i] = static_cast<std::uint8_t>(read_number(ok, in, 0, 255));
  const int set = read_number(ok, in, 0, COLOUR_SET_COUNT - 1);
  const int border_item = read_number(ok, in, 0, n - 1);
  const int hot_key = read_number(ok, in, -32768, 32767);
  if (!ok) return;
  held.attributes = std::move(attributes);
  held.count = n;
  held.set = set;
  held.border_item = border_item;
  held.hot_key = hot_key;
}

void apply_colours() {
  if (!held.attributes) return;
  // Items registered since the record was read would be left without
  // colours: such a record no longer fits.
  if (held.count == colour_item_count()) {
    for (int item = 0; item < TABLE_ENTRIES; ++item)
      for (int set = 0; set < COLOUR_SET_COUNT; ++set)
        set_colour_attribute(item, set, item < held.count ? held.attributes.data[4 * item + set] : 0);
    select_colour_set(held.set);
    set_border_item(held.border_item);
    apply_colour_map();
    set_hot_key(static_cast<KeyCode>(held.hot_key));
  }
  forget_held_colours();
}

void forget_held_colours() { held = HeldColours(); }

void colour_editor_to_start() {
  running = false;
  editor_hot_key = 0;
  pointer_placed = false;
  forget_held_colours();
}

}  // namespace kesmo
