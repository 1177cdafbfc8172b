/*
 * Drives the ten look and feel letters through typed command paths, direct setters and written
 * records, and compares them as one ten-character string. A command acts at once and may shorten
 * the Again buffer, so the tests fill that buffer before the command and read it back afterwards.
 * Records take two steps: reading holds the values, and a separate apply call then puts them into
 * force or leaves the settings as they are. The settings and the changed flag are shared by the
 * tests, so the fixture puts them back before each one.
 */
#include "settings/look_and_feel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/settings_changed.h"
#include "menus/again_buffer.h"
#include "menus/menu_system.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "signal/tone.h"
#include "support/fresh_start.h"
#include "support/sim.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

// The ten letters in record order, as one string.
std::string letters() {
  std::string out;
  // Positions 0 to 9 are sound, snow, intensity, boxes tweeting, horizontal and vertical
  // explosion, boxes shadowed, then menus tweeting, exploding and shadowed. In "yahyccynny" the
  // 'a' at position 1 is thus the snow letter.
  for (int setting = 0; setting < LOOK_AND_FEEL_COUNT; ++setting)
    out += static_cast<char>(look_and_feel_setting(setting));
  return out;
}

// The Again buffer as text (ESC shown as "^").
std::string again() {
  std::string out;
  const std::uint16_t* buffer = again_buffer();
  // A zero ends the text; the size bound stops the loop when the buffer is full and has no zero.
  for (int i = 0; i < AGAIN_BUFFER_SIZE && buffer[i] != 0; ++i)
    out += buffer[i] == KEY_ESC ? '^' : static_cast<char>(buffer[i]);
  return out;
}

// Fills the buffer as if ESC and these letters had been typed. It needs room for two entries more
// than the letters, for the ESC in front and the zero behind.
void set_again(const std::string& letters) {
  std::uint16_t* buffer = again_buffer();
  int n = 0;
  buffer[n++] = KEY_ESC;
  // Going through unsigned char keeps a letter above 127 from being sign-extended into a 16-bit
  // key code.
  for (char c : letters) buffer[n++] = static_cast<unsigned char>(c);
  buffer[n] = 0;
}

class LookAndFeel : public ::testing::Test {
 protected:
  void SetUp() override {
    test::fresh_start_screen();
    set_look_and_feel_defaults();
    // The flag is cleared last, so that nothing done while setting the defaults can leave it
    // raised.
    clear_settings_changed();
  }
};

TEST_F(LookAndFeel, DefaultsInRecordOrder) {
  EXPECT_EQ(letters(), "yahyccynny");
  // Each default must also be one of the letters its own setting accepts.
  for (int setting = 0; setting < LOOK_AND_FEEL_COUNT; ++setting)
    EXPECT_NE(std::string(look_and_feel_letters(setting)).find(static_cast<char>(look_and_feel_setting(setting))),
              std::string::npos)
        << setting;
}

TEST_F(LookAndFeel, CommandsSetTheirSettingsAndCloseOneLevel) {
  struct Case {
    const char* command;
    int result;
    const char* after;  // the ten letters afterwards
    const char* again;  // the Again buffer after "^cl" + command
  };
  // The split literals join into one string, so "^cl" "bt" is "^clbt": the typed "^clbtn" less its
  // last letter. "ben" changes two letters, positions 4 and 5, because it names no direction, yet
  // trims one letter like the others.
  const Case cases[] = {
      {"tn", 1, "nahyccynny", "^cl" "t"},
      {"sy", 1, "yyhyccynny", "^cl" "s"},
      {"sN", 1, "ynhyccynny", "^cl" "s"},  // letters are folded
      {"ib", 1, "yabyccynny", "^cl" "i"},
      {"btn", 1, "nahnccynny", "^cl" "bt"},
      {"bsn", 1, "yahyccnnny", "^cl" "bs"},
      {"behl", 1, "yahylcynny", "^cl" "beh"},
      {"BEVT", 1, "yahyctynny", "^cl" "BEV"},
      {"ben", 1, "yahynnynny", "^cl" "be"},
      {"mtn", 1, "yahyccynny", "^cl" "mt"},
      {"mey", 1, "yahyccyny" "y", "^cl" "me"},
      {"msn", 1, "yahyccynnn", "^cl" "ms"},
      // A letter outside the set changes nothing; the choice is still trimmed.
      {"tx", 0, "yahyccynny", "^cl" "t"},
      {"sh", 0, "yahyccynny", "^cl" "s"},
      {"beht", 0, "yahyccynny", "^cl" "beh"},
      {"t", 0, "yahyccynny", "^cl"},
      // Not a command at all: nothing, and no trim.
      {"bex", 0, "yahyccynny", "^cl" "bex"},
      {"x", 0, "yahyccynny", "^cl" "x"},
      {"", 0, "yahyccynny", "^cl"},
  };
  for (const Case& c : cases) {
    // Each case starts from the defaults again, since a command's effect would otherwise carry
    // over into the next case.
    SetUp();
    set_again(std::string("cl") + c.command);
    EXPECT_EQ(look_and_feel_command(c.command), c.result) << c.command;
    EXPECT_EQ(letters(), c.after) << c.command;
    EXPECT_EQ(again(), c.again) << c.command;
    // The flag has to follow a real difference in the letters, so a refused command leaves it
    // down.
    EXPECT_EQ(settings_changed(), letters() != "yahyccynny") << c.command;
  }
}

