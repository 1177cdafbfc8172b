/*
 * Checks the printer configuration by saving it, reading the bytes or loading them back after a
 * reset, and comparing settings and macros. The calls work on one shared configuration: the
 * settings, a pool of macro runs that each end in 0, and an index giving the pool position where a
 * code's run starts, 0 for none. The fixture resets that state around each test and provides a
 * scratch folder, so relative file names are private to a test. Helpers build file texts by hand,
 * and key feeders answer the prompts and pop-ups that commands show.
 */
#include "print/printer_config.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "menus/again_buffer.h"
#include "print_fixture.h"
#include "screen/keyboard.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;
using test::Batch;
using test::KeyFeeder;
using test::read_file;
using test::write_file;

using PrinterConfigTest = test::PrintTest;

// Eight index words, each padded to four characters as the writer lays them out. Forty such lines
// make 40 x 8 = 320 words, one for each macro code.
std::string zeros_line() {
  std::string line;
  for (int i = 0; i < 8; ++i) line += "  0 ";
  return line + "\r\n";
}

// The default configuration as a file, with `settings` and `count` lines
// swapped in, then the pool and index lines given.
std::string pcf(const std::string& settings, const std::string& rest) {
  // The 1 is the format number, which cannot be changed here, so the "format 2" case spells out
  // its whole file. `rest` has to begin with the pool count: in "3\r\n0 27 0\r\n" three pool words
  // follow.
  return "OP PRINTER 2/20/88\r\n1\r\n" + settings + "\r\n" + rest;
}

// The 320 index words, all 0 but the slots given (code -> pool position).
std::string index_lines(std::map<int, int> slots = {}) {
  std::string text;
  // Looking up a code that was not given adds it to the map with 0, the word for "no macro"; that
  // is why the map is taken by value. The words stand on one long line, unlike a saved file's rows
  // of eight.
  for (int code = FIRST_MACRO_CODE; code <= LAST_MACRO_CODE; ++code) text += std::to_string(slots[code]) + " ";
  return text + "\r\n\x1a";
}

std::vector<std::int16_t> codes(std::initializer_list<int> list) {
  std::vector<std::int16_t> out;
  for (int c : list) out.push_back(static_cast<std::int16_t>(c));
  return out;
}

std::vector<int> macro_of(int code) {
  std::vector<int> out;
  // Widens the pool's 16-bit words to int, so that a macro can be compared with a plain list of
  // numbers.
  for (std::uint16_t c : printer_macro(code)) out.push_back(c);
  return out;
}

KeyCode ctrl_y() { return KEY_CTRL_Y; }

std::vector<KeyCode> typed(const std::string& text) {
  // Ctrl Y goes ahead of the text because a field may already offer a value: the macro editor
  // offers 65, and typing 27 69 there must store those two codes alone.
  std::vector<KeyCode> keys{ctrl_y()};
  // Taken as unsigned, a byte above 127 stays a positive key code.
  for (unsigned char c : text) keys.push_back(c);
  keys.push_back(KEY_ENTER);
  return keys;
}

TEST_F(PrinterConfigTest, TheDefaultsSaveInTheFileLayout) {
  ASSERT_TRUE(printer_config_save("defaults"));
  // The settings are the codes of 'b', 'f', 'p' and 'n', then the depth 66. An empty pool still
  // counts one word, the 0 at position 0, which lets index 0 mean "no macro".
  std::string expected = "OP PRINTER 2/20/88\r\n1\r\n98 102 112 110 66\r\n1\r\n  0 \r\n";
  for (int i = 0; i < 40; ++i) expected += zeros_line();
  expected += "\x1a";
  EXPECT_EQ(read_file("DEFAULTS.pcf"), expected);
  // A name without an extension is upper-cased and given ".pcf".
  EXPECT_FALSE(fs::exists("defaults.pcf"));
  // Saving to another file leaves the configuration "changed" as it was.
  EXPECT_FALSE(printer_config_changed());
}

