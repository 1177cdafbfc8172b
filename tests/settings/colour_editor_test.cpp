#include "settings/colour_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/settings_changed.h"
#include "help/help_file.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "shell/help.h"
#include "support/sim.h"
#include "text/scratch_dir.h"
#include "text/text_sources.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

constexpr KeyCode F3 = KEY_F1 + 2, F4 = KEY_F1 + 3, F5 = KEY_F1 + 4, F6 = KEY_F1 + 5;
constexpr KeyCode F7 = KEY_F1 + 6, F8 = KEY_F1 + 7, F9 = KEY_F1 + 8, F10 = KEY_F10;

// What the display showed while the editor waited for a key.
struct Frame {
  std::array<std::uint16_t, 2048> cells;
  int cursor_column, cursor_row;
  int set;
  std::uint8_t item0;  // item 0's live attribute

  std::uint8_t attr(int column, int row) const { return cells[row * 80 + column] >> 8; }
  std::string text(int column, int row, std::size_t length) const {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) out += static_cast<char>(cells[row * 80 + column + i] & 0xFF);
    return out;
  }
};

struct Colours {
  std::array<std::array<std::uint8_t, 4>, 256> table;
  std::array<std::uint8_t, 256> map;
  int set;
  bool operator==(const Colours&) const = default;
};

Colours colours_now() {
  Colours c;
  for (int item = 0; item < 256; ++item) {
    for (int set = 0; set < 4; ++set) c.table[item][set] = colour_attribute(item, set);
    c.map[item] = colour_map_entry(static_cast<std::uint8_t>(item));
  }
  c.set = select_colour_set(-1);
  return c;
}

class ColourEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    set_hot_key(0);
    keyboard_init();
    while (key_queued()) read_key_if_ready();
    video_init(false);
    set_box_flags(BOX_DEFAULT_FLAGS);
    random_reset();
    colour_editor_to_start();
    start_colours(SET_COLOR, -1);
    // The menus' 9 items and the practice text's 2, as at start.
    std::vector<ColourAttributes> more;
    for (int i = 0; i < 11; ++i)
      more.push_back({{static_cast<std::uint8_t>(0x40 + i), static_cast<std::uint8_t>(0x50 + i),
                       static_cast<std::uint8_t>(0x60 + i), static_cast<std::uint8_t>(0x70 + i)}});
    ASSERT_EQ(register_colour_items(11, more.data()), 17);
    apply_colour_map();
    // Some text in several items around the screen.
    for (int row = 0; row < 25; row += 3) {
      set_colour_item(static_cast<std::uint8_t>(row));
      set_position(0, row);
      put_string("Kesmo colour test line");
    }
    set_colour_item(0);
    set_position(5, 5);
    install_colour_editor();
    clear_settings_changed();
    frames.clear();
  }
  void TearDown() override {
    test::sim().set_wait_hook(nullptr);
    set_hot_key_action(nullptr);
  }

  // On each wait: note the frame, then type the next key of the script (0
  // types nothing at that wait).
  void script(std::vector<KeyCode> keys, std::uint32_t advance = 0) {
    pending = std::move(keys);
    next = 0;
    test::sim().set_wait_hook([this, advance] {
      Frame f;
      f.cells = test::sim().cells();
      f.cursor_column = test::sim().cursor_column();
      f.cursor_row = test::sim().cursor_row();
      f.set = select_colour_set(-1);
      f.item0 = colour_map_entry(0);
      frames.push_back(f);
      test::sim().advance(advance);
      if (next < pending.size()) {
        if (pending[next] != 0) test::sim().queue_key(pending[next]);
        ++next;
      } else if (frames.size() > 10'000) {
        ADD_FAILURE() << "the editor is still waiting";
        test::sim().queue_key(KEY_ESC);
      }
    });
  }

  int run(std::vector<KeyCode> keys, std::uint32_t advance = 0) {
    script(std::move(keys), advance);
    const int result = run_colour_editor();
    EXPECT_EQ(next, pending.size()) << "keys left over";
    return result;
  }

  // Puts an item under the pointer's start place (the centre).
  static void item_at_centre(std::uint8_t item) {
    set_position(40, 12);
    put_item_cell(static_cast<std::uint16_t>(item << 8 | '#'));
  }

  static std::uint8_t shown_attr(int column, int row) {
    refresh_screen();
    return test::sim().attr_at(column, row);
  }

  std::vector<KeyCode> pending;
  std::size_t next = 0;
  std::vector<Frame> frames;
};

