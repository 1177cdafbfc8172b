// The " Band conditions " settings as the Configure menu edits them: a
// number in a dialog whose title says its range, or a yes/no switch. A
// number outside its range (or off its step) is refused with a message
// that gives the range, and asked again.
#pragma once

#include <string>

#include "band/band_settings.h"

namespace kesmo::band {

// "-10 to 40 dB", "100 to 2700 Hz in steps of 50", "0 (none) or 10 to 20 Hz".
std::string range_text(Setting s);
// What an entry of `text` does: "" when it is taken (and stored), else the
// refusal, which names the range.
std::string enter_value(Setting s, const std::string& text);
// The dialog for one number; true when a new value was stored.
bool setting_dialog(Setting s);
// The yes/no settings (OnTheBand, NoiseOn) by letter: 'y' or 'n'.
int switch_letter(Setting s);
void set_switch(Setting s, int letter);

}  // namespace kesmo::band
