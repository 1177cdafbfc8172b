#include "settings/keying_file.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "signal/lines.h"
#include "signal/paddles.h"
#include "signal/tone.h"
#include "support/fresh_start.h"
#include "support/sim.h"
#include "text/scratch_dir.h"
#include "text/settings_changed.h"

namespace kesmo {
namespace {

using test::read_file;
using test::write_file;

std::string settings_now() {
  return {static_cast<char>(keyer_mode_setting(-1)), static_cast<char>(paddle_source_setting(-1)),
          static_cast<char>(paddle_swap_setting(-1))};
}

class KeyingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    test::fresh_start_screen();
    sound_switch('n');
    set_horizontal_explosion('n');
    set_vertical_explosion('n');
    paddles_to_start();
    lines_to_start();
    clear_settings_changed();
  }
  void TearDown() override { test::sim().set_wait_hook(nullptr); }

  // Loads the file, answering Esc to any pop-up; true when the bad-file
  // message stood on the screen.
  bool load_and_watch(bool& loaded) {
    bool seen = false;
    test::sim().set_wait_hook([&seen] {
      for (int row = 0; row < 25; ++row)
        if (test::sim().row_text(row).find("Bad keying settings file: keying.cfg") != std::string::npos) seen = true;
      test::sim().queue_key(KEY_ESC);
    });
    loaded = load_keying_settings();
    test::sim().set_wait_hook(nullptr);
    return seen;
  }

  test::ScratchDir dir_;
};

TEST_F(KeyingFile, SavedInItsOwnFolderAndReadBackAtTheNextStart) {
  test::sim().set_config_directory((dir_.path() / "config" / "kesmo").string());
  keyer_mode_setting('B');
  paddle_source_setting('1');
  paddle_swap_setting('y');
  EXPECT_TRUE(SettingsChanged);  // enables Save changes
  ASSERT_TRUE(save_keying_settings());
  const std::string path = (dir_.path() / "config" / "kesmo" / "keying.cfg").string();
  EXPECT_EQ(read_file(path),
            "; Kesmo keying settings\r\nversion=1\r\nkeyer=b\r\npaddles=1\r\nswap=y\r\nlines=d\r\n\x1a");
  EXPECT_FALSE(std::filesystem::exists("keying.cfg"));
  // The lines a serial port keys are kept there too: a change of them
  // alone is saved.
  keyed_lines_setting('R');
  ASSERT_TRUE(save_keying_settings());
  EXPECT_NE(read_file(path).find("lines=r\r\n"), std::string::npos);

  paddles_to_start();
  lines_to_start();
  clear_settings_changed();
  bool loaded = false;
  EXPECT_FALSE(load_and_watch(loaded));
  EXPECT_TRUE(loaded);
  EXPECT_EQ(settings_now(), "b1y");
  EXPECT_EQ(keyed_lines_setting(-1), 'r');
  EXPECT_FALSE(SettingsChanged);  // what was loaded is no change
  EXPECT_FALSE(paddle_settings_changed());
  EXPECT_FALSE(keyed_lines_changed());
}

TEST_F(KeyingFile, NothingChangedMeansNothingWritten) {
  keyer_mode_setting('s');  // the value it has
  EXPECT_TRUE(save_keying_settings());
  EXPECT_FALSE(std::filesystem::exists("keying.cfg"));
  bool loaded = false;
  EXPECT_FALSE(load_and_watch(loaded));  // no file: the defaults, no message
  EXPECT_TRUE(loaded);
  EXPECT_EQ(settings_now(), "scn");
}

TEST_F(KeyingFile, ToleratedVariations) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"version=1\nkeyer=a\n", "acn"},                                       // left-out settings keep their values
      {"\n; mine\nversion = 1\r\n\n;swap=y\n  swap= y \npaddles=s", "ssy"},  // no line end at the end
      {"version=1\nkeyer=b\x1a"
       "paddles=2\n",
       "bcn"},  // the end marker ends it
  };
  for (const auto& [bytes, expected] : files) {
    paddles_to_start();
    write_file("keying.cfg", bytes);
    bool loaded = false;
    EXPECT_FALSE(load_and_watch(loaded)) << bytes;
    EXPECT_TRUE(loaded) << bytes;
    EXPECT_EQ(settings_now(), expected) << bytes;
  }
}

TEST_F(KeyingFile, ADamagedFileIsRefusedWholeWithAMessage) {
  const std::vector<std::string> files = {
      "",                                                    // empty
      "keyer=b\n",                                           // no version line
      "version=2\nkeyer=b\n",                                // a version this program does not know
      "version=1\nkeyer=b\nvolume=y\n",                      // a setting it does not know
      "version=1\nkeyer=b\npaddles=x\n",                     // a letter outside the setting's set
      "version=1\nkeyer=bb\n",                               // more than one letter
      "version=1\nkeyer=b\nkeyer=a\n",                       // the same setting twice
      "version=1\nkeyer b\n",                                // no "="
      "version=1\nkeyer=b\n" + std::string(90, ';') + "\n",  // a line too long to be ours
  };
  for (const std::string& bytes : files) {
    paddles_to_start();
    paddle_swap_setting('y');
    clear_paddle_settings_changed();
    clear_settings_changed();
    write_file("keying.cfg", bytes);
    bool loaded = true;
    EXPECT_TRUE(load_and_watch(loaded)) << bytes;
    EXPECT_FALSE(loaded) << bytes;
    EXPECT_EQ(settings_now(), "scy") << bytes;  // nothing of it applied
    EXPECT_FALSE(SettingsChanged) << bytes;
  }
}

}  // namespace
}  // namespace kesmo
