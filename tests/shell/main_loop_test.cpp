/*
 * Checks how a key code is turned into a string of menu keystrokes: the settings are fixed first,
 * a table pairs codes with the strings expected, and keys that have none must give a null pointer.
 */
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <string>

#include "signal/lines.h"
#include "text/text_sources.h"

namespace kesmo {
namespace {

TEST(HotKeys, EachPutsItsMenuPathIntoTheQueue) {
  lines_to_start();
  // Codes 193 and 194 expect n and y before their closing \x81, the opposite of these two
  // settings, so both must be made before the table is checked.
  flashing_setting('y');
  tone_setting('n');
  TextSource = 'R';  // as Wipe screen leaves it
  const struct {
    KeyCode key;
    const char* keys;
  } cases[] = {
      {KEY_CTRL_C, "\x1bqf"},  {KEY_CTRL_P, "\x1bupp"},       {KEY_ALT_Q, "\x1bq"},     {KEY_ALT_W, "\x1bsw"},
      {KEY_ALT_E, "\x1b" "cce"}, {KEY_ALT_R, "\x1bsr"},       {KEY_ALT_U, "\x1bu"},     {KEY_ALT_P, "\x1bup"},
      {KEY_ALT_S, "\x1bs"},    {KEY_ALT_G, "\x1bsg"},         {KEY_ALT_H, "\x1bh"},     {KEY_ALT_C, "\x1b" "c"},
      {KEY_ALT_N, "\x1bsn"},   {KEY_ALT_M, "\x1bm"},          {189, "\x1b" "chss\x81"}, {190, "\x1b" "chsf\x81"},
      {191, "\x1b" "cf"},      {192, "\x1bsr"},               {193, "\x1b" "chfn\x81"}, {194, "\x1b" "chtmy\x81"},
      {195, "\x1bm"},
  };
  for (const auto& c : cases) {
    const char* keys = hot_key_sequence(c.key);
    ASSERT_NE(keys, nullptr) << c.key;
    EXPECT_EQ(std::string(keys), c.keys) << c.key;
  }
  for (KeyCode other : {KeyCode('a'), KEY_F1, KeyCode(KEY_F1 + 1), KEY_F10, KEY_ALT_X, KEY_ESC, KEY_ALT_F10})
    EXPECT_EQ(hot_key_sequence(other), nullptr) << other;
}

}  // namespace
}  // namespace kesmo
