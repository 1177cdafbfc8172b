/*
 * Runs the help file reader on small files written by the tests and checks what it indexes, finds
 * and draws. Opening a file indexes nothing; topics are added in background steps or when a lookup
 * needs them, and are then known by their place in the file and by a 16-bit key made from the
 * name. To show a topic, its directives are read first and its text is rendered next, from where
 * that reading stopped. The reader, the screen and its settings are shared by the whole program,
 * so the fixture resets them around each test.
 */
#include "help/help_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "screen/video.h"
#include "support/screen_rows.h"
#include "support/sim.h"
#include "text/scratch_dir.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

// The key by plain polynomial division of the name's bits, without tables.
std::uint16_t reference_key(const std::string& name) {
  std::uint16_t reg = 0;
  for (unsigned char byte : name)
    for (int bit = 7; bit >= 0; --bit) {
      // The top bit must be taken before the shift drops it. Message bits enter at the bottom, so
      // a name of two characters merely fills the register and its key is its two bytes: "g2"
      // gives 0x6732. From the third character on, the division takes part.
      const bool top = reg & 0x8000;
      reg = static_cast<std::uint16_t>((reg << 1) | ((byte >> bit) & 1));
      if (top) reg ^= 0x1021;
    }
  return reg;
}

// A small help file with every directive and escape.
const char* const FIXTURE =
    "A comment line without a directive.\n"
    "@p 20 1\n"
    "@h a 2 1 77 22 n w\n"
    "@* 7 1 3\n"
    "@* 256 2\n"
    "@n alpha\n"
    "@da Alpha topic\n"
    "@r beta\n"
    "@r nosuchtopic\n"
    "@r abcdefghijklm\n"
    "@t\n"
    "First line\n"
    "Second, longer line\n"
    "@end\n"
    "@n beta\n"
    "@db Beta\n"
    "@h g 10 5 70 20 s e\n"
    "@p 30 2\n"
    "@t\n"
    "x@65y@@z\n"
    "@a21 red@a20 back\n"
    "@end\n"
    "@n gamma\n"
    "@dg Gamma\n"
    "@t\n"
    "abc@a12\n"
    "def\n"
    "@n lost @?\n"
    "@n abcdefghij\n"
    "@dj Ten letters\n"
    "@t\n"
    "j\n"
    "@end\n"
    "@n galias\n"
    "@dh Gamma alias\n"
    "@v gamma\n"
    "@n g2\n"
    "@v gamma\n"
    "@n delta\n"
    "@dd A title far longer than the text\n"
    "@t\n"
    "hi\n"
    "@end\n";

class HelpFile : public ::testing::Test {
 protected:
  // Starts from an empty simulated screen and key queue, with the window animation and sounds
  // turned off. The key help line is set to 'y' so that a test can see a file's "@?" switch it
  // off.
  void SetUp() override {
    test::sim().reset();
    video_init();
    while (key_queued()) read_key_raw();
    set_horizontal_explosion('n');
    set_vertical_explosion('n');
    set_boxes_tweeting('n');
    set_key_help_line('y');
  }
  // The settings outlive the fixture, so they are set again for the tests that follow. The help
  // file is closed while the scratch folder still exists, since dir_ is destroyed after this.
  void TearDown() override {
    help_close();
    set_horizontal_explosion('c');
    set_vertical_explosion('c');
    set_boxes_tweeting('y');
    set_key_help_line('y');
    test::sim().reset();
  }
  // May be called again within a test to replace the file. An ASSERT here leaves only this helper,
  // not the test that called it.
  void open(const std::string& text) {
    test::write_file("FIX.HLP", text);
    ASSERT_TRUE(help_open("FIX.HLP"));
  }
  // Gives the topic's place in the file, or -1. This is not a plain lookup: it may index further
  // into the file to find the name.
  int find(const char* name) { return help_find(topic_key_of(name)); }
  test::ScratchDir dir_;
};


TEST(TopicKey, IsThePolynomialRemainderOfTheName) {
  // The empty name and a null name share key 0, which the lookups treat as no topic.
  EXPECT_EQ(topic_key_of(""), 0);
  EXPECT_EQ(topic_key_of(nullptr), 0);
  // The reference itself: with 16 zero bits appended it is CRC-16/XMODEM.
  EXPECT_EQ(reference_key(std::string("123456789") + '\0' + '\0'), 0x31C3);
  for (const char* name : {"a", "kphelp", "helphelp", "optionsys", "upcc#", "A longer name of 40 characters or so..."})
    EXPECT_EQ(topic_key_of(name), reference_key(name)) << name;
  EXPECT_NE(topic_key_of("kphelp"), topic_key_of("KPHELP"));  // case counts
}

