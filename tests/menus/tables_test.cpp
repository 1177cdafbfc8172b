#include "menus/tables.h"

#include <gtest/gtest.h>

#include <string>

#include "morse/code_table.h"
#include "morse/decoder.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "support/sim.h"

namespace kesmo {
namespace {

constexpr const char* F10_TITLE = " ESC continues or SPACE_BAR for next table ";
constexpr const char* MENU_TITLE = " Please press any key to Continue ";

class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init(false);
    start_colours(SET_COLOR, -1);
    decoder_to_start();
    hide_cursor();
    set_code_table_choice(CODE_TABLE_CLASSIC);  // the layout Kesmo always had
  }
  void TearDown() override {
    close_table();
    set_code_table_choice(CODE_TABLE_ITU);
  }

  // The screen buffer's character, read back through the video layer.
  static int char_at(int column, int row) {
    set_position(column, row);
    return read_cell() & 0xFF;
  }
  static int item_at(int column, int row) {
    set_position(column, row);
    return read_cell_item();
  }
  static std::string text_at(int column, int row, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(char_at(column + i, row));
    return text;
  }
};

TEST_F(TablesTest, CodeTableLayoutFollowsTheTitle) {
  int columns, rows;
  code_table_layout(52, 43, columns, rows);
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 13);
  code_table_layout(52, 34, columns, rows);
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(rows, 18);
}

TEST_F(TablesTest, CodeTableWithTheF10TitleIsCentredWhenTheCursorIsHidden) {
  show_table(TABLE_CODES, F10_TITLE);
  ASSERT_TRUE(table_is_open());
  const TableBox box = table_box();
  EXPECT_EQ(box.right - box.left + 1, 47);
  EXPECT_EQ(box.bottom - box.top + 1, 15);
  EXPECT_EQ(box.left, 16);
  EXPECT_EQ(box.top, 5);

  // Column by column: A first, N heads the second column (13 rows).
  EXPECT_EQ(char_at(box.left + 2, box.top + 1), 'A');
  EXPECT_EQ(item_at(box.left + 2, box.top + 1), 6);
  EXPECT_EQ(text_at(box.left + 3, box.top + 1, 8), " \x07-     ");
  EXPECT_EQ(item_at(box.left + 4, box.top + 1), 7);  // even row
  EXPECT_EQ(char_at(box.left + 2, box.top + 2), 'B');
  EXPECT_EQ(item_at(box.left + 4, box.top + 2), 8);  // odd row
  EXPECT_EQ(text_at(box.left + 3, box.top + 2, 8), " -\x07\x07\x07   ");
  EXPECT_EQ(char_at(box.left + 12, box.top + 1), 'N');
  // The 52nd character, Ü, ends the fourth column.
  EXPECT_EQ(char_at(box.left + 32, box.top + 13), 154);
}

TEST_F(TablesTest, CodeTableFromTheMenuKeepsAwayFromTheCursor) {
  show_cursor();
  set_position(0, 0);
  show_table(TABLE_CODES, MENU_TITLE);
  TableBox box = table_box();
  EXPECT_EQ(box.right - box.left + 1, 38);
  EXPECT_EQ(box.bottom - box.top + 1, 20);
  EXPECT_EQ(box.left, 79 - 38);
  EXPECT_EQ(box.top, 24 - 20);
  close_table();

  set_position(60, 20);
  show_table(TABLE_CODES, MENU_TITLE);
  box = table_box();
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.top, 1);
}

TEST_F(TablesTest, DitDahTableDrawsThePatternTree) {
  show_table(TABLE_DIT_DAH, F10_TITLE);
  const TableBox box = table_box();
  EXPECT_EQ(box.right - box.left + 1, 68);
  EXPECT_EQ(box.bottom - box.top + 1, 8);
  // One element: E at the middle of the left half, T of the right half.
  EXPECT_EQ(char_at(box.left + 17, box.top + 1), 'E');
  EXPECT_EQ(item_at(box.left + 17, box.top + 1), 9);
  EXPECT_EQ(char_at(box.left + 49, box.top + 1), 'T');
  EXPECT_EQ(item_at(box.left + 49, box.top + 1), 10);
  EXPECT_EQ(text_at(box.left + 2, box.top + 1, 8), " \x07 Dit \x07");
  EXPECT_EQ(text_at(box.left + 58, box.top + 1, 7), "- Dah -");
  // Two elements: I (..), A (.-), N (-.), M (--), 16 columns apart.
  EXPECT_EQ(text_at(box.left + 9, box.top + 2, 1), "I");
  EXPECT_EQ(char_at(box.left + 25, box.top + 2), 'A');
  EXPECT_EQ(char_at(box.left + 57, box.top + 2), 'M');
  // Six elements: one column each; ? is ..--.. (12), , is --..-- (51).
  EXPECT_EQ(char_at(box.left + 2 + 12, box.top + 6), '?');
  EXPECT_EQ(char_at(box.left + 2 + 51, box.top + 6), ',');
  EXPECT_EQ(char_at(box.left + 2, box.top + 6), ' ');  // six dots: no character
}

