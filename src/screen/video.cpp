/*
 * Keeps the text screen in memory, as a cell of character and attribute plus a colour item for
 * each position, and sends what changed to the display. Writers change the arrays at WritePosition
 * or over a rectangle and mark 256-cell pages dirty; refresh_screen or update_rect_direct then
 * copies them out. Cursor, border and blinking follow the same pattern: setters store the wanted
 * value, and a refresh compares it with the value last sent. video_init starts this shared state
 * afresh, so settings made before it are largely lost.
 */
#include "screen/video.h"

#include <algorithm>
#include <array>
#include <new>

#include "platform/platform.h"
#include "screen/keyboard.h"
#include "screen/strings.h"

namespace kesmo {
namespace {

constexpr int PAGE_CELLS = 256;
// BUFFER_CELLS has to be a multiple of PAGE_CELLS, or the last cells would have no dirty flag of
// their own.
constexpr int PAGES = BUFFER_CELLS / PAGE_CELLS;

struct Rect {
  int left, top, right, bottom;
};
// Reaches one cell beyond columns 0..79 and rows 0..24 on each side, so no rectangle within them
// can enclose it and update_rect_direct copies whole rows.
constexpr Rect NO_ANIMATION = {-1, -1, 80, 25};

std::array<std::uint8_t, BUFFER_CELLS> all_items(std::uint8_t item) {
  std::array<std::uint8_t, BUFFER_CELLS> plane{};
  plane.fill(item);
  return plane;
}

// Until other colours are loaded, item n shows as attribute n.
std::array<std::uint8_t, 256> identity_map() {
  std::array<std::uint8_t, 256> map{};
  for (int i = 0; i < 256; ++i) map[i] = static_cast<std::uint8_t>(i);
  return map;
}

struct VideoState {
  std::array<std::uint16_t, BUFFER_CELLS> ScreenBuffer{};
  std::array<std::uint8_t, BUFFER_CELLS> ItemPlane = all_items(7);
  std::array<std::uint8_t, 256> ColourMap = identity_map();
  std::uint16_t MapGeneration = 0;
  // Whatever the display shows at first is not the buffer: the first
  // refresh sends all of it.
  std::array<bool, PAGES> DirtyPages = [] {
    std::array<bool, PAGES> pages{};
    pages.fill(true);
    return pages;
  }();
  bool ScreenDirty = true;

  std::uint8_t current_item = 7;
  // Follows ColourMap when an item is chosen, but set_attribute changes it alone, so it need not
  // match current_item.
  std::uint8_t current_attr = 7;
  std::uint16_t WritePosition = 0;
  int step = 1;

  int cursor_column = 0, cursor_row = 0;
  bool hidden = false;
  // While set, moving the write position leaves the cursor where it is.
  bool detached = false;
  bool block = false;

  bool ColourAdapter = true;
  bool EgaClass = true;
  bool MonoLikeDisplay = false;
  bool SnowSync = false;
  bool BlankDuringCopy = false;
  bool blinking = true;
  // Stays -1 until a border is chosen, and send_border sends nothing for it.
  int border_colour = -1;
  int border_item = -1;
  // The moment the next border change belongs to, when one was given.
  bool border_time_set = false;
  FineTime border_time = 0;
  char SnowSetting = 'a';
  bool FastRefresh = true;
  // What video_init settled on; the snow setting 'a' goes back to it.
  bool detected_fast_refresh = true;

  // What the display was last told; -1 when unknown.
  int sent_column = -1, sent_row = -1, sent_hidden = -1, sent_block = -1;
  int sent_border = -1, sent_blink = -1;

