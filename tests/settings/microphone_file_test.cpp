/*
 * Writes the microphone settings to text in memory, reads such text back and checks which texts
 * are refused. Reading only gathers values and reports through a flag; a separate apply call
 * changes the settings. The fixture puts the lines, the microphone and the changed flag back
 * before each test.
 */
#include "settings/microphone_file.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "base/settings_changed.h"
#include "hearing/microphone.h"
#include "signal/lines.h"

namespace kesmo {
namespace {

// The flag is set to true here, whatever the caller had in it, so false afterwards means the
// reader refused the text. The const_cast is needed for fmemopen's parameter; the stream is opened
// for reading only.
MicrophoneSettingsRead read_text(const std::string& text, bool& ok) {
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  ok = true;
  const MicrophoneSettingsRead read = read_microphone_settings(ok, in);
  std::fclose(in);
  return read;
}

class MicrophoneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    lines_to_start();
    microphone_to_start();
    clear_settings_changed();
  }
};

TEST_F(MicrophoneFile, WhatItWritesReadsBackTheSame) {
  keying_by_sound_setting('y');
  set_microphone_source("alsa_input.usb-0d8c_USB Sound-00.mono");
  set_microphone_pitch(650);
  microphone_sidetone_setting('y');
  // Zero-filled so that the written bytes end as a C string when they are handed to read_text.
  char buffer[512] = {};
  std::FILE* out = fmemopen(buffer, sizeof buffer, "wb");
  write_microphone_settings(out);
  std::fclose(out);

  // Back to the start values, so that what is checked below can only have come from the text.
  lines_to_start();
  microphone_to_start();
  bool ok = false;
  apply_read_microphone_settings(read_text(buffer, ok));
  ASSERT_TRUE(ok) << buffer;
  EXPECT_TRUE(keying_by_sound());
  EXPECT_EQ(microphone_source(), "alsa_input.usb-0d8c_USB Sound-00.mono");
  EXPECT_EQ(microphone_pitch(), 650);
  EXPECT_EQ(microphone_sidetone_setting(-1), 'y');
  // The keying key KESMO.CFG keeps is untouched.
  EXPECT_EQ(current_keying_source_setting(), 'r');
}

TEST_F(MicrophoneFile, ASettingLeftOutKeepsItsValueAndCommentsAreSkipped) {
  bool ok = false;
  // Spaces around the name and the value are dropped. A pitch of 0 is accepted although it lies
  // outside 300 to 1500.
  const MicrophoneSettingsRead read = read_text("; mine\n\nversion=1\n  pitch = 0 \n", ok);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(read.keying);
  EXPECT_FALSE(read.source);
  EXPECT_EQ(read.pitch, 0);
}

TEST_F(MicrophoneFile, ADamagedFileIsRefusedWhole) {
  // The version line must come before any setting, and one bad line is enough to refuse the text.
  const char* const damaged[] = {
      "",                                   // no version
      "keying=y\n",                         // no version first
      "version=2\nkeying=y\n",              // a version not ours
      "version=1\nkeying=yes\n",            // not a letter of the setting
      "version=1\nkeying=y\nkeying=n\n",    // twice
      "version=1\npitch=299\n",             // below the range
      "version=1\npitch=1501\n",            // above it
      "version=1\npitch=7OO\n",             // not a number
      "version=1\npitch=\n",                // empty
      "version=1\ncolour=red\n",            // not one of ours
      "version=1\nsidetone\n",              // no "="
  };
  for (const char* text : damaged) {
    bool ok = true;
    read_text(text, ok);
    EXPECT_FALSE(ok) << text;
  }
  bool ok = true;
  // The line is 207 characters long, 7 for "source=" and 200 for the name.
  read_text("version=1\nsource=" + std::string(200, 'x') + "\n", ok);
  EXPECT_FALSE(ok) << "a line too long";
}

}  // namespace
}  // namespace kesmo
