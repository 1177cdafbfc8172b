#include "menus/tables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "menus/menu_system.h"
#include "morse/code_table.h"
#include "morse/decoder.h"
#include "screen/format.h"
#include "screen/video.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

constexpr std::uint8_t ITEM_BOX = 6;          // the box and the code table's characters
constexpr std::uint8_t ITEM_EVEN_ROW = 7;     // patterns on even rows
constexpr std::uint8_t ITEM_ODD_ROW = 8;      // patterns on odd rows, histogram bars
constexpr std::uint8_t ITEM_FIELD_EVEN = 9;   // dit/dah table fields
constexpr std::uint8_t ITEM_FIELD_ODD = 10;   // and labels
constexpr std::uint8_t BULLET = 7;
constexpr std::uint8_t FULL_BLOCK = 219;
constexpr std::uint8_t LOWER_HALF_BLOCK = 220;
constexpr std::uint8_t UP_ARROW = 24;
constexpr int BINS = 32;

struct OpenTable {
  TableBox box;
  SaveBuffer saved;
  std::uint8_t item = 0;
  CursorState cursor = 0;
};

OpenTable open_table;

// Opens the box for a display of width w and height h, away from a visible
// cursor or centred when it is hidden. False when it could not be opened.
bool open_table_box(int w, int h, const char* title) {
  int left, top;
  if (!cursor_hidden()) {
    int column, row;
    get_cursor(column, row);
    left = column > 40 ? 2 : SCREEN_COLUMNS - 1 - w;
    top = row > 12 ? 1 : SCREEN_ROWS - 1 - h;
  } else {
    left = (SCREEN_COLUMNS - w) / 2;
    top = (SCREEN_ROWS - h) / 2;
  }
  const TableBox box{left, top, left + w - 1, top + h - 1};

  update_menu_display(2);
  open_table.cursor = cursor_state();
  open_table.item = current_colour_item();
  detach_cursor();
  hide_cursor();
  set_colour_item(ITEM_BOX);
  open_table.saved = open_box(box.left, box.top, box.right, box.bottom, current_box_flags() | BOX_CLEAR, title);
  if (!open_table.saved) {
    set_colour_item(open_table.item);
    set_cursor_state(open_table.cursor);
    return false;
  }
  open_table.box = box;
  return true;
}

void write_at(int column, int row, std::uint8_t item, const char* text) {
  set_position(column, row);
  set_colour_item(item);
  put_string(text);
}

// Where prosigns are read, the tree names them: a prosign without a
// character by its letters over the empty field beside it, and a row below
// says which characters the others are written as.
constexpr const char* PROSIGN_LEGEND = "Prosigns: AR is +, BT is =, KN is (; AS, SK and SN by name";

void draw_prosign_letters(int column, int row, int field_width, std::uint8_t code,
                          const std::array<std::uint8_t, PATTERN_INDEX_SIZE>& index, int entry, int last_entry) {
  const std::string_view name = prosign_name(code);  // "<SK>"
  const std::string_view letters = name.substr(1, name.size() - 2);
  // Each letter past the field's own cells needs an empty field there.
  const int spare = field_width - 1;
  for (int i = spare; i < static_cast<int>(letters.size()) - 1; ++i) {
    const int next = entry + 1 + (i - spare) / field_width;
    if (next > last_entry || index[next] != 0) return;
  }
  set_position(column, row);
  put_string(std::string(letters).c_str());
}