  Rect animation = NO_ANIMATION;
};
VideoState video;

bool in_buffer(int index) { return index >= 0 && index < BUFFER_CELLS; }

// The character is the low byte and the attribute the high byte: 0x41 in attribute 0x07 gives
// 0x0741.
std::uint16_t make_cell(std::uint8_t ch, std::uint8_t attribute) {
  return static_cast<std::uint16_t>(ch | (attribute << 8));
}

void mark_page(int index) {
  if (!in_buffer(index)) return;
  video.DirtyPages[index / PAGE_CELLS] = true;
  video.ScreenDirty = true;
}

// Rectangles mark every page from the top-left cell's to the bottom-right's.
void mark_rect(int left, int top, int right, int bottom) {
  if (right < left || bottom < top) return;
  // The corners are clamped, so a rectangle partly outside the buffer still marks valid pages.
  // With 80 columns, row 3 from column 10 to 20 is cells 250 to 260, which marks pages 0 and 1.
  const int first = std::clamp(top * SCREEN_COLUMNS + left, 0, BUFFER_CELLS - 1) / PAGE_CELLS;
  const int last = std::clamp(bottom * SCREEN_COLUMNS + right, 0, BUFFER_CELLS - 1) / PAGE_CELLS;
  for (int p = first; p <= last; ++p) video.DirtyPages[p] = true;
  video.ScreenDirty = true;
}

// Runs f on the index of each cell of the rectangle that lies in the buffer, then marks the pages
// once, so f need not. Columns are not clipped: one past the right edge lands in the next row.
template <typename F>
void for_each_cell(int left, int top, int right, int bottom, F f) {
  if (right < left || bottom < top) return;
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) {
      const int index = row * SCREEN_COLUMNS + column;
      if (in_buffer(index)) f(index);
    }
  mark_rect(left, top, right, bottom);
}

void copy_to_display(int first, int count) {
  // Tested before the cell's address is taken, because a clipped run may start at BUFFER_CELLS
  // with nothing left to send.
  if (count <= 0) return;
  platform::display().write_cells(static_cast<std::uint16_t>(first),
                                  std::span<const std::uint16_t>(&video.ScreenBuffer[first], count));
}

// Low byte first, whatever the machine, so in a saved cell the character comes before the
// attribute; restore_rect relies on that to replace attributes alone.
void put_le16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t get_le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Answers whether the display was told something, so that the caller knows if a flush is due.
bool send_blink() {
  if (video.sent_blink == static_cast<int>(video.blinking)) return false;
  video.sent_blink = video.blinking;
  if (!video.ColourAdapter) return false;  // nothing to tell a monochrome adapter
  platform::display().set_blink(video.blinking);
  return true;
}

bool send_border() {
  const bool stamped = video.border_time_set;
  // Used up even when no change is sent, so that an old time cannot attach itself to a later
  // border change.
  video.border_time_set = false;
  if (video.border_colour < 0 || video.border_colour == video.sent_border) return false;
  video.sent_border = video.border_colour;
  if (!video.ColourAdapter) return false;
  const FineTime at = stamped ? video.border_time : platform::clock().now();
  platform::display().set_border(at, static_cast<std::uint8_t>(video.border_colour));
  return true;
}

CursorState pack_cursor() {
  int index = video.cursor_row * SCREEN_COLUMNS + video.cursor_column;
  // The low 13 bits hold the cursor's cell index and the flags are added to them. The visible bit
  // is the reverse of hidden.
  CursorState state = static_cast<CursorState>(index & 0x1FFF);
  if (!video.hidden) state |= CURSOR_VISIBLE_BIT;
  if (video.detached) state |= CURSOR_DETACHED_BIT;
  if (video.block) state |= CURSOR_BLOCK_BIT;
  return state;
}

}  // namespace

// Answers an empty buffer when memory is short or the allocation fails, so callers must test it.
// The bytes start as zero.
SaveBuffer allocate_save_buffer(std::size_t size) {
  SaveBuffer buffer;
  if (platform::memory().free_bytes() < size) return buffer;
  buffer.data.reset(new (std::nothrow) std::uint8_t[size]());
  if (buffer.data) buffer.size = size;
  return buffer;
}

// --- start and end ---

bool video_init(bool stay_careful) {
  // The buffer's cells and the blanking choice outlive a new start.
  const auto cells = video.ScreenBuffer;
  const bool blank_during_copy = video.BlankDuringCopy;
  // The defaults mark all pages dirty and the sent values unknown, so the next refresh sends the
  // whole buffer. The items go back to 7 although the cells keep their old colours.
  video = {};
  video.ScreenBuffer = cells;
  video.BlankDuringCopy = blank_during_copy;
  video.FastRefresh = false;
  video.SnowSetting = stay_careful ? 'n' : 'a';

  const platform::AdapterInfo info = platform::display().adapter();
  video.ColourAdapter = info.colour;
  video.MonoLikeDisplay = info.mono_like || !info.colour;
  if (video.ColourAdapter && info.ega_class) {
    video.SnowSync = false;
    video.EgaClass = true;
  } else if (video.ColourAdapter) {
    video.SnowSync = true;  // a CGA: copy in step with the retrace
    video.EgaClass = false;
  } else {
    video.SnowSync = false;
    video.EgaClass = false;
  }
  // EGA-class and monochrome adapters may take one large copy. A CGA, or any adapter when
  // stay_careful is set, keeps the page by page copy.
  if (!stay_careful && (video.EgaClass || !video.ColourAdapter)) {
    video.FastRefresh = true;
    video.SnowSync = false;
  }

  video.detected_fast_refresh = video.FastRefresh;
  return video.FastRefresh;
}

