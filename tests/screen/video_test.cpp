/*
 * Checks the screen layer by comparing the display calls it makes with expected lists of short
 * strings. Writing, colour and cursor functions change state in memory and mark what is out of
 * date; a refresh sends the difference to the simulated display, which records each call. The
 * fixture brings both sides into step and throws away the start-up calls, so a test sees what its
 * own actions caused. Cells are numbered row * 80 + column and are sent in pages of 256, and most
 * expected numbers follow from that.
 */
#include "screen/video.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "support/sim.h"

namespace kesmo {
namespace {

using sim::DisplayCall;

// Turns a recorded call into text, so that a failed comparison prints readable lists. The two
// number fields change meaning with the kind: for a cursor position they are column and row, and
// for shape, border and blink the value is in count.
std::string describe(const DisplayCall& c) {
  switch (c.kind) {
    case DisplayCall::Kind::Cells: return "cells " + std::to_string(c.first) + "+" + std::to_string(c.count);
    case DisplayCall::Kind::CursorPosition: return "cursor " + std::to_string(c.first) + "," + std::to_string(c.count);
    case DisplayCall::Kind::CursorShape: {
      // Six characters of "shape ", up to eight hex digits of a 32-bit value and the ending zero
      // make 15, so the text fits.
      char text[16];
      std::snprintf(text, sizeof text, "shape %04x", c.count);
      return text;
    }
    case DisplayCall::Kind::Border: return "border " + std::to_string(c.count);
    case DisplayCall::Kind::Blink: return "blink " + std::to_string(c.count);
    case DisplayCall::Kind::ResetMode: return "reset";
    case DisplayCall::Kind::Flush: return "flush";
  }
  return "?";
}

using Calls = std::vector<std::string>;

// Taking the calls also empties the simulator's record, so each list starts where the previous one
// ended.
Calls take_calls() {
  Calls out;
  for (const DisplayCall& c : test::sim().take_display_calls()) out.push_back(describe(c));
  return out;
}

// Calls recorded before the refresh and not yet taken come back in the same list. Tests that want
// the refresh alone call take_calls first.
Calls refresh() {
  refresh_screen();
  return take_calls();
}

class Video : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    // The order matters: the first refresh sends the whole screen, and its calls are dropped last.
    // Without that, the full start-up list would appear in the first comparison of every test.
    video_init();
    clear_screen();
    refresh_screen();
    test::sim().take_display_calls();
  }
  void TearDown() override { test::sim().reset(); }
};

TEST_F(Video, StartUpSendsEverythingOnce) {
  test::sim().reset();
  EXPECT_TRUE(video_init());
  EXPECT_TRUE(ega_class());
  EXPECT_TRUE(colour_adapter());
  EXPECT_FALSE(mono_like_display());
  EXPECT_FALSE(snow_sync());
  // After start-up nothing is known about the display, so blink, cursor, shape and all eight pages
  // (8 * 256 = 2048 cells) go out. No border call appears because no border has been set.
  EXPECT_EQ(refresh(), (Calls{"blink 1", "cursor 0,0", "shape 0607", "cells 0+2048", "flush"}));
  EXPECT_EQ(refresh(), Calls{});
  EXPECT_EQ(test::sim().flushes(), 1u);
}

TEST_F(Video, RefreshSendsOnlyWhatChanged) {
  EXPECT_EQ(refresh(), Calls{});

  set_position(5, 10);  // cell 805, page 3
  put_char('x');
  // Cell 10 * 80 + 5 = 805 lies in page 805 / 256 = 3, which starts at 768. The whole page is sent
  // for one changed character.
  EXPECT_EQ(refresh(), (Calls{"cursor 5,10", "cells 768+256", "flush"}));
  EXPECT_EQ(test::sim().char_at(5, 10), 'x');

  set_block_cursor();
  EXPECT_EQ(refresh(), (Calls{"shape 000f", "flush"}));
  set_border_colour(3);
  EXPECT_EQ(refresh(), (Calls{"border 3", "flush"}));
  // The setter takes either letter case and returns the previous setting in lower case: 'b' here,
  // then 'h' for the query below.
  EXPECT_EQ(set_intensity_setting('H'), 'b');
  EXPECT_EQ(refresh(), (Calls{"blink 0", "flush"}));
  EXPECT_EQ(set_intensity_setting('x'), 'h');  // only queries
  EXPECT_EQ(refresh(), Calls{});
}