TEST_F(ColourEditor, KeysChangeTheItemUnderThePointerInTheCurrentSet) {
  struct Case {
    KeyCode key;
    std::uint8_t before, after;
  };
  const Case cases[] = {
      {F8, 0x1F, 0x10},   // character colour 15 wraps to 0
      {F7, 0x10, 0x1F},
      {F10, 0xF0, 0x00},  // bits 4 to 7 count together
      {F9, 0x0E, 0xFE},
      {'r', 0x1E, 0xE1},  // halves exchanged, intensity and blink with them
      {'f', 0x1E, 0x69},  // colours exchanged, bits 3 and 7 stay
      {'F', 0x1E, 0x69},  // folded to lower case
      {'l', 0x1E, 0x16},
      {'i', 0x1E, 0x9E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetUp();
    set_colour_attribute(5, SET_COLOR, c.before);
    select_colour_set(SET_COLOR);
    apply_colour_map();
    item_at_centre(5);
    EXPECT_EQ(run({c.key, KEY_ENTER}), 1);
    EXPECT_EQ(colour_attribute(5, SET_COLOR), c.after);
    EXPECT_EQ(colour_map_entry(5), c.after);
    EXPECT_EQ(colour_attribute(5, SET_BLACK_WHITE), 0x63);  // other sets alone
    EXPECT_EQ(colour_attribute(5, SET_PSYCHEDELIC), 0x56);
    EXPECT_EQ(colour_attribute(4, SET_COLOR), 0x30);        // other items alone
    EXPECT_EQ(shown_attr(40, 12), c.after);
    // While the editor ran, the change showed at once.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].attr(40, 12) & 0x77, ~c.after & 0x77);  // under the pointer: inverted
  }
}

TEST_F(ColourEditor, BorderKeysChangeTheBorderItemsBackground) {
  item_at_centre(5);
  EXPECT_EQ(run({F6, F6, F5, KEY_ENTER}), 1);
  EXPECT_EQ(colour_attribute(0, SET_COLOR), 0x2F);
  EXPECT_EQ(colour_attribute(5, SET_COLOR), 0x3E);
  refresh_screen();
  EXPECT_EQ(test::sim().border(), 2);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[2].item0, 0x3F);
}

TEST_F(ColourEditor, EnterKeepsTheChangesAndMarksThemForSaving) {
  EXPECT_EQ(run({F8, KEY_ENTER}), 1);
  EXPECT_TRUE(settings_changed());
  EXPECT_EQ(colour_attribute(0, SET_COLOR), 0x10);
  // The window is gone and what it covered is back, in the new colours.
  refresh_screen();
  EXPECT_EQ(test::sim().char_at(50, 17), ' ');
  EXPECT_EQ(test::sim().attr_at(50, 17), 0x10);
  EXPECT_EQ(test::sim().attr_at(3, 0), 0x10);  // "Kesmo" on row 0, item 0

  // The next save writes them.
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  write_colours(out);
  std::rewind(out);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_STREQ(line, "0007 0016 0015 0233 \r\n");
  std::fclose(out);
}