void video_shutdown(bool force_mode_reset) {
  keyboard_shutdown();
  video.blinking = true;
  video.border_colour = 0;
  // A single | makes both calls run; with || the border would be skipped once the blink setting
  // had been sent.
  const bool sent = send_blink() | send_border();
  // The text mode was 3 at start, so only a forced reset sets it again.
  if (force_mode_reset) platform::display().reset_mode();
  if (sent || force_mode_reset) platform::display().flush();
}

// --- writing ---

void put_char(int ch) {
  const int index = video.WritePosition;
  if (in_buffer(index)) {
    video.ScreenBuffer[index] = make_cell(static_cast<std::uint8_t>(ch), video.current_attr);
    video.ItemPlane[index] = video.current_item;
    mark_page(index);
  }
  // The position moves on even when the cell was outside the buffer. The cursor does not follow:
  // it moves with set_position.
  video.WritePosition = static_cast<std::uint16_t>(video.WritePosition + video.step);
}

void put_string(const char* text) {
  if (!text) return;
  for (; *text; ++text) put_char(static_cast<unsigned char>(*text));
}

void put_char_to(int ch, std::FILE* stream) {
  if (stream == nullptr || stream == SCREEN_STREAM)
    put_char(ch);
  else
    std::fputc(static_cast<unsigned char>(ch), stream);
}

// The high byte of item_char is the item and the low byte the character. The colour comes from
// ColourMap, not from the current attribute, and the write position stays.
void put_item_cell(std::uint16_t item_char) {
  const int index = video.WritePosition;
  if (!in_buffer(index)) return;
  const std::uint8_t item = static_cast<std::uint8_t>(item_char >> 8);
  video.ScreenBuffer[index] = make_cell(static_cast<std::uint8_t>(item_char), video.ColourMap[item]);
  video.ItemPlane[index] = item;
  mark_page(index);
}

// The cell's item is left alone, so the next apply_colour_map replaces this attribute with the
// item's own.
void set_cell_attribute(std::uint8_t attribute) {
  const int index = video.WritePosition;
  if (!in_buffer(index)) return;
  video.ScreenBuffer[index] = make_cell(static_cast<std::uint8_t>(video.ScreenBuffer[index]), attribute);
  mark_page(index);
}

// Uses the current attribute and item for the blanks. The write position goes to the top left, but
// the cursor stays where it was.
void clear_screen() {
  video.ScreenBuffer.fill(make_cell(' ', video.current_attr));
  video.ItemPlane.fill(video.current_item);
  video.DirtyPages.fill(true);
  video.ScreenDirty = true;
  video.WritePosition = 0;
}

void fill_rect(int left, int top, int right, int bottom, std::uint16_t item_char) {
  const std::uint8_t item = static_cast<std::uint8_t>(item_char >> 8);
  // The colour is looked up once for the whole rectangle: 0x0720 fills it with spaces in the
  // attribute that ColourMap holds for item 7.
  const std::uint16_t cell = make_cell(static_cast<std::uint8_t>(item_char), video.ColourMap[item]);
  for_each_cell(left, top, right, bottom, [&](int i) {
    video.ScreenBuffer[i] = cell;
    video.ItemPlane[i] = item;
  });
}

void recolour_rect(int left, int top, int right, int bottom, std::uint8_t item) {
  for_each_cell(left, top, right, bottom, [&](int i) {
    video.ScreenBuffer[i] = make_cell(static_cast<std::uint8_t>(video.ScreenBuffer[i]), video.ColourMap[item]);
    video.ItemPlane[i] = item;
  });
}

