#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_harness.h"
#include "menus/menu_system.h"
#include "menus/menu_tree.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "support/sim.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

using test::Batch;
using test::KeyFeeder;
using test::keys_of;

constexpr int BAR_QUIT = 1, BAR_MODE = 3, BAR_CONFIGURE = 7, BAR_HELP = 11;

class MenuSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    test::start_menus();
    menu_bar().current = BAR_QUIT;
  }
  void TearDown() override { set_key_help_line('y'); }

  // Runs the menus from the bar with the batches; expects them to be left.
  void run(std::vector<Batch> batches) {
    KeyFeeder feeder(std::move(batches));
    EXPECT_EQ(run_menu(menu_bar()), 0);
    EXPECT_FALSE(feeder.ran_out()) << "the menus asked for more keys than the test gave";
    EXPECT_EQ(menu_depth(), 0);
    EXPECT_EQ(displayed_menu_count(), 0);
  }
};

TEST_F(MenuSystem, EscClosesOneLevelOrLeavesFromTheFirstPullDown) {
  // The bar alone: Esc leaves.
  run({{[] { EXPECT_EQ(menu_depth(), 1); }, {KEY_ESC}}});
  // A first-level pull-down: Esc leaves the menus too.
  run({{nullptr, {'q'}}, {[] { EXPECT_EQ(menu_depth(), 2); }, {KEY_ESC}}});
  // Deeper: Esc closes only the top menu.
  run({{nullptr, keys_of("ch")},
       {[] { EXPECT_EQ(menu_depth(), 3); }, {KEY_ESC}},
       {[] {
          EXPECT_EQ(menu_depth(), 2);
          EXPECT_EQ(menu_at(1), submenu_of(menu_bar(), BAR_CONFIGURE));
        },
        {KEY_ESC}}});
}

TEST_F(MenuSystem, RightAndLeftWalkTheBarSkippingSpacersAndWrapping) {
  std::vector<int> seen;
  auto note = [&] { seen.push_back(menu_bar().current); };
  run({{nullptr, {'h'}},
       {note, {KEY_RIGHT}},
       {note, {KEY_RIGHT}},
       {note, {KEY_LEFT}},
       {note, {KEY_LEFT}},
       {[&] {
          note();
          // Moving along the bar opens the new item's pull-down.
          EXPECT_EQ(menu_depth(), 2);
          EXPECT_EQ(menu_at(1), submenu_of(menu_bar(), menu_bar().current));
        },
        {KEY_ESC}}});
  EXPECT_EQ(seen, (std::vector<int>{BAR_HELP, BAR_QUIT, BAR_MODE, BAR_QUIT, BAR_HELP}));
}

TEST_F(MenuSystem, UnavailableItemsAreSkippedAndTheirLettersDoNothing) {
  set_menu_item_available("ck1", false);
  set_menu_item_available("ck2", false);
  set_menu_item_available("ckp", true);
  MenuRecord* keying = submenu_of(*submenu_of(menu_bar(), BAR_CONFIGURE), 2);
  std::vector<int> seen;
  auto note = [&] { seen.push_back(keying->current); };
  run({{nullptr, keys_of("ck")},
       {[&] {
          keying->current = 3;  // " Alt "
        },
        {KEY_DOWN}},
       {note, {'1'}},
       {note, {KEY_UP}},
       {[&] {
          note();
          EXPECT_EQ(menu_depth(), 3);
        },
        {KEY_ESC, KEY_ESC}}});
  EXPECT_EQ(seen, (std::vector<int>{6, 6, 3}));
  set_menu_item_available("ck1", true);
  set_menu_item_available("ck2", true);
}

TEST_F(MenuSystem, SnowOpensOnTheCurrentSetting) {
  const int before = set_snow_setting('a');
  run({{nullptr, keys_of("cls")},
       {[] {
          ASSERT_EQ(menu_depth(), 4);
          EXPECT_EQ(menu_at(3)->current, 2);  // " Automatic sensing "
        },
        {KEY_ESC, KEY_ESC, KEY_ESC}}});
  set_snow_setting('n');
  run({{nullptr, keys_of("cls")},
       {[] { EXPECT_EQ(menu_at(3)->current, 1); }, {KEY_ESC, KEY_ESC, KEY_ESC}}});
  set_snow_setting(before);
}

TEST_F(MenuSystem, TheHelpPullDownIsMovedLeftToEndAtItsBarItem) {
  submenu_of(menu_bar(), BAR_HELP)->current = 0;
  run({{nullptr, {'h'}},
       {[] {
          const MenuWindowRect w = displayed_menu_window(1);
          EXPECT_TRUE(w.drawn);
          EXPECT_EQ(w.left, 57);
          EXPECT_EQ(w.right, 78);
          EXPECT_EQ(w.top, 1);
          EXPECT_EQ(w.bottom, 9);
          EXPECT_EQ(test::cells(58, 2, 20), " Code table         ");
          EXPECT_EQ(test::cells(58, 5, 20), " Kesmo general help ");
          // The s of Kesmo is the hot letter; the rest of the item is plain.
          const std::uint8_t base = menu_role_base();
          EXPECT_EQ(test::sim().attr_at(61, 5), colour_map_entry(base + ROLE_HOT_LETTER));
          EXPECT_EQ(test::sim().attr_at(60, 5), colour_map_entry(base + ROLE_CHOICES));
          // The selected item of the active menu.
          EXPECT_EQ(test::sim().attr_at(60, 2), colour_map_entry(base + ROLE_SELECTED));
          // The bar is drawn inactive under it: the way taken stays marked,
          // and the other items are plain, not dim as if unavailable.
          EXPECT_EQ(test::sim().attr_at(73, 0), colour_map_entry(base + ROLE_SELECTED));
          EXPECT_EQ(test::sim().attr_at(38, 0), colour_map_entry(base + ROLE_COMMANDS));
        },
        {KEY_ESC}}});
}

