/*
 * Drives the text editor on a simulated machine. Each test places the cursor, sends keys or
 * characters, and checks the cursor, the end-of-screen flag and the editor's own copy of the text
 * area; what the display shows is read from the simulator after refresh_screen(). The fixture
 * resets the machine, then sets up video, the text area and the copy, in that order. Cursor
 * positions are screen coordinates, while the copy starts at the area's top row.
 */
#include "text/screen_text.h"

#include <string>

#include <gtest/gtest.h>

#include "screen/keyboard.h"
#include "screen/video.h"
#include "support/sim.h"
#include "support/screen_rows.h"

namespace kesmo {
namespace {

// Doubles as the expected attribute in the tests, because the colour map is still identity after
// the reset.
constexpr std::uint8_t TEXT_ITEM = 0x1F;

class ScreenTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init(false);
    init_text_area(TEXT_ITEM);
    // This can fail for lack of memory, and area_row() slices the copy without a check, so a
    // failure must stop the test here.
    ASSERT_TRUE(create_screen_text());
  }

  // Writes text at (column, row) through the editor, as typing would.
  static void type_at(int column, int row, const std::string& text) {
    set_text_cursor(column, row);
    // The cast keeps a byte such as 0xFF from arriving as -1, which type_char() takes as nothing
    // to write.
    for (const char ch : text) type_char(static_cast<unsigned char>(ch));
  }

  // Cuts one screen row out of the copy. With top 1 and width 80, row 5 is cells 320 up to, but
  // not including, 400. The row must lie between area.top and area.bottom.
  static std::string area_row(int row) {
    const auto cells = screen_text();
    const TextArea& area = text_area();
    return std::string(cells.begin() + (row - area.top) * area.width,
                       cells.begin() + (row - area.top + 1) * area.width);
  }

};

// The edges are inclusive, so rows 1 to 23 make a height of 23. Row 0 is outside, which is why the
// cursor's home is (0, 1).
TEST_F(ScreenTextTest, AreaLiesBetweenTopRowAndStatusLine) {
  const TextArea& area = text_area();
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.right, 79);
  EXPECT_EQ(area.top, 1);
  EXPECT_EQ(area.bottom, 23);
  EXPECT_EQ(area.width, 80);
  EXPECT_EQ(area.height, 23);
  EXPECT_EQ(text_cursor_column(), 0);
  EXPECT_EQ(text_cursor_row(), 1);
  EXPECT_EQ(screen_text().size(), 80u * 23u);
}

TEST_F(ScreenTextTest, MovementKeys) {
  struct Case {
    int key;
    int column, row;          // start
    int to_column, to_row;    // end
    bool end_of_screen;
  };
  // The flag is expected only when a move passes the end or the start of the area; a plain row
  // change leaves it down. Up and down keep the column when they wrap. Home, End, PgUp and PgDn go
  // further when already at their first goal: PgUp from (30, 1) goes to (0, 1). Tab stops are
  // multiples of 8, so from column 77 the next would be 80, past the edge, and the cursor lands on
  // column 0 of the next row.
  const Case cases[] = {
      {KEY_RIGHT, 10, 5, 11, 5, false},
      {KEY_CTRL_D, 79, 5, 0, 6, false},
      {KEY_RIGHT, 79, 23, 0, 1, true},
      {KEY_LEFT, 10, 5, 9, 5, false},
      {KEY_CTRL_S, 0, 6, 79, 5, false},
      {KEY_LEFT, 0, 1, 79, 23, true},
      {KEY_UP, 10, 5, 10, 4, false},
      {KEY_CTRL_E, 10, 1, 10, 23, true},
      {KEY_DOWN, 10, 5, 10, 6, false},
      {KEY_CTRL_X, 10, 23, 10, 1, true},
      {'\n', 10, 22, 10, 23, false},
      {KEY_HOME, 30, 10, 0, 10, false},
      {KEY_HOME, 0, 10, 0, 1, false},
      {KEY_END, 30, 10, 79, 10, false},
      {KEY_END, 79, 10, 79, 23, false},
      {KEY_PGUP, 30, 10, 30, 1, false},
      {KEY_PGUP, 30, 1, 0, 1, false},
      {KEY_PGDN, 30, 10, 30, 23, false},
      {KEY_PGDN, 30, 23, 79, 23, false},
      {KEY_ENTER, 40, 5, 0, 6, false},
      {KEY_ENTER, 40, 23, 0, 1, true},
      {KEY_TAB, 0, 5, 8, 5, false},
      {KEY_TAB, 8, 5, 16, 5, false},
      {KEY_TAB, 13, 5, 16, 5, false},
      {KEY_TAB, 77, 5, 0, 6, false},
      {KEY_TAB, 77, 23, 0, 1, true},
      {KEY_SHIFT_TAB, 9, 5, 8, 5, false},
      {KEY_SHIFT_TAB, 8, 5, 0, 5, false},
      {KEY_SHIFT_TAB, 0, 5, 72, 4, false},
      {KEY_SHIFT_TAB, 0, 1, 72, 23, true},
  };
  for (const Case& c : cases) {
    set_text_cursor(c.column, c.row);
    EXPECT_TRUE(editor_key(c.key));
    EXPECT_EQ(text_cursor_column(), c.to_column) << "key " << c.key << " from " << c.column << "," << c.row;
    EXPECT_EQ(text_cursor_row(), c.to_row) << "key " << c.key << " from " << c.column << "," << c.row;
    EXPECT_EQ(end_of_screen_reached(), c.end_of_screen) << "key " << c.key << " from " << c.column << "," << c.row;
    // The screen's own cursor must follow the editor's.
    int column, row;
    get_cursor(column, row);
    EXPECT_EQ(column, c.to_column);
    EXPECT_EQ(row, c.to_row);
  }
}