TEST_F(PrinterConfigTest, TheDefaultFileIsWrittenOnlyWhenSomethingChanged) {
  ASSERT_TRUE(printer_config_save(nullptr));
  // With nothing changed, saving to the default file succeeds without writing.
  EXPECT_TRUE(fs::is_empty("."));
  ASSERT_EQ(printer_command("cel"), 1);
  ASSERT_TRUE(printer_config_changed());
  ASSERT_TRUE(printer_config_save(nullptr));
  EXPECT_TRUE(fs::exists("OPPRINT.PCF"));
  EXPECT_FALSE(printer_config_changed());
}

TEST_F(PrinterConfigTest, EveryFieldComesBackFromTheFile) {
  PrinterSettings& s = printer_settings();
  // The struct begins with the destination, while the file puts it third, after the line end and
  // the new page letter: 'f', 'l', 'l', 'y', 120 is saved as 108 108 102 121 120.
  s = {'f', 'l', 'l', 'y', 120};
  ASSERT_TRUE(replace_printer_macro(512, codes({27, 64})));
  ASSERT_TRUE(replace_printer_macro(514, codes({27, 69})));
  ASSERT_TRUE(replace_printer_macro(546, codes({27, 70})));
  // 321 is 256 + 65, the code for 'A'. Its macro may hold 321 itself and the plain 65, and both
  // must survive the file unchanged.
  ASSERT_TRUE(replace_printer_macro(321, codes({27, 321, 65})));
  // A mode code inside a macro is saved, and loaded back too.
  ASSERT_TRUE(replace_printer_macro(322, codes({533, 66, 565})));
  ASSERT_TRUE(printer_config_save("mine"));
  const std::string saved = read_file("MINE.pcf");
  EXPECT_NE(saved.find("108 108 102 121 120\r\n"), std::string::npos);

  // Back to the defaults first, so that what is checked below can only have come from the file.
  reset_printer_config();
  ASSERT_TRUE(printer_config_load("MINE.pcf", false));
  EXPECT_EQ(printer_settings().end_of_line, 'l');
  EXPECT_EQ(printer_settings().new_page, 'l');
  EXPECT_EQ(printer_settings().stop_at_page_end, 'y');
  EXPECT_EQ(printer_settings().page_depth, 120);
  // A named file keeps the destination in force, and is something to save.
  EXPECT_EQ(printer_settings().destination, 'p');
  EXPECT_TRUE(printer_config_changed());
  EXPECT_EQ(macro_of(512), (std::vector<int>{27, 64}));
  EXPECT_EQ(macro_of(514), (std::vector<int>{27, 69}));
  EXPECT_EQ(macro_of(546), (std::vector<int>{27, 70}));
  EXPECT_EQ(macro_of(321), (std::vector<int>{27, 321, 65}));
  EXPECT_EQ(macro_of(322), (std::vector<int>{533, 66, 565}));

  // Loaded and saved again, the file is the same, byte for byte.
  printer_settings().destination = 'f';
  // The load kept destination 'p', so it had to be set to 'f' again for the two files to match. A
  // name given with its extension is upper-cased whole: AGAIN.PCF, against MINE.pcf above.
  ASSERT_TRUE(printer_config_save("again.pcf"));
  EXPECT_EQ(read_file("AGAIN.PCF"), saved);

  // The default file, found at start-up, brings the destination and
  // leaves nothing to save.
  fs::rename("MINE.pcf", "OPPRINT.PCF");
  reset_printer_config();
  ASSERT_TRUE(printer_config_load(nullptr, true));
  EXPECT_EQ(printer_settings().destination, 'f');
  EXPECT_FALSE(printer_config_changed());
  EXPECT_EQ(printer_config_file_name(), "opprint.pcf");
  EXPECT_EQ(macro_of(321), (std::vector<int>{27, 321, 65}));
}