TEST_F(LookAndFeel, MenuSettingsTurnedOnBringTheBoxSettingsAlong) {
  // Menus shadowed on: boxes shadowed on too; off leaves boxes as they are.
  set_boxes_shadowed('n');
  menus_shadowed('n');
  // Two settings are switched on by this one command, so "^clmsy" loses two letters and "^clm" is
  // left.
  set_again("clmsy");
  EXPECT_EQ(look_and_feel_command("msy"), 1);
  EXPECT_EQ(look_and_feel_setting(LF_MENUS_SHADOWED), 'y');
  EXPECT_EQ(look_and_feel_setting(LF_BOXES_SHADOWED), 'y');
  EXPECT_EQ(again(), "^clm");  // trimmed once for each setting
  EXPECT_EQ(look_and_feel_command("msn"), 1);
  EXPECT_EQ(look_and_feel_setting(LF_MENUS_SHADOWED), 'n');
  EXPECT_EQ(look_and_feel_setting(LF_BOXES_SHADOWED), 'y');

  // Menus tweeting on: boxes tweeting and the sound switch on.
  sound_switch('n');
  set_boxes_tweeting('n');
  set_again("clmty");
  EXPECT_EQ(look_and_feel_command("mty"), 1);
  // Positions 0, 3 and 7 are the sound switch, boxes tweeting and menus tweeting. Three settings
  // come on here, but the buffer is shortened by two letters, from "^clmty" to "^clm".
  EXPECT_EQ(letters().substr(0, 1) + letters().substr(3, 1) + letters().substr(7, 1), "yyy");
  EXPECT_EQ(again(), "^clm");
  EXPECT_EQ(look_and_feel_command("mtn"), 1);
  EXPECT_EQ(look_and_feel_setting(LF_MENUS_TWEETING), 'n');
  EXPECT_EQ(look_and_feel_setting(LF_BOXES_TWEETING), 'y');
  EXPECT_EQ(look_and_feel_setting(LF_TWEET), 'y');
}

TEST_F(LookAndFeel, ChoosingTheCurrentValueSucceedsWithoutAChange) {
  // These are the default letters given as commands. The result is still 1, as for a real change,
  // so a caller cannot tell from it whether anything changed; the flag tells that.
  for (const char* command : {"ty", "sa", "ih", "bty", "bsy", "behc", "bevc", "mtn", "msy", "men"}) {
    EXPECT_EQ(look_and_feel_command(command), 1) << command;
    EXPECT_FALSE(settings_changed()) << command;
  }
  EXPECT_EQ(letters(), "yahyccynny");
}

TEST_F(LookAndFeel, IntensityReachesTheDisplayAtOnce) {
  refresh_screen();
  EXPECT_FALSE(test::sim().blinking());
  // No refresh follows the command: the setting itself has to switch the simulated display to
  // blinking.
  look_and_feel_command("ib");
  EXPECT_TRUE(test::sim().blinking());
  look_and_feel_command("ih");
  EXPECT_FALSE(test::sim().blinking());
}

TEST_F(LookAndFeel, ColorQueuesTheHotKeyInFrontAndClosesNothing) {
  // A key already waiting shows the order: the hot key must come out before this 'a'.
  append_key('a');
  set_again("clc");
  EXPECT_EQ(look_and_feel_command("c"), 0);
  EXPECT_EQ(again(), "^clc");
  EXPECT_EQ(read_key_if_ready(), KEY_ALT_F10);
  EXPECT_EQ(read_key_if_ready(), 'a');
  EXPECT_FALSE(settings_changed());
}

