/*
 * Keeps the 80x25 screen as character and attribute words in memory and brings the terminal into
 * line with it through ncurses. Writes, cursor moves and colour changes only record state or mark
 * it stale; flush() then compares the cells with what was last drawn, repaints the differences and
 * places the cursor. Suspending hands the terminal back, and a later resume or flush takes it
 * again by way of resize(), which repaints everything. After shutdown() the drawing and hand-over
 * calls do nothing.
 */
#include "platform/term/term_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/term/terminfo.h"
#include "platform/term/tty_state.h"

namespace kesmo::term {
namespace {

// Goes round ncurses' own output, so its place before or after doupdate() and endwin() matters.
// Short writes are continued; an error drops the rest.
void write_bytes(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

attr_t attributes_of(const CellStyle& s) {
  attr_t a = A_NORMAL;
  if (s.bold) a |= A_BOLD;
  if (s.blink) a |= A_BLINK;
  if (s.reverse) a |= A_REVERSE;
  return a;
}

}  // namespace

TermScreen::TermScreen(int out_fd) : out_fd_(out_fd) {
  const bool colour = has_colors() && start_color() == OK;
  depth_ = colour_depth(colour, COLORS, COLOR_PAIRS);
  if (depth_ != ColourDepth::None) {
    const int n = depth_ == ColourDepth::Eight ? 8 : 16;
    for (int background = 0; background < n; ++background) {
      for (int foreground = 0; foreground < n; ++foreground) {
        // Background 1 with foreground 7 is pair 1 * 16 + 7 = 23 at sixteen colours, 15 at eight.
        const int pair = background * n + foreground;
        const int fg = terminal_colour(foreground, depth_), bg = terminal_colour(background, depth_);
        // Pair 0 cannot be defined, only assumed.
        if (pair == 0)
          assume_default_colors(fg, bg);
        else
          init_extended_pair(pair, fg, bg);
      }
    }
  }
  // A glyph is used only where it takes exactly one column: a wider one would push the rest of its
  // row out of place.
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int c = 0; c < 256; ++c)
    unicode_glyph_[c] =
        utf8 && wcwidth(static_cast<wchar_t>(platform::cp437_to_unicode(static_cast<std::uint8_t>(c)))) == 1;
  set_style_ = terminfo_string("Ss");
  reset_style_ = terminfo_string("Se");
  // Without Ss no shape is ever sent, so there is none to undo.
  if (set_style_.empty()) reset_style_.clear();
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  cells_.fill(0x0720);
  layout_ = layout_for(LINES, COLS);
}

platform::AdapterInfo TermScreen::adapter() {
  platform::AdapterInfo info;
  info.mono_like = depth_ == ColourDepth::None;
  return info;
}

// Cells past the 2048 words of storage are dropped. Words from 2000 on are kept but never drawn.
void TermScreen::write_cells(std::uint16_t first, std::span<const std::uint16_t> cells) {
  for (std::size_t i = 0; i < cells.size() && first + i < cells_.size(); ++i) cells_[first + i] = cells[i];
}

void TermScreen::set_cursor_position(std::uint8_t column, std::uint8_t row) {
  cursor_column_ = column < SCREEN_COLUMNS ? column : SCREEN_COLUMNS - 1;
  cursor_row_ = row < SCREEN_ROWS ? row : SCREEN_ROWS - 1;
}

void TermScreen::set_cursor_shape(std::uint16_t shape) { cursor_shape_ = shape; }

void TermScreen::set_border(FineTime, std::uint8_t colour) {
  if ((colour & 15) != border_) margin_dirty_ = true;
  border_ = colour & 15;
}

void TermScreen::set_blink(bool blinking) {
  // The same cell word can look different after the switch, which the comparison with drawn_ would
  // not notice.
  if (blinking != blinking_) full_redraw_ = true;
  blinking_ = blinking;
}

void TermScreen::reset_mode() {
  cells_.fill(0x0720);
  full_redraw_ = true;
  flush();
}

// The low byte is the character, the high byte the attribute. Index 165 lands on row 2, column 5
// of the centred area.
void TermScreen::draw_cell(int index) {
  const std::uint16_t cell = cells_[index];
  const std::uint8_t ch = cell & 0xFF;
  const CellStyle style = cell_style(static_cast<std::uint8_t>(cell >> 8), blinking_, depth_);
  attr_t attrs = attributes_of(style);
  int pair = style.pair;
  wchar_t text[CCHARW_MAX + 1] = {};
  if (unicode_glyph_[ch]) {
    text[0] = static_cast<wchar_t>(platform::cp437_to_unicode(ch));
  } else if (const Fallback f = glyph_fallback(ch); f.acs) {
    attr_t acs_attrs = 0;
    short acs_pair = 0;
    getcchar(NCURSES_WACS(f.ch), text, &acs_attrs, &acs_pair, nullptr);
    // Only the line-drawing flag is taken over; colour and the other attributes stay those of the
    // cell.
    attrs |= acs_attrs & A_ALTCHARSET;
  } else {
    text[0] = static_cast<wchar_t>(f.ch);
  }
  cchar_t cc;
  // The pair goes in through the last argument, an ncurses extension that takes an int in place of
  // the short before it.
  setcchar(&cc, text, attrs, 0, &pair);
  mvwadd_wchnstr(stdscr, layout_.top + index / SCREEN_COLUMNS, layout_.left + index % SCREEN_COLUMNS,
                 &cc, 1);
  drawn_[index] = cell;
}

// Rows above and below the cells are filled whole, rows beside them only left and right. With left
// at 10 in 100 columns, those strips are columns 0-9 and 90-99.
void TermScreen::draw_margin() {
  const int rows = LINES, columns = COLS;
  const int top = layout_.top, left = layout_.left;
  if (rows == SCREEN_ROWS && columns == SCREEN_COLUMNS) return;
  const wchar_t blank_text[2] = {L' ', 0};
  int pair = border_pair(border_, depth_);
  cchar_t blank;
  setcchar(&blank, blank_text, A_NORMAL, 0, &pair);
  for (int y = 0; y < rows; ++y) {
    if (y < top || y >= top + SCREEN_ROWS) {
      mvwhline_set(stdscr, y, 0, &blank, columns);
    } else {
      if (left > 0) mvwhline_set(stdscr, y, 0, &blank, left);
      const int right = left + SCREEN_COLUMNS;
      if (right < columns) mvwhline_set(stdscr, y, right, &blank, columns - right);
    }
  }
}

void TermScreen::draw_message() {
  int pair = cell_style(0x07, true, depth_).pair;
  wattr_set(stdscr, A_NORMAL, 0, &pair);
  werase(stdscr);
  const auto lines = too_small_message(LINES, COLS);
  // Two lines in 24 rows start at row (24 - 2) / 2 = 11.
  const int top = (LINES - static_cast<int>(lines.size())) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i)
    mvwaddnstr(stdscr, top + static_cast<int>(i), (COLS - static_cast<int>(lines[i].size())) / 2,
               lines[i].c_str(), static_cast<int>(lines[i].size()));
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
}

