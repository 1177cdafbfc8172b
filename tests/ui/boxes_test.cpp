/*
 * Checks drawing, opening and closing boxes, the shadows, animation and tweets that go with them,
 * and the line characters that join where frames cross. The fixture fills the screen with dots in
 * item 7 and draws in item 20, so a row of characters and a row of item letters together show
 * which cells a call touched. Opening hands back a SaveBuffer that closing consumes to restore the
 * screen. Animation is observed through a hook that runs while the program waits, and tweets
 * through the signals recorded by the simulation. Box settings outlive a test, so they are set
 * before it and partly reset after it.
 */
#include "ui/boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "screen/keyboard.h"
#include "signal/tone.h"
#include "support/screen_rows.h"
#include "support/sim.h"

namespace kesmo {

// Lets failed comparisons print rectangles readably. It stays outside the unnamed namespace so
// that lookup by argument type can find it from inside the test library.
std::ostream& operator<<(std::ostream& out, const BoxRect& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// Columns from..to of a row of the screen buffer, as text.
std::string text_row(int row, int from = 0, int to = 13) { return test::buffer_row_utf8(row, from, to); }

// The same cells' ColourItems: 7 '.', 11 (shadow) 's', 20 (the box) 'B'.
std::string item_row(int row, int from = 0, int to = 13) {
  std::string out;
  for (int column = from; column <= to; ++column) {
    set_position(column, row);
    switch (read_cell_item()) {
      case 7: out += '.'; break;
      case SHADOW_ITEM: out += 's'; break;
      case 20: out += 'B'; break;
      // An item other than the three expected ones shows as '?', which the hidden-cell test uses
      // to spot a cell that kept its own item.
      default: out += '?';
    }
  }
  return out;
}

// Takes a string and not a char because the line characters are several bytes long in UTF-8. A
// count of zero or less gives an empty string.
std::string repeat(const char* text, int times) {
  std::string out;
  while (times-- > 0) out += text;
  return out;
}

// A snapshot of the 80 by 25 screen, compared before and after a call to prove that nothing was
// left changed.
std::vector<std::uint8_t> whole_screen() {
  std::vector<std::uint8_t> image(rect_save_size(0, 0, 79, 24));
  save_rect(0, 0, 79, 24, image);
  return image;
}

// Tests that loop over cases call SetUp again to get a fresh screen. That also puts style 2 back,
// so a case must choose its style afterwards.
class Boxes : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init();
    while (key_queued()) read_key_raw();
    set_box_style(2);
    set_box_flags(BOX_DEFAULT_FLAGS);
    set_horizontal_explosion('c');
    set_vertical_explosion('c');
    set_boxes_shadowed('y');
    set_boxes_tweeting('n');  // the tweet test turns them on
    set_colour_map_entry(20, 0x1E);
    set_colour_map_entry(SHADOW_ITEM, 0x08);
    set_colour_item(7);
    fill_rect(0, 0, 79, 24, 0x0700 | '.');
    // Selected after the fill, so that boxes are drawn in item 20 over a background in item 7 and
    // the two can be told apart.
    set_colour_item(20);
    refresh_screen();
    test::sim().take_display_calls();
  }
  void TearDown() override {
    set_box_style(2);
    set_horizontal_explosion('c');
    set_vertical_explosion('c');
    while (key_queued()) read_key_raw();
    test::sim().reset();
  }
};

struct StyleCase {
  int style;
  const char* rows[6];
};

