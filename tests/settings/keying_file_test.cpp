#include "settings/keying_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings_changed.h"
#include "morse/paddles.h"
#include "screen/keyboard.h"
#include "signal/lines.h"
#include "signal/midi_keying.h"
#include "signal/tone.h"
#include "support/fresh_start.h"
#include "support/sim.h"
#include "text/scratch_dir.h"
#include "text/section_files.h"
#include "ui/boxes.h"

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
  bool load_and_watch(bool& loaded, const std::string& message = "Bad keying settings file: keying.cfg") {
    bool seen = false;
    test::sim().set_wait_hook([&seen, &message] {
      for (int row = 0; row < 25; ++row)
        if (test::sim().row_text(row).find(message) != std::string::npos) seen = true;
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
  EXPECT_TRUE(settings_changed());  // enables Save changes
  ASSERT_TRUE(save_keying_settings());
  const std::string path = (dir_.path() / "config" / "kesmo" / "keying.cfg").string();
  EXPECT_EQ(read_file(path),
            "; Kesmo keying settings\r\nversion=1\r\nkeyer=b\r\npaddles=1\r\nswap=y\r\nlines=d\r\nkeyline=d\r\n"
            "midi=n\r\ncom1=\r\ncom2=\r\nmidiport=\r\nmidikey=0\r\nmididit=1 20\r\nmididah=2 21\r\n\x1a");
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
  EXPECT_FALSE(settings_changed());  // what was loaded is no change
  EXPECT_FALSE(paddle_settings_changed());
  EXPECT_FALSE(keyed_lines_changed());

  // A USB adapter for COM1 and the line a straight key closes: kept by
  // name, taken up again at the next start.
  const std::string adapter = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  ASSERT_TRUE(set_serial_device(1, adapter));
  serial_key_line_setting('c');
  ASSERT_TRUE(save_keying_settings());
  EXPECT_NE(read_file(path).find("keyline=c\r\nmidi=n\r\ncom1=" + adapter + "\r\ncom2=\r\n"), std::string::npos);
  lines_to_start();
  EXPECT_FALSE(load_and_watch(loaded));
  EXPECT_TRUE(loaded);
  EXPECT_EQ(serial_device_setting(1), adapter);
  EXPECT_EQ(serial_device_setting(2), "");
  EXPECT_EQ(current_serial_key_line_setting(), 'c');
  EXPECT_FALSE(keyed_lines_changed());

  // A MIDI keyer as the keying key, its port by name and a note map whose
  // roles trade notes: kept, and read back whole.
  midi_keying_setting('y');
  ASSERT_TRUE(set_midi_port("Vail Adapter MIDI 1"));
  ASSERT_TRUE(set_midi_note_map("60", "0 2", "1"));
  EXPECT_TRUE(keyed_lines_changed());
  ASSERT_TRUE(save_keying_settings());
  EXPECT_NE(read_file(path).find("midiport=Vail Adapter MIDI 1\r\nmidikey=60\r\nmididit=0 2\r\nmididah=1\r\n"),
            std::string::npos);
  lines_to_start();
  EXPECT_EQ(current_midi_keying_setting(), 'n');
  EXPECT_EQ(midi_notes_setting(MIDI_DIT), "1 20");
  EXPECT_FALSE(load_and_watch(loaded));
  EXPECT_TRUE(loaded);
  EXPECT_EQ(current_midi_keying_setting(), 'y');
  EXPECT_EQ(midi_port_setting(), "Vail Adapter MIDI 1");
  EXPECT_EQ(midi_notes_setting(MIDI_KEY), "60");
  EXPECT_EQ(midi_notes_setting(MIDI_DIT), "0 2");
  EXPECT_EQ(midi_notes_setting(MIDI_DAH), "1");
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
      "version=1\nkeyer=b\n" + std::string(210, ';') + "\n",  // a line too long to be ours
      "version=1\ncom1=/etc/passwd\n",                      // a serial device outside /dev
      "version=1\ncom1=/dev/../etc/passwd\n",               // ... that leaves it
      "version=1\ncom1=/dev/ttyUSB0\ncom1=/dev/ttyUSB1\n",  // the same port twice
      "version=1\nmidi=x\n",                                // not y or n
      "version=1\nmidiport=Vail\x7f\n",                     // a control character in a port's name
      "version=1\nmididit=1 128\n",                         // no such note
      "version=1\nmididit=1,20\n",                          // notes apart by blanks only
      "version=1\nmididah=0\n",                             // the straight key's note as a paddle's too
      "version=1\nmidikey=5\nmididit=5\n",                  // one note in two roles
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
    EXPECT_FALSE(settings_changed()) << bytes;
    std::filesystem::remove("keying.BAD");
  }
}

// The damaged file is set aside, so that the save at the end of the
// session (of the defaults) does not take the learner's settings with it;
// a second damaged file gets a name of its own. A file far larger than
// any of ours is refused at once.
TEST_F(KeyingFile, ADamagedFileIsKeptAsideAndNoSaveOverwritesIt) {
  write_file("keying.cfg", "version=1\nkeyer=a\npaddles=c\nswap=maybe\n");
  bool loaded = true;
  EXPECT_TRUE(load_and_watch(loaded, "Bad keying settings file: keying.cfg, kept as keying.BAD"));
  EXPECT_FALSE(std::filesystem::exists("keying.cfg"));
  keyer_mode_setting('b');
  ASSERT_TRUE(save_keying_settings());
  keyer_mode_setting('a');
  ASSERT_TRUE(save_keying_settings());
  EXPECT_EQ(read_file("keying.BAD"), "version=1\nkeyer=a\npaddles=c\nswap=maybe\n");

  write_file("keying.cfg", "version=1\n" + std::string(2'000'000, ' ') + "\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(load_and_watch(loaded, "Bad keying settings file: keying.cfg, kept as keying-2.BAD"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(read_file("keying.BAD"), "version=1\nkeyer=a\npaddles=c\nswap=maybe\n");
}

// A file that is there but cannot be read (a folder in its place; without
// the right to read it) is reported, and nothing is saved over it: the
// learner's keyer settings stay where they are for when it can be read.
TEST_F(KeyingFile, AnUnreadableFileIsReportedAndNeverSavedOver) {
  std::filesystem::create_directory("keying.cfg");
  bool loaded = true;
  EXPECT_TRUE(load_and_watch(loaded, "Cannot read keying.cfg: Is a directory"));
  EXPECT_FALSE(loaded);
  keyer_mode_setting('b');
  EXPECT_FALSE(save_keying_settings());
  EXPECT_EQ(last_save_failure().error, EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory("keying.cfg"));
  std::filesystem::remove("keying.cfg");
  forget_unreadable_files();

  write_file("keying.cfg", "version=1\nkeyer=a\npaddles=c\n");
  ::chmod("keying.cfg", 0);
  if (::access("keying.cfg", R_OK) == 0) {
    forget_unreadable_files();
    GTEST_SKIP() << "running with rights that ignore permissions";
  }
  paddles_to_start();
  EXPECT_TRUE(load_and_watch(loaded, "Cannot read keying.cfg: Permission denied"));
  keyer_mode_setting('b');
  EXPECT_FALSE(save_keying_settings());
  ::chmod("keying.cfg", 0600);
  EXPECT_EQ(read_file("keying.cfg"), "version=1\nkeyer=a\npaddles=c\n");
  EXPECT_FALSE(std::filesystem::exists("keying.BAK"));
  forget_unreadable_files();
}

}  // namespace
}  // namespace kesmo