void TermScreen::place_cursor() {
  int visibility = 0;
  if (layout_.fits && cursor_shape_ != platform::CURSOR_HIDDEN) {
    // Without a cursor-style capability, "very visible" is the nearest to a block.
    visibility = cursor_shape_ == platform::CURSOR_BLOCK && set_style_.empty() ? 2 : 1;
    // Drawing has moved the window's cursor, so this must follow it and precede the refresh.
    wmove(stdscr, layout_.top + cursor_row_, layout_.left + cursor_column_);
  }
  if (visibility != sent_visibility_) {
    curs_set(visibility);
    sent_visibility_ = visibility;
  }
}

void TermScreen::flush() {
  if (ended_) return;
  // resume() clears the flag and comes back here through resize(), so this goes round only once.
  if (suspended_) return resume();
  if (!layout_.fits) {
    if (!message_shown_) draw_message();
    message_shown_ = true;
  } else {
    // The message has overwritten cells that drawn_ still counts as shown.
    if (message_shown_) full_redraw_ = true;
    message_shown_ = false;
    if (full_redraw_) margin_dirty_ = true;
    for (int i = 0; i < SCREEN_COLUMNS * SCREEN_ROWS; ++i)
      if (full_redraw_ || cells_[i] != drawn_[i]) draw_cell(i);
    full_redraw_ = false;
    if (margin_dirty_) draw_margin();
    margin_dirty_ = false;
  }
  place_cursor();
  wnoutrefresh(stdscr);
  doupdate();
  // The shape goes after the update, which leaves the cursor where it is.
  if (sent_visibility_ > 0 && !set_style_.empty() && cursor_shape_ != sent_style_) {
    // Blinking underline or blinking block, as the PC's cursor blinks.
    write_bytes(out_fd_, terminfo_format(set_style_, cursor_shape_ == platform::CURSOR_BLOCK ? 1 : 3));
    sent_style_ = cursor_shape_;
  }
}

void TermScreen::resize() {
  if (ended_ || suspended_) return;
  winsize ws{};
  // If the size cannot be read or is zero, ncurses' present size stands.
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  layout_ = layout_for(LINES, COLS);
  // The terminal may have moved its contents about, so ncurses must not trust its picture of them.
  clearok(curscr, TRUE);
  full_redraw_ = true;
  message_shown_ = false;
  flush();
}

void TermScreen::suspend() {
  if (ended_ || suspended_) return;
  suspended_ = true;
  // Before endwin() leaves the program's screen, because the key modes belong to that screen.
  write_bytes(out_fd_, keys_off_);
  // A cursor style the program never changed is left alone.
  if (sent_style_ != 0) write_bytes(out_fd_, reset_style_);
  sent_style_ = 0;
  endwin();
  restore_tty_settings();
}

void TermScreen::resume() {
  if (ended_) return;
  // Cleared first, or resize() would return at once.
  suspended_ = false;
  reset_prog_mode();
  // Matches no real visibility, so place_cursor() sends it afresh after endwin().
  sent_visibility_ = -1;
  resize();
  // After the flush within resize(), which is what brings the program's screen back.
  write_bytes(out_fd_, keys_on_);
}

void TermScreen::resume_after_stop() {
  if (ended_) return;
  // ncurses did not see the terminal go: let it leave properly, then come back.
  suspend();
  resume();
}

void TermScreen::shutdown() {
  if (ended_) return;
  // Must run before ended_ is set, since it does nothing afterwards.
  suspend();
  ended_ = true;
  // Without an alternate screen (the Linux console) what was there before
  // is gone anyway: leave a clear screen rather than Kesmo's.
  if (terminfo_string("rmcup").empty()) write_bytes(out_fd_, terminfo_string("clear"));
}

// Holds the key modes as they are at the call, so set_key_modes() has to come earlier. Turning
// them off stands ahead of leaving the screen they belong to.
std::string TermScreen::restore_bytes() const {
  std::string bytes = keys_off_ + terminfo_string("sgr0") + terminfo_string("op") + reset_style_ + terminfo_string("cnorm") +
                      terminfo_string("rmkx");
  const std::string leave = terminfo_string("rmcup");
  bytes += leave.empty() ? terminfo_string("clear") : leave;
  return bytes;
}

}  // namespace kesmo::term