// Styles 0 to 4 show the title, style 0 without a frame around it, while 5 to 7 leave it out.
// Styles 6 and 7 otherwise give the frames of 1 and 2 on this empty background; their difference
// shows only where lines cross.
TEST_F(Boxes, EachStyleDrawsExactlyTheExpectedCells) {
  const StyleCase cases[] = {
      {0, {"..............", "..  Ab      ..", "..          ..", "..          ..", "..          ..", ".............."}},
      {1, {"..............", "..┌┤Ab├────┐..", "..│        │..", "..│        │..", "..└────────┘..", ".............."}},
      {2, {"..............", "..╔╡Ab╞════╗..", "..║        ║..", "..║        ║..", "..╚════════╝..", ".............."}},
      {3, {"..............", "..██Ab█▀▀▀▀█..", "..█        █..", "..█        █..", "..█▄▄▄▄▄▄▄▄█..", ".............."}},
      {4, {"..............", "..╔╡Ab╞════╗..", "..║        ║..", "..║        ║..", "..╚════════╝..", ".............."}},
      {5, {"..............", "..          ..", "..          ..", "..          ..", "..          ..", ".............."}},
      {6, {"..............", "..┌────────┐..", "..│        │..", "..│        │..", "..└────────┘..", ".............."}},
      {7, {"..............", "..╔════════╗..", "..║        ║..", "..║        ║..", "..╚════════╝..", ".............."}},
  };
  // The same for every style, as even blank frame cells take the box's item. The shadow is the box
  // moved two columns left and one row down: columns 2 to 11 and rows 1 to 4 become columns 0 to 9
  // and rows 2 to 5, less what the box itself covers.
  const char* items[6] = {"..............", "..BBBBBBBBBB..", "ssBBBBBBBBBB..",
                          "ssBBBBBBBBBB..", "ssBBBBBBBBBB..", "ssssssssss...."};
  for (const StyleCase& c : cases) {
    SetUp();
    set_box_style(c.style);
    const CursorState cursor = cursor_state();
    draw_box(2, 1, 11, 4, BOX_CLEAR | BOX_SHADOW, "Ab");
    EXPECT_EQ(cursor_state(), cursor) << "drawing leaves the cursor alone";
    for (int row = 0; row < 6; ++row) {
      EXPECT_EQ(text_row(row), c.rows[row]) << "style " << c.style << " row " << row;
      EXPECT_EQ(item_row(row), items[row]) << "style " << c.style << " row " << row;
    }
  }
}

// The title starts two columns after the left corner and must stop before the right one. With the
// right edge at 9 it has columns 2 to 8: seven letters fill them, six leave room for the closing
// piece, and five leave one line cell as well. A missing or empty title gives a plain top, and a
// box three columns wide keeps only the opening piece.
TEST_F(Boxes, TitlesAreCutBeforeTheCorner) {
  set_box_style(1);
  struct Case {
    int right;
    const char* title;
    const char* top;
  } const cases[] = {
      {9, "ABCDEFGHIJ", "┌┤ABCDEFG┐...."},
      {9, "ABCDEF", "┌┤ABCDEF├┐...."},
      {9, "ABCDE", "┌┤ABCDE├─┐...."},
      {9, "", "┌────────┐...."},
      {9, nullptr, "┌────────┐...."},
      {2, "ABC", "┌┤┐..........."},
      {1, "ABC", "┌┐............"},
  };
  for (const Case& c : cases) {
    fill_rect(0, 0, 79, 24, 0x0700 | '.');
    draw_box(0, 0, c.right, 2, 0, c.title);
    EXPECT_EQ(text_row(0), c.top) << (c.title ? c.title : "(none)");
  }
}

// Practice text hidden on purpose (character colour = background colour)
// must not turn readable under a shadow: those cells keep colour and item.
TEST_F(Boxes, ShadowLeavesHiddenCellsHidden) {
  set_colour_map_entry(21, 0x00);  // hidden: black on black
  set_colour_map_entry(22, 0x44);  // hidden in another colour
  fill_rect(0, 0, 79, 24, 0x0700 | '.');
  // The high byte of a cell passed here is a colour item, not an attribute. These cells cover
  // columns 2 and 3 of rows 4 to 6, where the left strip of the shadow falls.
  fill_rect(0, 4, 3, 6, static_cast<std::uint16_t>(21 << 8 | 'H'));
  set_position(5, 7);
  put_item_cell(static_cast<std::uint16_t>(22 << 8 | 'K'));
  set_colour_item(20);
  // The bottom strip falls on row 7, columns 2 to 7, so the single hidden cell at column 5 lies in
  // the middle of it.
  draw_box(4, 3, 9, 6, BOX_SHADOW | BOX_RECOLOUR, nullptr);
  for (int row = 4; row <= 6; ++row) {
    for (int column = 2; column <= 3; ++column) {
      set_position(column, row);
      EXPECT_EQ(read_cell_item(), 21) << column << "," << row;
      EXPECT_EQ(read_cell_attribute(), 0x00) << column << "," << row;
    }
  }
  set_position(5, 7);
  EXPECT_EQ(read_cell_item(), 22);
  EXPECT_EQ(read_cell_attribute(), 0x44);
  // The visible cells of the same strips still take the shadow.
  EXPECT_EQ(item_row(7, 2, 7), "sss?ss");
  set_position(2, 7);
  EXPECT_EQ(read_cell_attribute(), 0x08);
}

