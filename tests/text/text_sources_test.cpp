#include "text/text_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/break_state.h"
#include "base/settings_changed.h"
#include "morse/code_table.h"
#include "screen/video.h"
#include "support/sim.h"
#include "text/scratch_dir.h"
#include "text/screen_text.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t VISIBLE = 0x0F;
constexpr std::uint8_t INVISIBLE = 0x30;

// What the shell would have done, recorded.
std::vector<std::string> calls;
// Read by the colour hook at the moment a loader calls it, so a test sets it before loading.
bool invisible = false;

class TextSources : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    break_state(0);
    video_init(false);
    init_text_area(VISIBLE);
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(create_screen_text());
    set_text_source_defaults();
    random_reset();
    calls.clear();
    invisible = false;
    TextSourceHooks hooks;
    hooks.hide_menus = [] { calls.push_back("hide menus"); };
    hooks.show_message = [](const char* format, const char* argument) {
      std::string text = format;
      // Expects a %s in the format whenever an argument is passed; without one, find gives npos
      // and replace throws. Messages with a null argument are recorded unchanged.
      if (argument) text.replace(text.find("%s"), 2, argument);
      calls.push_back(text);
    };
    hooks.restore_legend = [] { calls.push_back("legend"); };
    hooks.select_practice_colour = [] { set_colour_item(invisible ? INVISIBLE : VISIBLE); };
    set_text_source_hooks(hooks);
  }
  // Runs before the member dir is destroyed, so the text file is closed while its directory still
  // exists.
  void TearDown() override {
    close_text_file();
    set_text_source_hooks({});
  }

  // Writes and names the file but does not open it; that is left to load_text or to an explicit
  // open_text_file.
  void use_file(const std::string& bytes) {
    test::write_file("practice.txt", bytes);
    FileToLoad = "practice.txt";
  }

  // Rows count from 1, as the text cursor does: row 1 is cells 0 to 79 and row 23 is cells 1760 to
  // 1839.
  static std::string row(int r) {
    const auto cells = screen_text();
    return std::string(cells.begin() + (r - 1) * 80, cells.begin() + r * 80);
  }
  // The text must be at most 80 characters, because the unsigned subtraction would wrap round for
  // a longer one. Trailing blanks in the argument make no difference to the result.
  static std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }
  static std::string blank_row() { return std::string(80, ' '); }

  test::ScratchDir dir;
};

// Letters are folded to capitals before the set is consulted, so a, b and c pass as A, B and C,
// while the comma and the d are dropped.
TEST_F(TextSources, OnlyLoadableCharactersAndSingleBlanksLoad) {
  use_file("a b, c  d");
  LoadableCharacters = "ABC";
  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(row(1), padded("A B C "));
  for (int r = 2; r <= 23; ++r) EXPECT_EQ(row(r), blank_row()) << r;
  const std::vector<std::string> expected = {"hide menus", "Loading practice.txt", "legend"};
  EXPECT_EQ(calls, expected);
}

TEST_F(TextSources, LinesGoOneToARowAndBlankLinesVanish) {
  // Longer than a row: 80 of the letters fill row 3 and the other 20 go on to row 4.
  const std::string long_line(100, 'Q');
  use_file("FIRST LINE\r\n\r\n\r\nSECOND, line 2\r\n" + long_line + "\r\n\tTAB\x01" "\r\n");
  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(row(1), padded("FIRST LINE"));
  EXPECT_EQ(row(2), padded("SECOND LINE "));  // lower case is folded into the set
  EXPECT_EQ(row(3), std::string(80, 'Q'));
  EXPECT_EQ(row(4), padded(std::string(20, 'Q')));
  EXPECT_EQ(row(5), padded(" TAB"));  // a tab is a blank
  EXPECT_EQ(row(6), blank_row());
  EXPECT_EQ(text_cursor_column(), 0);
  EXPECT_EQ(text_cursor_row(), 1);
}

TEST_F(TextSources, EveryKindOfLineEndEndsALine) {
  // Between FOUR and FIVE stand LF, LF, CR LF and CR. The first ends FOUR and the other three end
  // empty lines, so FIVE lands on row 5.
  use_file("ONE\nTWO\r\nTHREE\rFOUR\n\n\r\n\rFIVE\tSIX\n");
  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(row(1), padded("ONE"));
  EXPECT_EQ(row(2), padded("TWO"));
  EXPECT_EQ(row(3), padded("THREE"));
  EXPECT_EQ(row(4), padded("FOUR"));  // empty lines of any kind vanish
  EXPECT_EQ(row(5), padded("FIVE SIX"));
  EXPECT_EQ(row(6), blank_row());
}

