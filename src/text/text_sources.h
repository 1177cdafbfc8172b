// New practice text for the text area: the next stretch of a text file, a
// stretch from a random place in it, or five-letter code groups; always
// filtered to the loadable characters. Also the program's random numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/section_files.h"

namespace kesmo {

inline constexpr std::size_t FILE_TO_LOAD_LIMIT = 64;
inline constexpr std::size_t LOADABLE_CHARACTERS_LIMIT = 256;
inline constexpr const char* ALL_ALPHABETICS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Stands in for an empty set of loadable characters.
inline constexpr const char* FALLBACK_CHARACTERS = "PARIS";
inline constexpr const char* DEFAULT_FILE_TO_LOAD = "KESMO.HLP";

// 'n' next text in file, 'r' random text from file, 'g' code groups; Wipe
// screen turns it into upper case, and the screen commands set it back.
extern char TextSource;
// The practice-text file, up to FILE_TO_LOAD_LIMIT characters.
extern std::string FileToLoad;
// Only these characters reach the screen; up to LOADABLE_CHARACTERS_LIMIT.
extern std::string LoadableCharacters;

// Source 'g', file KESMO.HLP, the alphabet, no file open, random range 1.
void set_text_source_defaults();

// --- the text file ---

// True at once when a file is open; otherwise opens `name` along PATH and
// sets the random range from its length (0 when it did not open).
bool open_text_file(const char* name);
void close_text_file();
// Why a practice text named on the command line cannot be used, as one line
// ("Cannot read NAME: reason"; a name too long to keep, an empty file);
// empty when it can. Only the name as given is tried.
std::string practice_text_refusal(const std::string& name);
// Makes `name` the file to load, as choosing it does, with the source 'n':
// the next fill comes from its beginning. False when it does not open.
bool use_text_file(const std::string& name);
// Why the last open_text_file failed: the file is missing (ENOENT), cannot
// be read (the system's reason), or is not text (NOT_TEXT_FILE).
const FileFailure& text_file_failure();
bool text_file_open();
// R: random loads start in the first R bytes (the length less 2000 when
// longer, the whole length otherwise). 0 makes every load fail.
std::uint64_t random_range();

// --- filling the area ---

// Fills the area from FileToLoad, continuing where the last load stopped
// ('n') or from a random place ('r'). 0 on success, 1 on failure: no file,
// an empty one, or, once, the end of the file (the next load then starts
// at its beginning).
int load_text(char source);
// Fills the area with code groups.
void load_code_groups();
// Wipe screen: the source letter into upper case and the area blanked.
void wipe_text_area();
// What the last fill put on the screen, for the top row to name.
enum class ScreenHolds { nothing_loaded, file_text, code_groups };
ScreenHolds screen_holds();
// The file that text on the screen was loaded from (file_text).
const std::string& screen_holds_file();

// The set of loadable characters (cut to its limit); a change marks the
// settings changed.
void set_loadable_characters(std::string_view characters);
// " Reset to all known " and " All alphabetics ".
void set_loadable_characters_known();
void set_loadable_characters_alphabetic();

// --- random numbers ---

// A linear congruential generator stirred by the time of keys.
std::uint16_t random_next();
// 0 to n - 1; 0 for n = 0.
std::uint16_t random_below(std::uint16_t n);
// Mixes the fine time in: called on every key and every decoded character.
void random_mix();
// Back to the start state (both words 0), as at program start.
void random_reset();

// --- what the shell provides ---
// The fills take the menus off the screen, show a message on the status
// line, make the practice-text colour current and put the legend back.
// Those belong to the menus and the shell, which fill these in at start;
// an empty hook does nothing (and the text colour stays as it is).
struct TextSourceHooks {
  void (*hide_menus)() = nullptr;                                        // update_menu_display(-1)
  void (*show_message)(const char* format, const char* argument) = nullptr;
  void (*restore_legend)() = nullptr;
  // draw_top_row: it names what the screen now holds.
  void (*redraw_top_row)() = nullptr;
  // select_text_colour, invisible when the current mode hides the text.
  void (*select_practice_colour)() = nullptr;
  // One character of a code group, drawn from the set (never empty); when
  // empty, every character of the set is equally likely.
  char (*pick_code_group_character)(std::string_view set) = nullptr;
};
void set_text_source_hooks(const TextSourceHooks& hooks);

}  // namespace kesmo
