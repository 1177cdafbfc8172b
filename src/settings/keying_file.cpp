/*
 * Keeps the keying settings in a text file of name=value lines, driven by two tables: one for
 * settings that are a single letter, one for those that are text. Reading collects values into a
 * KeyingSettingsRead without changing a setting, and applying is a separate step taken after the
 * whole file proved good. The three MIDI note lists are checked and applied together as one map.
 * Loading and saving share the changed marks of the paddles and the keyed lines, which decide
 * whether a save writes anything.
 */
#include "settings/keying_file.h"

#include <string_view>

#include "base/settings_changed.h"
#include "morse/paddles.h"
#include "screen/format.h"
#include "settings/settings_file.h"
#include "signal/lines.h"
#include "signal/midi_keying.h"
#include "text/section_files.h"

namespace kesmo {
namespace {

struct Entry {
  const char* name;
  const char* letters;
  int (*setting)(int);  // answers the letter for -1, stores any other
};

// A row's position is also its index in KeyingSettingsRead::letters, which the reader fills and
// the apply step walks in this order.
constexpr Entry SETTINGS[] = {
    {"keyer", KEYER_MODES, keyer_mode_setting},
    {"paddles", PADDLE_SOURCES, paddle_source_setting},
    {"swap", "yn", paddle_swap_setting},
    {"lines", KEYED_LINES, keyed_lines_setting},
    {"keyline", SERIAL_KEY_LINES, serial_key_line_setting},
    {"midi", "yn", midi_keying_setting},
};
constexpr std::size_t SETTING_COUNT = sizeof SETTINGS / sizeof SETTINGS[0];

// Settings with a text value: the device of each serial port, the MIDI
// keyer's port and its note map.
struct TextEntry {
  const char* name;
  bool (*valid)(std::string_view);
  std::string (*get)();
  bool (*set)(std::string_view);
};
constexpr TextEntry TEXT_SETTINGS[] = {
    {"com1", valid_serial_device, [] { return serial_device_setting(1); },
     [](std::string_view v) { return set_serial_device(1, v); }},
    {"com2", valid_serial_device, [] { return serial_device_setting(2); },
     [](std::string_view v) { return set_serial_device(2, v); }},
    {"midiport", valid_midi_port, [] { return midi_port_setting(); }, set_midi_port},
    // The note map: applied as a whole (set null), after the others.
    {"midikey", valid_midi_notes, [] { return midi_notes_setting(MIDI_KEY); }, nullptr},
    {"mididit", valid_midi_notes, [] { return midi_notes_setting(MIDI_DIT); }, nullptr},
    {"mididah", valid_midi_notes, [] { return midi_notes_setting(MIDI_DAH); }, nullptr},
};
// Index of "midikey" in TEXT_SETTINGS. The dit and dah rows must follow it directly, since
// note_map_of takes rows 3, 4 and 5 as key, dit and dah.
constexpr std::size_t FIRST_NOTE_ENTRY = 3;

// The note map the file gives, the lists it leaves out as they are now.
void note_map_of(const KeyingSettingsRead& read, std::string (&texts)[3]) {
  for (std::size_t r = 0; r < 3; ++r) {
    const std::size_t t = FIRST_NOTE_ENTRY + r;
    texts[r] = t < read.texts.size() && read.texts[t] ? *read.texts[t] : TEXT_SETTINGS[t].get();
  }
}
constexpr std::size_t TEXT_SETTING_COUNT = sizeof TEXT_SETTINGS / sizeof TEXT_SETTINGS[0];

constexpr std::size_t LINE_LIMIT = 200;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One "name=value" line into its parts; false when there is no "=".
bool split(std::string_view line, std::string_view& name, std::string_view& value) {
  // Splits at the first "=", so a value may hold more of them: "com1=a=b" gives "com1" and "a=b".
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  name = trimmed(line.substr(0, equals));
  value = trimmed(line.substr(equals + 1));
  return true;
}

}  // namespace

std::string keying_file_path() { return settings_file_path(KEYING_FILE); }

void write_keying_settings(std::FILE* out) {
  stream_printf(out, "; Kesmo keying settings\r\n");
  // Must come before the settings: the reader refuses a file whose first line that is neither
  // blank nor a comment is not the version.
  stream_printf(out, "version=%d\r\n", KEYING_FILE_VERSION);
  for (const Entry& e : SETTINGS) {
    const char letter[2] = {static_cast<char>(e.setting(-1)), 0};
    stream_printf(out, "%s=%s\r\n", e.name, letter);
  }
  for (const TextEntry& e : TEXT_SETTINGS) stream_printf(out, "%s=%s\r\n", e.name, e.get().c_str());
}

KeyingSettingsRead read_keying_settings(bool& ok, std::FILE* in) {
  KeyingSettingsRead read;
  read.letters.assign(SETTING_COUNT, '\0');
  read.texts.assign(TEXT_SETTING_COUNT, std::nullopt);
  bool version_seen = false;
  // The readers take the end of the file for a fault; here it is where the
  // last line ends, so they get a flag of their own.
  bool more = true;
  while (ok && more) {
    bool reading = true;
    std::string line;
    more = read_rest_of_line(reading, in, &line, LINE_LIMIT);
    if (line.size() >= LINE_LIMIT) ok = false;  // too long to be one of ours
    const std::string_view text = trimmed(line);
    std::string_view name, value;
    if (!ok || text.empty() || text.front() == ';') continue;
    if (!split(text, name, value)) {
      ok = false;
    } else if (!version_seen) {
      // Compared as text with "1", so a new KEYING_FILE_VERSION needs a change here too.
      version_seen = name == "version" && value == "1";
      ok = version_seen;
    } else {
      std::size_t t = 0;
      while (t < TEXT_SETTING_COUNT && name != TEXT_SETTINGS[t].name) ++t;
      if (t < TEXT_SETTING_COUNT) {
        // A name given twice makes the file bad, as does a value its validator refuses.
        if (read.texts[t] || !TEXT_SETTINGS[t].valid(value)) ok = false;
        else read.texts[t] = std::string(value);
        continue;
      }
      std::size_t i = 0;
      while (i < SETTING_COUNT && name != SETTINGS[i].name) ++i;
      // '\0' means not seen yet, so a repeated name fails. "swap=y" passes; "swap=yes" fails on
      // its length and "swap=x" because x is not in "yn".
      const bool known = i < SETTING_COUNT && value.size() == 1 && read.letters[i] == '\0' &&
                         std::string_view(SETTINGS[i].letters).find(value[0]) != std::string_view::npos;
      if (known)
        read.letters[i] = value[0];
      else
        ok = false;
    }
  }
  // Catches a file that is empty or holds only comments, where the loop ends with ok still true,
  // and a read error, since the loop never looks at its own reading flag.
  if (!version_seen || std::ferror(in)) ok = false;
  // No note in two roles.
  std::string notes[3];
  // Lists the file leaves out come from the present settings, so a file with only "midikey" is
  // checked against the dit and dah notes now in force.
  note_map_of(read, notes);
  if (ok && !valid_midi_note_map(notes[0], notes[1], notes[2])) ok = false;
  return read;
}

void apply_read_keying_settings(const KeyingSettingsRead& read) {
  // A letter still '\0' was not in the file, and that setting stays as it is.
  for (std::size_t i = 0; i < SETTING_COUNT && i < read.letters.size(); ++i)
    if (read.letters[i] != '\0') SETTINGS[i].setting(read.letters[i]);
  for (std::size_t t = 0; t < TEXT_SETTING_COUNT && t < read.texts.size(); ++t)
    if (read.texts[t] && TEXT_SETTINGS[t].set) TEXT_SETTINGS[t].set(*read.texts[t]);
  // Handed over in one call: when a file swaps notes between two roles, changing one list first
  // would put a note in both.
  std::string notes[3];
  note_map_of(read, notes);
  set_midi_note_map(notes[0], notes[1], notes[2]);
}

// True also when there is no file, which leaves the settings alone; any other failure gives false
// and applies nothing.
bool load_keying_settings() {
  KeyingSettingsRead read;
  const SettingsFileRead result =
      load_settings_file(keying_file_path(), "Bad keying settings file:", [&read](std::FILE* in) {
        bool ok = true;
        read = read_keying_settings(ok, in);
        return ok;
      });
  if (result != SettingsFileRead::Read) return result == SettingsFileRead::Absent;
  // The general mark is put back as it was, so that applying these values does not by itself cause
  // the configuration file to be saved.
  const bool was_changed = settings_changed();
  apply_read_keying_settings(read);
  set_settings_changed(was_changed);
  clear_paddle_settings_changed();
  clear_keyed_lines_changed();
  return true;
}

// True when nothing needed writing. After a failed save the marks stay set, so a later call tries
// again.
bool save_keying_settings() {
  if (!paddle_settings_changed() && !keyed_lines_changed()) return true;
  if (!save_settings_file(keying_file_path(), "keying settings", write_keying_settings)) return false;
  clear_paddle_settings_changed();
  clear_keyed_lines_changed();
  return true;
}

}  // namespace kesmo
