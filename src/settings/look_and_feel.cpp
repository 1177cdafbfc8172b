/*
 * Ten one-letter settings are reached through a table of accessor functions, so that reading,
 * storing, saving and loading can loop over one setting number. Their values are not kept here; an
 * accessor asks the layer that holds them. Menu commands arrive as short letter strings, which
 * nested switches decode and pass to set_letter, where unknown letters are refused and real
 * changes marked. Loading takes two calls in order: read_look_and_feel fills held_letters, then
 * apply_look_and_feel hands them to the accessors if everything read was good.
 */
#include "settings/look_and_feel.h"

#include <cstring>

#include "base/settings_changed.h"
#include "menus/again_buffer.h"
#include "menus/menu_system.h"
#include "screen/format.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colour_editor.h"
#include "settings/colours.h"
#include "signal/tone.h"
#include "text/section_files.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

constexpr char LOOK_AND_FEEL_HEADER[] = "Look and feel:";

// Every accessor takes a letter to store, or -1 to read, and answers a
// letter; only the answer to -1 is used.
int tweet(int letter) { return sound_switch(letter); }
int snow(int letter) { return set_snow_setting(letter); }
// A plain read with -1 must not repaint the screen, as menus ask for the current letter this way
// through look_and_feel_query.
int intensity(int letter) {
  const int before = set_intensity_setting(letter);
  // The next refresh sends the new meaning of bit 7 to the display.
  if (letter != -1) refresh_screen();
  return before;
}

struct SettingInfo {
  const char* letters;
  char start_value;
  int (*access)(int letter);
};

// A row's position is its setting number, so the rows must follow LookAndFeelSetting: row 4 is
// LF_BOXES_HORIZONTAL with "cnlr". The saved record uses the same order, so moving a row would
// also change the meaning of existing files.
constexpr SettingInfo SETTINGS[LOOK_AND_FEEL_COUNT] = {
    {"ny", 'y', tweet},
    {"any", 'a', snow},
    {"hb", 'h', intensity},
    {"ny", 'y', set_boxes_tweeting},
    {"cnlr", 'c', set_horizontal_explosion},
    {"cntb", 'c', set_vertical_explosion},
    {"ny", 'y', set_boxes_shadowed},
    {"ny", 'n', menus_tweeting},
    {"ny", 'n', menus_exploding},
    {"ny", 'y', menus_shadowed},
};

int folded(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Zero has to be ruled out before strchr, which finds the terminating NUL too; otherwise the
// missing letter of a short command would count as allowed. The setting number is not checked
// here.
bool in_set(int setting, int letter) {
  return letter > 0 && letter < 128 && std::strchr(SETTINGS[setting].letters, letter) != nullptr;
}

// Stores a letter of the setting's set, marking the settings changed when it
// differs. False for a letter outside the set: nothing changes.
bool set_letter(int setting, int letter) {
  letter = folded(letter);
  if (!in_set(setting, letter)) return false;
  // Choosing the letter already in force still answers true, so the menu closes, but it neither
  // calls the accessor to store nor marks a change.
  if (look_and_feel_setting(setting) != letter) {
    SETTINGS[setting].access(letter);
    mark_settings_changed();
  }
  return true;
}

// A command that names a setting ends by trimming the Again buffer, so F2
// reopens the menu the choice was made in.
int set_and_trim(int setting, int letter) {
  const bool done = set_letter(setting, letter);
  trim_again_buffer();
  return done ? 1 : 0;
}

// Held until the whole configuration has been read and found good.
char held_letters[LOOK_AND_FEEL_COUNT];
// True from a good read until the next apply; held_letters may be used only while it is set.
bool loaded = false;

// Reading past the end of a short command gives NUL, which in_set refuses: "be" has no third
// letter and so changes nothing.
char at(const char* text, std::size_t i) {
  return std::strlen(text) > i ? text[i] : '\0';
}

}  // namespace

int look_and_feel_setting(int setting) {
  if (setting < 0 || setting >= LOOK_AND_FEEL_COUNT) return 0;
  return SETTINGS[setting].access(-1);
}

const char* look_and_feel_letters(int setting) {
  if (setting < 0 || setting >= LOOK_AND_FEEL_COUNT) return "";
  return SETTINGS[setting].letters;
}

void set_look_and_feel_defaults() {
  for (int setting = 0; setting < LOOK_AND_FEEL_COUNT; ++setting) {
    if (setting == LF_SNOW || setting == LF_INTENSITY) continue;
    // Calls the accessor directly instead of set_letter, so this function does not itself mark the
    // settings changed.
    SETTINGS[setting].access(SETTINGS[setting].start_value);
  }
  // Has to follow the loop, which has just stored 'y' for this setting.
  if (mono_like_display()) set_boxes_shadowed('n');
}

