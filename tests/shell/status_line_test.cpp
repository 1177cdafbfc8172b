/*
 * Checks what is drawn on the bottom and top rows of the screen, the colours used there, and the
 * title picture read from a file. Tests change settings, call a drawing function, then compare
 * characters and attributes on the simulated machine. Drawing reaches that machine at a refresh,
 * which row() does before reading, so attribute checks come after a row() call. The title tests
 * add a working folder of their own, because the picture is looked for by a relative name.
 */
#include "shell/status_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "morse/timing.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "settings/modes.h"
#include "signal/lines.h"
#include "support/sim.h"
#include "text/text_sources.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;

class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init(false);
    start_colours(SET_COLOR, -1);
    timing_to_start();
    lines_to_start();
    set_speed(15);
    flashing_setting('y');
    tone_setting('y');
    reset_modes();
    set_text_source_defaults();
    // The legend is rebuilt only when marked, so without this a test could see the text an earlier
    // one left behind.
    mark_legend_changed();
  }

  static std::string row(int r) {
    refresh_screen();
    return test::sim().row_text(r);
  }
};

TEST_F(StatusLineTest, LegendAtTheDefaultSettings) {
  update_legend();
  // The row is 80 wide, so 3 columns are left over: one blank goes before the text and two after
  // it.
  EXPECT_EQ(legend_text().size(), 77u);
  EXPECT_EQ(row(24), " F1Help 2Again 3\u25C415wpm\u25BA4 5File 6Fill 7Flash 8Beep 9Free keying 10Table ESCMenu  ");
  // Key labels in item 5, words in item 4, the blanks beside in item 4.
  auto& machine = test::sim();
  EXPECT_EQ(machine.attr_at(0, 24), 0x30);
  EXPECT_EQ(machine.attr_at(1, 24), 0x3E);  // F
  EXPECT_EQ(machine.attr_at(2, 24), 0x3E);  // 1
  EXPECT_EQ(machine.attr_at(3, 24), 0x30);  // H
  EXPECT_EQ(machine.attr_at(23, 24), 0x3E);  // the 4 after the speed
  EXPECT_EQ(machine.attr_at(79, 24), 0x30);
}

TEST_F(StatusLineTest, LongestLegendFillsTheRow) {
  set_speed(50);
  flashing_setting('n');
  tone_setting('n');
  set_current_mode('p');
  update_legend();
  // NoFlash is two longer than Flash and Quiet one longer than Beep, while both mode names have 11
  // characters: 77 + 3 = 80, with no room for blanks.
  EXPECT_EQ(legend_text().size(), 80u);
  EXPECT_EQ(row(24), "F1Help 2Again 3\u25C450wpm\u25BA4 5File 6Fill 7NoFlash 8Quiet 9Pract. copy 10Table ESCMenu");
}

TEST_F(StatusLineTest, LegendIsRebuiltOnlyWhenMarked) {
  update_legend();
  // Changing the setting does not mark the legend; whoever changes it must do so.
  flashing_setting('n');
  update_legend();  // not marked: still as it was
  EXPECT_NE(row(24).find("7Flash 8"), std::string::npos);
  mark_legend_changed();
  update_legend();
  EXPECT_NE(row(24).find("7NoFlash 8"), std::string::npos);
  // A new mode marks the legend by itself.
  set_current_mode('k');
  update_legend();
  EXPECT_NE(row(24).find("9Keying test 10"), std::string::npos);
}

TEST_F(StatusLineTest, MessageReplacesTheLegendUntilItIsRestored) {
  update_legend();
  set_position(7, 7);
  set_colour_item(2);
  show_message("Loading %s", "PRACTICE.TXT");
  const std::string text = "Loading PRACTICE.TXT";
  // The message has 20 characters, so (80 - 20) / 2 = 30 blanks stand on either side.
  EXPECT_EQ(row(24), std::string(30, ' ') + text + std::string(30, ' '));
  EXPECT_EQ(test::sim().attr_at(0, 24), 0x3E);
  EXPECT_EQ(test::sim().attr_at(79, 24), 0x3E);
  // The caller's cursor and colour are left alone.
  int column, r;
  get_position(column, r);
  EXPECT_EQ(column, 7);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(current_colour_item(), 2);

  // Brings the legend back with no mark made beforehand.
  restore_legend();
  EXPECT_NE(row(24).find("ESCMenu"), std::string::npos);
}

TEST_F(StatusLineTest, MessagesAreCutToOneRow) {
  const std::string name(100, 'N');
  show_message("Loading %s", name.c_str());
  // "Loading " takes 8 columns, which leaves 72 of the 100 letters.
  EXPECT_EQ(row(24), "Loading " + std::string(72, 'N'));
}