TEST_F(Boxes, ShadowsAreClippedToTheScreen) {
  set_box_style(1);
  // The left strip would take columns -1 and 0, and only column 0 exists. It starts at row 21, one
  // row below the top of the box.
  draw_box(1, 20, 6, 24, BOX_SHADOW | BOX_RECOLOUR, nullptr);  // no row below for the bottom strip
  EXPECT_EQ(item_row(20, 0, 7), ".BBBBBB.");
  for (int row = 21; row <= 24; ++row) EXPECT_EQ(item_row(row, 0, 7), "sBBBBBB.") << row;

  fill_rect(0, 0, 79, 24, 0x0700 | '.');
  // At the left edge the side strip vanishes completely, and the bottom strip shrinks from columns
  // -2 to 3 down to columns 0 to 3.
  draw_box(0, 2, 5, 4, BOX_SHADOW | BOX_RECOLOUR, nullptr);
  EXPECT_EQ(item_row(3, 0, 7), "BBBBBB..");
  EXPECT_EQ(item_row(5, 0, 7), "ssss....");
  EXPECT_EQ(text_row(5, 0, 7), "........");  // characters under a shadow stay

  fill_rect(0, 0, 79, 24, 0x0700 | '.');
  // The setting overrides the flag: BOX_SHADOW is still passed below, yet no shadow appears.
  set_boxes_shadowed('n');
  draw_box(4, 2, 9, 4, BOX_SHADOW | BOX_RECOLOUR, nullptr);
  EXPECT_EQ(item_row(5, 0, 10), "...........");
  EXPECT_EQ(item_row(3, 0, 10), "....BBBBBB.");
}

TEST_F(Boxes, RecolourKeepsTheInteriorCharacters) {
  set_box_style(1);
  set_colour_item(7);
  set_position(3, 2);
  put_string("hi");
  set_colour_item(20);
  // BOX_RECOLOUR changes only the item of the interior, so "hi" and the dot after it stay readable
  // inside the frame. BOX_CLEAR would blank them.
  draw_box(2, 1, 6, 3, BOX_RECOLOUR, nullptr);
  EXPECT_EQ(text_row(2, 2, 6), "│hi.│");
  EXPECT_EQ(item_row(2, 2, 6), "BBBBB");
  draw_box(2, 1, 6, 3, 0, nullptr);
  set_colour_item(7);
  draw_box(2, 1, 6, 3, 0, nullptr);  // no interior flag: the interior stays
  EXPECT_EQ(item_row(2, 2, 6), ".BBB.");
}

// Reversed edges and edges outside columns 0 to 79 or rows 0 to 24 make the whole call do nothing.
// A box is not clipped to the screen, unlike its shadow.
TEST_F(Boxes, RectanglesOffTheScreenDrawNothing) {
  const auto before = whole_screen();
  draw_box(5, 5, 4, 8, BOX_CLEAR | BOX_SHADOW, "x");
  draw_box(5, 8, 9, 7, BOX_CLEAR, "x");
  draw_box(-1, 0, 10, 5, BOX_CLEAR, "x");
  draw_box(70, 20, 80, 24, BOX_CLEAR, "x");
  draw_box(0, 20, 10, 25, BOX_CLEAR, "x");
  draw_box(0, -1, 10, 5, BOX_CLEAR, "x");
  EXPECT_EQ(whole_screen(), before);
}

