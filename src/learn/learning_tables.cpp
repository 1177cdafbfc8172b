/*
 * Builds the learner's accuracy, keying and progress tables as lines of text, and shows them in a
 * box on the screen or prints them. Showing a table closes the one before it, draws into a newly
 * opened box and leaves that box up; one shared record holds what lies beneath it and the colour
 * and cursor to put back. The progress page also remembers its view, its character and a pending
 * question between calls, and its keys change these and redraw, or open the save dialog. Printing
 * uses the same row and line builders, but depends neither on the box nor on what the progress
 * page has picked.
 */
#include "learn/learning_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "learn/accuracy.h"
#include "learn/history.h"
#include "learn/keying_report.h"
#include "learn/progress.h"
#include "learn/response_times.h"
#include "learn/stats_export.h"
#include "learn/sessions.h"
#include "menus/dialogs.h"
#include "menus/menu_system.h"
#include "menus/popups.h"
#include "print/print_output.h"
#include "screen/video.h"
#include "text/program_files.h"
#include "ui/boxes.h"
#include "ui/status_row.h"

namespace kesmo {
namespace {

// Black on light grey, and every other row black on cyan: readable in
// every set (the engine's table items are not, in COLOR).
constexpr std::uint8_t ITEM_BOX = LEARNING_PAGE_ITEM;
// Even rows and labels share the box's own item, so only the odd rows of the accuracy table stand
// out.
constexpr std::uint8_t ITEM_EVEN_ROW = LEARNING_PAGE_ITEM;
constexpr std::uint8_t ITEM_ODD_ROW = LEARNING_ROW_ITEM;
constexpr std::uint8_t ITEM_LABEL = LEARNING_PAGE_ITEM;
constexpr std::uint8_t FULL_BLOCK = 219;
constexpr std::uint8_t LIGHT_SHADE = 176;
constexpr int BAR = 20;
// Narrower once answers are timed, to leave room for their times.
constexpr int TIMED_BAR = 12;
constexpr int WIDTH = 76;
// Rows of characters a box of 25 screen rows has room for.
constexpr int ACCURACY_ROWS = 16;
constexpr const char* PRINTS = "P prints this table";
constexpr const char* NOTHING_JUDGED[] = {" Nothing judged yet.",
                                          " Practice copying, Keying test and Copy test count every character",
                                          " they judge, right or wrong, and what was given instead."};

// The open box: its corners, the screen contents it covers, and the colour item and cursor from
// before it opened. A non-empty saved marks a box as open, and closing goes by that test alone.
struct Open {
  int left = 0, top = 0, right = 0, bottom = 0;
  SaveBuffer saved;
  std::uint8_t item = 0;
  CursorState cursor = 0;
};
Open open_box_record;

// One character's row, with the bar for the screen or without it for paper. The percentage has to
// lie in 0 to 100, because the unfilled rest of the bar is converted to an unsigned length.
std::string accuracy_row(char c, const CharacterCounts& n, bool with_bar) {
  const int percent = percent_right(n);
  std::string bar;
  // Decided for the whole table, not per character, so that bars keep one width in every row even
  // where a character has no time of its own.
  const bool timed_table = !response_times().empty();
  if (with_bar) {
    const int width = timed_table ? TIMED_BAR : BAR;
    // Rounded down, so a bar is filled to its end only at 100%: 97% of 20 gives 19 full blocks and
    // one shaded.
    const int filled = percent * width / 100;
    bar.assign(static_cast<std::size_t>(filled), static_cast<char>(FULL_BLOCK));
    bar.append(static_cast<std::size_t>(width - filled), static_cast<char>(LIGHT_SHADE));
  }
  char text[160];
  const std::string shown = with_bar ? " " + bar + " " : "";
  // The answer's time: median and spread, blank for one never timed.
  const ResponseFigures timed = response_figures(c);
  // The limits of 99999 and 9999 below hold the time to 14 characters, which leaves room in the
  // buffer for what strcat adds.
  char time[32] = "";
  if (timed.answers != 0)
    std::snprintf(time, sizeof time, "%5u ms %c%4u", static_cast<unsigned>(std::min<std::uint32_t>(timed.median_ms, 99999)),
                  static_cast<char>(241), static_cast<unsigned>(std::min<std::uint32_t>(timed.spread_ms, 9999)));
  if (timed_table) std::strcat(time, timed.answers != 0 ? " " : "              ");
  // A long list of confusions is cut at the end of the buffer, not written past it.
  std::snprintf(text, sizeof text, " %c %s%3d%% of %-5u %s%s", c, shown.c_str(), percent,
                static_cast<unsigned>(n.right + n.wrong), time, confusions_text(n).c_str());
  return text;
}

std::string last_session_line() {
  const auto& sessions = session_records();
  if (sessions.empty()) return {};
  // Short, so that the longest summary still fits the box.
  return " Last: " + session_summary(sessions.back());
}

// Centres the box but keeps it off screen row 0. The cursor and colour item are noted before
// anything changes them; if the box cannot be opened both are put back and saved stays empty, so a
// later close does nothing.
bool open_learning_box(int width, int height, const char* title) {
  const int left = (SCREEN_COLUMNS - width) / 2;
  const int top = std::max(1, (SCREEN_ROWS - height) / 2);
  update_menu_display(2);
  open_box_record.cursor = cursor_state();
  open_box_record.item = current_colour_item();
  detach_cursor();
  hide_cursor();
  set_colour_item(ITEM_BOX);
  open_box_record.saved = open_box(left, top, left + width - 1, top + height - 1, current_box_flags() | BOX_CLEAR, title);
  if (!open_box_record.saved) {
    set_colour_item(open_box_record.item);
    set_cursor_state(open_box_record.cursor);
    return false;
  }
  open_box_record.left = left;
  open_box_record.top = top;
  open_box_record.right = left + width - 1;
  open_box_record.bottom = top + height - 1;
  return true;
}

// Row 0 is the first row inside the frame. Text is cut to the inner width, 74 characters in a box
// 76 wide, so that it cannot overwrite the right border. The colour item stays changed until the
// box is closed.
void write_line(int row, std::uint8_t item, const std::string& text) {
  set_position(open_box_record.left + 1, open_box_record.top + 1 + row);
  set_colour_item(item);
  const int room = open_box_record.right - open_box_record.left - 1;
  put_string(text.substr(0, static_cast<std::size_t>(room)).c_str());
}

void draw_accuracy(const char* title) {
  const std::vector<char> order = characters_worst_first();
  const int shown = std::min(static_cast<int>(order.size()), ACCURACY_ROWS);
  // With 16 characters shown this gives 19 rows and a box 22 high, whose 20 inner rows are the
  // heading at 0, characters at 1 to 16, a blank at 17, the footer at 18 and the print hint at 19.
  const int rows = order.empty() ? 3 : shown + 3;  // heading, rows, blank, footer
  if (!open_learning_box(WIDTH, rows + 3, title)) return;
  if (order.empty()) {
    for (int i = 0; i < 3; ++i) write_line(i, ITEM_EVEN_ROW, NOTHING_JUDGED[i]);
  } else {
    write_line(0, ITEM_LABEL,
               response_times().empty() ? " Worst first: right in 100, judged, given instead"
                                        : " Worst first: right in 100, judged, answer time and spread, given instead");
    const AccuracyCounts& counts = accuracy_counts();
    for (int i = 0; i < shown; ++i)
      write_line(1 + i, i % 2 == 0 ? ITEM_EVEN_ROW : ITEM_ODD_ROW,
                 accuracy_row(order[static_cast<std::size_t>(i)], counts.at(order[static_cast<std::size_t>(i)]), true));
    std::string more;
    // The footer has one row: the number of characters left out takes it when there are any,
    // otherwise the last session does.
    if (static_cast<int>(order.size()) > shown)
      more = " and " + std::to_string(order.size() - static_cast<std::size_t>(shown)) + " more.";
    write_line(shown + 2, ITEM_LABEL, more.empty() ? last_session_line() : more);
  }
  write_line(rows + 0, ITEM_LABEL, std::string(" ") + PRINTS);
}

void draw_keying_report(const char* title) {
  const std::vector<std::string> lines = keying_report_lines(keying_report_now());
  // Two rows more than the report: a blank one and the print hint. The other two rows of the box's
  // height are its frame.
  const int rows = static_cast<int>(lines.size()) + 2;
  if (!open_learning_box(WIDTH, rows + 2, title)) return;
  for (std::size_t i = 0; i < lines.size(); ++i)
    write_line(static_cast<int>(i), i == 0 || i + 1 == lines.size() ? ITEM_LABEL : ITEM_EVEN_ROW, lines[i]);
  write_line(rows - 1, ITEM_LABEL, std::string(" ") + PRINTS);
}

// The view outlives the box, so the page comes back as it was left.
ProgressView progress_view = ProgressView::Days;
// The character charted, or 0 for the view of all.
char progress_character = 0;
// True between the C key and the key after it. It changes the bottom line of the page and makes
// progress_page_key take the next key as the answer.
bool asking_character = false;
constexpr const char* PROGRESS_KEYS = " D days  W weeks  L lessons  C a character  P prints  S saves SVG";
// Worked out again at each use, so a page left open past midnight moves on to the new day when it
// is redrawn.
std::int64_t today() { return local_day(session_clock_now()); }

constexpr std::size_t SVG_NAME_LENGTH = 64;
// Kept between dialogs, so the name last entered is still there when the dialog opens again.
char svg_name[SVG_NAME_LENGTH + 1] = "PROGRESS.SVG";

// Asks for a file name and writes the charts shown there as SVG; a file
// already there is left as it is (the name is asked again next time).
void save_progress_svg() {
  if (input_dialog(-1, -1, 40, " SVG file to write the charts to ", svg_name, SVG_NAME_LENGTH, CHARS_ALL) != KEY_ENTER)
    return;
  const std::string name = svg_name;
  // An empty name, or one of spaces alone, ends the matter without a message.
  if (name.find_first_not_of(' ') == std::string::npos) return;
  // With an error code, exists returns false instead of throwing when it cannot tell; the write
  // then goes ahead and reports its own failure.
  std::error_code code;
  if (std::filesystem::exists(name, code)) {
    press_esc_popup_text(name + " is there already: not written over");
    return;
  }
  std::string error;
  if (write_whole_file(name, progress_svg(progress_view, progress_character, today()), error))
    press_esc_popup_text("Charts saved as " + name);
  else
    press_esc_popup_text(error.substr(0, POPUP_TEXT_LIMIT));
}
constexpr const char* ASK_CHARACTER = " Which character? Press it (Esc: none)";


void draw_progress(const char* title) {
  const std::vector<std::string> lines = progress_character != 0 ? character_progress_lines(progress_character, today())
                                                                  : progress_lines(progress_view, today());
  // On a screen of 25 rows the box is 24 high with 22 inner rows. A full page of charts has 21
  // lines, rows 0 to 20, which leaves row 21 for the keys; one more chart line would be
  // overwritten by them.
  if (!open_learning_box(78, SCREEN_ROWS - 1, title)) return;
  for (std::size_t i = 0; i < lines.size(); ++i)
    write_line(static_cast<int>(i), i % 2 == 0 || lines[i].find(static_cast<char>(219)) == std::string::npos ? ITEM_LABEL : ITEM_EVEN_ROW,
               lines[i]);
  write_line(SCREEN_ROWS - 4, ITEM_LABEL, asking_character ? ASK_CHARACTER : PROGRESS_KEYS);
}

}  // namespace

void show_learning_table(int kind, const char* title) {
  // There is one record for the covered screen, so an open box has to be closed before the next
  // one overwrites that record.
  close_learning_table();
  if (title == nullptr) title = "";
  if (kind == TABLE_ACCURACY)
    draw_accuracy(title);
  else if (kind == TABLE_PROGRESS)
    draw_progress(title);
  else
    draw_keying_report(title);
}

// Works in two states: while a character is awaited every key is taken, otherwise just the page's
// own letters. False leaves the key to the caller and changes nothing.
bool progress_page_key(int key, const char* title) {
  if (asking_character) {
    // Any character the code table knows, or the space; Esc asks no more.
    asking_character = false;
    const int upper = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    // A key outside the printable range, such as Esc, keeps the character charted before. The page
    // is redrawn all the same, to take the question off the bottom line.
    if (upper >= ' ' && upper < 127) progress_character = static_cast<char>(upper);
    show_learning_table(TABLE_PROGRESS, title);
    return true;
  }
  const int folded = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
  // The charts on the page do not change by saving, so it is not drawn again here.
  if (folded == 's') {
    save_progress_svg();
    return true;
  }
  if (folded == 'c') {
    asking_character = true;
  } else if (folded == 'd' || folded == 'w' || folded == 'l') {
    // The letter's code itself becomes the view, so the values of ProgressView have to be these
    // lower-case letters. Clearing the character brings back the charts of all characters.
    progress_view = static_cast<ProgressView>(folded);
    progress_character = 0;
  } else {
    return false;
  }
  show_learning_table(TABLE_PROGRESS, title);
  return true;
}

void close_learning_table() {
  if (!open_box_record.saved) return;
  close_box(open_box_record.left, open_box_record.top, open_box_record.right, open_box_record.bottom,
            std::move(open_box_record.saved));
  // Emptied explicitly, because the test above relies on it and a moved-from object need not be
  // empty.
  open_box_record.saved = {};
  set_colour_item(open_box_record.item);
  set_cursor_state(open_box_record.cursor);
}

// Unlike the box, this lists all characters in the order, without bars, and every recorded session
// rather than the last.
std::vector<std::string> accuracy_table_lines() {
  std::vector<std::string> lines;
  const std::vector<char> order = characters_worst_first();
  if (order.empty()) {
    for (const char* line : NOTHING_JUDGED) lines.emplace_back(line);
    return lines;
  }
  lines.emplace_back(response_times().empty()
                         ? " Accuracy per character, worst first: right in 100, judged, given instead"
                         : " Accuracy per character, worst first: right in 100, judged, answer time (median and"
                           " spread), given instead");
  lines.emplace_back("");
  const AccuracyCounts& counts = accuracy_counts();
  for (char c : order) lines.push_back(accuracy_row(c, counts.at(c), false));
  const auto& sessions = session_records();
  if (!sessions.empty()) {
    lines.emplace_back("");
    lines.emplace_back(" Sessions, latest last:");
    for (const SessionRecord& s : sessions) lines.push_back("   " + session_summary(s));
  }
  return lines;
}

std::vector<std::string> learning_table_lines(int kind) {
  if (kind == TABLE_ACCURACY) return accuracy_table_lines();
  if (kind == TABLE_PROGRESS) {
    std::vector<std::string> lines;
    // Paper gets all three views one after another, whichever is on the screen; the charts of a
    // single character are not among them.
    for (ProgressView view : {ProgressView::Days, ProgressView::Weeks, ProgressView::Lessons}) {
      for (const std::string& line : progress_lines(view, today())) lines.push_back(line);
      lines.emplace_back("");
    }
    return lines;
  }
  // Any kind other than the two above falls through to the keying report, as it does in
  // show_learning_table.
  std::vector<std::string> lines{" Your keying, from the decoder's last 30 marks and spaces", ""};
  for (const std::string& line : keying_report_lines(keying_report_now())) lines.push_back(line);
  return lines;
}

bool print_learning_table(int kind) {
  // The lines are complete before the print job begins, so all the pages show one state of the
  // figures.
  const std::vector<std::string> lines = learning_table_lines(kind);
  if (!print_begin(data_file_name().c_str(), print_page_header, nullptr, 1)) {
    press_esc_popup(-1, "Could not print!");
    return false;
  }
  show_message("Printing...");
  print_line_end();
  for (const std::string& line : lines) {
    print_text(line.c_str());
    print_line_end();
  }
  const int result = print_end();
  // The legend replaces the "Printing..." message before the result is looked at, so it comes back
  // on failure too.
  restore_legend();
  if (result == 0) {
    press_esc_popup(-1, "Could not print!");
    return false;
  }
  return true;
}

}  // namespace kesmo