// With ITU the code table lists the prosigns by name after the characters,
// in columns wide enough for a name.
TEST_F(TablesTest, ItuCodeTableNamesTheProsigns) {
  set_code_table_choice(CODE_TABLE_ITU);
  show_table(TABLE_CODES, F10_TITLE);
  const TableBox box = table_box();
  // 60 characters and 6 prosigns: 4 columns of 17, each 13 wide.
  EXPECT_EQ(box.right - box.left + 1, 54);
  EXPECT_EQ(box.bottom - box.top + 1, 19);
  EXPECT_EQ(text_at(box.left + 2, box.top + 1, 13), "A    \x07-      ");
  EXPECT_EQ(char_at(box.left + 2, box.top + 2), 'B');
  EXPECT_EQ(item_at(box.left + 2, box.top + 1), 6);
  EXPECT_EQ(item_at(box.left + 8, box.top + 1), 7);
  // "=" (the 47th entry) and "+" after it, in the third column.
  EXPECT_EQ(text_at(box.left + 28, box.top + 13, 12), "=    -\x07\x07\x07-  ");
  EXPECT_EQ(text_at(box.left + 28, box.top + 14, 12), "+    \x07-\x07-\x07  ");
  // The last column: Ç, then AR AS BT KN SK SN.
  const int last = box.left + 2 + 3 * 13;
  EXPECT_EQ(text_at(last, box.top + 9, 12), "\x80    -\x07-\x07\x07  ");
  const char* names[] = {"<AR>", "<AS>", "<BT>", "<KN>", "<SK>", "<SN>"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(text_at(last, box.top + 10 + i, 4), names[i]);
  EXPECT_EQ(text_at(last, box.top + 14, 12), "<SK> \x07\x07\x07-\x07- ");
  EXPECT_EQ(text_at(last, box.top + 16, 12), std::string(12, ' '));
}

// With ITU the tree shows what is written for each pattern: AR, BT and KN
// as + = (, the prosigns without a character by their letters, and a row
// below says so.
TEST_F(TablesTest, ItuDitDahTableShowsProsigns) {
  set_code_table_choice(CODE_TABLE_ITU);
  show_table(TABLE_DIT_DAH, F10_TITLE);
  const TableBox box = table_box();
  EXPECT_EQ(box.bottom - box.top + 1, 9);
  const int row5 = box.top + 5, row6 = box.top + 6;
  EXPECT_EQ(char_at(box.left + 2 + 2 * 0b01010, row5), '+');  // .-.-.
  EXPECT_EQ(char_at(box.left + 2 + 2 * 0b10001, row5), '=');  // -...-
  EXPECT_EQ(char_at(box.left + 2 + 2 * 0b10110, row5), '(');  // -.--.
  EXPECT_EQ(text_at(box.left + 2 + 2 * 0b01000, row5, 2), "AS");
  EXPECT_EQ(text_at(box.left + 2 + 2 * 0b00010, row5, 2), "SN");
  EXPECT_EQ(text_at(box.left + 2 + 0b000101, row6, 2), "SK");  // over the empty ...--.
  EXPECT_EQ(char_at(box.left + 2 + 0b101101, row6), ')');
  EXPECT_EQ(char_at(box.left + 2 + 0b011010, row6), '@');
  EXPECT_EQ(char_at(box.left + 2 + 2 * 0b10100, row5), 0x80);  // Ç -.-..
  EXPECT_EQ(text_at(box.left + 2, box.top + 7, 9), "Prosigns:");
  // Nothing of the classic table's control codes.
  EXPECT_EQ(char_at(box.left + 2 + 4 * 0b1111 + 1, box.top + 4), ' ');
}

TEST_F(TablesTest, LongTitleWidensTheDitDahTable) {
  const std::string title(72, '=');
  show_table(TABLE_DIT_DAH, title.c_str());
  const TableBox box = table_box();
  EXPECT_EQ(box.right - box.left + 1, 72);
}

TEST_F(TablesTest, HistogramsBeforeAnyKeyingShowThePlaceholdersInTheLastBin) {
  show_table(TABLE_HISTOGRAM, F10_TITLE);
  const TableBox box = table_box();
  EXPECT_EQ(box.right - box.left + 1, 70);
  EXPECT_EQ(box.bottom - box.top + 1, 19);  // 30 placeholders: 15 rows of bars
  // The scales: how many a block stands for, and the time along each axis
  // from 0 to the last bin's (which holds every longer one too).
  EXPECT_EQ(text_at(box.left + 2, box.top + 1, 44), "How many: \xDB 2, \xDC 1 (the most in one bin: 30)");
  const auto last_ms = [](std::uint32_t width) {
    return std::to_string((31ull * width * 1000 + FINE_UNITS_PER_SECOND / 2) / FINE_UNITS_PER_SECOND) + "+";
  };
  const std::string marks_end = last_ms((dah_threshold() * 10) / 60 + 1);
  const std::string spaces_end = last_ms((word_gap_threshold() * 10) / 150 + 1);
  EXPECT_EQ(text_at(box.left + 2, box.bottom - 1, 32),
            "0         Marks in ms " + std::string(10 - marks_end.size(), ' ') + marks_end);
  EXPECT_EQ(text_at(box.left + 36, box.bottom - 1, 32),
            "0         Spaces in ms" + std::string(10 - spaces_end.size(), ' ') + spaces_end);
  // Bin 31 of the marks: 15 full blocks, nothing elsewhere.
  for (int row = box.bottom - 2; row > box.bottom - 17; --row) EXPECT_EQ(char_at(box.left + 33, row), 219) << row;
  EXPECT_EQ(char_at(box.left + 33, box.bottom - 17), ' ');
  EXPECT_EQ(item_at(box.left + 33, box.bottom - 2), 8);
  for (int bin = 0; bin < 31; ++bin) EXPECT_EQ(char_at(box.left + 2 + bin, box.bottom - 2), ' ') << bin;
  // The arrows of the thresholds at the sending speed: A and B at 1.7 dits
  // (bins 6 and 5 of their widths, a space bin being C / 15), C at 5.4
  // dits (bin 15).
  EXPECT_EQ(char_at(box.left + 8, box.bottom), 24);
  EXPECT_EQ(item_at(box.left + 8, box.bottom), 6);  // the border's own colour
  EXPECT_EQ(char_at(box.left + 36 + 5, box.bottom), 24);
  EXPECT_EQ(char_at(box.left + 36 + 15, box.bottom), 24);
}

TEST_F(TablesTest, FiveCountsShowTwoFullBlocksAndAHalfBlock) {
  // Five marks of 60,000 units with 60,000-unit spaces between them.
  auto& machine = test::sim();
  key_up(test::sim().now());
  for (int i = 0; i < 5; ++i) {
    machine.advance(60'000);
    key_down(test::sim().now());
    machine.advance(60'000);
    key_up(test::sim().now());
  }
  show_table(TABLE_HISTOGRAM, F10_TITLE);
  const TableBox box = table_box();
  const std::uint32_t width = (dah_threshold() * 10) / 60 + 1;
  const int bin = static_cast<int>((60'000 + width / 2) / width);
  const int column = box.left + 2 + bin;
  EXPECT_EQ(char_at(column, box.bottom - 2), 219);
  EXPECT_EQ(char_at(column, box.bottom - 3), 219);
  EXPECT_EQ(char_at(column, box.bottom - 4), 220);
  EXPECT_EQ(char_at(column, box.bottom - 5), ' ');
}

TEST_F(TablesTest, ClosingPutsBackScreenColourAndCursor) {
  set_colour_item(3);
  set_position(40, 12);
  put_string("under the table");
  show_cursor();
  set_position(5, 5);
  const CursorState before = cursor_state();
  show_table(TABLE_CODES, F10_TITLE);
  EXPECT_TRUE(cursor_hidden());
  EXPECT_NE(text_at(40, 12, 15), "under the table");
  close_table();
  EXPECT_FALSE(table_is_open());
  EXPECT_EQ(cursor_state(), before);
  EXPECT_EQ(current_colour_item(), 3);
  EXPECT_EQ(text_at(40, 12, 15), "under the table");
  close_table();  // nothing open: nothing happens
  EXPECT_EQ(text_at(40, 12, 15), "under the table");
}

}  // namespace
}  // namespace kesmo
