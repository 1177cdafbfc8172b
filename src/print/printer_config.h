// How printed text reaches the printer: the printer device or a work file,
// the bytes that end a line, how a page is started and how deep it is, and
// the macro strings that stand in for characters and switch printer modes.
//
// Everything printed is a 16-bit code:
//     0..255  the byte itself
//   256..511  character code - 256, through its macro when it has one
//   512..543  print mode code - 512 on  (0 start-up, 2 bold, 3 compressed,
//   544..575  print mode code - 544 off  9 italic, 21 underline)
// A macro is a run of codes 1..575 ended by 0, kept in one pool of words;
// the index slot of a code (256..575) holds where its run starts, 0 for none.
//
// The configuration lives from start-up to exit; "opprint.pcf" holds it
// between runs, other ".pcf" files hold saved alternatives.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kesmo {

inline constexpr const char* PRINTER_CONFIG_FILE = "opprint.pcf";
inline constexpr int PRINTER_POOL_SIZE = 1000;
inline constexpr int FIRST_MACRO_CODE = 256;
inline constexpr int LAST_MACRO_CODE = 575;
inline constexpr int MACRO_CODES = LAST_MACRO_CODE - FIRST_MACRO_CODE + 1;  // 320
inline constexpr int PRINT_MODE_ON = 512;   // + mode number
inline constexpr int PRINT_MODE_OFF = 544;  // + mode number
inline constexpr int PRINT_MODE_STARTUP = 0;
inline constexpr int PRINT_MODE_BOLD = 2;
// A page this deep has no line-feed fill and no keep-together rules.
inline constexpr int PAGE_DEPTH_ENDLESS = 9999;

// The settings chosen by letters, and the page depth. Writing them here
// (tests do) does not set the changed flag.
struct PrinterSettings {
  char destination = 'p';       // 'p' the printer PRN, 'f' a work file NAME.PRN
  char end_of_line = 'b';       // 'b' CR LF, 'l' LF, 'c' CR
  char new_page = 'f';          // 'f' form feed, 'l' line feeds up to the depth
  char stop_at_page_end = 'n';  // 'y' pause before each sheet but the first
  std::int16_t page_depth = 66; // 1..9999
};
PrinterSettings& printer_settings();

// Everything back to the built-in defaults, the changed flag clear.
void reset_printer_config();

// The codes of a code's macro, without the terminating 0; empty for none
// (and for codes outside 256..575).
std::span<const std::uint16_t> printer_macro(int code);
// The pool words in use (word 0 is never the start of a macro).
std::span<const std::uint16_t> printer_macro_pool();
// Where the macro of a code starts in the pool; 0 for none.
std::uint16_t printer_macro_start(int code);
// Deletes the code's macro, then stores the codes (1..575) as its new one;
// an empty list, or a character's own code alone, leaves it without one.
// Sets the changed flag. False, nothing changed, when the pool has no room.
bool replace_printer_macro(int code, std::span<const std::int16_t> codes);

// The configuration differs from what "opprint.pcf" last held.
bool printer_config_changed();
// The name the load and save commands offer.
const std::string& printer_config_file_name();

// Reads and applies a configuration file. An empty or null name is the
// default file, which sets the destination too; it is looked for as a
// settings file (here, along PATH, then in the user's config folder), any
// other file with search_path along PATH. A missing file is no error and
// shows nothing; a bad one shows "Bad printer configuration file!" and
// changes nothing. True when a configuration was applied.
bool printer_config_load(const char* name, bool search_path);
// Writes the configuration through the safe save. An empty or null name is
// the default file, written only when the configuration changed, back where
// the start-up found it, else as OPPRINT.PCF in the user's config folder. NAME
// without an extension is saved as NAME.pcf in upper case. True when the
// file was written (or did not need to be).
bool printer_config_save(const char* name);

// The option commands after "up" that printing leaves to the
// configuration ("df", "ceb", "cpp", "ccbe", "cl", ...): 1 after a setting
// letter, 10 after a successful load or save, 0 otherwise.
int printer_command(const char* letters);
// The letter of the setting that the choice list of those letters edits
// ("d", "ce", "cph", "cps"), or 0.
int printer_command_value(const char* letters);

}  // namespace kesmo