// UTF-8 (and Latin-1 bytes, which are no UTF-8) reaches the screen as the
// characters it holds: letters the Morse code table sends as themselves,
// when they may load, others as their plain letters, the rest not at all.
TEST_F(TextSources, TextIsReadAsTheCharactersItHolds) {
  const std::string known(known_characters());
  struct Case {
    const char* file;
    std::string loadable;
    std::string row;
  };
  for (const Case& c : {
           Case{"Caf\xC3\xA9 na\xC3\xAFve \xC3\xBC" "ber", "", "CAFE NAIVE UBER"},
           Case{"Caf\xC3\xA9 na\xC3\xAFve \xC3\xBC" "ber", known, "CAF\x90 NAIVE \x9A" "BER"},
           // With the ITU table Ç has a pattern of its own (with the classic
           // one it sounds as C and loads as C).
           Case{"\xC3\x85" "ke \xC3\x91u \xC3\x96l \xC3\xA4 \xC3\xA7" "a", known, "\x8FKE \xA5U \x99L \x8E \x80" "A"},
           Case{"\xC3\x86r\xC3\xB8 Stra\xC3\x9F" "e \xC5\x93uvre \xC5\x81\xC3\xB3" "d\xC5\xBA", "", "AERO STRASSE OEUVRE LODZ"},
           Case{"it\xE2\x80\x99s \xE2\x80\x9Cok\xE2\x80\x9D \xE2\x80\x94 no", "ITSOKN'\"-", "IT'S \"OK\" - NO"},
           Case{"\xEF\xBB\xBFHI \xF0\x9F\x98\x80 YO", "", "HI YO"},     // a byte-order mark, an emoji
           Case{"Caf\xE9 \xE9t\xE9", "", "CAFE ETE"},                    // Latin-1
           Case{"\xC3" "A\xE2\x82" "B", "", "AAAB"},                        // cut sequences cost only themselves
       }) {
    use_file(c.file);
    set_text_source_defaults();
    FileToLoad = "practice.txt";
    if (!c.loadable.empty()) LoadableCharacters = c.loadable;
    EXPECT_EQ(load_text('n'), 0) << c.file;
    EXPECT_EQ(row(1), padded(c.row)) << c.file;
  }
  set_code_table_choice(CODE_TABLE_CLASSIC);
  use_file("\xC3\xA7" "a na\xC3\xAFve");
  set_text_source_defaults();
  FileToLoad = "practice.txt";
  LoadableCharacters = std::string(known_characters()) + "\x8B";  // ï may load
  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(row(1), padded("CA NA\x8BVE"));
  set_code_table_choice(CODE_TABLE_ITU);
}