TEST_F(Video, HiddenCursorIsNotMovedOnTheDisplay) {
  hide_cursor();
  EXPECT_EQ(refresh(), (Calls{"shape 3000", "flush"}));
  set_position(20, 3);
  // The new position is held back while the cursor is hidden and goes out when it is shown again,
  // ahead of the shape.
  EXPECT_EQ(refresh(), Calls{});
  show_cursor();
  EXPECT_EQ(refresh(), (Calls{"cursor 20,3", "shape 0607", "flush"}));
}

TEST_F(Video, InvalidatedStateIsSentAgainButNeverAnUnsetBorder) {
  invalidate_hardware_state();
  // Forgetting the hardware state does not mark cells as changed, so no cells call follows.
  EXPECT_EQ(refresh(), (Calls{"blink 1", "cursor 0,0", "shape 0607", "flush"}));
  set_border_colour(6);
  refresh();
  invalidate_hardware_state();
  EXPECT_EQ(refresh(), (Calls{"blink 1", "border 6", "cursor 0,0", "shape 0607", "flush"}));
}

TEST_F(Video, FastModeSendsOneRangeCarefulModeEachPageInOrder) {
  ASSERT_TRUE(fast_refresh());
  auto touch_pages_4_and_1 = [] {
    set_position(0, 13);  // cell 1040, page 4
    put_char('b');
    set_position(0, 4);   // cell 320, page 1
    put_char('a');
  };
  touch_pages_4_and_1();
  // Pages 1 and 4 are dirty, and fast mode covers them with a single range from 256 up to 1280, so
  // the clean pages 2 and 3 go along.
  EXPECT_EQ(refresh(), (Calls{"cursor 0,4", "cells 256+1024", "flush"}));

  EXPECT_EQ(set_snow_setting('N'), 'a');
  EXPECT_FALSE(fast_refresh());
  EXPECT_TRUE(snow_sync());
  touch_pages_4_and_1();
  // Clean pages are now skipped. There is no cursor call because the last set_position again ends
  // at 0,4, where the display already has the cursor.
  EXPECT_EQ(refresh(), (Calls{"cells 256+256", "cells 1024+256", "flush"}));

  EXPECT_EQ(set_snow_setting('?'), 'n');  // only queries
  EXPECT_EQ(set_snow_setting('a'), 'n');  // follows what start-up found: fast
  EXPECT_TRUE(fast_refresh());
  EXPECT_FALSE(snow_sync());
  EXPECT_EQ(set_snow_setting('y'), 'a');
  EXPECT_TRUE(fast_refresh());
}

TEST_F(Video, ChangingToCarefulModeFirstSendsWhatIsPending) {
  put_char('q');
  set_snow_setting('n');
  EXPECT_EQ(take_calls(), (Calls{"cells 0+256", "flush"}));
  EXPECT_EQ(refresh(), Calls{});
}

TEST_F(Video, StayingCarefulAtStartUp) {
  EXPECT_FALSE(video_init(true));
  EXPECT_EQ(set_snow_setting(-1), 'n');
  EXPECT_EQ(set_snow_setting('a'), 'n');
  EXPECT_FALSE(fast_refresh());  // a follows what start-up chose
}

