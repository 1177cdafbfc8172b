// The configuration file "KESMO.CFG": every setting of the operator, read
// once at start and written back, where it was found, when the program is
// left saving changes and something has changed.
//
// Text lines ending in CR LF, the file ended by 0x1A; letters are stored as
// their decimal character codes. A file with any fault is rejected whole:
// none of its values is applied.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "morse/timing.h"
#include "settings/modes.h"

namespace kesmo {

inline constexpr const char* CONFIG_FILE = "KESMO.CFG";
inline constexpr int CONFIG_FORMAT_VERSION = 1;
inline constexpr const char* DEFAULT_NOTE = "5A";
inline constexpr std::int16_t DEFAULT_WORDS_PER_MINUTE = 15;
// In the order of "slqcw".
inline constexpr std::int16_t DEFAULT_TIMING_COUNTS[5] = {2, 6, 2, 6, 14};

// The settings of the main record, everything but the look and feel and
// the colours (which have their own records, see settings/look_and_feel.h).
struct ConfigurationRecord {
  char flashing = 'y';
  char tone = 'y';
  char serial_sending = 'n';
  char cassette_motor = 'n';
  char mode = 'f';
  char keying_source = 'r';
  char text_source = 'g';
  std::int16_t words_per_minute = DEFAULT_WORDS_PER_MINUTE;
  std::string file_to_load;
  std::int16_t timing_counts[5] = {};
  char first_time_help[MODE_COUNT] = {};
  std::string loadable_characters;
  ModeDescriptor descriptors[MODE_COUNT] = {};
  std::string long_note;   // the dah note
  std::string short_note;  // the dit note
};

// Start-up's defaults step: every setting as a new installation has it
// (speed 15, flashing and tone on, notes "5A", no serial or cassette
// keying, code groups, Right Shift, Free keying, the default descriptors,
// no first-time help shown, KESMO.HLP, the alphabet, the standard timing,
// the look and feel). The colours are set up by start_colours. The caller
// clears the settings-changed mark afterwards.
void set_default_settings();

// What load_configuration found.
enum class ConfigLoad { NotFound, Loaded, Bad };

// Looks for "KESMO.CFG" as named, then along PATH, then in the user's
// config folder; when it is good applies it and clears the settings-changed mark. A
// bad file is reported in a pop-up and changes nothing. Sets the name the
// configuration is saved to (where the file was found, good or bad, as an
// absolute name; the config folder when none was found), then calls the
// data-file hook.
ConfigLoad load_configuration();

// Writes the configuration to `name` through the safe save, only when
// the settings are marked changed, making its folder when missing; clears it on success. True when nothing needed
// writing or the new file is in place; a failed save leaves the old file.
bool save_configuration(const char* name);

// --- the record itself ---

// The settings as they are now.
ConfigurationRecord current_configuration();
// The whole file from the title line to the notes; the caller ends it.
void write_configuration(std::FILE* out, const ConfigurationRecord& record);
// The whole file; the look-and-feel and colour records go to their holding
// places. `ok` is false when anything was malformed or missing.
ConfigurationRecord read_configuration(bool& ok, std::FILE* in);
// In the order the settings depend on each other; the look and feel and
// colours first. A serial port that is not there, or a cassette motor
// without a cassette interface, is not applied.
void apply_configuration(const ConfigurationRecord& record);

}  // namespace kesmo