TEST_F(Boxes, ClosingPutsBackEverythingTheBoxCovered) {
  const auto before = whole_screen();
  SaveBuffer saved = open_box(0, 14, 40, 24, BOX_DEFAULT_FLAGS | BOX_CLEAR, "Title");
  ASSERT_TRUE(saved);
  // The size asked for is that of the box itself, 41 columns by 11 rows, counted with both edges
  // included.
  EXPECT_EQ(saved.size, box_save_size(41, 11));
  EXPECT_NE(whole_screen(), before);
  // The buffer is moved into close_box, so after this the variable must be given a new one before
  // it is used again.
  close_box(0, 14, 40, 24, std::move(saved));
  EXPECT_EQ(whole_screen(), before);

  // A box whose shadow lies fully on the screen.
  saved = open_box(30, 3, 50, 10, BOX_DEFAULT_FLAGS | BOX_CLEAR, nullptr);
  close_box(30, 3, 50, 10, std::move(saved));
  EXPECT_EQ(whole_screen(), before);
}

// If the cells under a box cannot be saved, it is not drawn at all, since closing could not
// restore them. The caller then holds an empty buffer and may still pass it to close_box.
TEST_F(Boxes, NoMemoryMeansNoBoxAndClosingNothingIsHarmless) {
  const auto before = whole_screen();
  test::sim().set_free_memory(100);
  SaveBuffer none = open_box(10, 5, 60, 20, BOX_DEFAULT_FLAGS | BOX_CLEAR, "x");
  EXPECT_FALSE(none);
  EXPECT_EQ(whole_screen(), before);
  close_box(10, 5, 60, 20, std::move(none));
  EXPECT_EQ(whole_screen(), before);
  EXPECT_EQ(box_save_size(80, 25), 6398u);
  // The form taking edges agrees with the one taking width and height: 0 to 79 and 0 to 24 are 80
  // by 25.
  EXPECT_EQ(box_save_size(0, 0, 79, 24), 6398u);
}

// Records every differently placed frame the display showed while the box
// opened: the rectangle between the top-left and bottom-right corners.
struct FrameLog {
  // The two lists grow together, so each frame has the blanking state seen when it first appeared.
  std::vector<BoxRect> frames;
  std::vector<int> blanking;
  void watch() {
    frames.clear();
    blanking.clear();
    // The hook keeps a pointer to this log, so it must be removed or replaced before the log goes
    // out of scope.
    test::sim().set_wait_hook([this] {
      const auto& cells = test::sim().cells();
      BoxRect r{-1, -1, -1, -1};
      for (int i = 0; i < 2000; ++i) {
        // The first top-left corner and the last bottom-right corner found mark the frame. Both
        // are single-line characters, so the box must be drawn in style 1 to be seen.
        if ((cells[i] & 0xFF) == 0xDA && r.left < 0) r.left = i % 80, r.top = i / 80;
        if ((cells[i] & 0xFF) == 0xD9) r.right = i % 80, r.bottom = i / 80;
      }
      // Several waits can pass while one frame is showing; only a changed rectangle counts as a
      // new frame.
      if (frames.empty() || frames.back().left != r.left || frames.back().top != r.top ||
          frames.back().right != r.right || frames.back().bottom != r.bottom) {
        frames.push_back(r);
        // An argument of -1 asks for the setting without changing it.
        blanking.push_back(set_blank_during_copy(-1));
      }
    });
  }
};

std::vector<BoxRect> rects(std::initializer_list<BoxRect> list) { return list; }