TEST_F(Video, WritingAdvancesAndWrapsRows) {
  set_colour_item(3);
  set_position(78, 2);
  // 'a' and 'b' fill columns 78 and 79 of row 2, and 'c' goes to column 0 of row 3, which leaves
  // the write position at column 1.
  put_string("abc");
  int column, row;
  get_position(column, row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 3);
  get_cursor(column, row);
  EXPECT_EQ(column, 78);  // the cursor stays where set_position put it
  EXPECT_EQ(row, 2);
  set_position(0, 3);
  // An item cell holds the colour item in the high byte and the character in the low byte: item 3
  // and 'c' (0x63). read_cell has the attribute in the high byte instead; the two agree because
  // item 3 still maps to attribute 3.
  EXPECT_EQ(read_item_cell(), 0x0363);
  EXPECT_EQ(read_cell(), 0x0363);

  // Unlike the intensity and snow setters, this one returns the step now in force, not the one
  // before. With step 2 the 'y' lands in column 2 and column 1 keeps its blank.
  EXPECT_EQ(set_write_step(2), 2);
  set_position(0, 5);
  put_string("xy");
  EXPECT_EQ(set_write_step(1), 1);
  refresh_screen();
  EXPECT_EQ(test::sim().char_at(0, 5), 'x');
  EXPECT_EQ(test::sim().char_at(1, 5), ' ');
  EXPECT_EQ(test::sim().char_at(2, 5), 'y');
}

TEST_F(Video, ClearScreenMovesTheWritePositionButNotTheCursor) {
  set_position(10, 10);
  set_colour_item(0x1E);
  clear_screen();
  int column, row;
  get_position(column, row);
  EXPECT_EQ(column + row, 0);
  get_cursor(column, row);
  EXPECT_EQ(column, 10);
  EXPECT_EQ(row, 10);
  EXPECT_EQ(read_item_cell(), 0x1E20);
  EXPECT_EQ(read_cell(), 0x1E20);
}

TEST_F(Video, RectangleOperations) {
  set_colour_map_entry(20, 0x4E);
  set_position(2, 1);
  put_string("hello");
  // Corners are left, top, right, bottom, and both ends count: columns 0 to 3, rows 0 to 2. The
  // high byte 0x14 is item 20, which shows as 0x4E through the map. The fill overwrites 'h' and
  // 'e' of "hello" and leaves "llo" from column 4.
  fill_rect(0, 0, 3, 2, 0x1400 | '#');  // item 20
  recolour_rect(3, 1, 5, 1, 9);
  set_rect_chars(5, 2, 6, 2, '*');
  fill_rect(5, 5, 4, 6, 0x1400 | '!');  // inverted: nothing
  recolour_rect(5, 5, 4, 6, 20);
  refresh_screen();
  auto& m = test::sim();
  EXPECT_EQ(m.row_text(0).substr(0, 8), "####    ");
  EXPECT_EQ(m.row_text(1).substr(0, 8), "####llo ");
  EXPECT_EQ(m.row_text(2).substr(0, 8), "#### ** ");
  EXPECT_EQ(m.attr_at(0, 0), 0x4E);
  EXPECT_EQ(m.attr_at(3, 1), 9);
  EXPECT_EQ(m.attr_at(5, 1), 9);
  EXPECT_EQ(m.attr_at(6, 1), 7);
  EXPECT_EQ(m.attr_at(5, 2), 7);  // set_rect_chars keeps colours
  EXPECT_EQ(m.char_at(5, 5), ' ');
  set_position(3, 1);
  EXPECT_EQ(read_cell_item(), 9);

  set_position(4, 1);
  // Changes the colours shown but not the recorded item, so a cell's attribute and its item can
  // disagree.
  set_cell_attribute(0x70);
  EXPECT_EQ(read_cell_attribute(), 0x70);
  EXPECT_EQ(read_cell_item(), 9);
}