void draw_dit_dah_table(const char* title) {
  const int t = static_cast<int>(std::strlen(title));
  const bool legend = !prosigns().empty();
  if (!open_table_box(std::max(68, t), legend ? 9 : 8, title)) return;
  const TableBox& box = open_table.box;
  const auto& index = pattern_index();
  for (int length = 1; length <= 6; ++length) {
    const int b = 1 << length;
    for (int k = 0; k < b; ++k) {
      set_colour_item(k % 2 == 1 ? ITEM_FIELD_ODD : ITEM_FIELD_EVEN);
      set_position(box.left + 2 + (64 / b) * k, box.top + length);
      if (b < 32) screen_printf("%*s", 32 / b - 1, " ");
      const std::uint8_t ch = index[b - 2 + k];
      put_char(ch == 0 ? ' ' : ch);
      if (b < 64) screen_printf("%*s", 32 / b, " ");
    }
    for (int k = 0; k < b; ++k) {
      const std::uint8_t ch = index[b - 2 + k];
      if (prosign_name(ch).empty()) continue;
      set_colour_item(k % 2 == 1 ? ITEM_FIELD_ODD : ITEM_FIELD_EVEN);
      const int field_width = 64 / b;
      const int column = box.left + 2 + field_width * k + (b < 32 ? 32 / b - 1 : 0);
      draw_prosign_letters(column, box.top + length, field_width, ch, index, b - 2 + k, 2 * b - 3);
    }
  }
  write_at(box.left + 2, box.top + 1, ITEM_FIELD_EVEN, " \x07 Dit \x07");
  write_at(box.left + 58, box.top + 1, ITEM_FIELD_ODD, "- Dah -");
  if (legend) write_at(box.left + 2, box.top + 7, ITEM_FIELD_ODD, PROSIGN_LEGEND);
}

// One line of the code table: what is written, and its pattern.
struct CodeTableEntry {
  std::string label;
  std::string_view pattern;
};

// The known characters, then the prosigns by name (AR beside "+").
std::vector<CodeTableEntry> code_table_entries() {
  std::vector<CodeTableEntry> entries;
  for (const char c : known_characters())
    entries.push_back({std::string(1, c), pattern_of(static_cast<std::uint8_t>(c))});
  for (const Prosign& p : prosigns()) entries.push_back({p.name, p.pattern});
  return entries;
}

void draw_code_table(const char* title) {
  const std::vector<CodeTableEntry> entries = code_table_entries();
  const int n = static_cast<int>(entries.size());
  if (n == 0) {
    draw_dit_dah_table(title);
    return;
  }
  // Names of prosigns take four cells where a character takes one.
  const int label_width = prosigns().empty() ? 1 : 4;
  const int column_width = 9 + label_width;
  const int t = static_cast<int>(std::strlen(title));
  int columns, rows;
  code_table_layout(n, t, columns, rows, column_width);
  // Named prosigns fill their columns: a blank more before the border.
  const int width = columns * column_width + (label_width > 1 ? 2 : 0);
  if (!open_table_box(std::max(width, t + 4), rows + 2, title)) return;
  const TableBox& box = open_table.box;
  for (int i = 0; i < n; ++i) {
    const int column = i / rows, row = i % rows;
    set_position(box.left + 2 + column_width * column, box.top + 1 + row);
    set_colour_item(ITEM_BOX);
    screen_printf("%-*s", label_width, entries[i].label.c_str());
    std::string pattern(entries[i].pattern);
    std::replace(pattern.begin(), pattern.end(), '.', static_cast<char>(BULLET));
    set_colour_item(row % 2 == 0 ? ITEM_EVEN_ROW : ITEM_ODD_ROW);
    screen_printf(" %-*.*s", 7, 7, pattern.c_str());
  }
}

std::array<int, BINS> bin_counts(const DurationRing& ring, std::uint32_t width, std::uint32_t half) {
  std::array<int, BINS> counts{};
  for (std::uint32_t v : ring) ++counts[std::min<std::uint32_t>((v + half) / width, BINS - 1)];
  return counts;
}

void draw_bars(const std::array<int, BINS>& counts, int first_column, int base_row) {
  set_colour_item(ITEM_ODD_ROW);
  for (int j = 0; j < BINS; ++j) {
    int row = base_row;
    for (int c = counts[j]; c > 0; c -= 2, --row) {
      set_position(first_column + j, row);
      put_char(c >= 2 ? FULL_BLOCK : LOWER_HALF_BLOCK);
    }
  }
}

