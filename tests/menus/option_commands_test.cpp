/*
 * Runs option commands, given as the letters of their menu path, and checks what each one changes,
 * how many menu levels it asks to close and which keys it leaves in the buffer that F2 replays.
 * Commands that open a dialog get their keys from a KeyFeeder set up before the call. The query
 * function is checked as the counterpart that tells a menu which item to mark. Settings, modes and
 * notes outlive a test, so tests put back values that later ones rely on.
 */
#include "shell/option_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "menu_harness.h"
#include "base/settings_changed.h"
#include "menus/again_buffer.h"
#include "morse/paddles.h"
#include "morse/timing.h"
#include "settings/modes.h"
#include "shell/main_loop.h"
#include "shell/status_line.h"
#include "signal/lines.h"
#include "text/screen_text.h"
#include "text/text_sources.h"

namespace kesmo {
namespace {

using test::KeyFeeder;

// The recorded keys up to the first zero, or the whole buffer when no zero ends it.
std::vector<std::uint16_t> again() {
  std::vector<std::uint16_t> out;
  const std::uint16_t* a = again_buffer();
  for (int i = 0; i < AGAIN_BUFFER_SIZE && a[i]; ++i) out.push_back(a[i]);
  return out;
}

// A recorded command starts with Esc (27), so "chf" is expected as 27, 'c', 'h', 'f'.
std::vector<std::uint16_t> esc_and(const std::string& letters) {
  std::vector<std::uint16_t> out{27};
  for (unsigned char c : letters) out.push_back(c);
  return out;
}

class OptionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    test::start_menus();
    // A flag left set by an earlier test would keep the first command of the next one from being
    // recorded.
    set_replay_flag(false);
    // Zero ends the recorded keys, so a zero in the first place empties the buffer.
    again_buffer()[0] = 0;
  }
};

TEST_F(OptionCommands, CommandsAreRecordedForF2AndTrimmedWhereTheTableSays) {
  EXPECT_EQ(execute_option_command("chfn"), 1);
  EXPECT_EQ(flashing_setting(-1), 'n');
  EXPECT_EQ(again(), esc_and("chf"));  // F2 reopens the Flashing menu

  EXPECT_EQ(execute_option_command("ct"), 0);
  EXPECT_EQ(again(), esc_and("ct"));  // not trimmed

  // Keys the program put in the queue are not recorded, but trimming
  // happens all the same.
  set_replay_flag(true);
  // The buffer still holds Esc, c, t from the command before. "chfy" is not recorded over it, but
  // its trimming takes the last key off, which leaves Esc, c. The flag covers this one command and
  // is cleared by it.
  EXPECT_EQ(execute_option_command("chfy"), 1);
  EXPECT_FALSE(replay_flag());
  EXPECT_EQ(again(), esc_and("c"));

  // At most 48 letters are kept after the Esc; the other 12 of the 60 are dropped.
  const std::string long_command(60, 'q');
  execute_option_command(long_command.c_str());
  EXPECT_EQ(again(), esc_and(std::string(48, 'q')));

  EXPECT_EQ(execute_option_command("zz"), 0);  // no such keyword: nothing, stay
  EXPECT_EQ(again(), esc_and("zz"));
}

TEST_F(OptionCommands, AChoiceTypedAfterAReplayIsRecorded) {
  // F2 after Flashing, No: the replayed keys reopen the Flashing list, and
  // the choice typed there is the user's own.
  execute_option_command("chfn");
  // The same state as after F2: the flag is set and the recorded letters stand in the key queue.
  set_replay_flag(true);
  for (KeyCode key : {KeyCode('c'), KeyCode('h'), KeyCode('f')}) test::sim().queue_key(key);
  {
    // The y comes only when the program waits with its queue empty, so after the three replayed
    // keys. It closes the Flashing list, the first Esc closes the menu above it, and the second
    // leaves the menus from the pull-down.
    KeyFeeder feeder({{nullptr, {'y'}}, {nullptr, {KEY_ESC, KEY_ESC}}});
    run_menu(menu_bar());
  }
  EXPECT_EQ(flashing_setting(-1), 'y');
  // Had the flag still been set at the y, nothing would have been recorded and the trimming would
  // have cut "chf" down to "ch".
  EXPECT_EQ(again(), esc_and("chf"));
}

