#include "shell/decoded_text.h"

#include <algorithm>
#include <array>

#include "morse/decoder.h"
#include "settings/modes.h"
#include "text/screen_text.h"

namespace kesmo {
namespace {

// One answer the decoder gave: the cell it wrote, or none (an unreadable
// character writes nothing).
struct Answer {
  bool wrote = false;
  int column = 0, row = 0;
  std::uint8_t ch = 0;
};

constexpr int REMEMBERED = 32;

struct State {
  std::array<Answer, REMEMBERED> answers{};
  int count = 0;
};

State state;
void (*taker)(int n) = nullptr;

// The cell's place in ScreenText; -1 without it.
int index_of(int column, int row) {
  const TextArea& a = text_area();
  if (screen_text().empty()) return -1;
  return (row - a.top) * a.width + (column - a.left);
}

int cells() { return static_cast<int>(screen_text().size()); }

bool still_shown(const Answer& a) {
  const int i = index_of(a.column, a.row);
  return i >= 0 && i < cells() && screen_text()[static_cast<std::size_t>(i)] == a.ch;
}

// The last answer that wrote a cell, among the first n remembered; -1 for none.
int last_written(int n) {
  for (int k = n - 1; k >= 0; --k)
    if (state.answers[static_cast<std::size_t>(k)].wrote) return k;
  return -1;
}

bool cursor_right_after(const Answer& a) {
  const int i = index_of(a.column, a.row);
  return i >= 0 && index_of(text_cursor_column(), text_cursor_row()) == (i + 1) % cells();
}

// Blanks the cells the last n answers wrote and puts the cursor on the
// first of them; false (nothing done) unless all are as they were left,
// with the cursor right after them.
bool take_back(int n) {
  if (n > state.count) return false;
  const int last = last_written(state.count);
  if (last >= 0 && !cursor_right_after(state.answers[static_cast<std::size_t>(last)])) return false;
  for (int k = state.count - n; k < state.count; ++k) {
    const Answer& a = state.answers[static_cast<std::size_t>(k)];
    if (a.wrote && !still_shown(a)) return false;
  }
  int first = -1;
  for (int k = state.count - 1; k >= state.count - n; --k) {
    const Answer& a = state.answers[static_cast<std::size_t>(k)];
    if (!a.wrote) continue;
    set_text_cursor(a.column, a.row);
    type_char(' ');
    first = k;
  }
  if (first >= 0)
    set_text_cursor(state.answers[static_cast<std::size_t>(first)].column,
                    state.answers[static_cast<std::size_t>(first)].row);
  state.count -= n;
  return true;
}

void remember(const Answer& a) {
  if (state.count == REMEMBERED) {
    std::copy(state.answers.begin() + 1, state.answers.end(), state.answers.begin());
    --state.count;
  }
  state.answers[static_cast<std::size_t>(state.count++)] = a;
}

}  // namespace

void follow_mode_for_corrections() { decoder_set_corrections(taker != nullptr || !current_mode_view().keying_must_match); }

void set_decoded_taker(void (*take_back)(int n)) {
  taker = take_back;
  state.count = 0;
}

void hand_on_decoded(int polled, void (*decoded)(int)) {
  if (taker != nullptr) {
    if (const int n = taken_back(polled))
      taker(n);
    else
      decoded(polled);
    return;
  }
  if (const int n = taken_back(polled)) {
    // Where that cannot be done, the new reading follows the old one.
    if (!take_back(n)) state.count = 0;
    return;
  }
  Answer before{false, text_cursor_column(), text_cursor_row(), static_cast<std::uint8_t>(polled & 0xFF)};
  decoded(polled);
  if (polled < 0) return;
  if (polled == 0) {
    remember(Answer{});
    return;
  }
  before.wrote = true;
  if (!still_shown(before) || !cursor_right_after(before)) {
    state.count = 0;
    return;
  }
  // Only an unbroken run of its own cells: whatever came between ends it.
  const int last = last_written(state.count);
  if (last >= 0) {
    const Answer& a = state.answers[static_cast<std::size_t>(last)];
    if (index_of(before.column, before.row) != (index_of(a.column, a.row) + 1) % cells()) state.count = 0;
  }
  remember(before);
}

void drain_decoded(FineTime now, void (*decoded)(int)) {
  for (int c; (c = decoder_poll(now)) != -1;) hand_on_decoded(c, decoded);
}

void forget_decoded_text() { state.count = 0; }

}  // namespace kesmo
