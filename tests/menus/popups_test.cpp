/*
 * Checks the message box, the "Please wait" box, the number dialog and the number parsers under
 * them. The message box and the number dialog do not return until they are answered, so a
 * KeyFeeder must exist before the call; its looks run while the box is on the display and compare
 * cells and corners. The parsers are called directly, without keys.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/break_state.h"
#include "menu_harness.h"
#include "menus/menu_system.h"
#include "menus/popups.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "signal/tone.h"
#include "support/sim.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

using test::Batch;
using test::KeyFeeder;
using test::keys_of;

class Popups : public ::testing::Test {
 protected:
  void SetUp() override { test::start_menus(); }
};

TEST_F(Popups, ACodeOtherThanMinusOnePassesThrough) {
  // Only -1 asks for the box; another code comes straight back, and the message may then be null.
  EXPECT_EQ(press_esc_popup(3, "never shown"), 3);
  EXPECT_EQ(press_esc_popup(0, nullptr), 0);
  refresh_screen();
  // Row 6 is where the message of a box would stand.
  EXPECT_EQ(test::row(6), std::string(80, ' '));
}

TEST_F(Popups, TheMessageWaitsForEscOnly) {
  // Typed before the box appeared: dropped, so that the x cannot close it.
  test::sim().queue_key('x');
  // If this Esc were kept, it would close the box before the first batch, and the count of two
  // batches below would fail.
  test::sim().queue_key(KEY_ESC);
  // A value the call does not give here, so that the 0 checked later must come from it.
  int answer = -5;
  {
    // The box is four columns wider than the text: 40 characters from column 20 to 59, with the
    // corners at 18 and 61. The second look shows that neither a nor Enter closed it.
    KeyFeeder feeder({{[] {
                         EXPECT_EQ(test::cells(20, 6, 40), "Forty characters of message, exactly 40.");
                         EXPECT_EQ(test::sim().char_at(18, 4), box_style_char(BOX_TOP_LEFT));
                         EXPECT_EQ(test::sim().char_at(61, 8), box_style_char(BOX_BOTTOM_RIGHT));
                         EXPECT_NE(test::row(4).find(PRESS_ESC_TEXT), std::string::npos);
                       },
                       {'a', KEY_ENTER}},
                      {[] { EXPECT_EQ(test::cells(20, 6, 5), "Forty"); }, {KEY_ESC}}});
    answer = press_esc_popup(-1, "Forty characters of message, exactly 40.");
    EXPECT_EQ(feeder.batches_used(), 2u);
  }
  EXPECT_EQ(answer, 0);
  refresh_screen();
  EXPECT_EQ(test::row(6), std::string(80, ' '));
}

TEST_F(Popups, ShortMessagesGetTheNarrowBox) {
  KeyFeeder feeder({{[] {
                       // 31 characters: a box 35 wide from column 22, five rows.
                       EXPECT_EQ(test::sim().char_at(22, 4), box_style_char(BOX_TOP_LEFT));
                       EXPECT_EQ(test::sim().char_at(56, 4), box_style_char(BOX_TOP_RIGHT));
                       EXPECT_EQ(test::sim().char_at(22, 8), box_style_char(BOX_BOTTOM_LEFT));
                       EXPECT_EQ(test::cells(24, 6, 31), "Thirty-one characters of text..");
                     },
                     {KEY_ESC}}});
  press_esc_popup(-1, "Thirty-one characters of text..");
}

TEST_F(Popups, WithoutAMessageThePressEscTextStandsInTheBox) {
  // With a single line of text the bottom border stands on row 6, two rows higher than for a box
  // with a message.
  KeyFeeder feeder({{[] {
                       EXPECT_EQ(test::sim().char_at(22, 6), box_style_char(BOX_BOTTOM_LEFT));
                       EXPECT_EQ(test::cells(24, 5, 31), PRESS_ESC_TEXT);
                     },
                     {KEY_ESC}}});
  press_esc_popup(-1, nullptr);
}

TEST_F(Popups, ABreakClosesTheMessageAndIsRemembered) {
  // The break state outlives the test: it is cleared here so that the mark seen below is new, and
  // again at the end for the tests that follow.
  break_state(0);
  KeyFeeder feeder({{nullptr, {KEY_BREAK}}});
  EXPECT_EQ(press_esc_popup(-1, "message"), 0);
  EXPECT_TRUE(read_break_state() & BREAK_SEEN);
  break_state(0);
}

TEST_F(Popups, PleaseWaitStandsUntilClosed) {
  // Text under the box, to show that closing puts back what was there.
  set_position(34, 12);
  put_string("under");
  SaveBuffer box = please_wait_open(0);
  ASSERT_TRUE(box);
  refresh_screen();
  EXPECT_EQ(test::cells(34, 12, 11), "Please wait");
  EXPECT_EQ(test::sim().char_at(32, 11), box_style_char(BOX_TOP_LEFT));
  EXPECT_EQ(test::sim().char_at(46, 13), box_style_char(BOX_BOTTOM_RIGHT));
  // The buffer holds the covered part of the screen and is handed over for the restoring, so it
  // cannot be used afterwards.
  please_wait_close(0, std::move(box));
  refresh_screen();
  EXPECT_EQ(test::cells(34, 12, 5), "under");
  // Any code but 0 is tested here by 1: no box is opened and the buffer comes back empty.
  EXPECT_FALSE(please_wait_open(1));
}

TEST_F(Popups, NumberEntryAsksAgainUntilTheNumberIsGood) {
  int value = 7;
  std::vector<std::string> shown;
  // Runs before the keys of its batch, so each look records the text left by the entry before, and
  // the first one the starting value 7.
  auto field = [&] { shown.push_back(test::cells(2, 2, 6)); };
  // Each bad entry sounds and brings the dialog back with the text left as
  // it was; the field is cleared with Ctrl+U for the next try.
  KeyFeeder feeder({{field, {KEY_CTRL_U, '0', KEY_ENTER}},
                    {field, {KEY_CTRL_U, '5', '1', KEY_ENTER}},
                    {field, {KEY_CTRL_U, KEY_ENTER}},
                    {field, {KEY_CTRL_U, '1', ' ', '5', KEY_ENTER}},
                    {field, {KEY_CTRL_U, ' ', '1', '5', 'x', ' ', KEY_ENTER}}});
  // Refused in turn are 0 and 51 as out of range, the empty field, and "1 5" as two numbers; " 15
  // " passes, blanks and all.
  EXPECT_EQ(number_entry(1, 50, " Number ", value), 1);
  EXPECT_EQ(value, 15);
  // The x was never taken: only digits and blanks can be typed.
  EXPECT_EQ(shown, (std::vector<std::string>{"7     ", "0     ", "51    ", "      ", "1 5   "}));
}

TEST_F(Popups, NumberEntryLeftWithEscChangesNothing) {
  int value = 9;
  KeyFeeder feeder({{nullptr, {'3', KEY_ESC}}});
  EXPECT_EQ(number_entry(1, 50, " Number ", value), 0);
  // The caller's value is written only when an entry is accepted.
  EXPECT_EQ(value, 9);
}

TEST_F(Popups, ParsingNumbers) {
  const char* text = "  42 rest";
  int value = 0;
  // The pointer is passed by reference and moved past the blanks and digits taken, so a caller can
  // go on from the rest.
  EXPECT_EQ(parse_number(text, value), 1);
  EXPECT_EQ(value, 42);
  EXPECT_STREQ(text, " rest");
  text = "32767";
  EXPECT_EQ(parse_number(text, value), 1);
  EXPECT_EQ(value, 32767);
  text = "40000";
  // 40000 is above 32767, the largest number accepted.
  EXPECT_EQ(parse_number(text, value), 0);
  text = "x1";
  EXPECT_EQ(parse_number(text, value), 0);
  text = "";
  EXPECT_EQ(parse_number(text, value), 0);
}

TEST_F(Popups, ParsingNumberLists) {
  std::array<std::int16_t, 8> values{};
  // Filled with -1 so that the zero that ends the list can be told from a place never written.
  values.fill(-1);
  EXPECT_EQ(parse_number_list(1, 575, " 27 69 ", values), 2);
  EXPECT_EQ(values[0], 27);
  EXPECT_EQ(values[1], 69);
  EXPECT_EQ(values[2], 0);
  values.fill(-1);
  EXPECT_EQ(parse_number_list(1, 575, "27 0", values), -1);
  // Numbers are stored as they are read, so those before the bad one are already in the array when
  // -1 comes back.
  EXPECT_EQ(values[0], 27);
  // Only blanks separate numbers; a comma spoils the list.
  EXPECT_EQ(parse_number_list(1, 575, "27,69", values), -1);
  EXPECT_EQ(parse_number_list(1, 575, "", values), 0);
  EXPECT_EQ(values[0], 0);
  // Two places hold one number and the ending zero.
  std::array<std::int16_t, 2> small{};
  EXPECT_EQ(parse_number_list(1, 575, "1 2", small), -1);  // no room for both and the end
  EXPECT_EQ(parse_number_list(1, 575, "1", small), 1);
}

}  // namespace
}  // namespace kesmo
