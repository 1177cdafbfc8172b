/*
 * Saves band settings to a file and loads them back, then gives the loader damaged files and
 * checks that each is refused whole and moved aside. The settings and the simulator outlive a
 * single test, so the fixture resets the settings before and after, and points the configuration
 * at a scratch directory. Loading goes through the fixture's load(), which supplies the key press
 * a refusal waits for.
 */
#include "band/band_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "band/band_settings.h"
#include "platform/key_codes.h"
#include "support/fresh_start.h"
#include "support/sim.h"
#include "text/scratch_dir.h"

namespace kesmo::band {
namespace {

using test::read_file;
using test::write_file;

class BandFile : public ::testing::Test {
 protected:
  void SetUp() override {
    test::fresh_start_screen();
    test::sim().set_config_directory(scratch.path().string());
    settings_to_start();
  }
  void TearDown() override {
    test::sim().set_wait_hook(nullptr);
    settings_to_start();
    test::sim().set_config_directory({});
  }
  // Loads, answering Esc to a pop-up; `seen` when the refusal stood on the screen.
  bool load(bool& seen) {
    seen = false;
    test::sim().set_wait_hook([&seen] {
      // The screen is searched before Esc is queued, while the pop-up is still standing.
      for (int row = 0; row < 25; ++row)
        if (test::sim().row_text(row).find("Bad band conditions file:") != std::string::npos) seen = true;
      test::sim().queue_key(KEY_ESC);
    });
    const bool loaded = load_band_settings();
    // The hook refers to the caller's `seen`, so it must not outlive this call.
    test::sim().set_wait_hook(nullptr);
    return loaded;
  }
  test::ScratchDir scratch;
};

TEST_F(BandFile, ASavedFileLoadsBackAndOnlyAChangeIsSaved) {
  EXPECT_TRUE(save_band_settings());
  EXPECT_FALSE(std::filesystem::exists(band_file_path()));  // nothing changed
  set_value(Setting::OnTheBand, 1);
  set_value(Setting::Rit, -250);
  set_value(Setting::Bandwidth, 300);
  ASSERT_TRUE(save_band_settings());
  EXPECT_FALSE(settings_changed());
  const std::string text = read_file(band_file_path());
  EXPECT_NE(text.find("rit=-250\r\n"), std::string::npos);
  // Back to the starting values, so that what is checked below can only have come from the file.
  settings_to_start();
  bool seen = false;
  ASSERT_TRUE(load(seen));
  EXPECT_EQ(value(Setting::OnTheBand), 1);
  EXPECT_EQ(value(Setting::Rit), -250);
  EXPECT_EQ(value(Setting::Bandwidth), 300);
  EXPECT_FALSE(settings_changed());
}

TEST_F(BandFile, ADamagedFileIsSetAsideAndNothingOfItApplied) {
  const char* damaged[] = {
      "version=1\r\nband=1\r\nbandwidth=2750\r\n",  // out of range
      "version=1\r\nband=1\r\nbandwidth=125\r\n",   // off its step
      "version=1\r\nband=1\r\nwidth=500\r\n",       // unknown
      "version=1\r\nband=1\r\nband=0\r\n",          // twice
      "version=1\r\nband=1\r\nrit=1O\r\n",          // not a number
      "band=1\r\n",                                 // no version
      "version=2\r\nband=1\r\n",
  };
  for (const char* text : damaged) {
    settings_to_start();
    write_file(band_file_path(), text);
    bool seen = false;
    EXPECT_FALSE(load(seen)) << text;
    EXPECT_TRUE(seen) << text;
    // Each text carries a well-formed band=1, so a loader that applied lines as it read them would
    // leave 1 here.
    EXPECT_EQ(value(Setting::OnTheBand), 0) << text;
    EXPECT_FALSE(std::filesystem::exists(band_file_path())) << text;
    EXPECT_TRUE(std::filesystem::exists(scratch / "band.BAD")) << text;
    // A leftover would satisfy the next round's check without the file having been moved.
    std::filesystem::remove(scratch / "band.BAD");
  }
  // A file that leaves settings out keeps their values; comments are skipped.
  settings_to_start();
  write_file(band_file_path(), "; mine\r\nversion=1\r\n\r\nqrm=3\r\n");
  bool seen = false;
  EXPECT_TRUE(load(seen));
  EXPECT_FALSE(seen);
  EXPECT_EQ(value(Setting::Qrm), 3);
  // The file has no line for the pitch, so it stays at its starting 600.
  EXPECT_EQ(value(Setting::Pitch), 600);
}

}  // namespace
}  // namespace kesmo::band