TEST_F(OptionCommands, FasterAndSlowerStopAtTheEnds) {
  // At either end of the range, 1 to 50, the command still answers 1 as usual and the speed stays
  // where it is.
  set_speed(50);
  EXPECT_EQ(execute_option_command("chsf"), 1);
  EXPECT_EQ(current_speed(), 50);
  set_speed(1);
  EXPECT_EQ(execute_option_command("chss"), 1);
  EXPECT_EQ(current_speed(), 1);
  set_speed(20);
  execute_option_command("chsf");
  EXPECT_EQ(current_speed(), 21);
  execute_option_command("chss");
  execute_option_command("chss");
  EXPECT_EQ(current_speed(), 19);
  EXPECT_EQ(again(), esc_and("chs"));
  set_speed(15);
}

TEST_F(OptionCommands, WordsPerMinuteAsksForTheSpeed) {
  set_speed(15);
  {
    // Ctrl+U empties the field first, which opens with the present speed in it; the digits alone
    // would be added to that text. A good entry closes the menus with 10.
    KeyFeeder feeder({{nullptr, {KEY_CTRL_U, '2', '0', KEY_ENTER}}});
    EXPECT_EQ(execute_option_command("chsw"), 10);
  }
  EXPECT_EQ(current_speed(), 20);
  EXPECT_EQ(again(), esc_and("chsw"));  // F2 opens the same number entry again
  {
    KeyFeeder feeder({{nullptr, {'9', KEY_ESC}}});
    // Esc gives 0, so the menu stays open, and the 9 already typed is dropped.
    EXPECT_EQ(execute_option_command("chsw"), 0);
  }
  EXPECT_EQ(current_speed(), 20);
  set_speed(15);
}

TEST_F(OptionCommands, TimingCountsAreAskedFor) {
  const int before = timing_count('s');
  {
    // The menu stays open after the entry too, as the result 0 shows, so that another count can be
    // chosen.
    KeyFeeder feeder({{nullptr, {KEY_CTRL_U, '3', KEY_ENTER}}});
    EXPECT_EQ(execute_option_command("chsts"), 0);
  }
  EXPECT_EQ(timing_count('s'), 3);
  set_timing_count('s', static_cast<std::int16_t>(before));
}

TEST_F(OptionCommands, QueriesNameTheCurrentChoice) {
  // Each setting gets a known letter first, so that the answers below can be told from whatever
  // earlier tests left.
  flashing_setting('n');
  tone_setting('y');
  serial_sending_setting('2');
  keying_source_setting('l');
  cassette_motor_setting('n');
  TextSource = 'N';
  set_current_mode('k');
  EXPECT_EQ(query_option_command("chf"), 'n');
  EXPECT_EQ(query_option_command("chtm"), 'y');
  EXPECT_EQ(query_option_command("chc"), '2');
  EXPECT_EQ(query_option_command("ck"), 'l');
  EXPECT_EQ(query_option_command("chm"), 'n');
  // The source is held as 'N' but the answer is 'n', the letter of the menu item.
  EXPECT_EQ(query_option_command("s"), 'n');
  EXPECT_EQ(query_option_command("m"), 'k');
  EXPECT_EQ(query_option_command("q"), 's');
  // 0 means there is no current choice to mark.
  EXPECT_EQ(query_option_command("h"), 0);
  EXPECT_EQ(query_option_command("chst"), 0);
  // After "cm" comes the mode letter, whose place in "fspkcx" is the descriptor number, and then
  // the field: "cmfs" is descriptor 0, sending, and "cmcti" is descriptor 4, typing sends. An
  // unknown field or mode gives 0.
  EXPECT_EQ(query_option_command("cmfs"), mode_descriptor(0).letters[DESC_SENDING]);
  EXPECT_EQ(query_option_command("cmxte"), 0);
  EXPECT_EQ(query_option_command("cmcti"), mode_descriptor(4).letters[DESC_TYPING_SENDS]);
  EXPECT_EQ(query_option_command("cmze"), 0);
  const int snow = set_snow_setting('a');
  EXPECT_EQ(query_option_command("cls"), 'a');
  set_snow_setting(snow);
  // Passing -1 reads a setting without changing it, as with the other setting functions used here.
  EXPECT_EQ(query_option_command("clmt"), menus_tweeting(-1));
  flashing_setting('y');
  serial_sending_setting('n');
  keying_source_setting('r');
  TextSource = 'g';
  set_current_mode('f');
}