TEST_F(PrinterConfigTest, TheDefaultFileIsFoundAlongPathAndSavedBackThere) {
  fs::create_directory("elsewhere");
  printer_settings().page_depth = 72;
  ASSERT_TRUE(printer_config_save("elsewhere/opprint.pcf"));
  reset_printer_config();
  // Saving upper-cased the file name but not its folder.
  fs::rename("elsewhere/OPPRINT.PCF", "elsewhere/opprint.pcf");  // as a user would name it
  test::ScopedEnv path("PATH", (dir.path() / "elsewhere").string());

  ASSERT_TRUE(printer_config_load(nullptr, true));
  EXPECT_EQ(printer_settings().page_depth, 72);
  // A real change, from 'p' to 'f', is needed here, as an unchanged configuration would not be
  // written at all. The capital letter is accepted and stored as 'f'.
  ASSERT_EQ(printer_command("dF"), 1);
  // Even after a change of the current folder.
  fs::create_directory("other");
  fs::current_path("other");
  ASSERT_TRUE(printer_config_save(nullptr));
  // An empty current folder shows that the save went back to where the file was found; the file it
  // replaced stays beside it as opprint.BAK.
  EXPECT_TRUE(fs::is_empty("."));
  fs::current_path("..");
  EXPECT_FALSE(fs::exists("OPPRINT.PCF"));
  EXPECT_TRUE(fs::exists("elsewhere/opprint.BAK"));
  reset_printer_config();
  ASSERT_TRUE(printer_config_load(nullptr, true));
  EXPECT_EQ(printer_settings().destination, 'f');
}

TEST_F(PrinterConfigTest, WithoutAFileTheDefaultOneIsKeptInTheConfigFolder) {
  test::sim().set_user_home({(dir.path() / "home").string(), "", ""});
  const std::string in_home = (dir.path() / "home/.config/kesmo/OPPRINT.PCF").string();
  EXPECT_FALSE(printer_config_load(nullptr, true));
  printer_settings().page_depth = 70;
  ASSERT_EQ(printer_command("dF"), 1);
  ASSERT_TRUE(printer_config_save(nullptr));
  EXPECT_TRUE(fs::exists(in_home));
  EXPECT_FALSE(fs::exists("OPPRINT.PCF"));

  // Found there from any folder; one in the current folder comes first.
  fs::create_directory("other");
  fs::current_path("other");
  reset_printer_config();
  ASSERT_TRUE(printer_config_load(nullptr, true));
  EXPECT_EQ(printer_settings().page_depth, 70);
  // Kept to show at the end that saving the current folder's file leaves the one in the home
  // folder untouched.
  const std::string before = read_file(in_home);
  printer_settings().page_depth = 80;
  ASSERT_TRUE(printer_config_save("OPPRINT.PCF"));
  reset_printer_config();
  ASSERT_TRUE(printer_config_load(nullptr, true));
  EXPECT_EQ(printer_settings().page_depth, 80);
  // Both files were saved with destination 'f' and a start-up load brings it in, so dP is a change
  // and the save that follows does write.
  ASSERT_EQ(printer_command("dP"), 1);
  ASSERT_TRUE(printer_config_save(nullptr));
  EXPECT_TRUE(fs::exists("OPPRINT.BAK"));
  EXPECT_EQ(read_file(in_home), before);
  fs::current_path("..");
  test::sim().set_user_home({});
}

