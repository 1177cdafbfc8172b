/*
 * Checks the table of six modes, each described by seven letters, and the ways to choose, edit and
 * interpret an entry. A mode letter gives an index, the index gives the descriptor, and a view
 * turns the descriptor's letters into named values. The table can be edited in place and its
 * current mode is shared state, so the fixture resets both before each test.
 */
#include "settings/modes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/settings_changed.h"

namespace kesmo {
namespace {

class ModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_modes();
    clear_settings_changed();
  }
};

TEST_F(ModesTest, DefaultTable) {
  // The descriptor letters stand, in order, for sending, keying that must match, typing that
  // stops, puts and sends, visible text, and what happens at the end of the screen.
  const struct {
    char letter;
    const char* descriptor;
    const char* status_name;
    const char* topic;
  } expected[] = {
      {'f', "nfyyyyg", "Free keying", "mf"}, {'s', "ffynnyl", "Send screen", "ms"},
      {'p', "wfnnnnl", "Pract. copy", "mp"}, {'k', "nmnnyyl", "Keying test", "mk"},
      {'c', "fmynnnr", "Copy test", "mc"},   {'x', "nfnyyyg", "Extra mode", "mx"},
  };
  for (const auto& mode : expected) {
    const int index = mode_index(mode.letter);
    // An assertion and not an expectation, because a negative index must not reach the table
    // lookups below.
    ASSERT_GE(index, 0) << mode.letter;
    EXPECT_STREQ(mode_descriptor(index).letters, mode.descriptor);
    EXPECT_STREQ(mode_status_name(index), mode.status_name);
    EXPECT_STREQ(mode_help_topic(index), mode.topic);
    EXPECT_TRUE(descriptor_valid(mode_descriptor(index).letters));
    EXPECT_EQ(first_time_help(index), 'n');
  }
  EXPECT_EQ(current_mode_index(), 0);
  EXPECT_FALSE(any_first_time_help_shown());
}

TEST_F(ModesTest, ModeLettersFoldCaseAndRejectOthers) {
  // Indexes follow the table order f, s, p, k, c, x, so 'P' gives 2 and 'x' gives 5.
  EXPECT_EQ(mode_index('P'), 2);
  EXPECT_EQ(mode_index('x'), 5);
  EXPECT_EQ(mode_index('q'), -1);
  EXPECT_EQ(mode_index(0), -1);
  EXPECT_EQ(mode_index(-1), -1);
}

TEST_F(ModesTest, SettingTheModeAnswersThePreviousLetter) {
  // With -1 the call only reads. The answer is the letter from before the call, which is why
  // choosing 'S' still answers 'f'.
  EXPECT_EQ(set_current_mode(-1), 'f');
  EXPECT_FALSE(settings_changed());
  EXPECT_EQ(set_current_mode('S'), 'f');
  EXPECT_EQ(current_mode_index(), 1);
  EXPECT_TRUE(settings_changed());
  EXPECT_EQ(current_descriptor_letter(DESC_SENDING), 'f');
  EXPECT_EQ(current_descriptor_letter(DESC_END), 'l');

  clear_settings_changed();
  EXPECT_EQ(set_current_mode('s'), 's');  // the same mode is no change
  EXPECT_FALSE(settings_changed());
  EXPECT_EQ(set_current_mode('z'), 's');  // not a mode: only reads
  EXPECT_EQ(current_mode_index(), 1);
}

TEST_F(ModesTest, EditedDescriptorIsWhatTheCurrentModeReads) {
  set_current_mode('k');
  // The descriptor is handed out by reference, so this edits the table itself: "nmnnyyl" becomes
  // "nmnnynl". The default is stored apart and must not change with it.
  mode_descriptor(3).letters[DESC_VISIBLE] = 'n';
  EXPECT_EQ(current_descriptor_letter(DESC_VISIBLE), 'n');
  EXPECT_STREQ(default_descriptor(3).letters, "nmnnyyl");
  reset_modes();
  EXPECT_STREQ(mode_descriptor(3).letters, "nmnnyyl");
  EXPECT_EQ(current_mode_index(), 0);
}

TEST_F(ModesTest, ModeViewNamesEachLetter) {
  const struct {
    const char* letters;
    Sending sending;
    bool must_match, stops, puts, sends, visible;
    AtEndOfScreen at_end;
  } cases[] = {
      {"nfyyyyg", Sending::None, false, true, true, true, true, AtEndOfScreen::TopOfScreen},
      {"ffynnyl", Sending::FreeRunning, false, true, false, false, true, AtEndOfScreen::LoadMore},
      {"wmnnnnr", Sending::WaitForAnswer, true, false, false, false, false, AtEndOfScreen::ModeMenu},
      {"nmnynyg", Sending::None, true, false, true, false, true, AtEndOfScreen::TopOfScreen},
  };
  for (const auto& c : cases) {
    ModeDescriptor d{};
    // Copies seven letters and the closing zero, so the array needs at least eight places.
    std::strcpy(d.letters, c.letters);
    const ModeView v = mode_view(d);
    EXPECT_EQ(v.sending, c.sending) << c.letters;
    EXPECT_EQ(v.keying_must_match, c.must_match) << c.letters;
    EXPECT_EQ(v.typing_stops, c.stops) << c.letters;
    EXPECT_EQ(v.typing_puts, c.puts) << c.letters;
    EXPECT_EQ(v.typing_sends, c.sends) << c.letters;
    EXPECT_EQ(v.text_visible, c.visible) << c.letters;
    EXPECT_EQ(v.at_end, c.at_end) << c.letters;
  }
  // The current mode's view follows an edit of its descriptor at once.
  set_current_mode('p');
  EXPECT_EQ(current_mode_view().sending, Sending::WaitForAnswer);
  // The view is taken anew after the edit; a view kept from before would still hold the old
  // values.
  mode_descriptor(2).letters[DESC_SENDING] = 'f';
  EXPECT_EQ(current_mode_view().sending, Sending::FreeRunning);
}

TEST_F(ModesTest, DescriptorValidation) {
  // A valid descriptor has exactly seven letters, each from the set allowed at its own place, in
  // lower case. A null pointer is answered with false.
  EXPECT_TRUE(descriptor_valid("wmnnnnr"));
  EXPECT_FALSE(descriptor_valid("nfyyyy"));    // six letters
  EXPECT_FALSE(descriptor_valid("nfyyyygg"));  // eight
  EXPECT_FALSE(descriptor_valid("xfyyyyg"));   // x not allowed first
  EXPECT_FALSE(descriptor_valid("NFYYYYG"));   // stored letters are lower case
  EXPECT_FALSE(descriptor_valid(nullptr));
  EXPECT_STREQ(descriptor_keyword(DESC_TYPING_SENDS), "ti");
  EXPECT_STREQ(descriptor_letters(DESC_END), "glr");
}

TEST_F(ModesTest, FirstTimeHelpFlags) {
  // The flag is assigned through the returned reference; index 4 is the copy test.
  first_time_help(4) = 'y';
  EXPECT_TRUE(any_first_time_help_shown());
  reset_modes();
  EXPECT_FALSE(any_first_time_help_shown());
}

}  // namespace
}  // namespace kesmo