TEST_F(Video, RestoreAfterApplyingTheMapShowsNewColours) {
  set_colour_map_entry(20, 0x1E);
  set_colour_item(20);
  set_position(10, 5);
  put_string("AB");
  // Two cells need 8 bytes, four per cell, because a full save keeps the item beside character and
  // attribute. The cells-only save further down needs two per cell.
  std::vector<std::uint8_t> before(rect_save_size(10, 5, 11, 5));
  ASSERT_EQ(before.size(), 8u);
  ASSERT_TRUE(save_rect(10, 5, 11, 5, before));

  // Changing a map entry touches neither the current attribute nor cells already written; both
  // wait for apply_colour_map.
  set_colour_map_entry(20, 0x4F);
  EXPECT_EQ(current_attribute(), 0x1E);  // nothing recoloured yet
  apply_colour_map();
  EXPECT_EQ(map_generation(), 1);
  set_position(10, 5);
  EXPECT_EQ(read_cell(), 0x4F41);

  set_colour_item(7);
  set_attribute(0x70);  // cells that do not match their item's colours
  set_position(10, 5);
  put_string("xy");
  std::vector<std::uint8_t> after(rect_save_size(10, 5, 11, 5));
  save_rect(10, 5, 11, 5, after);
  put_string("zz");

  // This block was saved under the earlier map. Its attributes are therefore worked out again from
  // the saved items, and item 20 now gives 0x4F where the saved cells had 0x1E. The second block
  // was saved after the map was applied and comes back unchanged, so its hand-set 0x70 survives.
  restore_rect(10, 5, 11, 5, before);
  refresh_screen();
  EXPECT_EQ(test::sim().row_text(5).substr(10, 2), "AB");
  EXPECT_EQ(test::sim().attr_at(10, 5), 0x4F);
  EXPECT_EQ(test::sim().attr_at(11, 5), 0x4F);
  set_position(11, 5);
  EXPECT_EQ(read_cell_item(), 20);

  restore_rect(10, 5, 11, 5, after);  // saved after the change: as it was
  refresh_screen();
  EXPECT_EQ(test::sim().row_text(5).substr(10, 2), "xy");
  EXPECT_EQ(test::sim().attr_at(10, 5), 0x70);

  std::vector<std::uint8_t> small(rect_save_size(10, 5, 11, 5) - 1);
  EXPECT_FALSE(save_rect(10, 5, 11, 5, small));
  EXPECT_FALSE(restore_rect(10, 5, 11, 5, small));
}

TEST_F(Video, CellsOnlySaveLeavesItemsAlone) {
  set_colour_item(12);
  set_position(0, 0);
  put_string("ok");
  std::vector<std::uint8_t> cells(rect_cells_size(0, 0, 1, 0));
  ASSERT_EQ(cells.size(), 4u);
  save_rect_cells(0, 0, 1, 0, cells);
  fill_rect(0, 0, 1, 0, 0x0900 | '-');
  restore_rect_cells(0, 0, 1, 0, cells);
  set_position(0, 0);
  // Item 12 left attribute 0x0C, and 'o' is 0x6F. Character and attribute come back, while the
  // item stays at the 9 that the fill wrote.
  EXPECT_EQ(read_cell(), 0x0C6F);
  EXPECT_EQ(read_cell_item(), 9);
}

TEST_F(Video, BorderFollowsItsItem) {
  set_colour_map_entry(30, 0x5F);
  EXPECT_EQ(set_border_item(30), 30);
  // The border takes the background half of its item's attribute: 0x5F gives 5, and after the map
  // is applied 0x2F gives 2.
  EXPECT_EQ(set_border_colour(-1), 5);
  set_colour_map_entry(30, 0x2F);
  apply_colour_map();
  EXPECT_EQ(set_border_colour(-1), 2);
  EXPECT_EQ(set_border_item(-1), 30);
  EXPECT_EQ(set_border_colour(12), 12);
  // Between refreshes the border went through 5, 2 and 12, but only the last value is sent.
  // Applying the map marks the whole screen as changed.
  EXPECT_EQ(refresh(), (Calls{"border 12", "cells 0+2048", "flush"}));
}

