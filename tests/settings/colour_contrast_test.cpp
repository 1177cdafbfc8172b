// Contrast of the colours people read: Kesmo's learning pages in every
// colour set, and the readable set on every screen. The ratio is WCAG's
// (relative luminance through the sRGB curve) on the CGA palette the
// window and the terminal show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/settings_changed.h"
#include "learn/learning_tables.h"
#include "menus/menu_system.h"
#include "menus/menu_tree.h"
#include "screen/video.h"
#include "settings/colour_editor.h"
#include "settings/colours.h"
#include "shell/status_line.h"
#include "support/sim.h"

namespace kesmo {
namespace {

// The sixteen CGA colours: 0x00, 0xAA and 0x55, 0xFF per channel; brown is
// 0xAA5500.
constexpr int CGA[16][3] = {
    {0, 0, 0},      {0, 0, 170},     {0, 170, 0},   {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},   {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},  {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

double luminance(int colour) {
  const double weight[3] = {0.2126, 0.7152, 0.0722};
  double sum = 0;
  for (int c = 0; c < 3; ++c) {
    const double v = CGA[colour][c] / 255.0;
    sum += weight[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return sum;
}

// Character colour against background; bit 7 is a bright background when
// `bright` (intensity h) and blinking (the background's low three bits)
// otherwise.
double contrast(std::uint8_t attribute, bool bright) {
  const int fg = attribute & 0x0F;
  const int bg = bright ? attribute >> 4 : (attribute >> 4) & 7;
  const double a = luminance(fg) + 0.05, b = luminance(bg) + 0.05;
  return a > b ? a / b : b / a;
}

std::string hex(std::uint8_t attribute) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", attribute);
  return text;
}

class ColourContrast : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init(false);
    start_colours(SET_COLOR, -1);
    menu_init(menu_bar());
    register_text_colours();
    clear_settings_changed();
  }
};

TEST_F(ColourContrast, TheRatioIsWcagsOnTheCgaPalette) {
  EXPECT_NEAR(contrast(0x0F, true), 21.0, 0.01);   // white on black
  EXPECT_NEAR(contrast(0x70, true), 9.04, 0.01);   // black on light grey
  EXPECT_NEAR(contrast(0x3E, true), 2.68, 0.01);   // yellow on cyan: the title row's file name
  EXPECT_NEAR(contrast(0x3B, true), 2.34, 0.01);   // light cyan on cyan: every other table row
  EXPECT_NEAR(contrast(0x7E, true), 2.18, 0.01);   // yellow on light grey
  EXPECT_NEAR(contrast(0x78, true), 3.21, 0.01);   // dark grey on light grey: a dim menu item
  EXPECT_NEAR(contrast(0xF0, true), 21.0, 0.01);   // black on bright white
  EXPECT_NEAR(contrast(0xF0, false), 9.04, 0.01);  // blinking black on light grey
}

// Every colour item the learning pages write with: the tables' two items,
// and the pop-ups' frame and field roles. In each of the three classic sets
// (PSYCHEDELIC is random by design) and with either meaning of bit 7.
TEST_F(ColourContrast, LearningPagesReadAtLeastFourAndAHalfToOneInEveryClassicSet) {
  const std::vector<int> items = {LEARNING_PAGE_ITEM, LEARNING_ROW_ITEM,
                                  menu_role_base() + LEARNING_DIALOG_ROLE,
                                  menu_role_base() + LEARNING_FIELD_ROLE};
  for (int set : {SET_BLACK_WHITE, SET_COLOR, SET_MONOCHROME}) {
    for (int item : items) {
      const std::uint8_t attribute = colour_attribute(item, set);
      for (bool bright : {true, false})
        EXPECT_GE(contrast(attribute, bright), 4.5)
            << "set " << set << " item " << item << " attribute " << hex(attribute) << (bright ? " h" : " b");
    }
  }
  // The pages take these through the dialog role while they show.
  EXPECT_EQ(current_dialog_role(), ROLE_CHOICES);
  {
    const DialogRoleScope readable(LEARNING_DIALOG_ROLE);
    EXPECT_EQ(current_dialog_role(), LEARNING_DIALOG_ROLE);
  }
  EXPECT_EQ(current_dialog_role(), ROLE_CHOICES);
}

TEST_F(ColourContrast, TheReadableSetReadsEverywhereAndLeavesTheClassicSetsAlone) {
  const int n = colour_item_count();
  ASSERT_EQ(n, 28);
  std::vector<std::uint8_t> classic;
  for (int item = 0; item < n; ++item)
    for (int set = 0; set < SET_PSYCHEDELIC; ++set) classic.push_back(colour_attribute(item, set));

  EXPECT_FALSE(readable_colours_in_force());
  select_readable_colours();
  EXPECT_TRUE(readable_colours_in_force());
  EXPECT_TRUE(settings_changed());
  EXPECT_EQ(select_colour_set(-1), SET_PSYCHEDELIC);
  const std::uint8_t hidden = text_colour_item(true);
  for (int item = 0; item < n; ++item) {
    const std::uint8_t attribute = colour_map_entry(static_cast<std::uint8_t>(item));
    EXPECT_EQ(attribute, colour_attribute(item, SET_PSYCHEDELIC)) << item;
    if (item == hidden) {
      EXPECT_EQ(attribute, 0x00);  // hidden practice text stays hidden
      continue;
    }
    EXPECT_EQ(attribute & 0x80, 0) << "item " << item << ": bit 7 would blink or brighten";
    EXPECT_GE(contrast(attribute, true), 4.5) << "item " << item << " attribute " << hex(attribute);
  }
  std::size_t k = 0;
  for (int item = 0; item < n; ++item)
    for (int set = 0; set < SET_PSYCHEDELIC; ++set)
      EXPECT_EQ(colour_attribute(item, set), classic[k++]) << "item " << item << " set " << set;

  // An edit of one item is no longer the readable set; the classic set
  // comes back with its own colours.
  set_colour_attribute(5, SET_PSYCHEDELIC, 0x3E);
  EXPECT_FALSE(readable_colours_in_force());
  select_classic_colours();
  EXPECT_EQ(select_colour_set(-1), SET_COLOR);
  EXPECT_EQ(colour_map_entry(5), 0x3E);
  EXPECT_EQ(colour_map_entry(menu_role_base() + ROLE_CHOICES), 0x50);
}

// The configuration file holds the readable set in PSYCHEDELIC's column:
// saved and loaded again it is still the readable set.
TEST_F(ColourContrast, TheReadableSetSurvivesTheColourRecord) {
  select_readable_colours();
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  write_colours(file);
  std::rewind(file);
  select_classic_colours();
  bool ok = true;
  read_colours(ok, file);
  std::fclose(file);
  ASSERT_TRUE(ok);
  apply_colours();
  EXPECT_TRUE(readable_colours_in_force());
}

}  // namespace
}  // namespace kesmo