TEST_F(HelpFile, IndexesInBackgroundStepsInFileOrder) {
  open(FIXTURE);
  EXPECT_EQ(help_topic_count(), 0);
  std::vector<int> counts;
  // The limit of 200 steps turns an indexer that never finishes into a failed test instead of a
  // hang.
  for (int step = 0; step < 200 && !help_indexing_done(); ++step) {
    help_index_step();
    counts.push_back(help_topic_count());
  }
  ASSERT_TRUE(help_indexing_done());
  EXPECT_EQ(counts.front(), 0);  // the first line completes no topic
  // No step may complete more than one topic, which keeps each piece of background work small.
  for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_LE(counts[i] - counts[i - 1], 1) << i;
  ASSERT_EQ(help_topic_count(), 7);
  const char* names[] = {"alpha", "beta", "gamma", "abcdefghij", "galias", "g2", "delta"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(help_topic(i)->key, topic_key_of(names[i])) << names[i];

  const HelpTopic& alpha = *help_topic(0);
  EXPECT_EQ(alpha.hot_key, 'a');
  EXPECT_EQ(alpha.title, " Alpha topic");
  // The width is that of the longest line, "Second, longer line" with 19 characters. The title
  // counts as well but has only 12 here.
  EXPECT_EQ(alpha.width, 19);
  EXPECT_EQ(alpha.height, 2);
  EXPECT_EQ(help_topic(1)->width, 7);     // "xA@z" (the character after a number is eaten), "redback"
  EXPECT_EQ(help_topic(1)->height, 2);
  EXPECT_EQ(help_topic(2)->width, 6);     // "@a12" swallowed the line end: abcdef
  EXPECT_EQ(help_topic(2)->height, 1);
  EXPECT_EQ(help_topic(4)->width, HELP_ALIAS_WIDTH);
  // An alias stores the entry of its target, here gamma at 2, where other topics have a place in
  // the file.
  EXPECT_EQ(help_topic(4)->position, 2);
  EXPECT_EQ(help_topic(4)->title, " Gamma alias");
  EXPECT_EQ(help_topic(5)->title, " Gamma");  // an alias without a title takes its target's
  EXPECT_EQ(help_topic(5)->hot_key, 'g');
  EXPECT_EQ(help_topic(6)->width, 33);        // the title's length: the whole title shows

  // These values come from the directives before the first "@n", which set the defaults for the
  // whole file.
  EXPECT_EQ(help_file_colour(), 20);
  EXPECT_EQ(help_file_style(), 1);
  const WindowSpec defaults = help_default_spec();
  EXPECT_EQ(defaults.left, 2);
  EXPECT_EQ(defaults.top, 1);
  EXPECT_EQ(defaults.right, 77);
  EXPECT_EQ(defaults.bottom, 22);
  // The numbers after the first are bits to set: "@* 7 1 3" gives bits 1 and 3, or binary 1010. An
  // item without such a line has none.
  EXPECT_EQ(help_print_modes(7), 0b1010u);
  EXPECT_EQ(help_print_modes(256), 0b100u);
  EXPECT_EQ(help_print_modes(257), 0u);
  // The "@n" right after gamma's closing "@" was lost; the "@?" behind it was read.
  EXPECT_EQ(find("lost"), -1);
  // The fixture set 'y' before the file was opened, so the 'n' comes from the file.
  EXPECT_EQ(set_key_help_line(-1), 'n');
}

TEST_F(HelpFile, FindIndexesOnDemandUnderPleaseWait) {
  open(FIXTURE);
  // The checks read the simulated screen, which shows drawing only after a refresh.
  refresh_screen();
  EXPECT_EQ(find("gamma"), 2);
  EXPECT_EQ(help_topic_count(), 3);  // no further than needed
  refresh_screen();
  EXPECT_NE(test::sim().row_text(12).find("Please wait"), std::string::npos);
  // The lookup leaves its box on the screen; the caller has to close it once it is done.
  help_please_wait_close();
  refresh_screen();
  EXPECT_EQ(test::sim().row_text(12).find("Please wait"), std::string::npos);

  EXPECT_EQ(find(""), -1);
  EXPECT_EQ(help_find(0), -1);
  // A name that does not exist can be ruled out only at the end of the file, so this lookup
  // indexes all of it.
  EXPECT_EQ(find("nosuchtopic"), -1);
  EXPECT_TRUE(help_indexing_done());
  EXPECT_EQ(find("galias"), 4);  // found among the topics indexed meanwhile
}

// Nothing is indexed beforehand, so the walk itself has to read ahead. Aliases are part of the
// chain, and 0 marks both its end and an unknown key.
TEST_F(HelpFile, FirstNextAndTitle) {
  open(FIXTURE);
  EXPECT_EQ(help_first(), topic_key_of("alpha"));
  EXPECT_EQ(help_next(topic_key_of("alpha")), topic_key_of("beta"));
  EXPECT_EQ(help_next(topic_key_of("g2")), topic_key_of("delta"));
  EXPECT_EQ(help_next(topic_key_of("delta")), 0);
  EXPECT_EQ(help_next(topic_key_of("nosuchtopic")), 0);
  EXPECT_STREQ(help_title(topic_key_of("beta")), " Beta");
  EXPECT_EQ(help_title(topic_key_of("nosuchtopic")), nullptr);
}

TEST_F(HelpFile, DirectivesOfATopicWithReferencesFoundOnTheWay) {
  open(FIXTURE);
  HelpDirectives directives;
  ASSERT_TRUE(help_read_directives(find("alpha"), directives));
  // beta and abcdefghij lay ahead: the lookups indexed them and came back.
  ASSERT_EQ(directives.references.size(), 2u);
  EXPECT_EQ(directives.references[0].entry, 1);
  EXPECT_EQ(directives.references[0].hot_key, 'b');
  EXPECT_EQ(directives.references[0].title, " Beta");
  EXPECT_EQ(directives.references[1].entry, 3);  // the name was cut to 10 characters
  EXPECT_EQ(directives.colour, 20);
  EXPECT_EQ(directives.style, 1);
  EXPECT_EQ(directives.spec.left, 2);
  // The call names no topic: it continues with the text of the one whose directives were read
  // last, so nothing else may be read in between. The size must agree with the one found by
  // indexing.
  const HelpTextSize size = help_render_text(-1, false, 0, 0, 79, 24);
  EXPECT_EQ(size.width, 19);
  EXPECT_EQ(size.height, 2);

  ASSERT_TRUE(help_read_directives(find("beta"), directives));
  EXPECT_TRUE(directives.references.empty());
  // Beta's own "@p" and "@h" take the place of the file's defaults that alpha received.
  EXPECT_EQ(directives.colour, 30);
  EXPECT_EQ(directives.style, 2);
  EXPECT_EQ(directives.spec.graphic, 1);
  EXPECT_EQ(directives.spec.left, 10);
  EXPECT_EQ(directives.spec.top, 5);
  EXPECT_EQ(directives.spec.right, 70);
  EXPECT_EQ(directives.spec.bottom, 20);
  EXPECT_EQ(directives.spec.south, 1);
  EXPECT_EQ(directives.spec.east, 1);
  EXPECT_FALSE(help_read_directives(find("galias"), directives));  // aliases are followed by the viewer
}

TEST_F(HelpFile, RendersTextWithEscapesAndClipsIt) {
  open(FIXTURE);
  HelpDirectives directives;
  ASSERT_TRUE(help_read_directives(find("beta"), directives));
  set_colour_map_entry(20, 0x1E);
  set_colour_map_entry(21, 0x4F);
  set_colour_item(20);
  // The position gives the column the text starts at, and each further line returns to it.
  set_position(12, 6);
  const HelpTextSize size = help_render_text(6, true, 10, 5, 70, 20);
  EXPECT_EQ(size.width, 7);
  EXPECT_EQ(size.height, 2);
  EXPECT_EQ(test::buffer_row(6, 12, 15), "xA@z");
  EXPECT_EQ(test::buffer_row(7, 12, 18), "redback");
  set_position(12, 7);
  // A cell holds the colour item in its high byte and the character in its low byte. "@a21" holds
  // for "red", columns 12 to 14, and "@a20" switches back from column 15.
  EXPECT_EQ(read_item_cell(), 21 << 8 | 'r');
  set_position(15, 7);
  EXPECT_EQ(read_item_cell(), 20 << 8 | 'b');
  EXPECT_FALSE(help_file_busy());

  // A text wider than the screen allows measures 76 and is cut at right - 2;
  // rows from bottom on are not drawn.
  open("@n wide\n@dw Wide\n@t\n" + std::string(100, 'w') + "\nsecond\nthird\n@end\n");
  ASSERT_TRUE(help_read_directives(find("wide"), directives));
  // Filling the screen with dots shows which cells the text left alone.
  fill_rect(0, 0, 79, 24, 0x0700 | '.');
  set_position(2, 1);
  const HelpTextSize wide = help_render_text(1, false, 0, 0, 40, 3);
  // Clipping does not change the measured size. The 100 letters measure 76 and three lines are
  // counted, though only columns 2 to 38, that is 37 letters, and two rows are drawn.
  EXPECT_EQ(wide.width, 76);
  EXPECT_EQ(wide.height, 3);
  EXPECT_EQ(test::buffer_row(1, 0, 40), ".." + std::string(37, 'w') + "..");
  EXPECT_EQ(test::buffer_row(2, 0, 9), "..second..");
  EXPECT_EQ(test::buffer_row(3, 0, 9), "..........");
  EXPECT_EQ(help_topic(0)->width, 76);
}

// Each bad piece stands between two good topics. The first must stay at entry 0 and the last must
// not be found, which shows that indexing stopped at the error and did not skip it.
TEST_F(HelpFile, FormatErrorsEndIndexingKeepingEarlierTopics) {
  const std::string one = "@n one\n@d1 One\n@t\ntext\n@end\n";
  const std::string three = "@n three\n@d3 Three\n@t\nx\n@end\n";
  const struct {
    const char* what;
    std::string middle;
  } cases[] = {
      {"@t without @d", "@n two\n@t\nx\n@end\n"},
      {"@d without @n", "@d2 Two\n@t\nx\n@end\n"},
      {"a second @n", "@n two\n@n twice\n@d2 Two\n@t\nx\n@end\n"},
      {"@v of a later topic", "@n two\n@v three\n"},
      {"a bad @h letter", "@h x 0 0 79 24 n w\n"},
      {"an @h edge off the screen", "@h a 0 0 79 25 n w\n"},
      {"an @p style of 3", "@p 12 3\n"},
      {"an @* bit of 32", "@* 5 32\n"},
      {"an empty name", "@n\n@d2 Two\n@t\nx\n@end\n"},
  };
  // The file is replaced for each case, and the box opened by the lookups is closed before the
  // next one.
  for (const auto& c : cases) {
    open(one + c.middle + three);
    EXPECT_EQ(find("one"), 0) << c.what;
    EXPECT_EQ(find("three"), -1) << c.what;
    EXPECT_TRUE(help_indexing_done()) << c.what;
    help_please_wait_close();
  }
}

TEST_F(HelpFile, HoldsAtMost150Topics) {
  std::string text;
  // Topics t0 to t150 are one more than fit, so t149 takes the last place.
  for (int i = 0; i < 151; ++i) text += "@n t" + std::to_string(i) + "\n@dx T\n@t\nx\n@end\n";
  open(text);
  help_index_until(HELP_WHOLE_FILE);
  EXPECT_EQ(help_topic_count(), HELP_TOPIC_LIMIT);
  EXPECT_EQ(find("t149"), 149);
  EXPECT_EQ(find("t150"), -1);
}

TEST_F(HelpFile, BadTopicsAtDisplayTime) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "@r one\n";
  open("@n one\n@d1 One\n@t\nx\n@end\n"
       "@n many\n@dm Many\n" + twenty + "@t\nx\n@end\n"
       "@n nineteen\n@dn Nineteen\n" + twenty.substr(7) + "@t\nx\n@end\n"
       "@n cut\n@dc Cut\n@p 12\n");
  help_index_until(HELP_WHOLE_FILE);
  HelpDirectives directives;
  // Twenty references are too many, but this shows only when the topic is read: indexing went past
  // it, or the next topic could not be found.
  EXPECT_FALSE(help_read_directives(find("many"), directives));
  EXPECT_TRUE(help_read_directives(find("nineteen"), directives));
  EXPECT_EQ(directives.references.size(), 19u);
  // The file ends before this topic reaches its "@t", so it never enters the index.
  EXPECT_EQ(find("cut"), -1);  // never completed
}

