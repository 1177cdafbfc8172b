#include "print/print_output.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/break_state.h"
#include "base/fine_time.h"
#include "base/guarded_open.h"
#include "base/idle.h"
#include "base/settings_changed.h"
#include "dos/file_selector.h"
#include "help/help_file.h"
#include "help/help_viewer.h"
#include "menus/again_buffer.h"
#include "menus/menu_system.h"
#include "menus/popups.h"
#include "platform/platform.h"
#include "print/printer_config.h"
#include "screen/format.h"
#include "screen/keyboard.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "signal/tone.h"
#include "text/program_files.h"
#include "ui/boxes.h"
#include "ui/status_row.h"

namespace kesmo {
namespace {

constexpr const char* NEXT_SHEET = "Please ready the next sheet.";
constexpr const char* PRINTER_PROBLEM = "Please clear the printer problem!";
constexpr const char* COULD_NOT_PRINT = "Could not print!";
constexpr const char* PRINTING = "Printing...";
constexpr std::uint8_t WORK_FILE_END = 26;
constexpr int LINE_WRAP = 9998;
constexpr std::size_t PRINTER_CHUNK = 512;
constexpr int PRINTED_SCREEN_ROWS = SCREEN_ROWS - 1;
constexpr int PRINTED_SCREEN_COLUMNS = SCREEN_COLUMNS - 1;

// The open job's output: a work file, or the printer with a little buffer
// in front of it (as a stream would have).
struct Output {
  std::FILE* file = nullptr;
  bool printer = false;
  bool failed = false;
  std::vector<std::uint8_t> pending;

