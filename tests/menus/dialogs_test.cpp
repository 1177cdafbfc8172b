/*
 * Runs the line editor, the input dialog and the pick list on simulated keys and checks the
 * answers, the edited texts and the screen. These calls return only when a key ends them, so the
 * keys are queued beforehand, or a KeyFeeder supplies them in batches and looks at the screen in
 * between. The cursor's shape is shared state that carries the typing mode: block for insert,
 * underline for overwrite. A test that types text therefore sets the shape it relies on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu_harness.h"
#include "menus/dialogs.h"
#include "menus/menu_system.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "support/sim.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

using test::Batch;
using test::KeyFeeder;
using test::keys_of;

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { test::start_menus(); }
  void TearDown() override { set_underline_cursor(); }
};

// Must run before the call that reads the keys, and the list has to end with a key that closes the
// field or list.
void queue(const std::vector<KeyCode>& keys) {
  for (KeyCode key : keys) test::sim().queue_key(key);
}

// One run of edit_line: the text, cursor index and typing mode it starts from, the keys, and the
// text and cursor index it must leave. The closing Enter is not part of keys; the loop adds it.
struct EditCase {
  const char* name;
  const char* start;
  int cursor;
  bool insert;
  std::vector<KeyCode> keys;
  int max_length;
  int classes;
  const char* result;
  int result_cursor;
};

TEST_F(Dialogs, LineEditorKeys) {
  // The cursor may stand after a short text but not after a full one: with 6 characters at most,
  // End goes to index 3 in "abc" but to 5 in "123456". Inserting x at index 2 of "123456" pushes
  // the 6 out and gives "12x345" with the cursor at 3.
  const std::vector<EditCase> cases = {
      {"insert in a full field loses the last", "123456", 2, true, {'x'}, 6, CHARS_ALL, "12x345", 3},
      {"overwrite in a full field", "123456", 2, false, {'x'}, 6, CHARS_ALL, "12x456", 3},
      {"insert on the last character", "123456", 5, true, {'7'}, 6, CHARS_ALL, "123457", 5},
      {"overwrite on the last character", "123456", 5, false, {'7'}, 6, CHARS_ALL, "123457", 5},
      {"insert in the middle of a short text", "abc", 1, true, {'x'}, 6, CHARS_ALL, "axbc", 2},
      {"overwrite at the end appends", "abc", 3, false, {'x', 'y'}, 6, CHARS_ALL, "abcxy", 5},
      {"End in a full field stops on the last character", "123456", 0, true, {KEY_END}, 6, CHARS_ALL,
       "123456", 5},
      {"End in a short text goes after it", "abc", 0, true, {KEY_END}, 6, CHARS_ALL, "abc", 3},
      {"Backspace", "abcdef", 3, true, {KEY_BACKSPACE}, 6, CHARS_ALL, "abdef", 2},
      {"Backspace at the start", "abc", 0, true, {KEY_BACKSPACE}, 6, CHARS_ALL, "abc", 0},
      {"Delete", "abc", 1, true, {KEY_DELETE}, 6, CHARS_ALL, "ac", 1},
      {"Ctrl+G at the end", "abc", 3, true, {KEY_CTRL_G}, 6, CHARS_ALL, "abc", 3},
      {"Ctrl+T deletes the rest", "abcdef", 2, true, {KEY_CTRL_T}, 6, CHARS_ALL, "ab", 2},
      {"Ctrl+U empties", "abc", 2, true, {KEY_CTRL_U}, 6, CHARS_ALL, "", 0},
      {"Ctrl+R brings back the text of the call", "abc", 3, true, {'d', 'e', KEY_CTRL_R}, 6, CHARS_ALL,
       "abc", 0},
      {"Right stops at the end of the text", "ab", 0, true, {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, 6, CHARS_ALL,
       "ab", 2},
      {"Left stops at the start", "ab", 1, true, {KEY_LEFT, KEY_LEFT}, 6, CHARS_ALL, "ab", 0},
      {"a letter in a numbers field does nothing", "12", 2, true, {'a', '3', ' '}, 6, CHARS_NUMBERS, "123 ", 4},
      {"Ins switches to overwrite", "abc", 0, true, {KEY_INS, 'x'}, 6, CHARS_ALL, "xbc", 1},
  };
  for (const EditCase& c : cases) {
    char text[128] = {};
    std::strcpy(text, c.start);
    // The editor takes its mode from the cursor shape, so the shape must be set anew for each
    // case; the Ins case leaves it switched.
    if (c.insert) set_block_cursor();
    else set_underline_cursor();
    std::vector<KeyCode> keys = c.keys;
    keys.push_back(KEY_ENTER);
    queue(keys);
    // Both are passed by reference: edit_line starts from them and writes back where it ended.
    int scroll = 0, cursor = c.cursor;
    EXPECT_EQ(edit_line(text, c.max_length, scroll, cursor, 10, 10, 20, c.classes), KEY_ENTER) << c.name;
    EXPECT_STREQ(text, c.result) << c.name;
    EXPECT_EQ(cursor, c.result_cursor) << c.name;
  }
}

TEST_F(Dialogs, LongTextsHaveNothingToRestore) {
  char text[128] = {};
  std::memset(text, 'a', 90);
  // Ctrl+R restores "abc" in the table of cases above, but with a text of 90 characters it leaves
  // the field empty.
  queue({KEY_CTRL_U, KEY_CTRL_R, KEY_ENTER});
  int scroll = 0, cursor = 0;
  edit_line(text, 100, scroll, cursor, 0, 10, 20, CHARS_ALL);
  EXPECT_STREQ(text, "");
}

TEST_F(Dialogs, TheFieldScrollsToKeepTheCursorInView) {
  char text[32] = "abcdefghijklmnopqrst";  // 20 characters in a field 8 wide
  queue({KEY_END});
  int scroll = 0, cursor = 0;
  // KEY_END is already queued, so the first look comes after it. The field then shows the last 8
  // of 20 characters, indexes 12 to 19, and the cursor on index 19 stands at screen column 5 + 19
  // - 12 = 12.
  KeyFeeder feeder({{[&] {
                       EXPECT_EQ(test::cells(5, 10, 8), "mnopqrst");
                       EXPECT_EQ(test::sim().cursor_column(), 5 + 19 - 12);
                     },
                     {KEY_HOME}},
                    {[&] { EXPECT_EQ(test::cells(5, 10, 8), "abcdefgh"); }, {KEY_ENTER}}});
  edit_line(text, 20, scroll, cursor, 5, 10, 8, CHARS_ALL);
  // Home has brought the scroll back along with the cursor.
  EXPECT_EQ(scroll, 0);
  EXPECT_EQ(cursor, 0);
}

TEST_F(Dialogs, FieldsReturnOtherKeysWhenAsked) {
  char text[8] = "ab";
  queue({KEY_DOWN});
  int scroll = 0, cursor = 0;
  // With CHARS_ALL the Down key ends the edit and is returned, so a caller can move on; with
  // CHARS_LETTERS below, the same key is passed over and only Esc ends it.
  EXPECT_EQ(edit_line(text, 6, scroll, cursor, 0, 10, 6, CHARS_ALL), KEY_DOWN);
  queue({KEY_DOWN, KEY_ESC});
  EXPECT_EQ(edit_line(text, 6, scroll, cursor, 0, 10, 6, CHARS_LETTERS), KEY_ESC);
}

TEST_F(Dialogs, AcceptableCharacters) {
  EXPECT_TRUE(char_acceptable('a', CHARS_LETTERS));
  EXPECT_FALSE(char_acceptable('a', CHARS_NUMBERS));
  EXPECT_TRUE(char_acceptable('7', CHARS_NUMBERS));
  EXPECT_TRUE(char_acceptable(' ', CHARS_NUMBERS));
  EXPECT_FALSE(char_acceptable('#', CHARS_NUMBERS));
  EXPECT_TRUE(char_acceptable('#', CHARS_PUNCTUATION));
  // These are the first and last characters of the four punctuation ranges in ASCII: ! to /, : to
  // @, [ to ` and { to ~.
  for (KeyCode punctuation : {'!', '/', ':', '@', '[', '`', '{', '~'})
    EXPECT_TRUE(char_acceptable(punctuation, CHARS_PUNCTUATION)) << punctuation;
  EXPECT_TRUE(char_acceptable('~', CHARS_ALL));
  EXPECT_FALSE(char_acceptable(127, CHARS_ALL));
  EXPECT_FALSE(char_acceptable(9, CHARS_ALL));
  EXPECT_FALSE(char_acceptable(KEY_F1, CHARS_ALL));
}

TEST_F(Dialogs, DialogWidthAndFitting) {
  int left = 10, top = 10;
  // Top 10 plus 13 lines puts the lower border on row 24, the last one. With 12 lines it lands on
  // row 23, and the width is 5 + 4 = 9, the content and its frame.
  EXPECT_EQ(dialog_width(left, top, 5, 13, ""), 0);    // would reach the bottom row
  EXPECT_EQ(dialog_width(left, top, 5, 12, ""), 9);
  EXPECT_EQ(dialog_width(left, top, 0, 1, ""), 0);
  EXPECT_EQ(dialog_width(left, top, 100, 1, ""), 70);  // cut to the room on the right
  // The title has 38 characters, more than the content's 6, so it sets the width: 38 + 4 = 42.
  EXPECT_EQ(dialog_width(left, top, 6, 1, " Change words-per-minute output speed "), 42);
  // Only 4 columns remain, all needed for the frame. Content that is too wide gets cut, but a
  // width with no room for content is refused.
  left = 76;
  EXPECT_EQ(dialog_width(left, top, 1, 1, ""), 0);
  // The room is 10 columns, and the title needs 9 + 4 = 13; a title is not cut.
  left = 70;
  EXPECT_EQ(dialog_width(left, top, 1, 1, "123456789"), 0);  // title wider than the room
  left = -1;
  top = -1;
  EXPECT_EQ(dialog_width(left, top, 1, 23, ""), 5);  // with top -1 up to 23 lines
  // Set again so that this call does not depend on what the previous one left in them. 24 lines
  // and two borders need 26 rows, one more than the screen has.
  left = -1;
  top = -1;
  EXPECT_EQ(dialog_width(left, top, 1, 24, ""), 0);
}

TEST_F(Dialogs, InputDialogKeepsWhatWasTypedAfterEsc) {
  char text[8] = "ab";
  set_block_cursor();
  int answer = 0;
  {
    // The look runs while the dialog is still open and waiting, the only time its box and help
    // line can be seen.
    KeyFeeder feeder({{[] {
                         // The title in the top border, the text in the field, the
                         // key-help line of fields on the bottom row.
                         EXPECT_NE(test::row(10).find(" Title "), std::string::npos);
                         // The box starts at column 10 and row 10, so the text begins two columns
                         // in and one row down.
                         EXPECT_EQ(test::cells(12, 11, 2), "ab");
                         EXPECT_EQ(test::row(24).substr(0, 8), "F1  Help");
                         EXPECT_NE(test::row(24).find("^R  Restore"), std::string::npos);
                       },
                       {'c', KEY_ESC}}});
    answer = input_dialog(10, 10, 6, " Title ", text, 6, CHARS_ALL);
  }
  // Esc is reported to the caller but does not undo the typing, so a caller that wants the old
  // text must keep a copy.
  EXPECT_EQ(answer, KEY_ESC);
  EXPECT_STREQ(text, "cab");  // typed in front: the field opens with the cursor at its start
  refresh_screen();
  EXPECT_EQ(test::row(11), std::string(80, ' '));  // the box is gone
  EXPECT_EQ(test::row(24), std::string(80, ' '));
}

TEST_F(Dialogs, InputDialogThatDoesNotFitAnswersZero) {
  char text[8] = "ab";
  // Only two columns are left at 78. No key is queued: the call has to answer without reading any.
  EXPECT_EQ(input_dialog(78, 10, 6, "", text, 6, CHARS_ALL), 0);
}

TEST_F(Dialogs, PickListWithAnEntry) {
  char entry[16] = "abc";
  char one[] = "one", two[] = "two", three[] = "three";
  // A null pointer ends the list. Item 0 is the entry, a buffer that typing changes, with room for
  // 15 characters and the terminator.
  char* items[] = {entry, one, two, three, nullptr};
  set_block_cursor();
  queue({KEY_DOWN, KEY_ENTER});
  // The list opens on the entry, index 0, so one Down reaches item 1 and one Up wraps round to
  // item 3.
  EXPECT_EQ(pick_list(29, 3, 12, 18, " List ", items, 15, true), 1);
  queue({KEY_UP, KEY_ENTER});
  EXPECT_EQ(pick_list(29, 3, 12, 18, " List ", items, 15, true), 3);
  // With an entry present, Home goes to the first item below it, not to the entry itself.
  queue({KEY_UP, KEY_HOME, KEY_ENTER});
  EXPECT_EQ(pick_list(29, 3, 12, 18, " List ", items, 15, true), 1);
  queue({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER});  // past the last back to the entry
  EXPECT_EQ(pick_list(29, 3, 12, 18, " List ", items, 15, true), 0);
  // A typed character goes into the entry at its start, and Enter there answers 0.
  queue({'x', KEY_ENTER});
  EXPECT_EQ(pick_list(29, 3, 12, 18, " List ", items, 15, true), 0);
  EXPECT_STREQ(entry, "xabc");
  queue({KEY_DOWN, KEY_ESC});
  EXPECT_EQ(pick_list(29, 3, 12, 18, " List ", items, 15, true), -1);
  char* none[] = {nullptr};
  // An empty list answers -1 at once, the same as Esc; no key is queued for it.
  EXPECT_EQ(pick_list(29, 3, 12, 18, " List ", none, 15, false), -1);
}

TEST_F(Dialogs, PickListScrollsWithMarks) {
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) names.push_back("item" + std::to_string(i));
  std::vector<char*> items;
  // The pointers lead into the strings of names, so names must be complete before this loop and
  // stay unchanged until pick_list returns.
  for (std::string& n : names) items.push_back(n.data());
  items.push_back(nullptr);
  KeyFeeder feeder({{[] {
                       // The 18 visible rows are 4 to 21. The marks replace the left border on the
                       // first or last of them, on whichever side more items are hidden.
                       EXPECT_EQ(test::sim().char_at(29, 4), box_style_char(BOX_LEFT));
                       EXPECT_EQ(test::sim().char_at(29, 21), box_style_char(BOX_MORE_BELOW));
                     },
                     {KEY_END}},
                    {[] {
                       // The last item is shown on the last row.
                       EXPECT_EQ(test::cells(31, 21, 6), "item29");
                       EXPECT_EQ(test::sim().char_at(29, 4), box_style_char(BOX_MORE_ABOVE));
                       EXPECT_EQ(test::sim().char_at(29, 21), box_style_char(BOX_LEFT));
                     },
                     {KEY_PGUP, KEY_ENTER}}});
  // PgUp moves 10 items, not a screenful of 18: from 29 to 19.
  EXPECT_EQ(pick_list(29, 3, 12, 18, " List ", items.data(), 0, false), 29 - 10);
}

}  // namespace
}  // namespace kesmo