// The flag speaks of the last move alone: the first Right wraps to (0, 1) and raises it, the
// second goes on to (1, 1) and lowers it. A false result from editor_key() means the key was no
// move; characters such as 'A' go through type_char() instead.
TEST_F(ScreenTextTest, EveryMoveClearsTheFlagAndOtherKeysAreNotMoves) {
  set_text_cursor(79, 23);
  editor_key(KEY_RIGHT);
  ASSERT_TRUE(end_of_screen_reached());
  editor_key(KEY_RIGHT);
  EXPECT_FALSE(end_of_screen_reached());
  for (const int key : {int{'A'}, int{' '}, int{KEY_ESC}, int{KEY_F1}, int{KEY_INS}, int{KEY_DELETE}})
    EXPECT_FALSE(editor_key(key)) << key;
}

TEST_F(ScreenTextTest, TypingWritesScreenAndBufferAndWraps) {
  // A and B fill columns 78 and 79, C goes to column 0 of row 6, and the cursor rests at column 1.
  type_at(78, 5, "ABC");
  EXPECT_EQ(area_row(5).substr(78), "AB");
  EXPECT_EQ(area_row(6).substr(0, 2), "C ");
  EXPECT_EQ(text_cursor_column(), 1);
  EXPECT_EQ(text_cursor_row(), 6);
  refresh_screen();
  EXPECT_EQ(test::sim().char_at(79, 5), 'B');
  EXPECT_EQ(test::sim().attr_at(79, 5), TEXT_ITEM);  // the colour map starts as identity
  EXPECT_EQ(test::sim().char_at(0, 6), 'C');
  EXPECT_EQ(test::sim().cursor_column(), 1);
  EXPECT_EQ(test::sim().cursor_row(), 6);

  // The last cell wraps to the first and raises the flag.
  type_at(79, 23, "Z");
  EXPECT_TRUE(end_of_screen_reached());
  EXPECT_EQ(text_cursor_column(), 0);
  EXPECT_EQ(text_cursor_row(), 1);

  // KEY_ESCAPE_ALL and -1 write nothing.
  set_text_cursor(10, 10);
  type_char(KEY_ESCAPE_ALL);
  type_char(-1);
  EXPECT_EQ(text_cursor_column(), 10);
  EXPECT_EQ(area_row(10), std::string(80, ' '));
  EXPECT_FALSE(end_of_screen_reached());
}

TEST_F(ScreenTextTest, BackspaceBlanksTheCellBefore) {
  type_at(0, 7, "XY");
  editor_key(KEY_BACKSPACE);
  EXPECT_EQ(area_row(7).substr(0, 2), "X ");
  EXPECT_EQ(text_cursor_column(), 1);

  type_at(79, 23, "Q");  // wraps to the top-left cell
  editor_key(KEY_BACKSPACE);
  EXPECT_EQ(text_cursor_column(), 79);
  EXPECT_EQ(text_cursor_row(), 23);
  EXPECT_TRUE(end_of_screen_reached());
  EXPECT_EQ(area_row(23)[79], ' ');
  // buffer_row() reads the screen side and area_row() the copy. The blank must reach both, or a
  // later redraw from the copy would bring the Q back.
  EXPECT_EQ(test::buffer_row(23)[79], ' ');
}