TEST_F(OptionCommands, DescriptorEdit) {
  reset_modes();
  clear_settings_changed();
  // Read as cm, s, s, w: mode s is descriptor 1, the second s is the sending field, and w is its
  // new letter.
  EXPECT_EQ(execute_option_command("cmssw"), 1);
  EXPECT_EQ(mode_descriptor(1).letters[DESC_SENDING], 'w');
  EXPECT_TRUE(settings_changed());
  EXPECT_EQ(execute_option_command("cmptpy"), 1);
  EXPECT_EQ(mode_descriptor(2).letters[DESC_TYPING_PUTS], 'y');
  EXPECT_EQ(execute_option_command("cmxer"), 1);
  EXPECT_EQ(mode_descriptor(5).letters[DESC_END], 'r');
  EXPECT_EQ(again(), esc_and("cmxe"));

  // Cleared again because the good edits above have set it; only then can the check below show
  // that refused commands leave it alone.
  clear_settings_changed();
  // A copy, since an edit changes the descriptor's letters in place.
  const std::string before(mode_descriptor(0).letters);
  EXPECT_EQ(execute_option_command("cmzsn"), 0);  // no such mode
  EXPECT_EQ(execute_option_command("cmfq"), 0);   // no such field
  EXPECT_EQ(execute_option_command("cmfs"), 0);   // no letter
  EXPECT_EQ(std::string(mode_descriptor(0).letters), before);
  EXPECT_FALSE(settings_changed());
  EXPECT_EQ(again(), esc_and("cmfs"));  // recorded, not trimmed
  reset_modes();
}

TEST_F(OptionCommands, VisibilityOfTheCurrentModeTakesEffectAtOnce) {
  // Static, so that the colours are registered once per process even when the tests are repeated
  // in one run.
  static bool colours = false;
  if (!colours) {
    register_text_colours();
    colours = true;
  }
  reset_modes();
  set_current_mode('f');
  init_text_area(text_colour_item(false));
  create_screen_text();
  for (char c : std::string("HELLO")) type_char(c);
  const std::uint8_t visible = colour_map_entry(text_colour_item(false));
  const std::uint8_t invisible = colour_map_entry(text_colour_item(true));
  // If both colours looked alike on the display, the checks below would pass without showing
  // anything.
  ASSERT_NE(visible, invisible);

  EXPECT_EQ(execute_option_command("cmfvn"), 1);
  EXPECT_EQ(test::sim().attr_at(0, 1), invisible);  // on the display already
  EXPECT_EQ(test::cells(0, 1, 5), "HELLO");
  EXPECT_EQ(execute_option_command("cmfvy"), 1);
  EXPECT_EQ(test::sim().attr_at(0, 1), visible);
  EXPECT_EQ(test::cells(0, 1, 5), "HELLO");

  // Another mode's visibility leaves the screen alone.
  EXPECT_EQ(execute_option_command("cmpvn"), 1);
  EXPECT_EQ(test::sim().attr_at(0, 1), visible);

  // Choosing a mode shows its text as it says.
  EXPECT_EQ(execute_option_command("mp"), 10);
  // The mode was made invisible by "cmpvn" while another was current; the stored letter takes
  // effect now that it is chosen.
  EXPECT_EQ(set_current_mode(-1), 'p');
  EXPECT_EQ(test::sim().attr_at(0, 1), invisible);
  EXPECT_EQ(again(), esc_and("m"));
  execute_option_command("mf");
  EXPECT_EQ(test::sim().attr_at(0, 1), visible);
  reset_modes();
}