TEST_F(ColourEditor, EscPutsEverythingBack) {
  item_at_centre(20);
  set_position(5, 5);
  hide_cursor();
  const CursorState cursor = cursor_state();
  set_colour_item(3);
  refresh_screen();
  const auto screen = test::sim().cells();
  const int border = test::sim().border();
  const Colours before = colours_now();

  EXPECT_EQ(run({F8, KEY_RIGHT, F10, ' ', 'r', F3, '@', KEY_DOWN, F6, 's', 'l', F4, 'c', 'i', KEY_ESC}), -1);
  EXPECT_FALSE(settings_changed());
  EXPECT_EQ(colours_now(), before);
  refresh_screen();
  EXPECT_EQ(test::sim().cells(), screen);
  EXPECT_EQ(test::sim().border(), border);
  EXPECT_EQ(cursor_state(), cursor);
  EXPECT_EQ(current_colour_item(), 3);
  EXPECT_EQ(current_attribute(), colour_map_entry(3));
  EXPECT_EQ(write_step(), 1);
  EXPECT_EQ(set_box_flags(-1), BOX_DEFAULT_FLAGS);
  EXPECT_EQ(set_hot_key(-1), KEY_ALT_F10);

  // The changes did show while the editor ran.
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[2].attr(40, 12), 0x54);  // item 20 was 0x53
}

TEST_F(ColourEditor, CtrlCAndBreakAlsoThrowTheChangesAway) {
  for (KeyCode leave : {KEY_CTRL_C, KEY_BREAK}) {
    SCOPED_TRACE(leave);
    SetUp();
    const Colours before = colours_now();
    EXPECT_EQ(run({F8, 'p', leave}), -1);
    EXPECT_EQ(colours_now(), before);
  }
}

// Leaving the program from inside the editor (Alt+X, Ctrl+C) must not save
// colours that were never kept: the colours go back first.
Colours colours_when_leaving;
void note_colours_when_leaving(KeyCode) {
  abandon_colour_editing();
  colours_when_leaving = colours_now();
}

TEST_F(ColourEditor, LeavingTheProgramFromInsideThrowsTheChangesAwayFirst) {
  const Colours before = colours_now();
  abandon_colour_editing();  // not open: nothing
  EXPECT_EQ(colours_now(), before);
  set_leave_action(note_colours_when_leaving);
  // The action here returns, so the editor reads on to its Esc.
  EXPECT_EQ(run({F8, 'p', F9, KEY_ALT_X, KEY_ESC}), -1);
  set_leave_action(nullptr);
  EXPECT_EQ(colours_when_leaving, before);
}

TEST_F(ColourEditor, CtrlRUndoesAndGoesOn) {
  const Colours before = colours_now();
  EXPECT_EQ(run({F8, 'm', F3, KEY_CTRL_R, KEY_ENTER}), 1);
  EXPECT_EQ(colours_now(), before);
  EXPECT_TRUE(settings_changed());
}

TEST_F(ColourEditor, TheHotKeyOpensItAndInsideTogglesTheWindowSize) {
  script({KEY_ALT_F10, KEY_ALT_F10, KEY_ENTER});
  // The editor opens from any wait for a key: here a peek.
  test::sim().queue_key(KEY_ALT_F10);
  EXPECT_EQ(peek_key(), 0);  // the caller sees no key
  EXPECT_EQ(next, pending.size());
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_TRUE(settings_changed());

  // Large, below and right of the pointer at the centre.
  EXPECT_EQ(frames[0].text(34, 14, 37), " Point and change the COLOR  colors. ");
  EXPECT_EQ(frames[0].text(34, 15, 35), "ESC           Quit; forget changes.");
  EXPECT_EQ(frames[0].text(35, 22, 16), "***Character****");
  EXPECT_EQ(frames[0].text(53, 22, 16), "***Background***");
  // Small, at the same corner.
  EXPECT_EQ(frames[1].text(34, 14, 11), "Color C   0");
  EXPECT_EQ(frames[1].text(34, 15, 10), "ESC - Quit");
  EXPECT_EQ(frames[1].text(34, 16, 8), "\x11\xC4\xD9 - OK");
  EXPECT_NE(frames[1].text(35, 22, 16), "***Character****");
  // Large again.
  EXPECT_EQ(frames[2].text(34, 14, 37), " Point and change the COLOR  colors. ");
  EXPECT_EQ(set_hot_key(-1), KEY_ALT_F10);
}