// Both directions advance in the same frames, and the one that finishes first stays at full size.
// In the first case the height is reached in the fifth frame, rows 5 to 15, while the width needs
// three more to get from columns 6 to 73 out to 0 to 79.
TEST_F(Boxes, AnimationFramesFollowTheSteps) {
  set_box_style(1);
  FrameLog log;
  struct Case {
    int h, v;
    BoxRect box;
    std::vector<BoxRect> frames;
  };
  std::vector<Case> cases = {
      // 80 wide, centre out: 16 columns in, 2 per side per frame; 1 row per frame.
      {'c', 'c', {0, 5, 79, 15}, rects({{14, 9, 65, 11}, {12, 8, 67, 12}, {10, 7, 69, 13}, {8, 6, 71, 14},
                                        {6, 5, 73, 15}, {4, 5, 75, 15}, {2, 5, 77, 15}, {0, 5, 79, 15}})},
      // Left to right and top to bottom: w / 12 columns (at least 2), h / 6 rows.
      {'l', 't', {10, 2, 33, 14}, {}},
      // Vertical only: full width from the first frame.
      {'n', 'b', {5, 3, 20, 9}, rects({{5, 8, 20, 9}, {5, 7, 20, 9}, {5, 6, 20, 9}, {5, 5, 20, 9},
                                       {5, 4, 20, 9}, {5, 3, 20, 9}})},
      // Right to left (from the right edge), height 3 centre out: one step makes the height.
      {'r', 'c', {50, 10, 75, 12}, {}},
  };
  // Indexes 3 and 1 depend on the order of the list above. The box is 26 columns wide, so the step
  // is 26 / 12 = 2; the thirteenth frame would reach column 49 and is held at 50.
  for (int k = 1; k <= 13; ++k) cases[3].frames.push_back({std::max(75 - 2 * k, 50), 10, 75, 12});
  // For 24 columns and 13 rows both steps are 2. The bottom arrives at row 14 in the sixth frame,
  // the right edge at column 33 in the twelfth, where 34 is cut back.
  for (int k = 1; k <= 12; ++k) cases[1].frames.push_back({10, 2, std::min(10 + 2 * k, 33), std::min(2 + 2 * k, 14)});
  // 40 wide, centre out: from the middle column, (R - m) / 12 = 1, so 2.
  Case forty{'c', 'c', {20, 8, 59, 10}, {}};
  // The left half has one column fewer than the right. In the tenth frame the left edge would be
  // 19 and is held at 20, while the right edge lands exactly on 59.
  for (int k = 1; k <= 10; ++k) forty.frames.push_back({std::max(39 - 2 * k, 20), 8, 39 + 2 * k, 10});
  cases.push_back(forty);

  for (const Case& c : cases) {
    SetUp();
    set_box_style(1);
    set_horizontal_explosion(c.h);
    set_vertical_explosion(c.v);
    log.watch();
    SaveBuffer saved = open_box(c.box.left, c.box.top, c.box.right, c.box.bottom, BOX_DEFAULT_FLAGS | BOX_CLEAR, nullptr);
    // Removed before closing, so that only the opening is recorded.
    test::sim().set_wait_hook(nullptr);
    EXPECT_EQ(log.frames, c.frames) << char(c.h) << char(c.v) << " " << c.box;
    close_box(c.box.left, c.box.top, c.box.right, c.box.bottom, std::move(saved));
  }
}

// The first box comes to 11 * 40 + 80 = 520 and is blanked, the second to 7 * 40 + 16 = 296 and is
// not. The switch must be off again once the box is open.
TEST_F(Boxes, LargeBoxesBlankWhileTheyOpen) {
  set_box_style(1);
  FrameLog log;
  log.watch();
  SaveBuffer big = open_box(0, 5, 79, 15, BOX_DEFAULT_FLAGS | BOX_CLEAR, nullptr);  // size 11 * 40 + 80
  // Without this check an empty log would let the loop below pass without testing anything.
  ASSERT_FALSE(log.blanking.empty());
  for (int b : log.blanking) EXPECT_EQ(b, 1);
  EXPECT_EQ(set_blank_during_copy(-1), 0);
  close_box(0, 5, 79, 15, std::move(big));

  log.watch();
  SaveBuffer small = open_box(5, 3, 20, 9, BOX_DEFAULT_FLAGS | BOX_CLEAR, nullptr);  // 7 * 40 + 16
  ASSERT_FALSE(log.blanking.empty());
  for (int b : log.blanking) EXPECT_EQ(b, 0);
  test::sim().set_wait_hook(nullptr);
  close_box(5, 3, 20, 9, std::move(small));
}

