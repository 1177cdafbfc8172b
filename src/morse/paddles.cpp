#include "morse/paddles.h"

#include <string_view>

#include "base/settings_changed.h"

namespace kesmo {
namespace {

char keyer = 's';
char source = 'c';
char swap = 'n';
bool changed = false;

int folded(int value) { return (value >= 'A' && value <= 'Z') ? value - 'A' + 'a' : value; }

int letter_setting(char& setting, int value, std::string_view allowed) {
  if (value == -1) return static_cast<unsigned char>(setting);
  value = folded(value);
  if (value <= 0 || value > 127 || allowed.find(static_cast<char>(value)) == std::string_view::npos)
    return static_cast<unsigned char>(setting);
  if (value != setting) changed = true;
  return set_setting(setting, value);
}

}  // namespace

int keyer_mode_setting(int value) { return letter_setting(keyer, value, KEYER_MODES); }
int paddle_source_setting(int value) { return letter_setting(source, value, PADDLE_SOURCES); }
int paddle_swap_setting(int value) { return letter_setting(swap, value, "yn"); }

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