void shade_rect(int left, int top, int right, int bottom, std::uint8_t item) {
  for_each_cell(left, top, right, bottom, [&](int i) {
    // Equal halves mean that character and background have the same colour: 0x11 is skipped, while
    // 0x17 is recoloured. A skipped cell keeps its item too.
    const std::uint8_t attribute = static_cast<std::uint8_t>(video.ScreenBuffer[i] >> 8);
    if ((attribute & 0x0F) == (attribute >> 4)) return;  // hidden on purpose: it stays hidden
    video.ScreenBuffer[i] = make_cell(static_cast<std::uint8_t>(video.ScreenBuffer[i]), video.ColourMap[item]);
    video.ItemPlane[i] = item;
  });
}

// Attributes and items stay as they are.
void set_rect_chars(int left, int top, int right, int bottom, std::uint8_t ch) {
  for_each_cell(left, top, right, bottom,
                [&](int i) { video.ScreenBuffer[i] = static_cast<std::uint16_t>((video.ScreenBuffer[i] & 0xFF00) | ch); });
}

// --- reading ---

std::uint16_t read_cell() { return in_buffer(video.WritePosition) ? video.ScreenBuffer[video.WritePosition] : 0; }
std::uint8_t read_cell_attribute() { return static_cast<std::uint8_t>(read_cell() >> 8); }
// Has the layout put_item_cell takes, so a cell read here can be written back with its item.
// Outside the buffer the answer is 0.
std::uint16_t read_item_cell() {
  if (!in_buffer(video.WritePosition)) return 0;
  return static_cast<std::uint16_t>((video.ItemPlane[video.WritePosition] << 8) | (video.ScreenBuffer[video.WritePosition] & 0xFF));
}
std::uint8_t read_cell_item() { return in_buffer(video.WritePosition) ? video.ItemPlane[video.WritePosition] : 0; }

// --- rectangles ---

bool save_rect(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer) {
  const std::size_t area = rect_area(left, top, right, bottom);
  // The layout is two bytes of map generation, two bytes a cell, then one byte an item. A
  // rectangle of 10 by 5 cells takes 2 + 3 * 50 = 152 bytes, with the items starting at offset
  // 102.
  if (buffer.size() < 2 + 3 * area) return false;
  put_le16(buffer.data(), video.MapGeneration);
  std::uint8_t* cells = buffer.data() + 2;
  std::uint8_t* items = cells + 2 * area;
  for (int row = top; area && row <= bottom; ++row)
    for (int column = left; column <= right; ++column) {
      const int i = row * SCREEN_COLUMNS + column;
      // A cell outside the buffer is stored as 0 rather than left out, so that the later cells
      // keep the offsets restore_rect expects.
      put_le16(cells, in_buffer(i) ? video.ScreenBuffer[i] : 0);
      *items = in_buffer(i) ? video.ItemPlane[i] : 0;
      cells += 2;
      ++items;
    }
  return true;
}

// Takes the same rectangle that save_rect was given, since the buffer does not record its shape. A
// buffer that is too small changes nothing and answers false.
bool restore_rect(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer) {
  const std::size_t area = rect_area(left, top, right, bottom);
  if (buffer.size() < 2 + 3 * area) return false;
  std::uint8_t* cells = buffer.data() + 2;
  std::uint8_t* items = cells + 2 * area;
  // The colour map was applied anew after the save, so the stored attributes are out of date: each
  // is looked up again from its item, in the caller's buffer. Attributes set apart from their
  // items survive only while the generation is unchanged.
  if (get_le16(buffer.data()) != video.MapGeneration)
    for (std::size_t k = 0; k < area; ++k) cells[2 * k + 1] = video.ColourMap[items[k]];
  for (int row = top; area && row <= bottom; ++row)
    for (int column = left; column <= right; ++column, cells += 2, ++items) {
      const int i = row * SCREEN_COLUMNS + column;
      if (!in_buffer(i)) continue;
      video.ScreenBuffer[i] = get_le16(cells);
      video.ItemPlane[i] = *items;
    }
  mark_rect(left, top, right, bottom);
  return true;
}

// Stores cells alone, without items or a map generation, so a restore brings back the colours
// exactly as they were saved.
bool save_rect_cells(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer) {
  if (buffer.size() < rect_cells_size(left, top, right, bottom)) return false;
  std::uint8_t* cells = buffer.data();
  for (int row = top; right >= left && row <= bottom; ++row)
    for (int column = left; column <= right; ++column, cells += 2) {
      const int i = row * SCREEN_COLUMNS + column;
      put_le16(cells, in_buffer(i) ? video.ScreenBuffer[i] : 0);
    }
  return true;
}