TEST_F(MenuSystem, SubmenusOpenBelowTheSelectedItemOrAboveWhenTheyWouldReachTheBottom) {
  run({{nullptr, keys_of("ch")},
       {[] {
          const MenuWindowRect configure = displayed_menu_window(1);
          const MenuWindowRect how = displayed_menu_window(2);
          EXPECT_EQ(configure.left, 37);
          EXPECT_EQ(configure.top, 1);
          EXPECT_EQ(how.left, 37);
          EXPECT_EQ(how.top, 4);  // under " How KP sends " on row 3
        },
        {KEY_ESC, KEY_ESC}}});
  run({{nullptr, keys_of("clbev")},
       {[] {
          const MenuWindowRect exploding = displayed_menu_window(4);
          const MenuWindowRect vertical = displayed_menu_window(5);
          EXPECT_EQ(exploding.top, 15);
          EXPECT_EQ(exploding.bottom, 19);
          // " Vertical " stands on row 18: the list ends on the row above it.
          EXPECT_EQ(vertical.top, 12);
          EXPECT_EQ(vertical.bottom, 17);
          EXPECT_EQ(vertical.left, exploding.left);
        },
        {KEY_ESC, KEY_ESC, KEY_ESC, KEY_ESC, KEY_ESC}}});
}

// The hot key runs its action inside peek_key: a window on the menus
// while keys are still queued.
std::vector<int> counts_while_keys_wait;
void note_displayed() { counts_while_keys_wait.push_back(displayed_menu_count()); }

TEST_F(MenuSystem, NothingIsDrawnWhileKeysWaitAndTheWholeChainAfterTheLast) {
  constexpr KeyCode PROBE = 300;
  counts_while_keys_wait.clear();
  set_hot_key(PROBE);
  set_hot_key_action(note_displayed);
  // Queued before the menus open, so that no key ever stops waiting.
  for (KeyCode key : {PROBE, KeyCode('c'), PROBE, KeyCode('h'), PROBE, KeyCode('s'), PROBE}) test::sim().queue_key(key);
  run({{[] {
          EXPECT_EQ(displayed_menu_count(), 4);
          EXPECT_TRUE(displayed_menu_window(3).drawn);
          EXPECT_EQ(test::cells(38, 7, 30), " set to Your keying dit-speed ");
        },
        {KEY_ESC, KEY_ESC, KEY_ESC}}});
  set_hot_key(0);
  set_hot_key_action(nullptr);
  EXPECT_EQ(counts_while_keys_wait, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(MenuSystem, TheKeyHelpLineShowsWhileMenusAreOpen) {
  set_position(0, 24);
  put_string("underneath");
  refresh_screen();
  run({{[] { EXPECT_EQ(test::row(24).substr(0, 8), "F1  Help"); }, {KEY_ESC}}});
  refresh_screen();
  EXPECT_EQ(test::row(24).substr(0, 10), "underneath");

  set_key_help_line('n');
  run({{[] { EXPECT_EQ(test::row(24).substr(0, 10), "underneath"); }, {KEY_ESC}}});
}

TEST_F(MenuSystem, HomeEndAndRestoringTheOpenedSelection) {
  MenuRecord* mode = submenu_of(menu_bar(), BAR_MODE);
  std::vector<int> seen;
  auto note = [&] { seen.push_back(mode->current); };
  run({{nullptr, {'m'}},
       {[&] { mode->current = 2; }, {KEY_END}},
       {note, {KEY_HOME}},
       {note, {KEY_DOWN, KEY_DOWN}},
       {note, {KEY_CTRL_R}},
       {note, {KEY_UP}},
       {note, {KEY_ESC}}});
  // The Mode list opened on the current mode (Free keying, item 0); its
  // last item is pileUp contest, after the six modes, copy from the Air, the
  // drills and the QSO.
  EXPECT_EQ(seen, (std::vector<int>{10, 0, 2, 0, 10}));
}

TEST_F(MenuSystem, BreakClosesEveryMenu) {
  KeyFeeder feeder({{nullptr, keys_of("chs")}, {[] { EXPECT_EQ(menu_depth(), 4); }, {KEY_BREAK}}});
  run_menu(menu_bar());
  EXPECT_EQ(menu_depth(), 0);
  EXPECT_FALSE(feeder.ran_out());
  // Left at the front for the main loop, which drops it.
  EXPECT_EQ(read_key_if_ready(), KEY_ESCAPE_ALL);
}

TEST_F(MenuSystem, TheDisplayCanBeTakenOffAndBroughtBack) {
  run({{nullptr, keys_of("ch")},
       {[] {
          const std::string with_menus = test::row(4);
          update_menu_display(-1);
          refresh_screen();
          EXPECT_EQ(displayed_menu_count(), 0);
          EXPECT_EQ(menu_depth(), 3);
          EXPECT_EQ(test::row(4), std::string(80, ' '));
          update_menu_display(1);
          refresh_screen();
          EXPECT_EQ(test::row(4), with_menus);
        },
        {KEY_ESC, KEY_ESC}}});
}

TEST_F(MenuSystem, PlacementFitsEachCoordinate) {
  // Beside nothing: under a bar item of no width at column 0.
  int left = -1, top = -1;
  place_beside_menus(left, top, 10, 3, -1);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 1);
  // Too wide to stand anywhere: centred.
  place_beside_menus(left, top, 79, 3, -1);
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace kesmo