// Color is a menu: Editor (`ce`) queues the hot key as `c` alone does;
// Readable and Classic colors choose a set and close the Color menu.
TEST_F(LookAndFeel, ColorMenuOpensTheEditorOrChoosesReadableOrClassicColours) {
  set_again("clce");
  EXPECT_EQ(look_and_feel_command("ce"), 0);
  EXPECT_EQ(read_key_if_ready(), KEY_ALT_F10);
  EXPECT_EQ(again(), "^clce");

  // Passing -1 reads the chosen set without changing it. The value is kept so that the "cc"
  // command can be checked to return to it.
  const int classic = select_colour_set(-1);
  EXPECT_EQ(look_and_feel_query("c"), 0);
  set_again("clcr");
  EXPECT_EQ(look_and_feel_command("cr"), 1);
  EXPECT_EQ(again(), "^clc");
  EXPECT_EQ(select_colour_set(-1), SET_PSYCHEDELIC);
  EXPECT_TRUE(settings_changed());
  EXPECT_EQ(look_and_feel_query("c"), 'r');
  // The colour map in use must follow the chosen set, not just the number of the set.
  EXPECT_EQ(colour_map_entry(5), readable_attribute(5));

  clear_settings_changed();
  EXPECT_EQ(look_and_feel_command("cc"), 1);
  EXPECT_EQ(select_colour_set(-1), classic);
  EXPECT_TRUE(settings_changed());
  EXPECT_EQ(look_and_feel_query("c"), 0);
  EXPECT_EQ(colour_map_entry(5), colour_attribute(5, classic));
}