// Animation needs both a direction setting and the flag. The first box has the flag but both
// directions set to 'n'; the second has directions but is opened with flags that lack it. Neither
// may wait even once.
TEST_F(Boxes, NoFramesWithoutExplosion) {
  set_box_style(1);
  FrameLog log;
  log.watch();
  set_horizontal_explosion('n');
  set_vertical_explosion('n');
  SaveBuffer a = open_box(0, 5, 79, 15, BOX_DEFAULT_FLAGS | BOX_CLEAR, nullptr);
  close_box(0, 5, 79, 15, std::move(a));
  set_horizontal_explosion('c');
  set_vertical_explosion('c');
  SaveBuffer b = open_box(0, 5, 79, 15, BOX_SHADOW | BOX_CLEAR, nullptr);
  close_box(0, 5, 79, 15, std::move(b));
  EXPECT_EQ(test::sim().waits(), 0u);
  EXPECT_TRUE(log.frames.empty());
  test::sim().set_wait_hook(nullptr);
}

TEST_F(Boxes, AKeyEndsTheAnimationAndTheBoxIsDrawnWhole) {
  set_box_style(1);
  int waits = 0;
  // The key comes during the first wait, so exactly one wait may happen before the full box is
  // drawn.
  test::sim().set_wait_hook([&] {
    if (++waits == 1) test::sim().queue_key('k');
  });
  SaveBuffer saved = open_box(0, 5, 79, 15, BOX_DEFAULT_FLAGS | BOX_CLEAR, nullptr);
  test::sim().set_wait_hook(nullptr);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(text_row(5, 0, 79), "┌" + repeat("─", 78) + "┐");
  EXPECT_EQ(text_row(15, 0, 79), "└" + repeat("─", 78) + "┘");
  // The animation only looks at the key and leaves it queued for the program to read.
  EXPECT_EQ(peek_key(), 'k');
  close_box(0, 5, 79, 15, std::move(saved));
}

TEST_F(Boxes, CrossingLinesJoinAndStyleFiveTakesTheArmsAway) {
  // A double line from column 0 to 20; its ends have one arm each.
  draw_line(3, 0, 20, 'E');
  const std::string line = "»" + repeat("═", 19) + "«.";
  EXPECT_EQ(text_row(3, 0, 21), line);
  set_box_style(6);
  // The sides of the box cross the double line at columns 5 and 15. There the single vertical arms
  // are added to the cell, and the double horizontal ones stay.
  draw_box(5, 1, 15, 6, 0, nullptr);
  EXPECT_EQ(text_row(1, 0, 21), ".....┌─────────┐......");
  EXPECT_EQ(text_row(3, 0, 21), "»════╪═════════╪════«.");
  EXPECT_EQ(text_row(6, 0, 21), ".....└─────────┘......");
  set_box_style(5);
  // Style 5 removes the arms a frame would have added, which brings the plain line back at the
  // crossings. Cells that held nothing but the frame end up as blanks, not as the dots that were
  // there before.
  draw_box(5, 1, 15, 6, 0, nullptr);
  EXPECT_EQ(text_row(3, 0, 21), line);
  EXPECT_EQ(text_row(1, 0, 21), ".....           ......");

  set_box_style(7);
  draw_box(5, 1, 15, 6, 0, nullptr);
  EXPECT_EQ(text_row(3, 0, 21), "»════╬═════════╬════«.");
  set_box_style(5);
  draw_box(5, 1, 15, 6, 0, nullptr);
  EXPECT_EQ(text_row(3, 0, 21), line);
}

