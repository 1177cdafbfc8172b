/*
 * Checks how text with embedded colour escapes is written, the text and message boxes that show
 * such text, and lines centred in a row. The tests run on the simulated machine from a screen
 * filled with dots, write into the screen buffer, and read characters, attributes and colour items
 * back cell by cell. Escapes pick items relative to BASE, so the colour map entries set by the
 * fixture decide the expected attributes. Position, current item and box settings are shared state
 * that outlives a call, so the fixture puts them in a known state first.
 */
#include "ui/attributed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_rows.h"
#include "support/sim.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

constexpr std::uint8_t BASE = 100;
constexpr std::uint8_t TEXT_ITEM = 50;

// Reading moves the write position, so a test that wants to know where a write ended must call
// get_position before this. The attribute is in the high byte of the result, the character in the
// low byte.
std::uint16_t cell_at(int column, int row) {
  set_position(column, row);
  return read_cell();
}
std::uint8_t item_at(int column, int row) {
  set_position(column, row);
  return read_cell_item();
}


class AttributedText : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init();
    while (key_queued()) read_key_raw();
    // Without animation and tweets a box opens in one go, so the waits counted later come from
    // message_box alone.
    set_horizontal_explosion('n');
    set_vertical_explosion('n');
    set_boxes_tweeting('n');
    set_box_style(1);
    set_colour_map_entry(TEXT_ITEM, 0x17);  // white on blue
    // The low half of an attribute is the character colour, the high half the background: 0x04
    // offers foreground 4 to an f escape, 0x70 offers background 7 to a b escape.
    set_colour_map_entry(BASE + 1, 0x1E);
    set_colour_map_entry(BASE + 2, 0x70);
    set_colour_map_entry(BASE + 3, 0x04);
    set_colour_map_entry(BASE + 4, 0x01);
    set_colour_map_entry(BASE + 5, 0x4F);
    set_colour_map_entry(51, 0x07);         // light grey on black
    set_colour_map_entry(BASE + 6, 0x00);   // black on black
    set_colour_item(7);
    fill_rect(0, 0, 79, 24, 0x0700 | '.');
    refresh_screen();
  }
  void TearDown() override {
    set_horizontal_explosion('c');
    set_vertical_explosion('c');
    set_box_style(2);
    test::sim().set_wait_hook(nullptr);
    while (key_queued()) read_key_raw();
    test::sim().reset();
  }
};

// One 0xFF selects the item BASE plus the next byte; two lead to r, f or b, which change the
// attribute but keep the item. From 0x17, f with code 3 takes foreground 4 and gives 0x14, while r
// swaps the halves to 0x71. If both colours come out equal the foreground turns bright, so 0x77
// becomes 0x7F. The literals are split before f and b because a hex escape would take those
// letters as further digits.
TEST_F(AttributedText, EveryEscapeGivesItsColours) {
  struct Case {
    const char* text;
    std::uint8_t start_item;
    std::uint8_t attribute;  // of the X written last
    std::uint8_t item;
  } const cases[] = {
      {"X", TEXT_ITEM, 0x17, TEXT_ITEM},
      {"\xFF\x01X", TEXT_ITEM, 0x1E, BASE + 1},
      {"\xFF\xFFrX", TEXT_ITEM, 0x71, TEXT_ITEM},
      {"\xFF\xFF" "f\x03X", TEXT_ITEM, 0x14, TEXT_ITEM},
      {"\xFF\xFF" "f\x04X", TEXT_ITEM, 0x19, TEXT_ITEM},       // blue on blue: bright blue
      {"\xFF\xFF" "f\x06X", 51, 0x08, 51},                     // black on black: dark grey
      {"\xFF\xFF" "b\x02X", TEXT_ITEM, 0x7F, TEXT_ITEM},       // white on grey: bright
      {"\xFF\xFF" "b\x01X", TEXT_ITEM, 0x17, TEXT_ITEM},
      {"\xFF\xFF\x05X", TEXT_ITEM, 0x4F, BASE + 5},           // any other code: an item
      // f then b: the background of the second item, the foreground of the
      // current item, not of the first.
      {"\xFF\xFF" "f\x03\xFF\xFF" "b\x05X", TEXT_ITEM, 0x47, TEXT_ITEM},
      // r works on the attribute an escape set.
      {"\xFF\xFF" "f\x03\xFF\xFFrX", TEXT_ITEM, 0x41, TEXT_ITEM},
      // An item escape after an attribute escape starts over from the map.
      {"\xFF\xFFr\xFF\x01X", TEXT_ITEM, 0x1E, BASE + 1},
  };
  for (const Case& c : cases) {
    set_colour_item(c.start_item);
    set_position(0, 0);
    write_attributed(c.text, BASE);
    int column, row;
    get_position(column, row);
    ASSERT_EQ(row, 0);
    ASSERT_GE(column, 1);
    // X is the last character written, so it stands one column before the position the write left
    // behind.
    EXPECT_EQ(cell_at(column - 1, 0), (c.attribute << 8) | 'X') << std::string(c.text).size();
    EXPECT_EQ(item_at(column - 1, 0), c.item) << std::string(c.text).size();
  }
}