TEST_F(ColourEditor, ItDoesNotOpenInsideItself) {
  int inner = -2;
  test::sim().set_wait_hook([&inner] {
    if (inner == -2) {
      inner = run_colour_editor();
      test::sim().queue_key(KEY_ENTER);
    }
  });
  EXPECT_EQ(run_colour_editor(), 1);
  EXPECT_EQ(inner, 0);
}

TEST_F(ColourEditor, PointerMovesWrapAndTheWindowKeepsAwayFromIt) {
  struct Step {
    KeyCode key;
    int column, row;
  };
  const Step steps[] = {
      {KEY_RIGHT, 41, 12}, {KEY_HOME, 0, 12},      {KEY_HOME, 0, 0},     {KEY_UP, 0, 24},
      {KEY_LEFT, 79, 24},  {KEY_PGUP, 79, 0},      {KEY_PGUP, 0, 0},     {KEY_END, 79, 0},
      {KEY_END, 79, 24},   {KEY_SHIFT_TAB, 71, 24}, {KEY_TAB, 79, 24},   {KEY_TAB, 7, 24},
      {KEY_PGDN, 79, 24},  {'8', 79, 23},          {KEY_DOWN, 79, 24},   {KEY_CTRL_X, 79, 0},
      {KEY_CTRL_S, 78, 0}, {KEY_CTRL_D, 79, 0},     {KEY_CTRL_E, 79, 24}, {'4', 78, 24},
      {'7', 0, 24},        {'9', 0, 0},            {'3', 0, 24},         {'1', 79, 24},
      {KEY_CTRL_A, 0, 24}, {KEY_CTRL_F, 79, 24},    {'2', 79, 0},         {'6', 0, 0},
  };
  std::vector<KeyCode> keys;
  for (const Step& s : steps) keys.push_back(s.key);
  keys.push_back(KEY_ENTER);
  EXPECT_EQ(run(keys), 1);
  ASSERT_EQ(frames.size(), std::size(steps) + 1);

  // The pointer at the start: the cursor on it, its colours inverted and the
  // character intensity set against the blink bit.
  EXPECT_EQ(frames[0].cursor_column, 40);
  EXPECT_EQ(frames[0].cursor_row, 12);
  EXPECT_EQ(frames[0].attr(40, 12), 0x68);  // item 0 is 0x1F
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i + 1].cursor_column, steps[i].column);
    EXPECT_EQ(frames[i + 1].cursor_row, steps[i].row);
  }
  // Pointer in the right half: the window on the left; in the lower half: at the top.
  EXPECT_EQ(frames[1].text(3, 14, 22), " Point and change the ");
  EXPECT_EQ(frames[4].text(34, 2, 22), " Point and change the ");

  // The pointer stays where it was for the next time.
  frames.clear();
  EXPECT_EQ(run({KEY_ESC}), -1);
  EXPECT_EQ(frames[0].cursor_column, 0);
  EXPECT_EQ(frames[0].cursor_row, 0);
}

TEST_F(ColourEditor, TheWindowFollowsTheItemUnderThePointerAndShowsItsColours) {
  set_colour_attribute(6, SET_COLOR, 0x5A);
  select_colour_set(SET_COLOR);
  apply_colour_map();
  set_position(41, 12);
  put_item_cell(6 << 8 | '#');
  EXPECT_EQ(run({KEY_ALT_F10, KEY_RIGHT, KEY_ALT_F10, KEY_ENTER}), 1);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1].text(34, 14, 11), "Color C   0");
  EXPECT_EQ(frames[2].text(34, 14, 11), "Color C   6");
  EXPECT_EQ(frames[2].attr(35, 15), 0x5A);  // drawn in the item's colours
  // Large, for the pointer now right of the middle: on the left.
  const Frame& f = frames[3];
  EXPECT_EQ(f.text(3, 14, 22), " Point and change the ");
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(f.attr(1 + 3 + k, 22), 0x50 | k) << k;
    EXPECT_EQ(f.attr(1 + 21 + k, 22), (k << 4) | 0x0A) << k;
  }
  // Arrows on the bottom edge under the item's own two colours.
  EXPECT_EQ(f.text(1 + 3 + 0xA, 23, 1), "\x18");
  EXPECT_EQ(f.text(1 + 21 + 0x5, 23, 1), "\x18");
  EXPECT_NE(f.text(1 + 3 + 0x9, 23, 1), "\x18");
}