TEST_F(TextSources, AFileThatIsNotTextIsRefused) {
  // The length is passed because the text holds zero bytes; without it the string would end after
  // 7 of the 23.
  use_file(std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0" "ABCDEFG", 23));
  EXPECT_FALSE(open_text_file("practice.txt"));
  EXPECT_EQ(text_file_failure().error, NOT_TEXT_FILE);
  EXPECT_EQ(text_file_failure().file, "practice.txt");
  EXPECT_EQ(load_text('n'), 1);

  EXPECT_FALSE(open_text_file("no such file"));
  // A missing file does not count as unreadable; the directory below, which exists but cannot be
  // read, does.
  EXPECT_FALSE(is_unreadable(text_file_failure()));
  // A directory is there but cannot be read as a file.
  std::filesystem::create_directory("folder");
  EXPECT_FALSE(open_text_file("folder"));
  EXPECT_TRUE(is_unreadable(text_file_failure()));
  EXPECT_EQ(failure_text("Cannot load", text_file_failure(), 74), "Cannot load folder: Is a directory");
}

TEST_F(TextSources, RandomLoadsNeverStartInsideACharacter) {
  std::string text;
  // Half of all byte offsets in this file fall on the second byte of a letter.
  for (int i = 0; i < 3000; ++i) text += "\xC3\x89";  // É, two bytes each
  use_file(text);
  LoadableCharacters = "\x90";
  for (int load = 0; load < 20; ++load) {
    ASSERT_EQ(load_text('r'), 0);
    EXPECT_EQ(row(1), std::string(80, '\x90')) << load;
  }
}

TEST_F(TextSources, EndOfFileFailsOnceThenStartsOver) {
  std::string text;
  // The letters run A to Z and then A to D. The first load takes 23 lines, A to W, and the second
  // the remaining seven, X to D.
  for (int i = 0; i < 30; ++i) text += "LINE " + std::string(1, static_cast<char>('A' + i % 26)) + "\r\n";
  use_file(text);

  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(row(1), padded("LINE A"));
  EXPECT_EQ(row(23), padded("LINE W"));
  EXPECT_EQ(load_text('n'), 0);  // goes on where the last load stopped
  EXPECT_EQ(row(1), padded("LINE X"));
  EXPECT_EQ(row(7), padded("LINE D"));
  EXPECT_EQ(row(8), blank_row());  // the file ended: the rows below are blank

  calls.clear();
  EXPECT_EQ(load_text('n'), 1);  // used up: fails once, screen left as it was
  EXPECT_EQ(row(1), padded("LINE X"));
  EXPECT_EQ(calls.back(), "legend");
  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(row(1), padded("LINE A"));
}

TEST_F(TextSources, AFileThatFillsTheScreenExactlyFailsNextTime) {
  // Exactly 1840 characters, one full screen. The first load succeeds with nothing left over, so
  // the end of the file only shows as a failure on the next call.
  use_file(std::string(80 * 23, 'K'));
  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(row(23), std::string(80, 'K'));
  EXPECT_EQ(load_text('n'), 1);
  EXPECT_EQ(load_text('n'), 0);
}

TEST_F(TextSources, RandomRangeFollowsTheFileLength) {
  struct Case {
    std::size_t length;
    std::uint64_t range;
  };
  const Case cases[] = {{1500, 1500}, {2000, 2000}, {2001, 1}, {10000, 8000}, {70000, 68000}, {0, 0}};
  for (const Case& c : cases) {
    close_text_file();
    use_file(std::string(c.length, 'A'));
    EXPECT_TRUE(open_text_file("practice.txt"));
    EXPECT_EQ(random_range(), c.range) << c.length;
  }
}

TEST_F(TextSources, RandomLoadStartsAtARandomOffset) {
  std::string text;
  while (text.size() < 1500) text += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Whole alphabets overshoot to 1508 bytes; cutting to 1500 makes the range 1500, so the first
  // random number, 38, is used unchanged. 38 is 12 past a multiple of 26, hence the M.
  text.resize(1500);
  use_file(text);
  EXPECT_EQ(load_text('r'), 0);
  // The generator's first number from its start state is 38.
  EXPECT_EQ(row(1).substr(0, 4), "MNOP");
  EXPECT_EQ(row(1)[79], text[(38 + 79) % 1500]);
}

// A long file is drawn from as a whole, not only from its first 64 KB:
// 10 MB in ten parts, each of its own letter, and 200 random loads (from
// the generator's start state, so always the same ones) meet every part,
// none of them much more often than the others.
TEST_F(TextSources, RandomLoadsDrawFromTheWholeOfALongFile) {
  constexpr std::size_t TENTH = 1'000'000;
  std::string text;
  text.reserve(10 * TENTH);
  for (char letter = 'A'; letter < 'A' + 10; ++letter) {
    std::string line(63, letter);
    line += "\r\n";
    for (std::size_t n = 0; n < TENTH / line.size(); ++n) text += line;
    text.append(TENTH - TENTH / line.size() * line.size(), ' ');
  }
  use_file(text);
  int met[10] = {};
  for (int draw = 0; draw < 200; ++draw) {
    ASSERT_EQ(load_text('r'), 0);
    const std::string first = row(1);
    const std::size_t at = first.find_first_not_of(' ');
    ASSERT_NE(at, std::string::npos) << draw;
    ++met[first[at] - 'A'];
  }
  for (int part = 0; part < 10; ++part) {
    EXPECT_GE(met[part], 8) << "part " << part;
    EXPECT_LE(met[part], 35) << "part " << part;
  }
}

TEST_F(TextSources, AFileThatDoesNotOpenFailsUntilAnotherIsChosen) {
  FileToLoad = "missing.txt";
  // The range is 1 before an open has been tried and 0 once one has failed. From then on both
  // kinds of load fail, even though the file now exists, until open_text_file is called.
  EXPECT_EQ(random_range(), 1);
  EXPECT_EQ(load_text('n'), 1);
  EXPECT_EQ(random_range(), 0);
  EXPECT_FALSE(text_file_open());
  test::write_file("missing.txt", "NOW HERE\r\n");
  EXPECT_EQ(load_text('n'), 1);  // not tried again
  EXPECT_EQ(load_text('r'), 1);
  EXPECT_FALSE(text_file_open());
  // Choosing the file again opens it.
  EXPECT_TRUE(open_text_file("missing.txt"));
  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(row(1), padded("NOW HERE"));
}

// Practice text comes from plain files only. A named pipe is refused at
// once, whether or not something holds it open for writing (without a
// writer the open itself used to wait for good), and so is a device that
// never ends.
TEST_F(TextSources, OnlyAPlainFileOpens) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  // Opening for reading and writing succeeds on Linux with no other end present, where a
  // non-blocking open for writing alone would fail for want of a reader.
  const int writer = ::open("pipe", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_FALSE(open_text_file("pipe"));
  ::close(writer);
  ASSERT_FALSE(open_text_file("pipe"));
  EXPECT_EQ(random_range(), 0);
  FileToLoad = "pipe";
  EXPECT_EQ(load_text('n'), 1);

  // The link is judged by what it leads to, here a device, and below a plain file.
  fs::create_symlink("/dev/zero", "zeros");
  EXPECT_FALSE(open_text_file("zeros"));
  EXPECT_FALSE(text_file_open());

  // A link to a plain file is a plain file.
  test::write_file("lesson.txt", "ABC\r\n");
  fs::create_symlink("lesson.txt", "linked.txt");
  ASSERT_TRUE(open_text_file("linked.txt"));
  FileToLoad = "linked.txt";
  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(row(1), padded("ABC"));
}

// What --text refuses says why in one line; a file it takes becomes the
// file to load with the source 'n', and the next fill starts at its top.
TEST_F(TextSources, APracticeTextNamedAtStart) {
  test::write_file("lesson.txt", "FIRST LINE\r\nSECOND\r\n");
  test::write_file("empty.txt", "");
  test::write_file("program", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0", 12) + std::string(200, '\0'));
  fs::create_directory("lessons");
  const struct {
    std::string name;
    const char* says;  // nullptr: taken
  } cases[] = {
      {"lesson.txt", nullptr},
      {"missing.txt", "Cannot read missing.txt: No such file or directory"},
      {"lessons", "Cannot read lessons: Is a directory"},
      {"empty.txt", "Cannot use empty.txt: the file is empty"},
      {"program", "Cannot use program: not a text file"},
      {std::string(65, 'x'), "a name of at most 64 characters"},
  };
  for (const auto& c : cases) {
    const std::string refusal = practice_text_refusal(c.name);
    if (!c.says)
      EXPECT_EQ(refusal, "") << c.name;
    else
      EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos);
  }

  use_file("OLD TEXT\r\n");
  EXPECT_EQ(load_text('n'), 0);
  clear_settings_changed();
  ASSERT_TRUE(use_text_file("lesson.txt"));
  EXPECT_EQ(FileToLoad, "lesson.txt");
  EXPECT_EQ(TextSource, 'n');
  EXPECT_TRUE(settings_changed());
  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(row(1), padded("FIRST LINE"));
  EXPECT_FALSE(use_text_file("missing.txt"));
  EXPECT_EQ(FileToLoad, "lesson.txt");
}

TEST_F(TextSources, AnEmptyFileFails) {
  use_file("");
  EXPECT_EQ(load_text('n'), 1);
  // Unlike a missing file, an empty one does open; it is the loads that fail, having nothing to
  // show.
  EXPECT_TRUE(text_file_open());
  EXPECT_EQ(load_text('r'), 1);
}

TEST_F(TextSources, CodeGroupsOfFiveFromTheLoadableCharacters) {
  LoadableCharacters.clear();  // PARIS stands in
  load_code_groups();
  for (int r = 1; r <= 23; ++r) {
    const std::string text = row(r);
    // Thirteen groups of a blank and five characters take 78 columns, which leaves two blanks at
    // the end of the row.
    for (int g = 0; g < 13; ++g) {
      EXPECT_EQ(text[g * 6], ' ') << r;
      for (int i = 1; i <= 5; ++i) EXPECT_NE(std::string("PARIS").find(text[g * 6 + i]), std::string::npos) << r;
    }
    EXPECT_EQ(text.substr(78), "  ");
  }
  EXPECT_EQ(calls[1], "Loading...");

  // With a single character to draw from, the random choice drops out and a whole row can be
  // compared.
  LoadableCharacters = "E";
  load_code_groups();
  EXPECT_EQ(row(5), std::string(" EEEEE").append(" EEEEE").append(" EEEEE").append(" EEEEE").append(" EEEEE")
                        .append(" EEEEE").append(" EEEEE").append(" EEEEE").append(" EEEEE").append(" EEEEE")
                        .append(" EEEEE").append(" EEEEE").append(" EEEEE").append("  "));
}

TEST_F(TextSources, InvisibleTextIsWrittenInTheInvisibleColour) {
  invisible = true;
  use_file("HIDDEN");
  EXPECT_EQ(load_text('n'), 0);
  EXPECT_EQ(text_colour(), INVISIBLE);
  // The loaders write to the text area; the simulated display is read only after a refresh.
  refresh_screen();
  EXPECT_EQ(test::sim().char_at(0, 1), 'H');
  EXPECT_EQ(test::sim().attr_at(0, 1), INVISIBLE);
  type_char('X');  // later typing follows
  refresh_screen();
  EXPECT_EQ(test::sim().attr_at(0, 1), INVISIBLE);
}

TEST_F(TextSources, FillsKeepTheCursorShapeAndEndTopLeft) {
  set_block_cursor();
  set_text_cursor(40, 12);
  load_code_groups();
  EXPECT_TRUE(cursor_is_block());
  EXPECT_EQ(text_cursor_column(), 0);
  EXPECT_EQ(text_cursor_row(), 1);
  set_underline_cursor();
  wipe_text_area();
  EXPECT_FALSE(cursor_is_block());
}

TEST_F(TextSources, WipeBlanksTheAreaAndRaisesTheSource) {
  // Gives the wipe something to blank. The calls this records are cleared below, so that only
  // those of the wipe are compared.
  load_code_groups();
  TextSource = 'n';
  clear_settings_changed();
  calls.clear();
  wipe_text_area();
  EXPECT_EQ(TextSource, 'N');
  EXPECT_TRUE(settings_changed());
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(r), blank_row()) << r;
  const std::vector<std::string> expected = {"hide menus", "legend"};  // no message
  EXPECT_EQ(calls, expected);
}