// A mask has four arms, with bits 0 to 3 for single lines and bits 4 to 7 for double ones. An arm
// is absent, single or double, which gives 3 * 3 * 3 * 3 = 81 valid masks; both bits set for one
// arm is invalid and answers 0xFF. For example 0x25 has two single arms and a double one from bit
// 5, and stands for ╞.
TEST(LineDrawing, TheTwoTablesAreInverseOnAllEightyOneCombinations) {
  int combinations = 0;
  for (int mask = 0; mask < 256; ++mask) {
    bool valid = true;
    for (int arm = 0; arm < 4; ++arm)
      if ((mask >> arm & 1) && (mask >> (arm + 4) & 1)) valid = false;
    const std::uint8_t ch = line_char_of(static_cast<LineMask>(mask));
    if (!valid) {
      EXPECT_EQ(ch, 0xFF) << mask;
      continue;
    }
    ++combinations;
    EXPECT_EQ(line_mask_of(ch), mask) << mask;
  }
  EXPECT_EQ(combinations, 81);
  int line_chars = 0;
  for (int ch = 0; ch < 256; ++ch)
    if (line_mask_of(static_cast<std::uint8_t>(ch)) != 0) ++line_chars;
  // One fewer than the masks, because the mask without arms belongs to the blank, and a character
  // without arms answers 0 and is not counted here.
  EXPECT_EQ(line_chars, 80);
  for (int ch = 0xB3; ch <= 0xDA; ++ch) EXPECT_NE(line_mask_of(static_cast<std::uint8_t>(ch)), 0) << ch;

  const std::pair<LineMask, std::uint8_t> pairs[] = {
      {0x00, 0x20}, {0x0A, 0xC4}, {0x05, 0xB3}, {0xA0, 0xCD}, {0x50, 0xBA}, {0x0F, 0xC5}, {0x25, 0xC6},
      {0xF0, 0xCE}, {0xA5, 0xD8}, {0x01, 0x5E}, {0x2D, 0x0D}, {0x78, 0x17}, {0xE1, 0x0E}, {0xD2, 0xF0}};
  for (auto [mask, ch] : pairs) {
    EXPECT_EQ(line_char_of(mask), ch) << int(mask);
    EXPECT_EQ(line_mask_of(ch), mask) << int(ch);
  }
}

