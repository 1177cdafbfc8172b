/*
 * Checks the colour table, which holds one attribute per item for each colour set, and the colour
 * map, which holds the current set's attribute for each item. Each test calls start_colours first
 * to rebuild the table, then selects sets or registers further items and reads the results back.
 * Passing -1 to select_colour_set, set_border_item or set_hot_key reads the current value without
 * changing it. Screen output shows in the simulator only after refresh_screen.
 */
#include "settings/colours.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/keyboard.h"
#include "screen/video.h"
#include "support/sim.h"

namespace kesmo {
namespace {

class ColoursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init(false);
  }
};

TEST_F(ColoursTest, StartWithColourSetLoadsTheBaseItems) {
  start_colours(SET_COLOR, -1);
  EXPECT_EQ(colour_item_count(), BASE_COLOUR_ITEMS);
  EXPECT_EQ(select_colour_set(-1), SET_COLOR);
  const std::uint8_t colour_column[BASE_COLOUR_ITEMS] = {0x1F, 0x1E, 0x17, 0x9F, 0x30, 0x3E, 0x3F, 0x3E, 0x3B,
                                                         0x3F, 0x7E, 0x07, 0x4E, 0x0E, 0x70, 0x30, 0xF0};
  for (int item = 0; item < BASE_COLOUR_ITEMS; ++item)
    EXPECT_EQ(colour_map_entry(static_cast<std::uint8_t>(item)), colour_column[item]) << item;
  // These two read sets other than the current one straight from the table, so no selection is
  // needed and the colour map stays as it is.
  EXPECT_EQ(colour_attribute(5, SET_PSYCHEDELIC), 0x56);
  EXPECT_EQ(colour_attribute(16, SET_MONOCHROME), 0x0F);
  EXPECT_EQ(current_colour_item(), 0);
  EXPECT_EQ(set_border_item(-1), 0);
  EXPECT_EQ(set_hot_key(-1), KEY_ALT_F10);
  EXPECT_EQ(colour_pointer_column(), 40);
  EXPECT_EQ(colour_pointer_row(), 12);

  // The screen was cleared in item 0's colour.
  refresh_screen();
  EXPECT_EQ(test::sim().char_at(10, 10), ' ');
  EXPECT_EQ(test::sim().attr_at(10, 10), 0x1F);
  // The border takes the background half of its item's attribute: item 0 is 0x1F, so the border is
  // 1.
  EXPECT_EQ(test::sim().border(), 1);
}

TEST_F(ColoursTest, InvalidSetPicksBlackWhiteOnAColourDisplayAndLeavesTheScreen) {
  set_position(3, 3);
  put_char('Q');
  start_colours(7, 0);
  EXPECT_EQ(select_colour_set(-1), SET_BLACK_WHITE);
  EXPECT_EQ(colour_map_entry(4), 0x60);
  // The second argument of start_colours is the hot key: 0 is stored as given, while -1 in the
  // test above leaves KEY_ALT_F10.
  EXPECT_EQ(set_hot_key(-1), 0);
  refresh_screen();
  EXPECT_EQ(test::sim().char_at(3, 3), 'Q');
}

TEST_F(ColoursTest, SelectingASetCopiesItsColumnIntoTheColourMap) {
  start_colours(SET_COLOR, -1);
  EXPECT_EQ(select_colour_set(SET_PSYCHEDELIC), SET_PSYCHEDELIC);
  EXPECT_EQ(colour_map_entry(0), 0xE9);
  EXPECT_EQ(colour_map_entry(16), 0xF0);
  EXPECT_EQ(select_colour_set(4), SET_PSYCHEDELIC);  // only reads
  EXPECT_EQ(select_colour_set(SET_MONOCHROME), SET_MONOCHROME);
  EXPECT_EQ(colour_map_entry(2), 0x07);
}

TEST_F(ColoursTest, RegisteredGroupsTakeConsecutiveNumbersAndTheCurrentSet) {
  start_colours(SET_MONOCHROME, -1);
  const ColourAttributes pair[2] = {{{0x0F, 0x1F, 0x0F, 0x12}}, {{0, 0, 0, 0}}};
  EXPECT_EQ(register_colour_items(2, pair), 17);
  EXPECT_EQ(colour_map_entry(17), 0x0F);
  select_colour_set(SET_PSYCHEDELIC);
  // Selecting a set also remaps registered items: 17 now shows the fourth value of its row, 0x12.
  EXPECT_EQ(colour_map_entry(17), 0x12);
  EXPECT_EQ(colour_item_count(), 19);
}

TEST_F(ColoursTest, TheTableHoldsAtMost255Items) {
  start_colours(SET_COLOR, -1);
  std::vector<ColourAttributes> group(255 - BASE_COLOUR_ITEMS, ColourAttributes{{1, 2, 3, 4}});
  const ColourAttributes one[1] = {{{5, 6, 7, 8}}};
  EXPECT_EQ(register_colour_items(static_cast<int>(group.size()) + 1, group.data()), -1);  // would reach 256
  // A group that does not fit is refused whole: 17 + 239 would make 256, so the count stays at 17.
  EXPECT_EQ(colour_item_count(), BASE_COLOUR_ITEMS);
  EXPECT_EQ(register_colour_items(static_cast<int>(group.size()), group.data()), BASE_COLOUR_ITEMS);
  EXPECT_EQ(colour_item_count(), 255);
  EXPECT_EQ(register_colour_items(1, one), -1);
  // Item 254 is the last of the 255, and SET_COLOR takes the second value of its row.
  EXPECT_EQ(colour_map_entry(254), 2);
}

TEST_F(ColoursTest, StartingAgainForgetsEveryRegisteredGroup) {
  start_colours(SET_COLOR, -1);
  const ColourAttributes one[1] = {{{5, 6, 7, 8}}};
  register_colour_items(1, one);
  start_colours(SET_COLOR, -1);
  EXPECT_EQ(colour_item_count(), BASE_COLOUR_ITEMS);
  // Item 17 held 6 in this set before the restart; a number beyond the table reads as 0.
  EXPECT_EQ(colour_attribute(17, SET_COLOR), 0);
}

}  // namespace
}  // namespace kesmo