// The items on the screen stay as they are, so a later apply_colour_map colours the restored cells
// by whatever items stand there now.
bool restore_rect_cells(int left, int top, int right, int bottom, std::span<const std::uint8_t> buffer) {
  if (buffer.size() < rect_cells_size(left, top, right, bottom)) return false;
  const std::uint8_t* cells = buffer.data();
  for (int row = top; right >= left && row <= bottom; ++row)
    for (int column = left; column <= right; ++column, cells += 2) {
      const int i = row * SCREEN_COLUMNS + column;
      if (in_buffer(i)) video.ScreenBuffer[i] = get_le16(cells);
    }
  mark_rect(left, top, right, bottom);
  return true;
}

// --- position and cursor ---

void set_position(int column, int row) {
  // There is no range check here; the writers and readers test the resulting index themselves.
  video.WritePosition = static_cast<std::uint16_t>(row * SCREEN_COLUMNS + column);
  if (!video.detached) {
    video.cursor_column = column;
    video.cursor_row = row;
  }
}

void get_position(int& column, int& row) {
  // Worked out from the write position, so after text that ran past the last column this answers a
  // place in the next row.
  column = video.WritePosition % SCREEN_COLUMNS;
  row = video.WritePosition / SCREEN_COLUMNS;
}

void get_cursor(int& column, int& row) {
  column = video.cursor_column;
  row = video.cursor_row;
}

void show_cursor() { video.hidden = false; }
void hide_cursor() { video.hidden = true; }
bool cursor_hidden() { return video.hidden; }
void detach_cursor() { video.detached = true; }
void attach_cursor() { video.detached = false; }
bool cursor_detached() { return video.detached; }
void set_underline_cursor() { video.block = false; }
void set_block_cursor() { video.block = true; }
bool cursor_is_block() { return video.block; }

CursorState cursor_state() { return pack_cursor(); }

// A state of -1 only asks. Any other value also moves the write position to the cursor's cell.
CursorState set_cursor_state(int state) {
  if (state != -1) {
    const int index = state & 0x1FFF;
    // Attached for the moment, so that set_position moves the cursor as well; the flag from state
    // takes effect afterwards.
    video.detached = false;
    set_position(index % SCREEN_COLUMNS, index / SCREEN_COLUMNS);
    video.detached = (state & CURSOR_DETACHED_BIT) != 0;
    video.hidden = (state & CURSOR_VISIBLE_BIT) == 0;
    video.block = (state & CURSOR_BLOCK_BIT) != 0;
  }
  return pack_cursor();
}

// Position, visibility and attachment come from state, while the present underline or block shape
// stays in force.
CursorState set_cursor_state_keep_shape(int state) {
  const bool shape = video.block;
  const CursorState answer = set_cursor_state(state);
  video.block = shape;
  return answer;
}

// --- write step ---

int set_write_step(int new_step) {
  video.step = new_step;
  return video.step;
}
int write_step() { return video.step; }

// --- colours ---

void set_colour_item(std::uint8_t item) {
  video.current_item = item;
  // Looked up now and kept: a later change to ColourMap reaches new text only when the item is set
  // again.
  video.current_attr = video.ColourMap[item];
}
std::uint8_t current_colour_item() { return video.current_item; }
void set_attribute(std::uint8_t attribute) { video.current_attr = attribute; }
std::uint8_t current_attribute() { return video.current_attr; }
std::uint8_t colour_map_entry(std::uint8_t item) { return video.ColourMap[item]; }
// Cells already written keep their colour until apply_colour_map runs.
void set_colour_map_entry(std::uint8_t item, std::uint8_t attribute) { video.ColourMap[item] = attribute; }

void apply_colour_map() {
  // Tells restore_rect that rectangles saved before this point hold old colours.
  ++video.MapGeneration;
  for (int i = 0; i < BUFFER_CELLS; ++i)
    video.ScreenBuffer[i] = make_cell(static_cast<std::uint8_t>(video.ScreenBuffer[i]), video.ColourMap[video.ItemPlane[i]]);
  // The border takes the background half of its item's attribute: 0x1E gives colour 1.
  if (video.border_item != -1) video.border_colour = video.ColourMap[video.border_item] >> 4;
  video.DirtyPages.fill(true);
  video.ScreenDirty = true;
}

std::uint16_t map_generation() { return video.MapGeneration; }

