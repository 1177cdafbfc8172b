// The help file: topics with a name, a hot key, a title, placement and
// colour directives, related topics and a text with colour escapes.
//
// The file is opened once and stays open. Its topics are indexed lazily in
// file order: when a topic is asked for that is not indexed yet, or a few
// lines at a time in the background while the program waits for keys. The
// index remembers where each topic's directives start, so the viewer can
// seek straight to them.
//
// A topic in the file:
//   @n name            the name (case counts), up to 80 characters
//   @dXTitle           hot key X, then the title (the rest of the line)
//   @h a 0 0 79 24 n w placement: graphic/ascii, left top right bottom,
//                      south/north, east/west (optional)
//   @p 12 0            text colour item and reference-list style (optional)
//   @r name            a related topic, up to 10 characters (any number)
//   @* n b b ...       bits b of print-mode mask n (optional)
//   @t                 the text follows, up to a line that closes it
//   ...text...         with @a n (colour item), @b n / @f n (background /
//                      foreground colour), @n (character n), @@ ("@")
//   @end               any other letter after "@" closes the text
// An alias is "@n name", optionally "@d...", then "@v target" (a target
// defined earlier). "@?" toggles the key-help line setting.
#pragma once

#include "text/section_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kesmo {

inline constexpr int HELP_TOPIC_LIMIT = 150;
inline constexpr std::uint8_t HELP_ALIAS_WIDTH = 255;
// help_index_until with this key indexes the whole file.
inline constexpr std::uint16_t HELP_WHOLE_FILE = 0xFFFF;
// Text colour and reference-list style when the file gives none.
inline constexpr std::uint8_t HELP_DEFAULT_COLOUR = 12;
inline constexpr int HELP_DEFAULT_STYLE = 0;
inline constexpr int HELP_MAX_REFERENCES = 19;
// Print-mode masks 0..255 belong to screen attributes, 256 to titles.
inline constexpr int HELP_MASK_COUNT = 257;
inline constexpr int HELP_TITLE_MASK = 256;

// One entry of the topic index.
struct HelpTopic {
  std::uint16_t key = 0;  // 0: not named yet
  bool titled = false;
  std::string title;       // the "@d" line without its first character
  std::uint8_t hot_key = 0;
  std::uint8_t width = 0;  // widest text line; HELP_ALIAS_WIDTH marks an alias
  std::uint8_t height = 0;
  std::uint8_t last_choice = 0;  // reference-list item chosen last
  std::int32_t position = 0;     // offset of the line after "@d"; alias: target's entry
};

// Where a help window may go: screen coordinates, inclusive.
struct WindowSpec {
  std::uint8_t graphic = 0;  // 1: text bytes taken as they are ("g"), 0: 7-bit ("a")
  std::uint8_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint8_t south = 0;  // "s": window above its reference list
  std::uint8_t east = 0;   // "e": window left of its reference list
};

// The 16-bit key of a topic name (CRC-16 with polynomial 0x1021 run over its
// bytes). 0, for the empty name, is no topic.
std::uint16_t topic_key_of(const char* name);

// Opens the file ("HELP.HLP" for an empty or null name) as given, else along
// PATH, and resets the reader and the viewer. True when it opened.
bool help_open(const char* name);
// Why the last help_open failed: the file missing (ENOENT), or there but
// not readable.
const FileFailure& help_open_failure();
// Closes the file; every request fails until the next help_open.
void help_close();

// Whether the help file was opened at start (and has not failed since):
// kept by the shell, asked by every F1.
bool help_available();
void set_help_available(bool available);

// The index entry of a topic, indexing as far as needed (under the "Please
// wait" pop-up, which stays up until help_please_wait_close); -1 when none.
// The file position is the same afterwards.
int help_find(std::uint16_t key);
// Indexes until the topic with that key is complete or indexing has ended.
void help_index_until(std::uint16_t key);
// One background slice of indexing: a line or two. While more is left it
// asks the next idle not to wait, so indexing goes on until done.
void help_index_step();
// True once indexing has ended (end of file, a read failure or a format
// error), or when there is no file.
bool help_indexing_done();
// The first topic's key (indexing until there is one), or 0.
std::uint16_t help_first();
// The key of the topic after `key` in file order, indexing the whole file
// when that one is not indexed yet; 0 after the last or for an unknown key.
std::uint16_t help_next(std::uint16_t key);
// The title of an indexed topic, or null.
const char* help_title(std::uint16_t key);
// Print-mode mask n (0..256); 0 outside.
std::uint32_t help_print_modes(int n);

struct HelpTextSize {
  int width = 0;
  int height = 0;
};
// Reads a topic text from the file position. With a start row, draws it:
// the caller has put the WritePosition at column left + 2 of that row and
// made the text colour current; characters beyond column right - 2 and rows
// beyond bottom - 1 are not drawn. Start row -1 only measures. Answers the
// measured size (at most the screen's width - 4 and height - 2).
HelpTextSize help_render_text(int start_row, bool graphic, int left, int top, int right, int bottom);

// --- for the viewer ---

// Completed topics; -1 before the file was opened.
int help_topic_count();
// Entry 0 .. count - 1, else null.
HelpTopic* help_topic(int entry);
// True while the reader itself is moving through the file.
bool help_file_busy();
// The file-wide placement, text colour (-1: not given) and list style.
WindowSpec help_default_spec();
int help_file_colour();
int help_file_style();

struct HelpReference {
  int entry = 0;
  std::uint8_t hot_key = 0;
  std::string title;
};
struct HelpDirectives {
  WindowSpec spec;
  std::uint8_t colour = HELP_DEFAULT_COLOUR;
  int style = HELP_DEFAULT_STYLE;
  std::vector<HelpReference> references;
};
// Reads the directives of a (non-alias) topic up to its "@t" line, leaving
// the file at its text. False when the topic cannot be shown: a bad
// directive, more than 19 references, or the file ending first.
bool help_read_directives(int entry, HelpDirectives& out);

// Closes the "Please wait" pop-up of help_find if it is up.
void help_please_wait_close();

}  // namespace kesmo