TEST_F(TextSources, LoadableCharacterSets) {
  clear_settings_changed();
  set_loadable_characters_alphabetic();  // already so
  EXPECT_FALSE(settings_changed());
  set_loadable_characters_known();
  EXPECT_EQ(LoadableCharacters, known_characters());
  EXPECT_EQ(LoadableCharacters.size(), 60u);
  EXPECT_TRUE(settings_changed());
  set_loadable_characters(std::string(300, 'X'));
  EXPECT_EQ(LoadableCharacters.size(), LOADABLE_CHARACTERS_LIMIT);
}

// Does not use the fixture, so it resets the generator, and the simulated machine where the time
// matters, by itself.
TEST(RandomNumbers, KnownSequenceAndMixing) {
  random_reset();
  const std::uint16_t expected[] = {38, 7719, 54006, 2437};
  for (const std::uint16_t value : expected) EXPECT_EQ(random_next(), value);

  random_reset();
  EXPECT_EQ(random_below(10), 38 % 10);
  // A limit of 0 yields 0, where a plain remainder would divide by zero.
  EXPECT_EQ(random_below(0), 0);

  test::sim().reset();
  test::sim().set_time(0x00010000);
  random_reset();
  // From the same start state, mixing in the time moves the first number from 38 to 39.
  random_mix();  // M becomes 1 XOR the time
  EXPECT_EQ(random_next(), 39);
}

}  // namespace
}  // namespace kesmo
