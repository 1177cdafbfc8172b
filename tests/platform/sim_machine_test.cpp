/*
 * Drives the simulated machine from both sides: the tests set its inputs through test::sim() and
 * read them back through the platform interfaces, or call those interfaces and read what was
 * recorded. One machine serves all the tests, so each begins with a reset. Taking a log or a break
 * also clears it.
 */
#include <gtest/gtest.h>

#include "support/sim.h"

namespace kesmo {
namespace {

using sim::SignalEvent;

TEST(SimMachine, WaitsAdvanceByThePassAndCallTheHook) {
  auto& m = test::sim();
  m.reset();
  m.set_pass(250);
  int hooks = 0;
  // The hook holds a reference to the local counter, so it must not be called after this test
  // returns.
  m.set_wait_hook([&] { ++hooks; });
  platform::clock().wait(platform::WAIT_FOREVER);
  // The pass sets the step, not the time asked for: two waits of 250 make 500.
  platform::clock().wait(10);
  EXPECT_EQ(platform::clock().now(), sim::SimMachine::DEFAULT_START + 500);
  EXPECT_EQ(hooks, 2);
  m.reset();
}

TEST(SimMachine, KeysShiftAndBreak) {
  auto& m = test::sim();
  m.reset();
  m.queue_key(187);
  m.queue_key('a');
  m.hold(1);
  m.hold(8);
  // Held keys are bits of one shift state: 1 and 8 held, then 8 released, leaves 1.
  m.release(8);
  EXPECT_EQ(platform::keyboard().read_key(), 187);
  EXPECT_EQ(platform::keyboard().read_key(), 'a');
  EXPECT_EQ(platform::keyboard().read_key(), 0);
  EXPECT_EQ(platform::keyboard().shift_state(), 1);
  EXPECT_FALSE(platform::keyboard().take_break());
  m.press_break();
  EXPECT_TRUE(platform::keyboard().take_break());
  EXPECT_FALSE(platform::keyboard().take_break());
}

TEST(SimMachine, LinesAndSignalLog) {
  auto& m = test::sim();
  m.reset();
  auto& lines = platform::serial();
  EXPECT_TRUE(lines.present(1));
  EXPECT_TRUE(lines.present(2));
  EXPECT_FALSE(lines.present(3));
  m.set_carrier(2, true);
  EXPECT_TRUE(lines.carrier_detect(2));
  EXPECT_FALSE(lines.carrier_detect(1));
  m.set_port_present(2, false);
  EXPECT_FALSE(lines.carrier_detect(2));  // an absent port reads inactive

  platform::speaker().tone_on(100, 1356);
  lines.set_dtr(105, 1, true);
  lines.set_dtr(106, 2, true);  // absent now: ignored
  platform::speaker().tone_off(200);
  platform::display().set_border(m.now(), 6);
  auto log = m.take_signals();
  // Five output calls give four entries, as the one for port 2 is dropped; set_carrier changes an
  // input and is not logged.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(sim::format_signal(log[0]), "100 tone on 1356");
  EXPECT_EQ(sim::format_signal(log[1]), "105 dtr 1 on");
  EXPECT_EQ(sim::format_signal(log[2]), "200 tone off");
  EXPECT_EQ(sim::format_signal(log[3]), std::to_string(m.now()) + " border 6");
  EXPECT_TRUE(m.take_signals().empty());
}

TEST(SimMachine, ScreenSnapshotShowsCodePage437AsUtf8) {
  auto& m = test::sim();
  m.reset();
  const std::uint16_t cells[] = {0x0711, 0x0741, 0x0710, 0x07C9};
  // With 80 columns to a row, cell 80 is column 0 of row 1.
  platform::display().write_cells(80, cells);
  platform::display().set_cursor_position(3, 1);
  std::string row = m.row_text(1);
  // Ten bytes, not columns: in UTF-8 the A takes one byte and the other three characters take
  // three each.
  EXPECT_EQ(row.substr(0, 10), "\u25C4A\u25BA\u2554");
  EXPECT_EQ(m.cursor_column(), 3);
  EXPECT_EQ(m.cursor_row(), 1);
}

// A long run writes the screen all the time: the calls are kept only while
// they are recorded (the script driver records none).
TEST(SimMachine, DisplayCallsAreKeptOnlyWhileRecording) {
  auto& m = test::sim();
  m.reset();
  const std::uint16_t cells[] = {0x0741};
  m.record_display_calls(false);
  for (int i = 0; i < 1000; ++i) platform::display().write_cells(0, cells);
  EXPECT_TRUE(m.take_display_calls().empty());
  m.record_display_calls(true);
  platform::display().write_cells(0, cells);
  platform::display().flush();
  EXPECT_EQ(m.take_display_calls().size(), 2u);
  EXPECT_TRUE(m.take_display_calls().empty());
  m.record_display_calls(false);
  // The reset turns recording back on, so the flush after it is logged although recording was
  // switched off just before.
  m.reset();
  platform::display().flush();
  EXPECT_EQ(m.take_display_calls().size(), 1u);
}

}  // namespace
}  // namespace kesmo