TEST_F(PrinterConfigTest, AMalformedFileIsRefusedAndChangesNothing) {
  const std::string one_word = "1\r\n  0 \r\n";
  struct Case {
    const char* what;
    std::string text;
  };
  // Each text breaks one rule. 113 is 'q', no destination letter; depths 0 and 10000 are out of
  // range; 576 is one past the last code, 575. In "0 27 0" position 2 is the pool's last word, and
  // a slot may not point there. In "0 27 69 3" the run from 1 meets no 0 before the pool ends.
  // Three index words fall short of 320.
  const std::vector<Case> cases = {
      {"wrong letter", pcf("98 102 113 110 66", one_word + index_lines())},
      {"page depth 0", pcf("98 102 112 110 0", one_word + index_lines())},
      {"page depth 10000", pcf("98 102 112 110 10000", one_word + index_lines())},
      {"pool count 0", pcf("98 102 112 110 66", "0\r\n" + index_lines())},
      {"pool word 576", pcf("98 102 112 110 66", "3\r\n0 576 0\r\n" + index_lines())},
      {"index past the pool", pcf("98 102 112 110 66", "3\r\n0 27 0\r\n" + index_lines({{256, 2}}))},
      {"macro without its end", pcf("98 102 112 110 66", "4\r\n0 27 69 3\r\n" + index_lines({{321, 1}}))},
      {"file ends early", pcf("98 102 112 110 66", one_word + "0 0 0\r\n")},
      {"format 2", "OP PRINTER 2/20/88\r\n2\r\n98 102 112 110 66\r\n" + one_word + index_lines()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_printer_config();
    // Depth 50 and this macro differ from both the defaults and the files' contents, so finding
    // them afterwards shows that a refused file was not applied even in part.
    printer_settings().page_depth = 50;
    ASSERT_TRUE(replace_printer_macro(321, codes({27, 65})));
    write_file("BAD.pcf", c.text);
    int seen = 0;
    {
      KeyFeeder feeder({test::expect_popup("Bad printer configuration file!", seen)});
      EXPECT_FALSE(printer_config_load("bad", false));
      // No further key was asked for after the pop-up's Esc, so the message came once.
      EXPECT_FALSE(feeder.ran_out());
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(printer_settings().page_depth, 50);
    EXPECT_EQ(printer_settings().end_of_line, 'b');
    EXPECT_EQ(macro_of(321), (std::vector<int>{27, 65}));
  }
}

TEST_F(PrinterConfigTest, AHandMadeFileWithSharedRunsLoadsIntoRunsOfTheirOwn) {
  // Two characters share one run and a word is left unused.
  write_file("SHARED.PCF", pcf("98 102 112 110 66", "5\r\n0 27 0 99 0\r\n" + index_lines({{321, 1}, {322, 1}})));
  ASSERT_TRUE(printer_config_load("SHARED.PCF", false));
  EXPECT_EQ(macro_of(321), (std::vector<int>{27}));
  EXPECT_EQ(macro_of(322), (std::vector<int>{27}));
  // Deleting one leaves the other whole.
  ASSERT_TRUE(replace_printer_macro(321, {}));
  EXPECT_TRUE(macro_of(321).empty());
  EXPECT_EQ(macro_of(322), (std::vector<int>{27}));
  // The load gave each character its own run and dropped the unused 99: 0 27 0 27 0. Deleting one
  // run takes two words away and leaves 0 27 0.
  EXPECT_EQ(printer_macro_pool().size(), 3u);
}

// An empty macro (a slot at a bare 0) is no macro: what loads saves as a
// file that loads again, wherever the empty run stood.
TEST_F(PrinterConfigTest, AnEmptyMacroLoadsAsNoneAndSavesAFileThatLoads) {
  // `macro_321` is what 321 must hold; 322 has to come out empty each time. Position 3 is a bare
  // 0, and position 2 is the 0 that ends the run of 65. In the last layout no slot uses the 65,
  // and 321 must also lose the macro it had from the layout before.
  const struct {
    std::map<int, int> slots;
    std::vector<int> macro_321;
  } layouts[] = {{{{321, 1}, {322, 3}}, {65}}, {{{322, 2}, {321, 1}}, {65}}, {{{322, 3}}, {}}};
  for (const auto& layout : layouts) {
    write_file("EMPTY.PCF", pcf("98 102 112 110 66", "5\r\n0 65 0 0 0\r\n" + index_lines(layout.slots)));
    ASSERT_TRUE(printer_config_load("EMPTY.PCF", false));
    EXPECT_TRUE(macro_of(322).empty());
    EXPECT_EQ(printer_macro_start(322), 0);
    ASSERT_TRUE(printer_config_save("again.pcf"));
    reset_printer_config();
    ASSERT_TRUE(printer_config_load("again.pcf", false)) << read_file("AGAIN.pcf");
    EXPECT_TRUE(macro_of(322).empty());
    EXPECT_EQ(macro_of(321), layout.macro_321);
  }
}

TEST_F(PrinterConfigTest, AMissingFileShowsNothing) {
  // With no keys to give, the feeder would run out if a pop-up waited for one.
  KeyFeeder feeder({});
  EXPECT_FALSE(printer_config_load(nullptr, true));
  EXPECT_FALSE(printer_config_load("absent.pcf", false));
  EXPECT_FALSE(feeder.ran_out());
}

TEST_F(PrinterConfigTest, AFailedWriteIsReported) {
  int seen = 0;
  {
    // Which file, and why.
    KeyFeeder feeder({test::expect_popup("Printer config file write error! no/X.PCF: No such file or directory", seen)});
    EXPECT_FALSE(printer_config_save("no/x.pcf"));
  }
  EXPECT_EQ(seen, 1);
  // A file that is there but cannot be read is not called missing.
  std::filesystem::create_directory("folder.pcf");
  seen = 0;
  {
    KeyFeeder feeder({test::expect_popup("Cannot read folder.pcf: Is a directory", seen)});
    EXPECT_FALSE(printer_config_load("folder.pcf", false));
  }
  EXPECT_EQ(seen, 1);
}

TEST_F(PrinterConfigTest, DeletingAMacroClosesItsGapInThePool) {
  ASSERT_TRUE(replace_printer_macro(321, codes({1, 2})));
  ASSERT_TRUE(replace_printer_macro(322, codes({3, 4, 5})));
  ASSERT_TRUE(replace_printer_macro(323, codes({6})));
  // The runs stand one after another behind the first 0, each with its closing 0: 321 at 1, 322 at
  // 1 + 3 = 4, 323 at 4 + 4 = 8.
  EXPECT_EQ(printer_macro_start(323), 8);
  // Replacing B's macro moves it to the end; C moves down by B's old run.
  ASSERT_TRUE(replace_printer_macro(322, codes({7})));
  EXPECT_EQ(printer_macro_start(321), 1);
  EXPECT_EQ(printer_macro_start(323), 4);
  EXPECT_EQ(printer_macro_start(322), 6);
  const std::vector<std::uint16_t> pool(printer_macro_pool().begin(), printer_macro_pool().end());
  EXPECT_EQ(pool, (std::vector<std::uint16_t>{0, 1, 2, 0, 6, 0, 7, 0}));
  // A character's own code alone, or nothing, is no macro at all.
  ASSERT_TRUE(replace_printer_macro(321, codes({65})));
  EXPECT_EQ(printer_macro_start(321), 0);
  ASSERT_TRUE(replace_printer_macro(323, {}));
  EXPECT_EQ(printer_macro_pool().size(), 3u);
  // A mode code's macro of one character code is a macro all the same.
  ASSERT_TRUE(replace_printer_macro(514, codes({258})));
  EXPECT_EQ(macro_of(514), (std::vector<int>{258}));
}

TEST_F(PrinterConfigTest, APoolWithoutRoomRefusesTheMacro) {
  std::vector<std::int16_t> long_run(150, 27);
  for (int code = 256; code < 262; ++code) ASSERT_TRUE(replace_printer_macro(code, long_run));
  // The leading 0, then six runs of 150 codes and their closing 0: 1 + 6 x 151 = 907. A seventh
  // would need 1058 words; it is refused whole, leaving pool and index as they were.
  EXPECT_EQ(printer_macro_pool().size(), 1u + 6 * 151);
  EXPECT_FALSE(replace_printer_macro(262, long_run));
  EXPECT_EQ(printer_macro_start(262), 0);
  EXPECT_EQ(printer_macro_pool().size(), 907u);
}

TEST_F(PrinterConfigTest, LetterCommandsStoreTheirLetterAndAnswerTheCurrentOne) {
  std::uint16_t* again = again_buffer();
  auto set_again = [&] {
    const char* keys = "\x1bupdf";
    // Six entries take in the string's closing 0 too, so 'f' stands at index 4 with the end mark
    // after it.
    for (int i = 0; i < 6; ++i) again[i] = static_cast<unsigned char>(keys[i]);
  };
  set_again();
  EXPECT_EQ(printer_command("df"), 1);
  EXPECT_EQ(printer_settings().destination, 'f');
  EXPECT_TRUE(printer_config_changed());
  EXPECT_EQ(again[4], 0);  // F2 then opens Device selection again
  set_again();
  EXPECT_EQ(printer_command("DF"), 1);  // the same letter: stored already, nothing trimmed
  EXPECT_EQ(again[4], 'f');

  EXPECT_EQ(printer_command("cec"), 1);
  EXPECT_EQ(printer_command("cphl"), 1);
  // Unlike the destination, which answers 1 even for the letter already stored, this setting
  // answers 1 once and 0 when repeated.
  EXPECT_EQ(printer_command("cpsy"), 1);
  EXPECT_EQ(printer_command("cpsy"), 0);  // only a change answers 1 here
  EXPECT_EQ(printer_command("dx"), 0);
  EXPECT_EQ(printer_settings().destination, 'f');

  // The value is answered for a path that stops at the choice itself, in either case. "df" already
  // names a letter and "ccb" leads to macros, so both give 0.
  EXPECT_EQ(printer_command_value("d"), 'f');
  EXPECT_EQ(printer_command_value("D"), 'f');
  EXPECT_EQ(printer_command_value("ce"), 'c');
  EXPECT_EQ(printer_command_value("cph"), 'l');
  EXPECT_EQ(printer_command_value("cps"), 'y');
  EXPECT_EQ(printer_command_value("ccb"), 0);
  EXPECT_EQ(printer_command_value("df"), 0);
  EXPECT_EQ(printer_command_value(""), 0);
}

TEST_F(PrinterConfigTest, PageDepthIsAskedForAndOffersSaveChanges) {
  {
    // Depth 0 is turned down and the question put again, which is why a second answer is ready.
    KeyFeeder feeder({{nullptr, typed("0")}, {nullptr, typed("120")}});
    EXPECT_EQ(print_menu_command("cpp"), 0);
    EXPECT_FALSE(feeder.ran_out());
  }
  EXPECT_EQ(printer_settings().page_depth, 120);
  EXPECT_TRUE(printer_config_changed());
  EXPECT_TRUE(settings_changed());
}

TEST_F(PrinterConfigTest, TheMacroEditorShowsAndStoresAMacro) {
  std::string shown;
  {
    // Batches are used up one per prompt: the code, then the macro. "27 0" is not accepted, since
    // 0 marks the end of a run in the pool, so the editor asks again and takes 27 69. The second
    // batch copies the cursor's row before typing, while the offered value is still there.
    KeyFeeder feeder({
        {nullptr, typed("321")},  // given character #
        {[&] { shown = test::row(test::sim().cursor_row()); }, typed("27 0")},
        {nullptr, typed("27 69")},
    });
    EXPECT_EQ(print_menu_command("cc#"), 0);
    EXPECT_FALSE(feeder.ran_out());
  }
  // Without a macro the character's own code is offered.
  EXPECT_NE(shown.find(" 65 "), std::string::npos) << shown;
  EXPECT_EQ(macro_of(321), (std::vector<int>{27, 69}));
  EXPECT_TRUE(settings_changed());

  // Bold, End: the macro of code 546, shown as it stands.
  ASSERT_TRUE(replace_printer_macro(546, codes({27, 70})));
  {
    // Bold's end code is its start code plus 32: 514 + 32 = 546. Esc leaves the editor with the
    // macro unchanged.
    KeyFeeder feeder({{[&] { shown = test::row(test::sim().cursor_row()); }, {KEY_ESC}}});
    EXPECT_EQ(printer_command("ccbe"), 0);
  }
  EXPECT_NE(shown.find(" 27 70 "), std::string::npos) << shown;
  EXPECT_EQ(macro_of(546), (std::vector<int>{27, 70}));
}

TEST_F(PrinterConfigTest, SaveAndLoadCommandsUseTheNameTheyAreGiven) {
  {
    KeyFeeder feeder({{nullptr, typed("myprn")}});
    EXPECT_EQ(printer_command("cs"), 10);
  }
  EXPECT_TRUE(fs::exists("MYPRN.pcf"));
  // The name is kept as it was typed, though the file on disk is MYPRN.pcf.
  EXPECT_EQ(printer_config_file_name(), "myprn");

  // Differs from the 66 that was just saved, so the load has something to bring back.
  printer_settings().page_depth = 20;
  {
    KeyFeeder feeder({{nullptr, typed("MYPRN.pcf")}});
    EXPECT_EQ(printer_command("cl"), 10);
  }
  EXPECT_EQ(printer_settings().page_depth, 66);

  int seen = 0;
  {
    // The load itself is silent about a missing file; the command, where the user gave the name,
    // tells them.
    KeyFeeder feeder({{nullptr, typed("absent")}, test::expect_popup("Can't find that file!", seen)});
    EXPECT_EQ(printer_command("cl"), 0);
  }
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace kesmo