TEST_F(StatusLineTest, TopRowShowsTitleAndFileToLoad) {
  draw_top_row();
  const std::string title = program_title();
  const std::string expected = title + " KESMO.HLP";
  EXPECT_EQ(row(0), expected + std::string(80 - expected.size(), ' '));
  EXPECT_EQ(test::sim().attr_at(0, 0), 0x30);
  EXPECT_EQ(test::sim().attr_at(static_cast<int>(title.size()) + 1, 0), 0x3E);
  // The file name's colour runs on through the blanks to the last column.
  EXPECT_EQ(test::sim().attr_at(79, 0), 0x3E);

  FileToLoad = std::string(90, 'x');
  draw_top_row();
  const std::string top = row(0);
  EXPECT_EQ(top.substr(0, title.size() + 1), title + " ");
  // The title and its blank keep their place; the name gets what is left of the 80 columns and
  // loses its tail.
  EXPECT_EQ(top.substr(title.size() + 1), std::string(80 - title.size() - 1, 'x'));
}

TEST_F(StatusLineTest, PracticeTextColoursAreRegisteredAfterTheBaseItems) {
  register_text_colours();
  EXPECT_EQ(text_colour_item(false), 17);
  EXPECT_EQ(text_colour_item(true), 18);
  EXPECT_EQ(colour_map_entry(17), 0x1F);
  // Black on black: text drawn in this item cannot be seen.
  EXPECT_EQ(colour_map_entry(18), 0x00);
  EXPECT_EQ(colour_attribute(17, SET_PSYCHEDELIC), 0x12);
  select_text_colour(true);
  EXPECT_EQ(current_colour_item(), 18);
  select_text_colour(false);
  EXPECT_EQ(current_colour_item(), 17);
}

// Gives each test an empty folder, named after the test so that two tests do not share one, and
// makes it the current folder. The inherited SetUp has to be called by hand, since this one
// overrides it.
class TitleScreenTest : public StatusLineTest {
 protected:
  void SetUp() override {
    StatusLineTest::SetUp();
    previous_ = fs::current_path();
    directory_ = fs::temp_directory_path() / ("kesmo-title-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory_);
    fs::current_path(directory_);
  }
  void TearDown() override {
    // Leave the folder before deleting it: some systems refuse to remove the current one, and
    // later tests need a folder that exists.
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  // Writes a 7-byte header of zeros, then character and attribute pairs for up to 2,000 cells (80
  // by 25, or 4,000 bytes). Bytes beyond those stay zero, and the loop stops early when a pair
  // would not fit.
  static void write_image(std::size_t bytes_after_header) {
    std::vector<char> data(7 + bytes_after_header);
    for (std::size_t cell = 0; cell < 2000 && 7 + 2 * cell + 1 < data.size(); ++cell) {
      data[7 + 2 * cell] = static_cast<char>('a' + cell % 26);
      data[7 + 2 * cell + 1] = static_cast<char>(0x4E);
    }
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream("KESMO.SCR", std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }

  fs::path previous_, directory_;
};

TEST_F(TitleScreenTest, ImageIsCopiedAsCharacterAndAttributePairs) {
  write_image(4096);
  show_title_screen();
  auto& machine = test::sim();
  EXPECT_EQ(machine.char_at(0, 0), 'a');
  EXPECT_EQ(machine.char_at(1, 0), 'b');
  // Row 1 begins at cell 80, and 80 % 26 = 2 gives 'c'; the last cell, 1999, gives 23, an 'x'.
  EXPECT_EQ(machine.char_at(0, 1), 'a' + 80 % 26);
  EXPECT_EQ(machine.char_at(79, 24), 'a' + 1999 % 26);
  EXPECT_EQ(machine.attr_at(40, 12), 0x4E);
  EXPECT_EQ(machine.border(), 1);
}

TEST_F(TitleScreenTest, ShortImageGivesThePlainTitle) {
  // One byte below the size accepted above. All 2,000 cells are present, so it is the length that
  // decides, not missing picture data.
  write_image(4095);
  show_title_screen();
  auto& machine = test::sim();
  const std::string title = program_title();
  EXPECT_EQ(machine.row_text(9).substr(20, title.size()), title);
  EXPECT_EQ(machine.char_at(0, 0), ' ');
  EXPECT_EQ(machine.attr_at(0, 0), 0x1F);  // item 0
  EXPECT_EQ(machine.border(), 1);
}

TEST_F(TitleScreenTest, ShippedImageIsFoundInTheDataFolder) {
  // Nothing here: the search goes on to the build tree's data folder (the
  // tests run in the build tree's tests folder).
  test::sim().set_data_directories({(previous_ / ".." / "data").string()});
  show_title_screen();
  auto& machine = test::sim();
  // Cell codes are those of the PC character set, while row_text gives Unicode, hence the two
  // notations here.
  EXPECT_EQ(machine.char_at(0, 0), 0xC9);  // the frame's corner
  EXPECT_EQ(machine.char_at(79, 24), 0xBC);
  EXPECT_NE(machine.row_text(3).find("\u2588\u2588"), std::string::npos);
}

}  // namespace
}  // namespace kesmo