TEST_F(Video, CursorStateRoundTrips) {
  set_position(13, 7);
  set_block_cursor();
  hide_cursor();
  detach_cursor();
  const CursorState saved = cursor_state();
  // The position is packed as 7 * 80 + 13 = 573 with flag bits added. Hidden is the absence of the
  // visible bit, and underline the absence of the block bit.
  EXPECT_EQ(saved, (7 * 80 + 13) | CURSOR_DETACHED_BIT | CURSOR_BLOCK_BIT);

  attach_cursor();
  show_cursor();
  set_underline_cursor();
  set_position(50, 20);
  EXPECT_EQ(cursor_state(), (20 * 80 + 50) | CURSOR_VISIBLE_BIT);

  EXPECT_EQ(set_cursor_state(saved), saved);
  int column, row;
  get_cursor(column, row);
  EXPECT_EQ(column, 13);
  EXPECT_EQ(row, 7);
  // Restoring the state moves the write position as well, even though the saved state has the
  // cursor detached.
  get_position(column, row);
  EXPECT_EQ(column, 13);
  EXPECT_EQ(row, 7);
  EXPECT_TRUE(cursor_hidden());
  EXPECT_TRUE(cursor_detached());
  EXPECT_TRUE(cursor_is_block());

  // Detached: moving the WritePosition leaves the cursor.
  set_position(1, 1);
  get_cursor(column, row);
  EXPECT_EQ(column, 13);

  set_underline_cursor();
  const CursorState visible = (3 * 80 + 4) | CURSOR_VISIBLE_BIT | CURSOR_BLOCK_BIT;
  // The block bit is passed back in the result but not acted on, so the underline shape chosen
  // just before stays.
  EXPECT_EQ(set_cursor_state_keep_shape(visible), visible);
  EXPECT_FALSE(cursor_is_block());
  EXPECT_FALSE(cursor_hidden());
  EXPECT_FALSE(cursor_detached());
  get_cursor(column, row);
  EXPECT_EQ(column, 4);
  EXPECT_EQ(row, 3);
}

TEST_F(Video, AnimationFramesCopyOnlyTheNewStrips) {
  set_snow_setting('n');
  take_calls();
  put_char('.');  // something must be waiting to be shown
  update_rect_direct(38, 11, 41, 13);
  // Each row is a range of its own: 11 * 80 + 38 = 918 for four cells, then 80 further on for each
  // row below.
  EXPECT_EQ(take_calls(), (Calls{"cells 918+4", "cells 998+4", "cells 1078+4", "flush"}));
  update_rect_direct(36, 10, 43, 14);
  // Row 12 lies strictly inside the previous frame: only its two edge strips.
  EXPECT_EQ(take_calls(), (Calls{"cells 836+8", "cells 916+8", "cells 996+3", "cells 1001+3",
                                 "cells 1076+8", "cells 1156+8", "flush"}));
  update_rect_direct(36, 10, 43, 14);  // nothing grew: one cell of each inner row
  EXPECT_EQ(take_calls(), (Calls{"cells 836+8", "cells 916+1", "cells 996+1", "cells 1076+1",
                                 "cells 1156+8", "flush"}));
  update_rect_direct(36, 10, 36, 14);  // no width: nothing
  EXPECT_EQ(take_calls(), Calls{});
  // The pages stay dirty for the next refresh, which also resets the frames.
  EXPECT_EQ(refresh(), (Calls{"cells 0+256", "flush"}));
  update_rect_direct(36, 10, 43, 14);
  EXPECT_EQ(take_calls(), Calls{});  // nothing waiting to be shown

  set_snow_setting('y');
  put_char('.');
  take_calls();
  update_rect_direct(36, 10, 43, 14);
  // In fast mode the rectangle does not matter: the dirty page is sent as an ordinary refresh
  // would send it.
  EXPECT_EQ(take_calls(), (Calls{"cells 0+256", "flush"}));
}