TEST_F(HelpFile, OpeningFailsForAMissingFile) {
  EXPECT_FALSE(help_open("NOSUCH.HLP"));
  // -1 tells that no file is open, while an open file with nothing indexed yet gives 0.
  EXPECT_EQ(help_topic_count(), -1);
  EXPECT_EQ(find("alpha"), -1);
  EXPECT_EQ(help_first(), 0);
  // An empty name means HELP.HLP.
  test::write_file("HELP.HLP", "@n only\n@do Only\n@t\nx\n@end\n");
  EXPECT_TRUE(help_open(""));
  EXPECT_EQ(find("only"), 0);
}

TEST_F(HelpFile, CarriageReturnsAndTheEndMarker) {
  // The byte 1A ends the file, so the topic behind it must not be found. The "@" right after it
  // also ends the escape; a hex digit there would be taken into the number.
  open("@n crlf\r\n@dc Crlf\r\n@t\r\nabcd\r\ncd\r\n@end\r\n\x1A@n after\n@da After\n@t\nx\n@end\n");
  EXPECT_EQ(find("crlf"), 0);
  EXPECT_EQ(help_topic(0)->title, " Crlf");
  EXPECT_EQ(help_topic(0)->width, 5);  // the title " Crlf"
  EXPECT_EQ(help_topic(0)->height, 2);
  EXPECT_EQ(find("after"), -1);
}

}  // namespace
}  // namespace kesmo
