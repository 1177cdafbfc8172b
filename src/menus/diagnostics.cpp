#include "menus/diagnostics.h"

#include <string>

#include "base/fine_time.h"
#include "morse/decoder.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "screen/format.h"
#include "screen/video.h"

namespace kesmo {
namespace {

constexpr KeyCode KEY_CTRL_K = 11;
constexpr KeyCode KEY_CTRL_L = 12;

constexpr int STOPWATCH_ROW = 17;
constexpr int SENDER_ROW = 18;
constexpr int FINE_STEP_ROW = 19;
constexpr int COUNTER_STEP_ROW = 20;
constexpr int DECODER_ROW = 21;

constexpr int READINGS = 4000;

// Shared by Ctrl-T and Ctrl-U.
FineTime stopwatch_reference = 0;

// Writes at column 0 of the row without moving the visible cursor, which
// belongs to the practice text.
template <class... Args>
void print_at_row(int row, const char* format, const Args&... args) {
  const CursorState cursor = cursor_state();
  detach_cursor();
  set_position(0, row);
  screen_printf(format, args...);
  set_cursor_state_keep_shape(cursor);
}

void show_stopwatch() {
  const std::uint32_t elapsed = fine_time_now() - stopwatch_reference;
  print_at_row(STOPWATCH_ROW, "%11.11lu", elapsed);
  // Read again so that the printing is not counted next time.
  stopwatch_reference = fine_time_now();
}

void show_sender() {
  const SenderStatistics statistics = sender_statistics();
  print_at_row(SENDER_ROW, "%11.11lu %6.6u %11.11lu ", count_length(), statistics.counts, statistics.elapsed);
}

// Nothing but the comparisons between two readings, so the smallest step
// shows the cost of a reading and the largest the longest interruption.
void show_fine_steps() {
  FineTime reference = fine_time_now();
  std::uint32_t smallest = 1'000'000;
  std::uint32_t largest = 0;
  for (int i = 0; i < READINGS; ++i) {
    const FineTime t = fine_time_now();
    const std::uint32_t d = t - reference;
    if (d < smallest) smallest = d;
    if (d > largest) largest = d;
    reference = t;
  }
  stopwatch_reference = reference;
  print_at_row(FINE_STEP_ROW, "%11.11lu %11.11lu ", smallest, largest);
}

void show_counter_steps() {
  std::uint16_t previous = timer_counter();
  std::uint16_t smallest = 65'535;
  std::uint16_t largest = 0;
  for (int i = 0; i < READINGS; ++i) {
    const std::uint16_t c = timer_counter();
    const std::uint16_t d = static_cast<std::uint16_t>(previous - c);
    if (d < smallest) smallest = d;
    if (d > largest) largest = d;
    previous = c;
  }
  print_at_row(COUNTER_STEP_ROW, "%11.11u %11.11u", smallest, largest);
}

void show_decoder() { print_at_row(DECODER_ROW, "%-40s", decoder_pending_symbols()); }

}  // namespace

std::uint16_t timer_counter() { return static_cast<std::uint16_t>(0u - fine_time_now()); }

bool diagnostic_key(KeyCode key) {
  switch (key) {
    case KEY_CTRL_K: show_sender(); return true;
    case KEY_CTRL_L: show_decoder(); return true;
    case KEY_CTRL_T: show_stopwatch(); return true;
    case KEY_CTRL_U: show_fine_steps(); return true;
    case KEY_CTRL_Y: show_counter_steps(); return true;
    default: return false;
  }
}

void diagnostics_to_start() { stopwatch_reference = 0; }

}  // namespace kesmo