TEST_F(LookAndFeel, QueryAnswersTheCurrentLetterOfTheNamedSetting) {
  sound_switch('n');
  set_snow_setting('y');
  set_intensity_setting('b');
  set_boxes_tweeting('n');
  set_horizontal_explosion('l');
  set_vertical_explosion('b');
  set_boxes_shadowed('n');
  menus_tweeting('y');
  menus_shadowed('n');
  menus_exploding('y');
  // A path that stops at a submenu, such as "b" or "be", has no single letter to answer and gives
  // 0. So does "ben", which is a command and not the name of one setting.
  const struct {
    const char* path;
    int letter;
  } cases[] = {
      {"t", 'n'},  {"s", 'y'},  {"i", 'b'},  {"bt", 'n'}, {"bs", 'n'}, {"beh", 'l'}, {"bev", 'b'},
      {"mt", 'y'}, {"ms", 'n'}, {"me", 'y'}, {"b", 0},    {"be", 0},   {"ben", 0},   {"m", 0},
      {"c", 0},    {"", 0},     {"q", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(look_and_feel_query(c.path), c.letter) << c.path;
}

// --- the records ---

std::string written_records() {
  char* data = nullptr;
  std::size_t size = 0;
  // The stream allocates the buffer itself. Pointer and size are dependable only after the close,
  // and the buffer must be freed here once the text is copied.
  std::FILE* out = open_memstream(&data, &size);
  write_look_and_feel(out);
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
}

bool read_records(const std::string& text) {
  // The reader is given the byte 0x1A after the records. The string must outlive the stream, which
  // reads straight from its memory.
  std::string bytes = text + "\x1A";
  std::FILE* in = fmemopen(bytes.data(), bytes.size(), "rb");
  // Starts as true because the reader reports trouble by clearing it.
  bool ok = true;
  read_look_and_feel(ok, in);
  std::fclose(in);
  return ok;
}

TEST_F(LookAndFeel, RecordsAsWritten) {
  start_colours(SET_COLOR, -1);
  const std::string text = written_records();
  // The letters are written as decimal character codes: 121 is 'y', 97 is 'a', 104 is 'h'. The 17
  // is the number of colour items, and each item has a line of four attributes.
  const std::string start =
      "Look and feel:\r\n"
      "121 97 104 121 99 99 121 110 110 121\r\n"
      "Colorizer:\r\n"
      "17\r\n"
      "0007 0031 0015 0233 \r\n"
      "0015 0030 0015 0239 \r\n";
  EXPECT_EQ(text.substr(0, start.size()), start);
  const std::string end = "0240 0240 0015 0240 \r\n1 0 241\r\n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  // A plain char may be signed, and a byte above 127 would then compare as negative and pass; the
  // cast prevents that.
  for (char c : text) EXPECT_LT(static_cast<unsigned char>(c), 128);
}

TEST_F(LookAndFeel, RecordsReadBackAreAppliedOnlyForAGoodConfiguration) {
  // Another look, written out, then the start state again.
  sound_switch('n');
  set_snow_setting('n');
  set_intensity_setting('b');
  set_boxes_tweeting('n');
  set_horizontal_explosion('r');
  set_vertical_explosion('t');
  set_boxes_shadowed('n');
  menus_tweeting('y');
  menus_exploding('y');
  menus_shadowed('n');
  set_colour_attribute(3, SET_PSYCHEDELIC, 0x42);
  // Item 16 is the last of the 17, so both an inner item and the end of the table are carried
  // through the records.
  set_colour_attribute(16, SET_BLACK_WHITE, 0x01);
  select_colour_set(SET_PSYCHEDELIC);
  set_border_item(7);
  set_hot_key(KEY_ALT_F1);
  const std::string text = written_records();
  const std::string look = letters();
  // Menus tweeting is 'y' while the sound switch and boxes tweeting stay 'n': the setters change
  // their own setting alone, unlike the command "mty", which brings the others along.
  ASSERT_EQ(look, "nnbnrtnyyn");

  SetUp();
  ASSERT_TRUE(read_records(text));
  EXPECT_EQ(letters(), "yahyccynny");  // held, not applied
  apply_look_and_feel(false);
  EXPECT_EQ(letters(), "yahyccynny");
  EXPECT_EQ(select_colour_set(-1), SET_COLOR);

  ASSERT_TRUE(read_records(text));
  // The flag is raised beforehand so that an apply which cleared it would be noticed.
  mark_settings_changed();
  apply_look_and_feel(true);
  EXPECT_EQ(letters(), look);
  EXPECT_EQ(colour_attribute(3, SET_PSYCHEDELIC), 0x42);
  EXPECT_EQ(colour_attribute(16, SET_BLACK_WHITE), 0x01);
  EXPECT_EQ(select_colour_set(-1), SET_PSYCHEDELIC);
  EXPECT_EQ(colour_map_entry(3), 0x42);
  EXPECT_EQ(set_border_item(-1), 7);
  EXPECT_EQ(set_hot_key(-1), KEY_ALT_F1);
  EXPECT_TRUE(settings_changed());  // applying leaves the flag alone
  refresh_screen();
  // The border takes the background half of item 7's attribute, its upper four bits; an attribute
  // of 0x42 would give 4.
  EXPECT_EQ(test::sim().border(), (colour_attribute(7, SET_PSYCHEDELIC) >> 4) & 0x0F);

  // Applied once: nothing is held any more.
  set_hot_key(KEY_ALT_F10);
  apply_look_and_feel(true);
  EXPECT_EQ(set_hot_key(-1), KEY_ALT_F10);
}

TEST_F(LookAndFeel, FaultyRecordsAreRejected) {
  const std::string good = written_records() + "\r\n";
  ASSERT_TRUE(read_records(good));
  apply_look_and_feel(false);

  // Gives a copy of the good text with the first match exchanged, so each faulty text differs in
  // one place. The search text must occur, since replacing at npos throws.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // The numbers sit just past their limits: 256 does not fit a byte, item 17 follows the last item
  // 16, and 32768 is one more than a signed 16-bit number holds.
  const std::string faulty[] = {
      replaced("Look and feel:", "Look and feel"),
      replaced("121 97 104", "121 98 104"),         // snow 'b'
      replaced("104 121 99 99", "104 121 116 99"),  // 't' is a vertical letter, not a horizontal one
      replaced("Colorizer:", "Colourizer:"),
      replaced("17\r\n", "18\r\n"),                 // another number of colour items
      replaced("0007 0031", "0007 0256"),
      replaced("1 0 241", "4 0 241"),               // no set 4
      replaced("1 0 241", "1 17 241"),              // no item 17
      replaced("1 0 241", "1 0 32768"),
      good.substr(0, good.size() / 2),
  };
  for (const std::string& text : faulty) {
    EXPECT_FALSE(read_records(text)) << text;
    apply_look_and_feel(true);  // a faulty record is never applied
    EXPECT_EQ(letters(), "yahyccynny");
    EXPECT_EQ(select_colour_set(-1), SET_COLOR);
  }

  // Blank lines before the colour header are allowed; a comment before a
  // number is too.
  EXPECT_TRUE(read_records(replaced("Colorizer:", "\r\n\r\nColorizer:")));
  apply_look_and_feel(false);
  EXPECT_TRUE(read_records(replaced("121 97 104", "121\r\n; snow\r\n97 104")));
  apply_look_and_feel(false);
}

}  // namespace
}  // namespace kesmo