  bool open() const { return file != nullptr || printer; }
  void put(std::uint8_t b) {
    if (file) {
      if (std::fputc(b, file) == EOF) failed = true;
      return;
    }
    pending.push_back(b);
    if (pending.size() >= PRINTER_CHUNK) flush();
  }
  void flush() {
    if (file) {
      if (std::fflush(file) != 0) failed = true;
      return;
    }
    if (!pending.empty() && !platform::printer().write(pending)) failed = true;
    pending.clear();
  }
  bool error() const { return failed || (file && std::ferror(file)); }
  void clear_error() {
    failed = false;
    if (file) std::clearerr(file);
  }
  // True when it closed cleanly.
  bool close() {
    bool ok = true;
    if (file) {
      ok = std::fclose(file) == 0;
    } else if (printer) {
      flush();
      ok = !failed;
      platform::printer().end_job();
    }
    *this = Output{};
    return ok;
  }
};

Output out;
std::uint8_t end_byte = 0;
std::uint32_t mode_word = 0;
int line = 0;
int page = 0;
bool page_start_pending = false;
bool in_header = false;
bool no_break = false;
PrintRoutine header = nullptr;
PrintRoutine footer = nullptr;
int bottom_margin = 0;
std::array<bool, MACRO_CODES> expanding{};
std::time_t (*clock_source)() = nullptr;

// Set when the printer's problem was not cleared: the rest of the job is
// dropped, and the job ends without a second message.
bool job_refused = false;

bool error_pending() { return read_break_state() != 0; }

std::uint32_t mode_bit(int n) { return n == 0 ? 0u : 1u << n; }

// The printer's problem, said once: with the problem cleared by the time
// Esc is pressed printing goes on, else the job is given up (a spooler that
// is missing or refused the job would refuse it again after every Esc).
void wait_until_ready() {
  if (error_pending() || job_refused || platform::printer().ready()) return;
  const std::string problem = platform::printer().problem();
  press_esc_popup_text(problem.empty() ? PRINTER_PROBLEM : std::string(PRINTER_PROBLEM) + " " + problem);
  if (!error_pending() && !platform::printer().ready()) job_refused = true;
}

void start_page() {
  page_start_pending = false;
  if (page != 0 && printer_settings().stop_at_page_end == 'y' && out.printer) {
    out.flush();
    press_esc_popup(-1, NEXT_SHEET);
  }
  ++page;
  if (header) {
    in_header = true;
    header();
    in_header = false;
  }
}

// Every byte of a job goes through here.
void send_byte(int b) {
  if (!out.open() || error_pending()) return;
  if (page_start_pending && !in_header) start_page();
  if (b == 0) return;
  if (out.printer) wait_until_ready();
  if (!error_pending() && !job_refused) out.put(static_cast<std::uint8_t>(b));
}

// A code 0..575, through its macro where it has one.
void send_code(int k) {
  if (k < FIRST_MACRO_CODE) {
    send_byte(k);
    return;
  }
  if (k > LAST_MACRO_CODE) return;
  const int j = k - FIRST_MACRO_CODE;
  const std::span<const std::uint16_t> macro = printer_macro(k);
  if (j < 256 && macro.empty()) {
    send_byte(j);
    return;
  }
  bool& busy = expanding[j];
  if (busy) return;  // a macro that names itself, directly or not
  const bool mode = k >= PRINT_MODE_ON;
  const bool was_in_header = in_header, was_no_break = no_break;
  if (mode) {
    if (k < PRINT_MODE_OFF)
      mode_word |= mode_bit(k - PRINT_MODE_ON);
    else
      mode_word &= ~mode_bit(k - PRINT_MODE_OFF);
    // A mode switch never breaks the page or starts one.
    in_header = no_break = true;
  }
  busy = true;
  for (std::uint16_t code : macro) send_code(code);
  busy = false;
  if (mode) {
    in_header = was_in_header;
    no_break = was_no_break;
  }
}

void end_line_raw() {
  const char eol = printer_settings().end_of_line;
  if (eol != 'l') send_byte('\r');
  if (eol != 'c') send_byte('\n');
  if (++line >= LINE_WRAP) line = 1;
  // Active modes are switched on again at the start of every line.
  for (int n = 0; n < 32; ++n)
    if (mode_word & (1u << n)) send_code(PRINT_MODE_ON + n);
}

std::time_t now() { return clock_source ? clock_source() : std::time(nullptr); }

void print_help_screen(int entry) {
  const HelpTopic* topic = help_topic(entry);
  if (!topic) return;
  const std::optional<std::string> title = topic->titled ? std::optional<std::string>(topic->title) : std::nullopt;
  const int shown = help_display(entry);
  if (shown == 0) return;
  const std::optional<HelpWindowRect> window = help_window_rect();
  // Through an alias: its text is printed once, under its own name.
  if (shown == 2 || !window) {
    help_close_display();
    return;
  }
  const CursorState cursor = cursor_state();
  hide_cursor();
  const int first = window->left + 2, last = window->right - 2;
  const int width = last - first + 1;
  const int depth = printer_settings().page_depth;
  // A help screen does not start near the foot of a page.
  if (depth != PAGE_DEPTH_ENDLESS && depth - line - 5 < window->bottom - window->top) print_page_break();
  refresh_screen();

  const std::uint32_t remembered = print_set_modes(0xFFFFFFFFu);
  if (title) {
    print_set_modes(help_print_modes(HELP_TITLE_MASK));
    print_text(title->c_str());
    print_line_end();
  }
  for (int row = window->top + 1; row <= window->bottom - 1; ++row) {
    if (error_pending() || peek_key()) break;
    print_set_modes(0);
    for (int i = 0; i < (SCREEN_COLUMNS - width) / 2; ++i) print_char(' ');
    int previous = -1;
    for (int column = first; column <= last; ++column) {
      set_position(column, row);
      const std::uint16_t cell = read_cell();
      const int attribute = cell >> 8;
      if (attribute != previous) print_set_modes(help_print_modes(attribute));
      previous = attribute;
      print_char(cell & 0xFF);
    }
    print_line_end();
  }
  print_set_modes(remembered);
  print_line_end();
  set_cursor_state(cursor);
  help_close_display();
}

int item_count(const MenuRecord& menu) {
  int n = 0;
  while (menu.items && menu.items[n]) ++n;
  return n;
}

// Answers whether the last item ended with a printed submenu.
bool print_menu(const MenuRecord* menu, int indent, int level) {
  if (!menu || menu->magic != MENU_MAGIC || !menu->items || level > MENU_PATH_LIMIT) return false;
  const int depth = printer_settings().page_depth;
  bool result = false;
  for (int i = 0; menu->items[i] && !error_pending(); ++i) {
    const MenuRecord* sub = submenu_of(*menu, i);
    // A submenu starts on the page of its item.
    if (depth != PAGE_DEPTH_ENDLESS && sub && line + item_count(*sub) + 2 >= depth) print_page_break();
    for (int k = 0; k < indent; ++k) print_char(' ');
    // An unavailable item's letter is negated: it prints plain, as its
    // letter is no hot key now.
    const int hot = menu->letters ? static_cast<int>(menu->letters[i]) : 0;
    bool bold_done = false;
    for (const char* p = menu->items[i]; *p; ++p) {
      const int c = static_cast<unsigned char>(*p);
      if (!bold_done && hot > 0 && to_lower(static_cast<std::uint16_t>(c)) == hot) {
        print_char(PRINT_MODE_ON + PRINT_MODE_BOLD);
        print_char(c);
        print_char(PRINT_MODE_OFF + PRINT_MODE_BOLD);
        bold_done = true;
      } else {
        print_char(c);
      }
    }
    print_line_end();
    if (menu->submenus) {
      if (!print_menu(sub, indent + 4, level + 1)) print_line_end();
      result = true;
    } else {
      result = false;
    }
  }
  return result;
}

// The message stands where the menus' key-help line would: the menus go
// first, and again at the end (help windows bring them back), so that
// they come back with their own key-help line over the legend.
void show_printing() {
  update_menu_display(-1);
  show_message(PRINTING);
  refresh_screen();
}

void end_printing() {
  update_menu_display(-1);
  restore_legend();
}

int could_not_print() {
  press_esc_popup(-1, COULD_NOT_PRINT);
  return 0;
}

}  // namespace

bool print_begin(const char* name, PrintRoutine header_routine, PrintRoutine footer_routine, int margin) {
  break_state(0);
  if (out.open()) print_end();
  end_byte = WORK_FILE_END;
  if (printer_settings().destination == 'f') {
    const std::string work_file = print_work_file_name(name);
    out.file = guarded_open(work_file.c_str(), "wb");
  } else {
    end_byte = 0;
    out.printer = !error_pending();
    job_refused = false;
  }
  if (!out.open() || error_pending()) {
    out.close();
    return false;
  }
  header = footer = nullptr;
  page = 0;
  line = 0;
  page_start_pending = false;
  no_break = in_header = true;
  send_code(PRINT_MODE_ON + PRINT_MODE_STARTUP);
  page_start_pending = true;
  no_break = in_header = false;
  header = header_routine;
  footer = footer_routine;
  bottom_margin = margin;
  return true;
}

int print_end() {
  int result = 1;
  if (out.open()) {
    // A page that ended exactly full has been put out already: another
    // line end would start a sheet with its header alone.
    if (!page_start_pending || page == 0) {
      print_line_end();
      print_page_break();
    }
    page_start_pending = false;
    out.flush();
    if (out.error()) result = 0;
    if (end_byte != 0) {
      header = nullptr;
      send_byte(end_byte);
      out.flush();
      out.clear_error();
    }
    const bool printer = out.printer;
    if (!out.close()) result = 0;
    // A spooler that refused the job says why, once; the job is then over
    // without "Could not print!" as well.
    if (printer && !job_refused && !error_pending()) {
      const std::string problem = platform::printer().problem();
      if (!problem.empty()) {
        press_esc_popup_text("Could not print! " + problem);
        job_refused = true;
      }
    }
  }
  if (job_refused) {
    job_refused = false;
    return -1;
  }
  if (result == 1 && error_pending()) result = -1;
  return result;
}

bool print_job_open() { return out.open(); }

void print_char(int value) {
  if (value < 0) return;
  if (value < 256)
    send_code(FIRST_MACRO_CODE + value);
  else if (value < PRINT_MODE_ON)
    send_code(value - FIRST_MACRO_CODE);
  else
    send_code(value);
}

void print_text(const char* text) {
  if (!text) return;
  for (const char* p = text; *p; ++p) print_char(static_cast<unsigned char>(*p));
}

void print_line_end() {
  if (line + 1 >= printer_settings().page_depth - bottom_margin && !no_break && !in_header)
    print_page_break();
  else
    // Also where a break is held off (a header or footer at the foot of a
    // page): the line still ends.
    end_line_raw();
}

void print_page_break() {
  if (no_break || in_header) return;
  if (footer) {
    const bool was = no_break;
    no_break = true;
    footer();
    no_break = was;
  }
  const PrinterSettings& settings = printer_settings();
  if (settings.new_page == 'f') {
    end_line_raw();
    send_byte('\f');
  } else if (settings.page_depth < PAGE_DEPTH_ENDLESS) {
    // Counted beforehand: the line number wraps, the fill must not.
    for (int n = settings.page_depth - line; n > 0; --n) end_line_raw();
  }
  line = 0;
  page_start_pending = true;
}

std::uint32_t print_set_modes(std::uint32_t mask) {
  if (mask == 0xFFFFFFFFu) return mode_word;
  const std::uint32_t was = mode_word;
  for (int n = 0; n < 32; ++n) {
    const std::uint32_t bit = 1u << n;
    if ((was ^ mask) & bit) send_code((mask & bit) ? PRINT_MODE_ON + n : PRINT_MODE_OFF + n);
  }
  return mode_word;
}

std::string page_header_text(int page_number, const std::tm& when) {
  const int hour = when.tm_hour % 12 == 0 ? 12 : when.tm_hour % 12;
  const char half = when.tm_hour < 12 ? 'A' : 'P';
  std::string first, second;
  string_printf(first, "Page%4d", page_number);
  string_printf(second, " on %d/%d/%d  %d:%02d %cM.", when.tm_mon + 1, when.tm_mday, when.tm_year + 1900, hour,
                when.tm_min, half);
  return first + "    Printed" + second;
}

void print_page_header() {
  const std::time_t t = now();
  std::tm when{};
  localtime_r(&t, &when);
  const std::uint32_t remembered = print_set_modes(0xFFFFFFFFu);
  print_set_modes(0);
  print_char(PRINT_MODE_ON + PRINT_MODE_BOLD);
  print_text(page_header_text(page, when).c_str());
  print_set_modes(remembered);
  print_line_end();
  print_line_end();
}

void set_print_clock(std::time_t (*source)()) { clock_source = source; }

std::string print_work_file_name(const char* name) { return name_without_extension(name ? name : "") + ".PRN"; }

bool print_screen() {
  // The text screen as it is now, without the menus: a pop-up of the
  // printing itself (the next sheet, a printer problem) brings the menus
  // back while the rows are printed.
  update_menu_display(-1);
  std::array<std::uint8_t, 2 * PRINTED_SCREEN_COLUMNS * PRINTED_SCREEN_ROWS> cells{};
  save_rect_cells(0, 0, PRINTED_SCREEN_COLUMNS - 1, PRINTED_SCREEN_ROWS - 1, cells);
  if (!print_begin(data_file_name().c_str(), print_page_header, nullptr, 1)) return false;
  show_printing();
  print_line_end();
  for (int row = 0; row < PRINTED_SCREEN_ROWS; ++row) {
    for (int column = 0; column < PRINTED_SCREEN_COLUMNS; ++column)
      print_char(cells[2 * (row * PRINTED_SCREEN_COLUMNS + column)]);
    print_line_end();
  }
  print_line_end();
  const int result = print_end();
  end_printing();
  return result != 0;
}

bool print_all_help(const char* name) {
  if (!print_begin(name, print_page_header, nullptr, 1)) return false;
  show_printing();
  print_line_end();
  // Topic by topic in the index, not key by key: two topics may share a
  // key (one name twice, or two names with one CRC), and a walk by key
  // would go round between them for ever.
  int entry = help_first() != 0 ? 0 : -1;
  const int flags = current_box_flags();
  set_box_flags(flags & ~(BOX_EXPLODE | BOX_TWEET | BOX_SHADOW));
  while (entry >= 0 && !error_pending() && !peek_key()) {
    print_help_screen(entry);
    if (entry + 1 >= help_topic_count()) help_index_until(HELP_WHOLE_FILE);
    entry = entry + 1 < help_topic_count() ? entry + 1 : -1;
  }
  set_box_flags(flags);
  for (int i = 0; i < 3 && !peek_key(); ++i) tweet_down_up();
  // The key that stopped printing, or came during the tweets, is used up.
  if (peek_key()) read_key();
  print_line_end();
  const int result = print_end();
  end_printing();
  return result != 0;
}

bool print_all_menus(const MenuRecord* menu, const char* name) {
  if (!print_begin(name, print_page_header, nullptr, 1)) return false;
  show_printing();
  print_line_end();
  print_menu(menu, 0, 0);
  print_line_end();
  const int result = print_end();
  end_printing();
  return result != 0;
}

int print_menu_command(const char* letters) {
  const char* text = letters ? letters : "";
  switch (to_lower(static_cast<unsigned char>(text[0]))) {
    case 'h':
      trim_again_buffer();
      return print_all_help(data_file_name().c_str()) ? 0 : could_not_print();
    case 'm':
      trim_again_buffer();
      return print_all_menus(&menu_bar(), data_file_name().c_str()) ? 10 : could_not_print();
    case 'p':
      trim_again_buffer();
      return print_screen() ? 10 : could_not_print();
    default: {
      // Page depth and macros answer 0 but do change the configuration:
      // "Save changes" must be offered for them too.
      const bool was_changed = printer_config_changed();
      const int result = printer_command(text);
      if (result != 0 || (!was_changed && printer_config_changed())) mark_settings_changed();
      return result;
    }
  }
}

}  // namespace kesmo