// Passing -1 only asks. The border stays tied to the item, so apply_colour_map keeps its colour up
// to date.
int set_border_item(int item) {
  if (item != -1) {
    video.border_item = item & 0xFF;
    video.border_colour = video.ColourMap[video.border_item] >> 4;
  }
  return video.border_item;
}

int current_border_item() { return video.border_item; }

// A negative colour only asks. The border item is not cleared, so when one is set the next
// apply_colour_map overrides this colour.
int set_border_colour(int colour) {
  if (colour >= 0) video.border_colour = colour & 0x0F;
  return video.border_colour;
}

// Holds for the next attempt to send the border; without it the clock's present time is used.
void set_border_time(FineTime at) {
  video.border_time_set = true;
  video.border_time = at;
}

// Answers the former setting; a letter other than b or h changes nothing.
int set_intensity_setting(int letter) {
  const int before = video.blinking ? 'b' : 'h';
  if (letter == 'b' || letter == 'B') video.blinking = true;
  if (letter == 'h' || letter == 'H') video.blinking = false;
  return before;
}

int set_snow_setting(int letter) {
  const int before = video.SnowSetting;
  letter = to_lower(static_cast<std::uint16_t>(letter));
  if (letter != 'y' && letter != 'n' && letter != 'a') return before;
  video.SnowSetting = static_cast<char>(letter);
  const bool fast = letter == 'y' || (letter == 'a' && video.detected_fast_refresh);
  if (fast) {
    // Pages still waiting go out by the old copying method before the switch.
    if (!video.FastRefresh) refresh_screen();
    video.FastRefresh = true;
    video.SnowSync = false;
  } else {
    if (video.FastRefresh) refresh_screen();
    video.FastRefresh = false;
    video.SnowSync = true;
  }
  return before;
}

int set_blank_during_copy(int on) {
  if (on != -1) video.BlankDuringCopy = on != 0;
  return video.BlankDuringCopy;
}

bool colour_adapter() { return video.ColourAdapter; }
int current_blank_during_copy() { return video.BlankDuringCopy; }
bool ega_class() { return video.EgaClass; }
bool mono_like_display() { return video.MonoLikeDisplay; }
bool fast_refresh() { return video.FastRefresh; }
bool snow_sync() { return video.SnowSync; }

// --- refresh ---

void refresh_screen() {
  // The whole screen is brought up to date here, so the next update_rect_direct must not build on
  // an earlier rectangle.
  video.animation = NO_ANIMATION;
  platform::Display& display = platform::display();
  bool sent = send_blink();
  sent |= send_border();

  // A hidden cursor's position is not sent. The sent values stay old meanwhile, so the move goes
  // out once the cursor is shown.
  if (!video.hidden && (video.cursor_column != video.sent_column || video.cursor_row != video.sent_row)) {
    display.set_cursor_position(static_cast<std::uint8_t>(video.cursor_column), static_cast<std::uint8_t>(video.cursor_row));
    video.sent_column = video.cursor_column;
    video.sent_row = video.cursor_row;
    sent = true;
  }
  // While the cursor stays hidden, a change between block and underline sends nothing; showing it
  // again differs from sent_hidden and sends the shape then.
  if (!(static_cast<int>(video.hidden) == video.sent_hidden && (video.hidden || static_cast<int>(video.block) == video.sent_block))) {
    display.set_cursor_shape(video.hidden  ? platform::CURSOR_HIDDEN
                             : video.block ? platform::CURSOR_BLOCK
                                     : platform::CURSOR_UNDERLINE);
    video.sent_hidden = video.hidden;
    video.sent_block = video.block;
    sent = true;
  }

  if (video.ScreenDirty) {
    if (video.FastRefresh) {
      // One copy spans the first dirty page to the last, with any unchanged pages between them. If
      // pages 1 and 4 are dirty, it sends 4 * 256 cells, from 256 to 1279.
      int low = PAGES, high = -1;
      for (int p = 0; p < PAGES; ++p)
        if (video.DirtyPages[p]) {
          low = std::min(low, p);
          high = p;
          video.DirtyPages[p] = false;
        }
      if (high >= low) copy_to_display(low * PAGE_CELLS, (high - low + 1) * PAGE_CELLS);
    } else {
      // Here each dirty page is a copy of its own and unchanged pages are skipped.
      for (int p = 0; p < PAGES; ++p)
        if (video.DirtyPages[p]) {
          copy_to_display(p * PAGE_CELLS, PAGE_CELLS);
          video.DirtyPages[p] = false;
        }
    }
    video.ScreenDirty = false;
    sent = true;
  }
  if (sent) display.flush();
}