TEST_F(ColourEditor, ArrowsFollowTheColourChanges) {
  item_at_centre(5);  // 0x3E
  EXPECT_EQ(run({F8, F10, KEY_ENTER}), 1);
  ASSERT_EQ(frames.size(), 3u);
  const int left = 32, bottom = 23;
  EXPECT_EQ(frames[0].text(left + 3 + 0xE, bottom, 1), "\x18");
  EXPECT_EQ(frames[1].text(left + 3 + 0xF, bottom, 1), "\x18");
  EXPECT_NE(frames[1].text(left + 3 + 0xE, bottom, 1), "\x18");  // the old arrow is gone
  EXPECT_EQ(frames[2].text(left + 21 + 0x4, bottom, 1), "\x18");
  EXPECT_NE(frames[2].text(left + 21 + 0x3, bottom, 1), "\x18");
}

TEST_F(ColourEditor, SetKeysSwitchAndCopySets) {
  EXPECT_EQ(run({' ', ' ', ' ', 'P', 'c', 's', KEY_ENTER}), 1);
  ASSERT_EQ(frames.size(), 7u);
  const int expected_sets[] = {SET_COLOR, SET_MONOCHROME, SET_PSYCHEDELIC, SET_BLACK_WHITE,
                               SET_PSYCHEDELIC, SET_COLOR, SET_PSYCHEDELIC};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(frames[i].set, expected_sets[i]) << i;
  EXPECT_EQ(frames[1].text(34, 14, 42), " Point and change the MONOCHROME  colors. ");
  EXPECT_EQ(frames[1].item0, 0x0F);
  EXPECT_EQ(frames[2].item0, 0xE9);
  EXPECT_EQ(frames[3].item0, 0x07);
  for (int item = 0; item < 256; ++item)
    EXPECT_EQ(colour_attribute(item, SET_PSYCHEDELIC), colour_attribute(item, SET_COLOR)) << item;
  EXPECT_EQ(select_colour_set(-1), SET_PSYCHEDELIC);
}

TEST_F(ColourEditor, F3AndF4RotateTheCurrentSetThroughTheItems) {
  ASSERT_EQ(colour_item_count(), 28);
  const Colours before = colours_now();
  EXPECT_EQ(run({F3, KEY_ENTER}), 1);
  EXPECT_EQ(colour_attribute(0, SET_COLOR), before.table[27][SET_COLOR]);
  for (int item = 1; item < 28; ++item)
    EXPECT_EQ(colour_attribute(item, SET_COLOR), before.table[item - 1][SET_COLOR]) << item;
  EXPECT_EQ(colour_attribute(0, SET_MONOCHROME), before.table[0][SET_MONOCHROME]);
  EXPECT_EQ(colour_map_entry(0), before.table[27][SET_COLOR]);

  EXPECT_EQ(run({F4, F4, KEY_ENTER}), 1);
  EXPECT_EQ(colour_attribute(27, SET_COLOR), before.table[0][SET_COLOR]);
  for (int item = 0; item < 27; ++item)
    EXPECT_EQ(colour_attribute(item, SET_COLOR), before.table[item + 1][SET_COLOR]) << item;
}