TEST_F(OptionCommands, KeyingSourceTakesOnlyItsLetters) {
  keying_source_setting('r');
  EXPECT_EQ(execute_option_command("ck1"), 10);
  EXPECT_EQ(keying_source_setting(-1), '1');
  // A letter the setting does not know is ignored, so the '1' chosen before stays.
  execute_option_command("ckz");
  EXPECT_EQ(keying_source_setting(-1), '1');
  keying_source_setting('r');
}

// The keyer's three settings: each command stores its letter (nothing
// else), closes as its table row says, and the query marks the choice.
TEST_F(OptionCommands, KeyerModePaddleContactsAndSwap) {
  paddles_to_start();
  // The rows run in order and build on each other: "cyz" and "cpx" are refused and must leave what
  // the row before stored. A capital is taken as its small letter, and a refused one still closes
  // as many levels as a good one.
  const struct {
    const char* command;
    int levels;
    const char* query;
    int (*setting)(int);
    int expected;
  } cases[] = {
      {"cyb", 10, "cy", keyer_mode_setting, 'b'},  {"cyA", 10, "cy", keyer_mode_setting, 'a'},
      {"cyz", 10, "cy", keyer_mode_setting, 'a'},  {"cp2", 10, "cp", paddle_source_setting, '2'},
      {"cps", 10, "cp", paddle_source_setting, 's'}, {"cpx", 10, "cp", paddle_source_setting, 's'},
      {"cwy", 1, "cw", paddle_swap_setting, 'y'},  {"cwq", 1, "cw", paddle_swap_setting, 'y'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(execute_option_command(c.command), c.levels) << c.command;
    EXPECT_EQ(c.setting(-1), c.expected) << c.command;
    EXPECT_EQ(query_option_command(c.query), c.expected) << c.command;
  }
  EXPECT_TRUE(paddle_settings_changed());  // for the keying settings file
  paddles_to_start();
}

TEST_F(OptionCommands, NoteDialog) {
  set_note(DIT_NOTE, "5A");
  tone_setting('n');
  {
    KeyFeeder feeder({{nullptr, {KEY_CTRL_U, ' ', ' ', KEY_ENTER}}});
    EXPECT_EQ(execute_option_command("chts"), 0);
  }
  EXPECT_EQ(note_text(DIT_NOTE), "5A");  // blanks only: nothing changes
  EXPECT_EQ(tone_setting(-1), 'n');
  {
    // Blanks inside the note are taken out and the case is kept, so "4 c" is stored as "4c". A
    // note that is accepted also turns the tone on, which was 'n' until now.
    KeyFeeder feeder({{nullptr, {KEY_CTRL_U, '4', ' ', 'c', KEY_ENTER}}});
    EXPECT_EQ(execute_option_command("chts"), 0);
  }
  EXPECT_EQ(note_text(DIT_NOTE), "4c");
  EXPECT_EQ(stored_note_divisor(DIT_NOTE), note_divisor("4c"));
  EXPECT_EQ(tone_setting(-1), 'y');
  {
    // The 6 is typed but Esc drops it, so the dah note keeps its text.
    KeyFeeder feeder({{nullptr, {KEY_CTRL_U, '6', KEY_ESC}}});
    execute_option_command("chtl");
  }
  EXPECT_EQ(note_text(DAH_NOTE), "5A");
  set_note(DIT_NOTE, "5A");
}

TEST_F(OptionCommands, LoadableCharacters) {
  set_loadable_characters("ABC");
  {
    // Blanks are taken out here as well: "E T" becomes "ET".
    KeyFeeder feeder({{nullptr, {KEY_CTRL_U, 'E', ' ', 'T', KEY_ENTER}}});
    EXPECT_EQ(execute_option_command("cce"), 0);
  }
  EXPECT_EQ(LoadableCharacters, "ET");
  {
    KeyFeeder feeder({{nullptr, {KEY_CTRL_U, ' ', KEY_ENTER}}});
    execute_option_command("cce");
  }
  EXPECT_EQ(LoadableCharacters, "ET");  // nothing left: unchanged
  EXPECT_EQ(execute_option_command("cca"), 1);
  EXPECT_EQ(LoadableCharacters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

}  // namespace
}  // namespace kesmo