// The character is turned into its arms, the arm in the given direction is set or erased, and the
// other three stay. Lower-case letters draw a single arm, capitals a double one. Text has no arms,
// so 'A' with 'e' becomes a lone east arm, the same as ┌ after its south arm is erased.
TEST(LineDrawing, CombiningReplacesOneArm) {
  struct Case {
    std::uint8_t ch;
    int direction;
    std::uint8_t result;
  } const cases[] = {
      {0xC4, 'n', 0xC1},               // ─ + single north: ┴
      {0xC4, 'N', 0xD0},               // ─ + double north: ╨
      {0xC5, LINE_ERASE_EAST, 0xB4},   // ┼ without east: ┤
      {0xCD, 's', 0xD1},               // ═ + single south: ╤
      {0xBA, 'e', 0xC7},               // ║ + single east: ╟
      {0xB3, 'E', 0xC6},               // │ with a double east: ╞
      {0xC6, 'e', 0xC3},               // ╞ east made single: ├
      {'A', 'e', 0xF2},                // text is replaced by the line
      {' ', 'S', 0x56},
      {0xDA, LINE_ERASE_SOUTH, 0xF2},  // ┌ without south: east alone
      {0xC4, 'x', 0xC4},               // no direction: unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(combine_line_char(c.ch, c.direction), c.result) << int(c.ch) << " " << c.direction;

  const std::pair<int, int> opposite[] = {{'e', 'w'}, {'n', 's'}, {'E', 'W'}, {'N', 'S'}, {5, 23}, {14, 19}};
  for (auto [a, b] : opposite) {
    EXPECT_EQ(opposite_direction(a), b);
    EXPECT_EQ(opposite_direction(b), a);
  }
}

// A step east from column 79 still draws the arm but does not move. The step south then starts
// from that same cell, adds its own arm and moves on to row 1.
TEST_F(Boxes, LineStepStopsAtTheEdgeAndKeepsItems) {
  set_colour_item(7);
  set_position(79, 0);
  line_step('e');
  int column, row;
  get_position(column, row);
  EXPECT_EQ(column, 79);
  EXPECT_EQ(row, 0);
  // Item 7 in the high byte, the lone east arm in the low byte: the dot was replaced, its item was
  // not.
  EXPECT_EQ(read_item_cell(), 0x07F2);
  line_step('s');
  get_position(column, row);
  EXPECT_EQ(row, 1);
  set_position(79, 0);
  EXPECT_EQ(read_cell() & 0xFF, 0xDA);  // east and south: ┌
}

// The sweeps the speaker was given since the last call, by half-cycle count.
std::vector<std::uint32_t> sweeps() {
  // Taking the signals empties the record, so each call sees only what came after the previous
  // one. Other kinds of signal are dropped.
  std::vector<std::uint32_t> out;
  for (const auto& e : test::sim().take_signals())
    if (e.kind == sim::SignalEvent::Kind::Sweep) out.push_back(e.value);
  return out;
}

TEST_F(Boxes, BoxesTweetUpOnOpeningAndDownOnClosing) {
  using Sweeps = std::vector<std::uint32_t>;
  set_horizontal_explosion('n');
  set_vertical_explosion('n');
  set_boxes_tweeting('y');
  sound_switch('y');
  // Discards whatever was recorded so far, so that the first comparison starts from nothing.
  sweeps();
  auto open_and_close = [](int flags) {
    SaveBuffer box = open_box(10, 5, 30, 10, flags, nullptr);
    // Must be taken before closing, or the two sweeps would end up in one list.
    const Sweeps opened = sweeps();
    close_box(10, 5, 30, 10, std::move(box));
    return std::make_pair(opened, sweeps());
  };
  EXPECT_EQ(open_and_close(BOX_DEFAULT_FLAGS | BOX_CLEAR), std::make_pair(Sweeps{88}, Sweeps{49}));
  // Closing follows the default flags, opening the flags given.
  EXPECT_EQ(open_and_close(BOX_CLEAR), std::make_pair(Sweeps{}, Sweeps{49}));
  // With BOX_TWEET gone from the default flags closing is silent, although opening still tweets
  // because its own flags ask for it.
  set_box_flags(BOX_SHADOW);
  EXPECT_EQ(open_and_close(BOX_TWEET | BOX_CLEAR), std::make_pair(Sweeps{88}, Sweeps{}));
  set_box_flags(BOX_DEFAULT_FLAGS);

  set_boxes_tweeting('n');
  EXPECT_EQ(open_and_close(BOX_DEFAULT_FLAGS), std::make_pair(Sweeps{}, Sweeps{}));
  set_boxes_tweeting('y');
  sound_switch('n');
  EXPECT_EQ(open_and_close(BOX_DEFAULT_FLAGS), std::make_pair(Sweeps{}, Sweeps{}));
  sound_switch('y');
  // A waiting key silences both tweets even with the setting and the sound on. It has to be read
  // again afterwards to leave the queue empty.
  append_key('k');
  EXPECT_EQ(open_and_close(BOX_DEFAULT_FLAGS), std::make_pair(Sweeps{}, Sweeps{}));
  read_key_raw();

  // No box, no tweet.
  close_box(10, 5, 30, 10, SaveBuffer());
  EXPECT_EQ(sweeps(), Sweeps{});
  tone_to_start();
}

TEST_F(Boxes, SettingsAnswerTheirValues) {
  // set_box_style answers the style in force before the call, so setting 6 still gives 2. The
  // other setters here answer the value in force afterwards, as set_box_flags shows with
  // BOX_SHADOW, and -1 only asks.
  EXPECT_EQ(set_box_style(8), 2);  // out of range: only queries
  EXPECT_EQ(set_box_style(6), 2);
  EXPECT_EQ(box_style_char(BOX_TOP_LEFT), 0xDA);  // style 6 answers as style 1
  EXPECT_EQ(box_style_char(BOX_MORE_ABOVE), 0x1E);
  set_box_style(7);
  EXPECT_EQ(box_style_char(BOX_TITLE_OPEN), 0xB5);
  set_box_style(5);
  EXPECT_EQ(box_style_char(BOX_MORE_BELOW), 0x19);
  EXPECT_EQ(set_box_style(-1), 5);

  EXPECT_EQ(set_box_flags(-1), BOX_DEFAULT_FLAGS);
  EXPECT_EQ(set_box_flags(BOX_SHADOW), BOX_SHADOW);
  EXPECT_EQ(set_box_flags(-1), BOX_SHADOW);
  set_box_flags(BOX_DEFAULT_FLAGS);

  EXPECT_EQ(set_horizontal_explosion(-1), 'c');
  EXPECT_EQ(set_vertical_explosion('t'), 't');
  EXPECT_EQ(set_boxes_shadowed(-1), 'y');
  EXPECT_EQ(set_boxes_tweeting('y'), 'y');
  EXPECT_EQ(set_key_help_line(-1), 'y');
  EXPECT_EQ(set_key_help_line('n'), 'n');
  // The fixture does not touch this setting, so the test has to put it back itself.
  set_key_help_line('y');
}

}  // namespace
}  // namespace kesmo