TEST_F(ColourEditor, RandomPsychedelicColoursAreAlwaysReadable) {
  randomise_psychedelic();
  std::multiset<int> values;
  for (int item = 0; item < 256; ++item) {
    const int a = colour_attribute(item, SET_PSYCHEDELIC);
    EXPECT_NE(a & 0x0F, a >> 4) << item;
    if (item < 240) values.insert(a);
  }
  // The first 240 entries hold every attribute with two different colours once.
  EXPECT_EQ(values.size(), 240u);
  EXPECT_EQ(std::set<int>(values.begin(), values.end()).size(), 240u);
  // The rest start counting again and were not shuffled (M = 240 for 28 items).
  EXPECT_EQ(colour_attribute(240, SET_PSYCHEDELIC), 0x01);
  EXPECT_EQ(colour_attribute(255, SET_PSYCHEDELIC), 0x10);
  // Shuffled: not the plain counting order.
  int in_order = 0;
  for (int item = 0; item < 16; ++item) in_order += colour_attribute(item, SET_PSYCHEDELIC) == item + 1;
  EXPECT_LT(in_order, 16);

  // "@" does it and shows the set.
  EXPECT_EQ(run({'@', KEY_ENTER}), 1);
  EXPECT_EQ(select_colour_set(-1), SET_PSYCHEDELIC);
  for (int item = 0; item < 28; ++item)
    EXPECT_EQ(colour_map_entry(static_cast<std::uint8_t>(item)), colour_attribute(item, SET_PSYCHEDELIC));
}

TEST_F(ColourEditor, ThePsychedelicShowRunsAtItsPaceUntilAKeyWhichIsDropped) {
  // Each wait lets a whole step's time pass.
  EXPECT_EQ(run({'!', 0, 0, KEY_RIGHT, KEY_ENTER}, 500'000), 1);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[1].set, SET_PSYCHEDELIC);
  EXPECT_NE(frames[1].item0, frames[2].item0);
  EXPECT_NE(frames[2].item0, frames[3].item0);
  // The key that ended the show did not move the pointer.
  EXPECT_EQ(frames[4].cursor_column, 40);
  EXPECT_EQ(frames[4].cursor_row, 12);
  EXPECT_EQ(select_colour_set(-1), SET_PSYCHEDELIC);

  // Without time passing, the colours stay between waits: no busy redrawing.
  frames.clear();
  EXPECT_EQ(run({'!', 0, 0, KEY_RIGHT, KEY_ESC}, 0), -1);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[1].item0, frames[2].item0);
  EXPECT_EQ(frames[2].item0, frames[3].item0);
}

TEST_F(ColourEditor, BuiltInHelpHasTwoPages) {
  EXPECT_EQ(run({KEY_F1, KEY_F1, 'h', KEY_ESC, KEY_ENTER}), 1);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[1].text(4, 2, 72),
            "     This program displays 28  differently colored items on the  screen.");
  EXPECT_EQ(frames[1].text(4, 1, 54), " Press  ESC  to continue or press  F1  for more help. ");
  EXPECT_EQ(frames[2].text(4, 2, 25), "     Here are other keys:");
  EXPECT_EQ(frames[2].text(4, 16, 57), "!         Show people why you really bought this program.");
  EXPECT_EQ(frames[3].text(4, 2, 26), frames[1].text(4, 2, 26));
  // ESC left the help, not the editor, whose window is back.
  EXPECT_EQ(frames[4].text(34, 14, 37), " Point and change the COLOR  colors. ");
  EXPECT_EQ(frames[4].text(4, 2, 10), frames[0].text(4, 2, 10));
}

// A help file without the "colorize" topic: the built-in pages still, not
// some other topic of the file.
TEST_F(ColourEditor, WithoutItsTopicTheBuiltInHelpShows) {
  test::ScratchDir dir;
  test::write_file("OTHER.HLP", "@n optionsys\n@do Options \n@t\nOptions text\n@end\n"
                                "@n kphelp\n@dk General \n@t\nGeneral text\n@end\n");
  ASSERT_TRUE(help_open("OTHER.HLP"));
  set_help_available(true);
  const int result = run({KEY_F1, KEY_ESC, KEY_ENTER});
  set_help_available(false);
  help_close();
  EXPECT_EQ(result, 1);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[1].text(4, 1, 54), " Press  ESC  to continue or press  F1  for more help. ");
}

TEST_F(ColourEditor, ShortOfMemoryTheSmallWindowIsTried) {
  // Enough for the small window's save buffer, not for the large one's.
  test::sim().set_free_memory(static_cast<std::uint32_t>(box_save_size(15, 4) + 10));
  EXPECT_EQ(run({KEY_ENTER}), 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].text(34, 14, 11), "Color C   0");

  // With none at all the editor still works, without a window.
  test::sim().set_free_memory(0);
  frames.clear();
  EXPECT_EQ(run({F8, KEY_ENTER}), 1);
  EXPECT_EQ(colour_attribute(0, SET_COLOR), 0x10);
}

