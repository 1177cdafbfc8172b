// The six training modes. What a mode does is not coded per mode: each is a
// ModeDescriptor of seven letters that the main loop reads on every decision,
// so editing a descriptor changes the mode at once.
#pragma once

#include <cstdint>

namespace kesmo {

// Seven letters and a NUL.
struct ModeDescriptor {
  char letters[8];
};

inline constexpr int MODE_COUNT = 6;
inline constexpr char MODE_LETTERS[] = "fspkcx";

// Positions of a descriptor (0-based).
inline constexpr int DESC_SENDING = 0;       // n none, f free-running, w wait for the typed answer
inline constexpr int DESC_KEYING = 1;        // m must match the text, f free keying
inline constexpr int DESC_TYPING_STOPS = 2;  // y typing stops sending (and opens the Mode menu)
inline constexpr int DESC_TYPING_PUTS = 3;   // y typing is put on the screen
inline constexpr int DESC_TYPING_SENDS = 4;  // y typing is sent at once as Morse
inline constexpr int DESC_VISIBLE = 5;       // y the practice text is visible
inline constexpr int DESC_END = 6;           // g top of screen, l load more, r return to the Mode menu
inline constexpr int DESC_LENGTH = 7;

// The keyword of each position as the descriptor commands name it
// ("s", "k", "ts", "tp", "ti", "v", "e").
const char* descriptor_keyword(int position);
// The letters allowed at a position ("nfw", "mf", "yn", "yn", "yn", "yn", "glr").
const char* descriptor_letters(int position);
// True when text is seven letters, each allowed at its place.
bool descriptor_valid(const char* text);

// 0..5 for a mode letter of "fspkcx" (either case), else -1.
int mode_index(int letter);

// The mode table, indexed 0..5.
ModeDescriptor& mode_descriptor(int index);
const ModeDescriptor& default_descriptor(int index);
const char* mode_menu_text(int index);    // " Free keying to screen "
const char* mode_status_name(int index);  // "Free keying"
const char* mode_help_topic(int index);   // "mf"

// The current mode. `set_current_mode` answers the previous letter; a letter
// outside "fspkcx" (or -1) only reads. A new mode marks the settings changed and
// marks the legend changed.
int set_current_mode(int letter);
int current_mode_index();
const ModeDescriptor& current_descriptor();
// The letter at one position of the current mode's descriptor.
char current_descriptor_letter(int position);

// The current mode's letters read once, for the logic that acts on them.
enum class Sending { None, FreeRunning, WaitForAnswer };        // n f w
enum class AtEndOfScreen { TopOfScreen, LoadMore, ModeMenu };  // g l r
struct ModeView {
  Sending sending = Sending::None;
  bool keying_must_match = false;  // m; f is free keying
  bool typing_stops = false;
  bool typing_puts = false;
  bool typing_sends = false;
  bool text_visible = true;
  AtEndOfScreen at_end = AtEndOfScreen::TopOfScreen;
};
ModeView mode_view(const ModeDescriptor& descriptor);
ModeView current_mode_view();

// First-time-help flags, 'y' once that mode's help has been shown.
char& first_time_help(int index);
bool any_first_time_help_shown();

// Defaults: mode f, the six default descriptors, every first-time flag 'n'.
void reset_modes();

}  // namespace kesmo