TEST_F(Video, RefreshUnlessKeyLeavesTheScreenWhileAKeyWaits) {
  put_char('k');
  append_key('z');
  // The waiting key is returned but left in the queue, and the changed page stays pending for the
  // call that finds no key.
  EXPECT_EQ(refresh_unless_key(), 'z');
  EXPECT_EQ(take_calls(), Calls{});
  EXPECT_EQ(read_key_raw(), 'z');
  EXPECT_EQ(refresh_unless_key(), 0);
  EXPECT_EQ(take_calls(), (Calls{"cells 0+256", "flush"}));
}

TEST_F(Video, ScreenStateComesBackWhole) {
  set_colour_map_entry(40, 0x2A);
  set_colour_item(40);
  set_position(3, 3);
  put_string("shell");
  set_border_item(40);
  set_position(7, 8);
  set_block_cursor();
  refresh_screen();
  auto snapshot = save_screen_state();
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(snapshot->has_image);

  set_colour_item(7);
  clear_screen();
  set_position(0, 0);
  set_underline_cursor();
  set_intensity_setting('h');
  set_border_colour(0);
  refresh_screen();
  take_calls();

  restore_screen_state(std::move(snapshot));
  EXPECT_EQ(current_colour_item(), 40);
  EXPECT_EQ(current_attribute(), 0x2A);
  EXPECT_EQ(set_border_colour(-1), 2);
  EXPECT_EQ(set_intensity_setting(-1), 'b');
  EXPECT_FALSE(cursor_is_block());  // the shape in force stays
  // The underline shape is sent again although the display already had it, so a restore treats the
  // hardware state as unknown. Border 2 is the background of item 40's 0x2A.
  EXPECT_EQ(refresh(), (Calls{"blink 1", "border 2", "cursor 7,8", "shape 0607", "cells 0+2048", "flush"}));
  EXPECT_EQ(test::sim().row_text(3).substr(3, 5), "shell");
  EXPECT_EQ(test::sim().attr_at(3, 3), 0x2A);

  restore_screen_state(nullptr);  // accepted
}

TEST_F(Video, ScreenStateWithoutMemory) {
  // 1000 bytes are enough for the settings but not for the picture, so the snapshot comes without
  // an image and still restores the colour item. With no memory at all the result is null.
  test::sim().set_free_memory(1000);
  auto small = save_screen_state();
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->has_image);
  set_colour_item(9);
  restore_screen_state(std::move(small));
  EXPECT_EQ(current_colour_item(), 7);

  test::sim().set_free_memory(0);
  EXPECT_FALSE(save_screen_state());
  EXPECT_FALSE(allocate_save_buffer(10));
}

TEST_F(Video, ShutdownLeavesBlinkingOnAndTheBorderBlack) {
  set_intensity_setting('h');
  set_border_colour(4);
  refresh_screen();
  take_calls();
  video_shutdown(true);
  EXPECT_EQ(take_calls(), (Calls{"blink 1", "border 0", "reset", "flush"}));
  EXPECT_TRUE(test::sim().blinking());
  EXPECT_EQ(test::sim().border(), 0);
  video_init();
}

TEST_F(Video, FileStreamsGetCharactersTheScreenGetsTheRest) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  put_char_to('F', file);
  put_char_to('s', nullptr);
  put_char_to('t', SCREEN_STREAM);
  // Standard C requires a repositioning call between writing to a stream and reading from it.
  std::rewind(file);
  EXPECT_EQ(std::fgetc(file), 'F');
  EXPECT_EQ(std::fgetc(file), EOF);
  std::fclose(file);
  refresh_screen();
  EXPECT_EQ(test::sim().row_text(0).substr(0, 3), "st ");
}

}  // namespace
}  // namespace kesmo