TEST_F(ScreenTextTest, WordMovesCutWordsAtRowEnds) {
  type_at(3, 1, "FIRST");
  // A, B and C take columns 77 to 79 of row 5, DEF columns 0 to 2 of row 6, and GHI starts at
  // column 4.
  type_at(77, 5, "ABCDEF GHI");  // ABC ends row 5, DEF begins row 6
  type_at(70, 23, "LAST");

  struct Case {
    int key;
    int column, row;
    int to_column, to_row;
    bool end_of_screen;
  };
  // A word starts at a filled cell in column 0 or after a blank. Moving left from inside a word
  // goes to its own start, and from a start to the word before: (2, 6) gives (0, 6), and (0, 6)
  // gives (77, 5). Row 10 is blank, so both directions search across rows from there.
  const Case cases[] = {
      {KEY_CTRL_RIGHT, 3, 1, 77, 5, false},
      {KEY_CTRL_F, 78, 5, 0, 6, false},     // the row end cuts the word
      {KEY_CTRL_RIGHT, 0, 6, 4, 6, false},
      {KEY_CTRL_RIGHT, 71, 23, 3, 1, true}, // last word: on to the first
      {KEY_CTRL_RIGHT, 20, 10, 70, 23, false},
      {KEY_CTRL_LEFT, 4, 6, 0, 6, false},
      {KEY_CTRL_A, 0, 6, 77, 5, false},
      {KEY_CTRL_LEFT, 2, 6, 0, 6, false},
      {KEY_CTRL_LEFT, 5, 1, 3, 1, false},
      {KEY_CTRL_LEFT, 3, 1, 70, 23, true},  // back over the first cell
      {KEY_CTRL_LEFT, 20, 10, 4, 6, false},
  };
  for (const Case& c : cases) {
    set_text_cursor(c.column, c.row);
    EXPECT_TRUE(editor_key(c.key));
    EXPECT_EQ(text_cursor_column(), c.to_column) << "key " << c.key << " from " << c.column << "," << c.row;
    EXPECT_EQ(text_cursor_row(), c.to_row) << "key " << c.key << " from " << c.column << "," << c.row;
    EXPECT_EQ(end_of_screen_reached(), c.end_of_screen) << "key " << c.key << " from " << c.column << "," << c.row;
  }
}

TEST_F(ScreenTextTest, WordStartAtTheFirstCellIsNoWrap) {
  type_at(0, 1, "ABCDE");
  // A scan that ran back past the first cell while looking for the start of ABCDE would reach this
  // word or raise the flag.
  type_at(60, 23, "END");
  set_text_cursor(3, 1);
  editor_key(KEY_CTRL_LEFT);
  EXPECT_EQ(text_cursor_column(), 0);
  EXPECT_EQ(text_cursor_row(), 1);
  EXPECT_FALSE(end_of_screen_reached());
}

TEST_F(ScreenTextTest, CaptureAndRedraw) {
  // The high byte, 0x07, is the attribute checked below: redrawing the area must not touch row 0.
  fill_rect(0, 0, 79, 0, 0x0754);  // a top row that is not the area's
  set_position(5, 3);
  set_colour_item(0x07);
  // put_string() changes the screen only; the copy learns of it through capture_screen().
  put_string("LOADED");
  EXPECT_EQ(area_row(3).substr(5, 6), std::string(6, ' '));
  capture_screen();
  EXPECT_EQ(area_row(3).substr(5, 6), "LOADED");

  // Redrawing rewrites from the copy, in the new colour.
  set_position(5, 3);
  // Not captured, so the redraw must put the L back.
  put_string("XX");
  redraw_text_area(0x00);
  EXPECT_EQ(text_colour(), 0x00);
  refresh_screen();
  EXPECT_EQ(test::sim().char_at(5, 3), 'L');
  EXPECT_EQ(test::sim().attr_at(5, 3), 0x00);
  EXPECT_EQ(test::sim().attr_at(79, 23), 0x00);
  EXPECT_EQ(test::sim().attr_at(0, 0), 0x07);
  redraw_text_area(TEXT_ITEM);
  refresh_screen();
  EXPECT_EQ(test::sim().attr_at(5, 3), TEXT_ITEM);

  clear_screen_text();
  EXPECT_EQ(area_row(3), std::string(80, ' '));
}

TEST_F(ScreenTextTest, WithoutBufferTheScreenStillWorks) {
  // Too little for the 80 by 23 copy, so creating it fails and the calls below have only the
  // screen to work on.
  test::sim().set_free_memory(100);
  init_text_area(TEXT_ITEM);
  EXPECT_FALSE(create_screen_text());
  EXPECT_TRUE(screen_text().empty());
  type_at(10, 4, "AB DE");
  EXPECT_EQ(test::buffer_row(4).substr(10, 5), "AB DE");
  set_text_cursor(10, 4);
  // The key still counts as handled although the cursor stays.
  EXPECT_TRUE(editor_key(KEY_CTRL_RIGHT));  // word moves do nothing
  EXPECT_EQ(text_cursor_column(), 10);
  EXPECT_TRUE(editor_key(KEY_END));
  EXPECT_EQ(text_cursor_column(), 79);
  capture_screen();
  redraw_text_area(0x42);  // recolours in place
  refresh_screen();
  EXPECT_EQ(test::sim().char_at(11, 4), 'B');
  EXPECT_EQ(test::sim().attr_at(11, 4), 0x42);
}

}  // namespace
}  // namespace kesmo
