#include "shell/decoded_text.h"

#include <array>

#include "morse/decoder.h"
#include "shell/modes.h"
#include "text/screen_text.h"

namespace kesmo {
namespace {

struct Cell {
  int column = 0, row = 0;
  std::uint8_t ch = 0;
};

constexpr int REMEMBERED = 32;

struct State {
  std::array<Cell, REMEMBERED> written{};
  int count = 0;
};

State state;

// The cell's place in ScreenText; -1 without it.
int index_of(int column, int row) {
  const TextArea& a = text_area();
  if (screen_text().empty()) return -1;
  return (row - a.top) * a.width + (column - a.left);
}

bool still_shown(const Cell& c) {
  const int i = index_of(c.column, c.row);
  return i >= 0 && static_cast<std::size_t>(i) < screen_text().size() && screen_text()[static_cast<std::size_t>(i)] == c.ch;
}

bool cursor_right_after(const Cell& c) {
  const int i = index_of(c.column, c.row), cursor = index_of(text_cursor_column(), text_cursor_row());
  const int cells = static_cast<int>(screen_text().size());
  return i >= 0 && cells > 0 && cursor == (i + 1) % cells;
}

// Blanks the last n cells the decoder wrote and puts the cursor on the
// first of them; false (nothing done) unless all are as it left them.
bool take_back(int n) {
  if (n > state.count || !cursor_right_after(state.written[static_cast<std::size_t>(state.count - 1)])) return false;
  for (int k = state.count - n; k < state.count; ++k)
    if (!still_shown(state.written[static_cast<std::size_t>(k)])) return false;
  for (int k = state.count - 1; k >= state.count - n; --k) {
    const Cell& c = state.written[static_cast<std::size_t>(k)];
    set_text_cursor(c.column, c.row);
    type_char(' ');
  }
  state.count -= n;
  const Cell& first = state.written[static_cast<std::size_t>(state.count)];
  set_text_cursor(first.column, first.row);
  return true;
}

}  // namespace

void follow_mode_for_corrections() { decoder_set_corrections(current_descriptor_letter(DESC_KEYING) == 'f'); }

void hand_on_decoded(int polled, void (*decoded)(int)) {
  if (const int n = taken_back(polled)) {
    // Where that cannot be done, the new reading follows the old one.
    if (!take_back(n)) state.count = 0;
    return;
  }
  const Cell before{text_cursor_column(), text_cursor_row(), static_cast<std::uint8_t>(polled & 0xFF)};
  decoded(polled);
  if (polled <= 0) return;
  if (!still_shown(before) || !cursor_right_after(before)) {
    state.count = 0;
    return;
  }
  // Only an unbroken run of its own cells: whatever came between ends it.
  if (state.count > 0) {
    const Cell& last = state.written[static_cast<std::size_t>(state.count - 1)];
    const int cells = static_cast<int>(screen_text().size());
    if (index_of(before.column, before.row) != (index_of(last.column, last.row) + 1) % cells) state.count = 0;
  }
  if (state.count == REMEMBERED) {
    std::copy(state.written.begin() + 1, state.written.end(), state.written.begin());
    --state.count;
  }
  state.written[static_cast<std::size_t>(state.count++)] = before;
}

void drain_decoded(FineTime now, void (*decoded)(int)) {
  for (int c; (c = decoder_poll(now)) != -1;) hand_on_decoded(c, decoded);
}

void forget_decoded_text() { state.count = 0; }

}  // namespace kesmo
