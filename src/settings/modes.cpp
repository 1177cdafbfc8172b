/*
 * Six training modes are held as rows of seven letters, with the current one remembered as both a
 * letter and an index. The rows in MODES are constant defaults; `table` is the editable copy that
 * the program runs on, and reset_modes copies the defaults back. mode_view turns a row into named
 * values on each call and keeps nothing, so an edited row takes effect at the next look.
 */
#include "settings/modes.h"

#include <cstring>

#include "base/settings_changed.h"
#include "screen/strings.h"
#include "ui/status_row.h"

namespace kesmo {
namespace {

struct ModeInfo {
  const char* menu_text;
  const char* status_name;
  const char* help_topic;
  ModeDescriptor defaults;
};

// The rows must follow MODE_LETTERS, because an index found in that string by mode_index is used
// here and in `table`.
constexpr ModeInfo MODES[MODE_COUNT] = {
    {" Free keying to screen ", "Free keying", "mf", {"nfyyyyg"}},
    {" Send screen and more ", "Send screen", "ms", {"ffynnyl"}},
    {" Practice copying ", "Pract. copy", "mp", {"wfnnnnl"}},
    {" Keying test ", "Keying test", "mk", {"nmnnyyl"}},
    {" Copy test ", "Copy test", "mc", {"fmynnnr"}},
    {" eXtra mode ", "Extra mode", "mx", {"nfnyyyg"}},
};

constexpr const char* KEYWORDS[DESC_LENGTH] = {"s", "k", "ts", "tp", "ti", "v", "e"};
constexpr const char* LETTERS[DESC_LENGTH] = {"nfw", "mf", "yn", "yn", "yn", "yn", "glr"};

ModeDescriptor table[MODE_COUNT] = {MODES[0].defaults, MODES[1].defaults, MODES[2].defaults,
                                    MODES[3].defaults, MODES[4].defaults, MODES[5].defaults};
char first_time[MODE_COUNT] = {'n', 'n', 'n', 'n', 'n', 'n'};
// Must stay in step with `mode`: the letter is MODE_LETTERS[mode]. set_current_mode and
// reset_modes change both together.
char mode_letter = 'f';
int mode = 0;

bool in_range(int index) { return index >= 0 && index < MODE_COUNT; }

}  // namespace

const char* descriptor_keyword(int position) {
  return position >= 0 && position < DESC_LENGTH ? KEYWORDS[position] : "";
}

const char* descriptor_letters(int position) {
  return position >= 0 && position < DESC_LENGTH ? LETTERS[position] : "";
}

bool descriptor_valid(const char* text) {
  // With the length known to be seven, strchr is not handed a NUL, which it would find in any set.
  if (text == nullptr || std::strlen(text) != DESC_LENGTH) return false;
  for (int i = 0; i < DESC_LENGTH; ++i)
    if (std::strchr(LETTERS[i], text[i]) == nullptr) return false;
  return true;
}

int mode_index(int letter) {
  // Zero must be refused, as strchr would find the end of the string and answer index 6, past the
  // table. For 'P' the result is 2.
  if (letter <= 0 || letter > 255) return -1;
  const char* at = std::strchr(MODE_LETTERS, to_lower(static_cast<std::uint16_t>(letter)));
  return at == nullptr ? -1 : static_cast<int>(at - MODE_LETTERS);
}

// An index out of range gives row 0, so the reference is valid for any argument. Letters written
// through it are not checked against descriptor_valid.
ModeDescriptor& mode_descriptor(int index) { return table[in_range(index) ? index : 0]; }

const ModeDescriptor& default_descriptor(int index) {
  return MODES[in_range(index) ? index : 0].defaults;
}

const char* mode_menu_text(int index) { return in_range(index) ? MODES[index].menu_text : ""; }
const char* mode_status_name(int index) { return in_range(index) ? MODES[index].status_name : ""; }
const char* mode_help_topic(int index) { return in_range(index) ? MODES[index].help_topic : ""; }

int set_current_mode(int letter) {
  const int previous = mode_letter;
  const int index = mode_index(letter);
  if (index < 0) return previous;
  if (MODE_LETTERS[index] != mode_letter) {
    set_setting(mode_letter, MODE_LETTERS[index]);
    mode = index;
    mark_legend_changed();  // the legend names the mode
  }
  return previous;
}

int current_mode_index() { return mode; }

const ModeDescriptor& current_descriptor() { return table[mode]; }

char current_descriptor_letter(int position) {
  return position >= 0 && position < DESC_LENGTH ? table[mode].letters[position] : 0;
}

// The default "wfnnnnl" becomes WaitForAnswer, free keying, no typing effects, hidden text and
// LoadMore. Letters outside a position's set are not reported but fall to the last choice, and
// text is hidden only by 'n'.
ModeView mode_view(const ModeDescriptor& descriptor) {
  const char* l = descriptor.letters;
  ModeView view;
  view.sending = l[DESC_SENDING] == 'f'   ? Sending::FreeRunning
                 : l[DESC_SENDING] == 'w' ? Sending::WaitForAnswer
                                          : Sending::None;
  view.keying_must_match = l[DESC_KEYING] == 'm';
  view.typing_stops = l[DESC_TYPING_STOPS] == 'y';
  view.typing_puts = l[DESC_TYPING_PUTS] == 'y';
  view.typing_sends = l[DESC_TYPING_SENDS] == 'y';
  view.text_visible = l[DESC_VISIBLE] != 'n';
  view.at_end = l[DESC_END] == 'l'   ? AtEndOfScreen::LoadMore
                : l[DESC_END] == 'r' ? AtEndOfScreen::ModeMenu
                                     : AtEndOfScreen::TopOfScreen;
  return view;
}

ModeView current_mode_view() { return mode_view(table[mode]); }

char& first_time_help(int index) { return first_time[in_range(index) ? index : 0]; }

bool any_first_time_help_shown() {
  for (char flag : first_time)
    if (flag == 'y') return true;
  return false;
}

// Assigns directly, so unlike set_current_mode it marks neither the settings nor the legend as
// changed.
void reset_modes() {
  for (int i = 0; i < MODE_COUNT; ++i) {
    table[i] = MODES[i].defaults;
    first_time[i] = 'n';
  }
  mode_letter = 'f';
  mode = 0;
}

}  // namespace kesmo