std::uint16_t refresh_unless_key() {
  // The key stays queued for its reader, and the dirty pages wait for a later refresh.
  if (const KeyCode key = peek_key()) return key;
  refresh_screen();
  return 0;
}

void update_rect_direct(int left, int top, int right, int bottom) {
  // Needs pending changes and a rectangle at least two columns wide and two rows high.
  if (!video.ScreenDirty || left >= right || top >= bottom) return;
  if (video.FastRefresh) {
    refresh_screen();
    return;
  }
  const Rect previous = video.animation;
  // True when the new rectangle encloses the one drawn last, as for a window that grows; then the
  // inside of the old one need not be sent again.
  const bool inner = top <= previous.top && bottom >= previous.bottom && left <= previous.left &&
                     right >= previous.right && previous.left < previous.right;
  // The strips take in the old edge columns, so an old frame there is overwritten. Growing from
  // columns 30..50 to 28..52 gives dl = 3 (28 to 30) and dr = 3 (50 to 52).
  int dl = previous.left - left + 1;
  int dr = right - previous.right + 1;
  // A width of 1 means that this side did not move, so it needs no strip.
  if (dl <= 1) dl = 0;
  if (dr <= 1) dr = 0;
  if (dl == 0 && dr == 0) dl = 1;
  for (int row = top; row <= bottom; ++row) {
    const int start = row * SCREEN_COLUMNS;
    auto run = [&](int column, int length) {
      const int first = std::clamp(start + column, 0, BUFFER_CELLS);
      copy_to_display(first, std::min(length, BUFFER_CELLS - first));
    };
    // Rows strictly inside the old rectangle get the side strips; its top and bottom rows are sent
    // whole, because the old frame ran along them.
    if (inner && row > previous.top && row < previous.bottom) {
      if (dl > 0) run(left, dl);
      if (dr > 0) run(previous.right, dr);
    } else {
      run(left, right - left + 1);
    }
  }
  platform::display().flush();
  // The pages stay marked dirty, so the next refresh_screen still sends them in full.
  video.animation = {left, top, right, bottom};
}

// Forgets what the display was told, so that the next refresh sends cursor, blinking and border
// settings again even if they are unchanged. Cells are not marked.
void invalidate_hardware_state() {
  video.sent_column = video.sent_row = video.sent_hidden = video.sent_block = -1;
  video.sent_border = video.sent_blink = -1;
}

std::unique_ptr<ScreenSnapshot> save_screen_state() {
  if (platform::memory().free_bytes() < sizeof(ScreenSnapshot)) return nullptr;
  std::unique_ptr<ScreenSnapshot> s(new (std::nothrow) ScreenSnapshot);
  if (!s) return nullptr;
  // The image may be missing when memory is short; the snapshot is still returned with the other
  // settings. For 80 by 25 cells save_rect needs 2 + 3 * 2000 = 6002 bytes.
  s->image = allocate_save_buffer(rect_save_size(0, 0, 79, 24));
  s->has_image = static_cast<bool>(s->image);
  s->cursor = cursor_state();
  s->attribute = video.current_attr;
  s->item = video.current_item;
  s->border_colour = video.border_colour;
  s->border_item = video.border_item;
  s->blinking = video.blinking;
  s->write_step = video.step;
  if (s->has_image) save_rect(0, 0, 79, 24, s->image.bytes());
  return s;
}

// Takes over the snapshot and frees it on return. The state is only put back in memory, so a
// refresh must follow to show it.
void restore_screen_state(std::unique_ptr<ScreenSnapshot> s) {
  if (!s) return;
  invalidate_hardware_state();
  set_write_step(s->write_step);
  set_cursor_state_keep_shape(s->cursor);
  set_border_item(s->border_item);
  // After the border item, because setting the item also sets the colour from the map and would
  // overwrite this one.
  set_border_colour(s->border_colour);
  set_intensity_setting(s->blinking ? 'b' : 'h');
  set_colour_item(s->item);
  // After the colour item for the same reason: the saved attribute may differ from the item's
  // entry in the map.
  set_attribute(s->attribute);
  if (s->has_image) restore_rect(0, 0, 79, 24, s->image.bytes());
}

}  // namespace kesmo