// An unfinished escape writes nothing: the position stops at column 2, behind "ab", and the dots
// after it survive.
TEST_F(AttributedText, TextsCutInsideAnEscapeEnd) {
  const char* cut[] = {"ab\xFF", "ab\xFF\xFF", "ab\xFF\xFF" "f", "ab\xFF\xFF" "b"};
  for (const char* text : cut) {
    set_colour_item(TEXT_ITEM);
    set_position(0, 1);
    write_attributed(text, BASE);
    int column, row;
    get_position(column, row);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(test::buffer_row(1, 0, 3), "ab..");
  }
}

TEST_F(AttributedText, TextBoxWritesEachLineWhereThePreviousColoursEnded) {
  const char* lines[] = {"One \xFF\x01two", "three", "\xFF\x02" "four", nullptr};
  SaveBuffer box = open_text_box(10, 5, 30, 10, lines, "T", BASE, TEXT_ITEM);
  ASSERT_TRUE(box);
  EXPECT_EQ(test::buffer_row(5, 10, 30), "\xDA\xB4T\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(test::buffer_row(6, 10, 30), "\xB3 One two           \xB3");
  EXPECT_EQ(test::buffer_row(7, 10, 30), "\xB3 three             \xB3");
  EXPECT_EQ(test::buffer_row(8, 10, 30), "\xB3 four              \xB3");
  EXPECT_EQ(test::buffer_row(9, 10, 30), "\xB3                   \xB3");
  EXPECT_EQ(item_at(12, 6), TEXT_ITEM);
  // Text starts two columns inside the box edge, at 12. "One " fills 12 to 15, so the item chosen
  // by the escape first shows at 16.
  EXPECT_EQ(item_at(16, 6), BASE + 1);
  EXPECT_EQ(item_at(12, 7), BASE + 1);  // carried over from the line before
  EXPECT_EQ(cell_at(12, 8), 0x7000 | 'f');
  EXPECT_EQ(item_at(10, 5), TEXT_ITEM);  // the box in its own item
  close_box(10, 5, 30, 10, std::move(box));
  EXPECT_EQ(test::buffer_row(6, 10, 30), std::string(21, '.'));
}

TEST_F(AttributedText, MessageBoxWaitsForAKeyAndLeavesEverythingAsItWas) {
  const char* lines[] = {"Press a key", nullptr};
  set_colour_item(TEXT_ITEM);
  // Set after the item, this attribute differs from the 0x17 the map holds for TEXT_ITEM, so
  // restoring the item alone would not bring it back.
  set_attribute(0x5A);
  set_position(3, 4);
  set_block_cursor();
  const CursorState cursor = cursor_state();
  auto& m = test::sim();
  std::string shown;
  // The key arrives only on the fifth wait, which proves that the box keeps waiting and does not
  // return early. The characters come from the simulated display and not from the buffer, so they
  // also show that the box was refreshed onto it.
  m.set_wait_hook([&] {
    if (m.waits() == 5) {
      for (int column = 22; column < 33; ++column) shown += static_cast<char>(m.char_at(column, 6));
      m.queue_key(KEY_ENTER);
    }
  });
  EXPECT_EQ(message_box(20, 5, 40, 7, lines, nullptr, BASE, TEXT_ITEM), KEY_ENTER);
  EXPECT_EQ(m.waits(), 5u);
  EXPECT_EQ(shown, "Press a key");  // the box was on the display while it waited
  EXPECT_EQ(cursor_state(), cursor);
  EXPECT_EQ(current_colour_item(), TEXT_ITEM);
  EXPECT_EQ(current_attribute(), 0x5A);
  EXPECT_EQ(test::buffer_row(6, 18, 42), std::string(25, '.'));
}

TEST_F(AttributedText, MessageBoxAnswersEscAndShiftEscLeavesEscapeAll) {
  const char* lines[] = {"x", nullptr};
  auto& m = test::sim();
  m.queue_key(KEY_ESC);
  EXPECT_EQ(message_box(20, 5, 40, 7, lines, nullptr, BASE, TEXT_ITEM), KEY_ESC);
  EXPECT_FALSE(key_queued());
  // With Shift held the answer is still KEY_ESC, but KEY_ESCAPE_ALL stays queued for whoever reads
  // next.
  m.hold(SHIFT_RIGHT);
  m.queue_key(KEY_ESC);
  EXPECT_EQ(message_box(20, 5, 40, 7, lines, nullptr, BASE, TEXT_ITEM), KEY_ESC);
  EXPECT_EQ(peek_key(), KEY_ESCAPE_ALL);
  EXPECT_EQ(read_key_raw(), KEY_ESCAPE_ALL);
}

TEST_F(AttributedText, NoMemoryNoBoxNoWait) {
  const char* lines[] = {"x", nullptr};
  // Ten bytes are too few to save the cells under the box, so nothing is drawn, and message_box
  // answers 0 without waiting.
  test::sim().set_free_memory(10);
  set_colour_item(TEXT_ITEM);
  EXPECT_FALSE(open_text_box(20, 5, 40, 7, lines, nullptr, BASE, 7));
  EXPECT_EQ(message_box(20, 5, 40, 7, lines, nullptr, BASE, 7), 0);
  EXPECT_EQ(test::sim().waits(), 0u);
  EXPECT_EQ(test::buffer_row(6, 18, 42), std::string(25, '.'));
}

TEST_F(AttributedText, CentredLinesFillTheRow) {
  struct Case {
    std::string text;
    // Half of the free columns, rounded down, so an odd blank goes to the right: for "abc", 77 / 2
    // gives 38 on the left and 39 on the right.
    int left_blanks;
  } const cases[] = {
      {std::string(80, 'a'), 0},
      {std::string(79, 'b'), 0},
      {"ab", 39},
      {"abc", 38},
      {"", 40},
      {std::string(85, 'c'), 0},  // cut to the row
  };
  set_position(5, 5);
  set_colour_item(TEXT_ITEM);
  for (const Case& c : cases) {
    centred_line(24, c.text.c_str());
    const int length = static_cast<int>(std::min<std::size_t>(c.text.size(), 80));
    const std::string expected =
        std::string(c.left_blanks, ' ') + c.text.substr(0, length) + std::string(80 - c.left_blanks - length, ' ');
    EXPECT_EQ(test::buffer_row(24, 0, 79), expected) << c.text.size();
    EXPECT_EQ(item_at(0, 24), TEXT_ITEM);
    EXPECT_EQ(test::buffer_row(23, 0, 1), "..");  // nothing spills into another row
    set_position(5, 5);
  }
  int column, row;
  set_position(6, 6);
  centred_line(24, "x");
  get_cursor(column, row);
  EXPECT_EQ(column, 6);  // the visible cursor stays
  EXPECT_EQ(row, 6);
}

TEST_F(AttributedText, CentredItemLineColoursEachCharacter) {
  // One item per character of the text; the blanks on both sides take the current item instead.
  const std::uint8_t items[] = {BASE + 1, BASE + 2, BASE + 5};
  set_colour_item(TEXT_ITEM);
  centred_item_line(24, "F1H", items);
  // (80 - 3) / 2 = 38 blanks on the left, 39 on the right.
  EXPECT_EQ(test::buffer_row(24, 36, 42), "  F1H  ");
  EXPECT_EQ(cell_at(37, 24), 0x1720);
  EXPECT_EQ(cell_at(38, 24), 0x1E00 | 'F');
  EXPECT_EQ(cell_at(39, 24), 0x7000 | '1');
  EXPECT_EQ(cell_at(40, 24), 0x4F00 | 'H');
  EXPECT_EQ(item_at(40, 24), BASE + 5);
  EXPECT_EQ(cell_at(41, 24), 0x1720);
  EXPECT_EQ(item_at(0, 24), TEXT_ITEM);
  EXPECT_EQ(item_at(79, 24), TEXT_ITEM);
  EXPECT_EQ(current_colour_item(), TEXT_ITEM);
  EXPECT_EQ(test::buffer_row(24, 0, 37), std::string(38, ' '));
  EXPECT_EQ(test::buffer_row(24, 41, 79), std::string(39, ' '));
}

}  // namespace
}  // namespace kesmo
