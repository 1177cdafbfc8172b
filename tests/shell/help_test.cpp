/*
 * Checks how a help key becomes a topic name and what the user sees when no help file can be used.
 * The fixture runs on the simulated machine with help switched off; its wait hook looks for the
 * box, copies rows 12 to 16 and then queues a key. The report returns that key, so the fixture's
 * tests check both text and answer.
 */
#include "shell/help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "help/help_file.h"
#include "support/sim.h"
#include "text/scratch_dir.h"

namespace kesmo {
namespace {

TEST(HelpTopicKey, EmptyKeysAndModeLettersOfDescriptorFields) {
  // An empty or null key gives topopt. The mode letter in third place drops out, so cmfs becomes
  // cms and cmxti becomes cmti, while cmz and chsf stay whole.
  const struct {
    const char* key;
    const char* topic;
  } cases[] = {
      {"", "topopt"},     {nullptr, "topopt"}, {"cmfs", "cms"}, {"cmxti", "cmti"},
      {"cmKv", "cmv"},    {"cm", "cm"},        {"cmz", "cmz"},  {"chsf", "chsf"},
      {"inithelp", "inithelp"},
  };
  for (const auto& c : cases) EXPECT_EQ(help_topic_key(c.key), c.topic) << (c.key ? c.key : "null");
}

class MissingHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    test::sim().install();
    keyboard_init();
    while (read_key_if_ready() != 0) {
    }
    video_init(false);
    start_colours(SET_COLOR, -1);
    set_help_available(false);
  }
  // The hook holds a pointer to this fixture, so it must be removed before the fixture is
  // destroyed.
  void TearDown() override { test::sim().set_wait_hook(nullptr); }

  // Presses `key` once the box is on the display (or after 10,000 waits)
  // and keeps what the display showed then.
  void press_when_shown(KeyCode key) {
    // The wait limit lets a box that never appears fail the expectations instead of hanging the
    // test. pressed_ keeps the key from being queued twice.
    test::sim().set_wait_hook([this, key] {
      if (pressed_) return;
      auto& machine = test::sim();
      if (machine.row_text(13).find("KESMO.HLP") == std::string::npos && machine.waits() < 10'000) return;
      pressed_ = true;
      for (int r = 12; r <= 16; ++r) shown_ += machine.row_text(r) + "\n";
      machine.queue_key(key);
    });
  }

  bool pressed_ = false;
  std::string shown_;
};

TEST_F(MissingHelpTest, ReportNamesTheHelpFileAndAnswersTheKey) {
  set_position(10, 13);
  put_string("what was there");
  press_when_shown('q');
  EXPECT_EQ(help_missing_report(), 'q');
  EXPECT_NE(shown_.find("   For help, you'll need the file, KESMO.HLP   "), std::string::npos) << shown_;
  EXPECT_NE(shown_.find(" Press any key to continue. "), std::string::npos) << shown_;
  refresh_screen();
  EXPECT_EQ(test::sim().row_text(13).substr(10, 14), "what was there");
}

TEST_F(MissingHelpTest, AHelpFileThatCannotBeReadIsNotCalledMissing) {
  test::ScratchDir dir;
  // A directory of that name exists but cannot be read as a file. help_missing_report takes no
  // argument, so the reason it shows has to come from the help_open call before it.
  std::filesystem::create_directory("KESMO.HLP");
  test::ScopedEnv path("PATH", "");
  EXPECT_FALSE(help_open("KESMO.HLP"));
  press_when_shown(KEY_ENTER);
  EXPECT_EQ(help_missing_report(), KEY_ENTER);
  EXPECT_NE(shown_.find("  Cannot read KESMO.HLP: Is a directory  "), std::string::npos) << shown_;
  EXPECT_EQ(shown_.find("you'll need"), std::string::npos) << shown_;
  // Missing again, for the tests after this one.
  std::filesystem::remove("KESMO.HLP");
  EXPECT_FALSE(help_open("KESMO.HLP"));
}

TEST_F(MissingHelpTest, WithoutAHelpFileEveryRequestShowsTheReport) {
  press_when_shown(KEY_ENTER);
  EXPECT_EQ(show_topic_help("mf"), KEY_ENTER);
  EXPECT_NE(shown_.find("KESMO.HLP"), std::string::npos);

  // The hook is still installed, and lowering the flag arms it for the second box.
  pressed_ = false;
  shown_.clear();
  EXPECT_EQ(show_general_help(), KEY_ENTER);
  EXPECT_NE(shown_.find("KESMO.HLP"), std::string::npos);
}

}  // namespace
}  // namespace kesmo