// Letters are decoded from left to right: "behc" goes through 'b', 'e' and 'h', then stores 'c' in
// LF_BOXES_HORIZONTAL and answers 1. The fourth letter is passed on unfolded because set_letter
// folds it.
int look_and_feel_command(const char* command) {
  const char* text = command ? command : "";
  const char first = static_cast<char>(folded(at(text, 0)));
  const char second = static_cast<char>(folded(at(text, 1)));
  const char third = static_cast<char>(folded(at(text, 2)));
  switch (first) {
    case 't': return set_and_trim(LF_TWEET, second);
    case 's': return set_and_trim(LF_SNOW, second);
    case 'i': return set_and_trim(LF_INTENSITY, second);
    case 'c':
      if (second == 'r') {
        select_readable_colours();
        trim_again_buffer();
        return 1;
      }
      if (second == 'c') {
        select_classic_colours();
        trim_again_buffer();
        return 1;
      }
      // The editor (`ce`, or `c` alone): the keyboard layer runs it when
      // it meets its hot key.
      push_back_key(static_cast<KeyCode>(current_hot_key()));
      return 0;
    case 'b':
      switch (second) {
        case 't': {
          // Both results are taken before they are combined; with the calls inside the || the
          // second setting would be skipped once the first succeeded.
          const bool boxes = set_letter(LF_BOXES_TWEETING, third);
          const bool all = set_letter(LF_TWEET, third);
          trim_again_buffer();
          return (boxes || all) ? 1 : 0;
        }
        case 's': return set_and_trim(LF_BOXES_SHADOWED, third);
        case 'e':
          switch (third) {
            case 'h': return set_and_trim(LF_BOXES_HORIZONTAL, at(text, 3));
            case 'v': return set_and_trim(LF_BOXES_VERTICAL, at(text, 3));
            case 'n':
              // The letter 'n' belongs to both sets, so neither call can be refused and the answer
              // is 1 without a check.
              set_letter(LF_BOXES_HORIZONTAL, 'n');
              set_letter(LF_BOXES_VERTICAL, 'n');
              trim_again_buffer();
              return 1;
            default: return 0;
          }
        default: return 0;
      }
    case 'm':
      switch (second) {
        case 't': {
          const int done = set_and_trim(LF_MENUS_TWEETING, third);
          // Menus cannot tweet while boxes and the sound switch are silent.
          if (done && folded(third) == 'y') {
            set_letter(LF_BOXES_TWEETING, 'y');
            set_letter(LF_TWEET, 'y');
            trim_again_buffer();
          }
          return done;
        }
        case 's': {
          const int done = set_and_trim(LF_MENUS_SHADOWED, third);
          // Only switching on carries over to the boxes: "msy" shadows them as well, while "msn"
          // leaves them as they are.
          if (done && folded(third) == 'y') {
            set_letter(LF_BOXES_SHADOWED, 'y');
            trim_again_buffer();
          }
          return done;
        }
        case 'e': return set_and_trim(LF_MENUS_EXPLODING, third);
        default: return 0;
      }
    default: return 0;
  }
}

int look_and_feel_query(const char* path) {
  const char* text = path ? path : "";
  const char first = static_cast<char>(folded(at(text, 0)));
  const char second = static_cast<char>(folded(at(text, 1)));
  switch (first) {
    case 't': return look_and_feel_setting(LF_TWEET);
    case 's': return look_and_feel_setting(LF_SNOW);
    case 'i': return look_and_feel_setting(LF_INTENSITY);
    // Any path starting with 'c' gets this answer, and the second letter is not looked at. Without
    // readable colours it is 0, not 'c'.
    case 'c': return readable_colours_in_force() ? 'r' : 0;
    case 'b':
      if (second == 't') return look_and_feel_setting(LF_BOXES_TWEETING);
      if (second == 's') return look_and_feel_setting(LF_BOXES_SHADOWED);
      if (second == 'e') {
        const char third = static_cast<char>(folded(at(text, 2)));
        if (third == 'h') return look_and_feel_setting(LF_BOXES_HORIZONTAL);
        if (third == 'v') return look_and_feel_setting(LF_BOXES_VERTICAL);
      }
      return 0;
    case 'm':
      if (second == 't') return look_and_feel_setting(LF_MENUS_TWEETING);
      if (second == 's') return look_and_feel_setting(LF_MENUS_SHADOWED);
      if (second == 'e') return look_and_feel_setting(LF_MENUS_EXPLODING);
      return 0;
    default: return 0;
  }
}

void write_look_and_feel(std::FILE* out) {
  if (!out) return;
  stream_printf(out, "%s\r\n", LOOK_AND_FEEL_HEADER);
  // Letters go out as character codes, so 'y' is written as 121 and 'n' as 110. A space follows
  // each of the first nine and a line end the tenth.
  for (int setting = 0; setting < LOOK_AND_FEEL_COUNT; ++setting)
    stream_printf(out, setting + 1 < LOOK_AND_FEEL_COUNT ? "%d " : "%d\r\n", look_and_feel_setting(setting));
  write_colours(out);
}

void read_look_and_feel(bool& ok, std::FILE* in) {
  // Cleared first, so that a failed read cannot leave letters from an earlier one ready to be
  // applied.
  loaded = false;
  expect_line(ok, in, LOOK_AND_FEEL_HEADER);
  for (int setting = 0; setting < LOOK_AND_FEEL_COUNT; ++setting)
    held_letters[setting] = static_cast<char>(read_letter(ok, in, SETTINGS[setting].letters));
  read_colours(ok, in);
  // Taken after the colours are read, so damage in the colour record holds back the ten letters
  // too.
  loaded = ok;
}

void apply_look_and_feel(bool configuration_good) {
  if (loaded && configuration_good) {
    // The mark is put back afterwards because values that come from the file are not changes to be
    // saved.
    const bool changed = settings_changed();
    for (int setting = 0; setting < LOOK_AND_FEEL_COUNT; ++setting) SETTINGS[setting].access(held_letters[setting]);
    apply_colours();
    set_settings_changed(changed);
  }
  loaded = false;
  forget_held_colours();
}

}  // namespace kesmo
