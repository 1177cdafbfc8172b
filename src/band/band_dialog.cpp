/*
 * Turns a setting's table entry into text for the user, and typed text into a stored value.
 * setting_dialog loops over one buffer: enter_value parses what was typed and hands it to
 * set_value, and a refusal is shown before the question comes again. The limits in title and
 * refusal come from the same table row that set_value checks, so they agree.
 */
#include "band/band_dialog.h"

#include <charconv>
#include <cstdio>

#include "menus/dialogs.h"
#include "menus/popups.h"
#include "screen/keyboard.h"

namespace kesmo::band {
namespace {

struct Words {
  const char* label;  // as a refusal names it
  const char* unit;   // after the range
};

Words words_of(Setting s) {
  switch (s) {
    case Setting::Snr: return {"Signal to noise", "dB"};
    case Setting::Qrn: return {"Static crashes", "a minute"};
    case Setting::Qsb: return {"Fading", "fades a minute"};
    case Setting::QsbDepth: return {"Fading depth", "%"};
    case Setting::Flutter: return {"Flutter", "Hz"};
    case Setting::Qrm: return {"Other stations", "stations"};
    case Setting::Chirp: return {"Chirp", "Hz"};
    case Setting::Pitch: return {"Pitch", "Hz"};
    case Setting::Bandwidth: return {"Filter width", "Hz"};
    case Setting::Rit: return {"RIT", "Hz"};
    case Setting::Level: return {"Band level", "%"};
    // A remark in place of a measure; range_text appends it alike, giving "0 to 65535 (0: a new
    // band each time)".
    case Setting::Seed: return {"Seed", "(0: a new band each time)"};
    default: return {"", ""};
  }
}

std::string trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string range_text(Setting s) {
  const SettingInfo& i = info(s);
  std::string text = i.zero_is_none ? "0 (none) or " : "";
  text += std::to_string(i.low) + " to " + std::to_string(i.high) + " " + words_of(s).unit;
  if (i.step > 1) text += " in steps of " + std::to_string(i.step);
  return text;
}

std::string enter_value(Setting s, const std::string& text) {
  const std::string entry = trimmed(text);
  int v = 0;
  const char* end = entry.data() + entry.size();
  const auto [stop, error] = std::from_chars(entry.data(), end, v);
  // The whole entry must parse: "12x" stops before the end and is refused, as is "+5", since
  // from_chars takes no plus sign. set_value comes last, so an entry that fails an earlier test
  // never reaches the store.
  if (entry.empty() || error != std::errc{} || stop != end || !set_value(s, v))
    return std::string(words_of(s).label) + ": from " + range_text(s) + ".";
  return {};
}

bool setting_dialog(Setting s) {
  // Room for the longest values of the table, "65535" and "-500", with the closing null.
  char text[8];
  std::snprintf(text, sizeof text, "%d", value(s));
  const std::string title = " " + range_text(s) + " ";
  for (;;) {
    const int answer = input_dialog(-1, -1, 7, title.c_str(), text, 6, CHARS_DIGITS | CHARS_PUNCTUATION | CHARS_BLANK);
    if (answer != KEY_ENTER) return false;
    const std::string refusal = enter_value(s, text);
    if (refusal.empty()) return true;
    press_esc_popup_text(refusal);
  }
}

int switch_letter(Setting s) { return value(s) == 1 ? 'y' : 'n'; }

// Any other letter leaves the setting as it is.
void set_switch(Setting s, int letter) {
  if (letter == 'y' || letter == 'n') set_value(s, letter == 'y' ? 1 : 0);
}

}  // namespace kesmo::band
