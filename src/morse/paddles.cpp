/*
 * Holds the three paddle settings as single letters, with one flag that tells whether any of them
 * changed. The setters share letter_setting, each with its own set of allowed letters, and
 * keyer_mode turns the stored letter into the keyer's mode.
 */
#include "morse/paddles.h"

#include <string_view>

#include "signal/letter_setting.h"

namespace kesmo {
namespace {

char keyer = 's';
char source = 'c';
char swap = 'n';
bool changed = false;

int letter_setting(char& setting, int value, std::string_view allowed) {
  const int previous = set_letter_setting(setting, value, allowed);
  // Comparing the letters before and after keeps the flag untouched by a mere read, a refused
  // letter or the same letter again.
  if (static_cast<unsigned char>(setting) != previous) changed = true;
  return previous;
}

}  // namespace

int keyer_mode_setting(int value) { return letter_setting(keyer, value, KEYER_MODES); }
int paddle_source_setting(int value) { return letter_setting(source, value, PADDLE_SOURCES); }
int paddle_swap_setting(int value) { return letter_setting(swap, value, "yn"); }
int current_keyer_mode_setting() { return static_cast<unsigned char>(keyer); }
int current_paddle_source_setting() { return static_cast<unsigned char>(source); }
int current_paddle_swap_setting() { return static_cast<unsigned char>(swap); }

KeyerMode keyer_mode() {
  switch (keyer) {
    case 'a': return KeyerMode::IambicA;
    case 'b': return KeyerMode::IambicB;
    default: return KeyerMode::Straight;
  }
}

bool paddle_settings_changed() { return changed; }
void clear_paddle_settings_changed() { changed = false; }

void paddles_to_start() {
  keyer = 's';
  source = 'c';
  swap = 'n';
  changed = false;
}

}  // namespace kesmo