// An arrow on the bottom border under the bin of a threshold, in the
// border's own colour.
void draw_arrow(int first_column, std::uint32_t threshold, std::uint32_t width, std::uint32_t half) {
  const int column = first_column + static_cast<int>(std::min<std::uint32_t>((threshold + half) / width, BINS - 1));
  const int row = open_table.box.bottom;
  set_rect_chars(column, row, column, row, UP_ARROW);
}

// The axis under a histogram: 0 ms at its left, the last bin's time at
// its right (that bin holds every longer one too), the unit between.
std::string axis_label(const char* name, std::uint32_t width) {
  std::string label(BINS, ' ');
  label[0] = '0';
  const std::string middle = std::string(name) + " in ms";
  label.replace(static_cast<std::size_t>(BINS - static_cast<int>(middle.size())) / 2, middle.size(), middle);
  const std::uint64_t last_ms = (static_cast<std::uint64_t>(BINS - 1) * width * 1000 + FINE_UNITS_PER_SECOND / 2) /
                                FINE_UNITS_PER_SECOND;
  const std::string right = std::to_string(last_ms) + "+";
  label.replace(BINS - right.size(), right.size(), right);
  return label;
}

void draw_histograms(const char* title) {
  const std::uint32_t a = dah_threshold(), b = character_gap_threshold(), c = word_gap_threshold();
  const std::uint32_t mark_width = (a * 10) / 60 + 1, space_width = (c * 10) / 150 + 1;
  const std::uint32_t mark_half = mark_width / 2, space_half = space_width / 2;
  const auto marks = bin_counts(mark_ring(), mark_width, mark_half);
  const auto spaces = bin_counts(space_ring(), space_width, space_half);
  int tallest = 1;
  for (int j = 0; j < BINS; ++j) tallest = std::max({tallest, marks[j], spaces[j]});

  const int t = static_cast<int>(std::strlen(title));
  if (!open_table_box(std::max(70, t), (tallest + 1) / 2 + 4, title)) return;
  const TableBox& box = open_table.box;

  // The count's scale, in the row above the tallest bar.
  char scale[72];
  std::snprintf(scale, sizeof scale, "How many: %c 2, %c 1 (the most in one bin: %d)", static_cast<char>(FULL_BLOCK),
                static_cast<char>(LOWER_HALF_BLOCK), tallest);
  write_at(box.left + 2, box.top + 1, ITEM_FIELD_ODD, scale);
  write_at(box.left + 2, box.bottom - 1, ITEM_FIELD_ODD, axis_label("Marks", mark_width).c_str());
  draw_bars(marks, box.left + 2, box.bottom - 2);
  draw_arrow(box.left + 2, a, mark_width, mark_half);

  write_at(box.left + 36, box.bottom - 1, ITEM_FIELD_ODD, axis_label("Spaces", space_width).c_str());
  draw_bars(spaces, box.left + 36, box.bottom - 2);
  draw_arrow(box.left + 36, b, space_width, space_half);
  draw_arrow(box.left + 36, c, space_width, space_half);
}

}  // namespace

void code_table_layout(int n, int title_length, int& columns, int& rows, int column_width) {
  columns = 7;
  rows = 20;
  while (columns * rows > n && columns * column_width >= title_length + 4) --columns;
  if (columns * rows < n) ++columns;
  while (columns * rows > n) --rows;
  if (columns * rows < n) ++rows;
}

void show_table(int kind, const char* title) {
  close_table();
  if (title == nullptr) title = "";
  if (kind == TABLE_CODES)
    draw_code_table(title);
  else if (kind == TABLE_DIT_DAH)
    draw_dit_dah_table(title);
  else
    draw_histograms(title);
}

void close_table() {
  if (!open_table.saved) return;
  const TableBox box = open_table.box;
  close_box(box.left, box.top, box.right, box.bottom, std::move(open_table.saved));
  open_table.saved = {};
  open_table.box = {};
  set_colour_item(open_table.item);
  set_cursor_state(open_table.cursor);
}

bool table_is_open() { return static_cast<bool>(open_table.saved); }

TableBox table_box() { return open_table.box; }

}  // namespace kesmo