// --- the colour record ---

class ColourRecord : public ColourEditor {
 protected:
  static std::FILE* file_with(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
  }
  static std::string written() {
    std::FILE* f = std::tmpfile();
    write_colours(f);
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    std::fclose(f);
    return out;
  }
  static bool read(const std::string& text) {
    std::FILE* f = file_with(text);
    bool ok = true;
    read_colours(ok, f);
    std::fclose(f);
    return ok;
  }
};

TEST_F(ColourRecord, WrittenAndReadBack) {
  const std::string text = written();
  EXPECT_EQ(text.substr(0, 40), "Colorizer:\r\n28\r\n0007 0031 0015 0233 \r\n00");
  EXPECT_NE(text.find("\r\n0064 0080 0096 0112 \r\n"), std::string::npos);  // item 17
  EXPECT_EQ(text.substr(text.size() - 9), "1 0 241\r\n");
  const Colours saved = colours_now();

  set_colour_attribute(3, SET_COLOR, 0x44);
  set_colour_attribute(27, SET_PSYCHEDELIC, 0x12);
  select_colour_set(SET_MONOCHROME);
  set_border_item(4);
  set_hot_key(0);
  apply_colour_map();
  // A blank line and the end of the previous record's line come first in a file.
  ASSERT_TRUE(read(" \r\n\r\n" + text + "110 121\r\n"));
  EXPECT_EQ(colour_attribute(3, SET_COLOR), 0x44);  // held, not applied
  EXPECT_EQ(set_hot_key(-1), 0);

  apply_colours();
  EXPECT_EQ(colours_now(), saved);
  EXPECT_EQ(set_border_item(-1), 0);
  EXPECT_EQ(set_hot_key(-1), KEY_ALT_F10);
  EXPECT_EQ(shown_attr(3, 0), 0x1F);  // repainted
  // Released: a second apply does nothing.
  set_colour_attribute(3, SET_COLOR, 0x44);
  apply_colours();
  EXPECT_EQ(colour_attribute(3, SET_COLOR), 0x44);
}

TEST_F(ColourRecord, BadRecordsAreRefusedAndNothingIsHeld) {
  const std::string good = written();
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  const std::string last_line = "1 0 241\r\n";
  const std::string bad[] = {
      replaced("Colorizer:\r\n28", "Colorizer:\r\n27"),       // another number of items
      replaced("Colorizer:", "Colourizer:"),
      replaced("Colorizer:", "Colorizer: and much more text"),
      replaced("0007 0031", "0007 0256"),                     // not an attribute
      replaced(last_line, "4 0 241\r\n"),                    // no such set
      replaced(last_line, "1 28 241\r\n"),                   // no such item
      replaced(last_line, "1 0 40000\r\n"),
      good.substr(0, good.size() - 10),                       // cut short
      "",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_FALSE(read(text + "\r\n110\r\n"));
    const Colours before = colours_now();
    apply_colours();  // nothing held
    EXPECT_EQ(colours_now(), before);
  }

  // Colours already held: a second record is refused.
  ASSERT_TRUE(read(good + "0\r\n"));
  EXPECT_FALSE(read(good + "0\r\n"));
  forget_held_colours();
  EXPECT_TRUE(read(good + "0\r\n"));

  // A reader that failed before does nothing.
  std::FILE* f = file_with(good + "0\r\n");
  bool ok = false;
  read_colours(ok, f);
  std::fclose(f);
  EXPECT_FALSE(ok);
}

TEST_F(ColourRecord, ShortOfMemoryTheRecordIsBad) {
  const std::string good = written();
  test::sim().set_free_memory(100);  // fewer than 4 x 28 bytes
  EXPECT_FALSE(read(good + "0\r\n"));
}

}  // namespace
}  // namespace kesmo
