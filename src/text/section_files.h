// The program's own text files: tolerant readers, the safe save, and the
// search for a file along PATH.
//
// Readers share one `ok` flag owned by the caller. A reader does nothing
// while it is false, and makes it false on a malformed value or the end of
// the file, so a caller reads a whole record and tests the flag once.
// Every byte is masked to 7 bits; 0x1A ends the file like its real end, and
// so does the abort bit of the break state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kesmo {

inline constexpr int SECTION_BYTE_MASK = 127;
inline constexpr int SECTION_END_MARKER = 0x1A;
// Bytes up to this one (controls, the space, "!") count as blanks.
inline constexpr int SECTION_BLANK_MAX = 0x21;

// --- readers ---

// The next byte masked with 127, or -1 at the end (the end marker or an
// abort count as the end). -1 also while `ok` is false.
int read_byte(bool& ok, std::FILE* in);

// Reads past blanks and answers the first other byte, left unread; -1 at
// the end or while `ok` is false.
int skip_blanks(bool& ok, std::FILE* in);

// As skip_blanks, but also stops at a line feed.
int skip_line_blanks(bool& ok, std::FILE* in);

// Reads up to the next line feed, storing the printable bytes (0x20 and
// up) until `limit` are stored; once the limit is reached one more byte is
// read and dropped and the rest of the line is left for the next reader.
// With no `out` the whole line is read. False at the end of the file, even
// when something was stored.
bool read_rest_of_line(bool& ok, std::FILE* in, std::string* out, std::size_t limit);

// Skips spaces (0x20 only), reads the rest of the line as above and trims
// it at both ends.
std::string read_line(bool& ok, std::FILE* in, std::size_t limit);

// A section header: the next non-blank line must be exactly `text`.
void expect_line(bool& ok, std::FILE* in, const char* text);

// The next number, found past blanks, comment lines (first non-blank ";")
// and any other non-digits; a "-" right before the digits makes it
// negative. Out of [minimum, maximum] makes `ok` false unless maximum is
// below minimum. A number may not be the last thing in the file. 0 while
// `ok` is false.
std::int32_t read_number(bool& ok, std::FILE* in, std::int32_t minimum, std::int32_t maximum);

// A letter stored as its decimal character code: must be one of `letters`.
int read_letter(bool& ok, std::FILE* in, const char* letters);

// --- why a file could not be written or read ---

// The file a save or an open failed on, and the system's reason (an errno
// value; 0 when a break or an abort stopped it).
struct FileFailure {
  std::string file;
  int error = 0;
};

// A FileFailure's error for a file that opened but is not what was asked
// for (an executable chosen as practice text).
inline constexpr int NOT_TEXT_FILE = -1;

// --- safe save ---
// A save is create_temp_file, writing, commit_temp_file. Until the final
// rename the old file is untouched; afterwards it is the ".BAK" file.

// The name of the old single work file; a file so named is a stale one.
inline constexpr const char* TEMP_FILE_NAME = "TEMP.$$$";

// Each save writes a work file of its own, "TEMP-<pid>-<n>.$$$", made
// afresh (never one a stale name points to), so that two programs saving
// at once never write into one file: the last whole file wins. The work
// file goes in the target's own directory (the directory of the file a
// link leads to), so that the final rename never crosses file systems; it
// is the user's alone (0600) until it takes the target's place, when it
// takes the target's permissions. Work files left by a save that was
// killed are removed here: those of a process no longer running. Null on
// failure; a target that is there but could not be read (note_unreadable)
// is never saved over.
std::FILE* create_temp_file(const char* target);

// The work file the stream writes (for tests), "" for another stream.
std::string work_file_of(std::FILE* out);

// True for a name a work file of Kesmo's has (the base name only).
bool is_work_file_name(const std::string& base);

// Ends the file with the end marker, flushes it to disk and closes it, and
// when all went well and `commit` is set puts it in the target's place,
// the previous version becoming the backup. True when the new file is in
// place. A save that fails removes its work file. A file other programs
// read (a log) goes without the end marker.
bool commit_temp_file(std::FILE* out, const char* target, bool commit, bool end_marker = true);

// A settings file that is there but could not be read: no save may
// replace it (the user's settings in it would be lost unseen).
void note_unreadable(const FileFailure& failure);
// Forgets every such file (a fresh start).
void forget_unreadable_files();

// A damaged file is set aside under a name no save overwrites: its own
// name with ".BAD" for the extension, or "-2.BAD", "-3.BAD" and so on when
// that is taken. Answers the new name, "" when it could not be moved.
// With `leave_in_place` the file stays where it is too (a second link), and
// a file already kept so is not kept again.
std::string set_aside_damaged(const std::string& file, bool leave_in_place = false);

// "WHAT FILE, kept as NAME" (NAME the base name of `kept`) for a message of
// at most `width` characters; just "WHAT FILE" when nothing was kept. A long
// file name loses its start ("..." stands for it).
std::string damaged_text(const char* what, const std::string& file, const std::string& kept, std::size_t width);

// Larger than any valid file of its kind (one that would take long to read
// only to be refused): such a file is bad at once. The limits leave room
// for comments and for every count a file may hold.
inline constexpr long SETTINGS_FILE_LIMIT = 1L << 20;
inline constexpr long COUNTS_FILE_LIMIT = 4L << 20;
bool file_too_large(std::FILE* in, long limit);

// The file a name stands for once symbolic links are followed (a link to
// a link too); the name itself when it is no link. A save replaces that
// file and leaves the link a link.
std::string followed_links(const char* name);

// The target's name with its extension replaced by ".BAK".
std::string backup_name(const char* target);

// The failure of the last save that failed (create_temp_file and
// commit_temp_file record it; the file named is the save's target).
const FileFailure& last_save_failure();

// Why the last open_along_path found nothing: ENOENT when the name exists
// nowhere, otherwise the first other failure (a file that is there but
// cannot be read) with the name it was tried under.
const FileFailure& last_open_failure();
// A failure that is more than the file missing (0, no failure, is none).
bool is_unreadable(const FileFailure& failure);

// "WHAT FILE: REASON" for a message of at most `width` characters; a long
// name loses its start ("..." stands for it).
std::string failure_text(const char* what, const FileFailure& failure, std::size_t width);

// --- finding files ---

// Opens the name as given, else its base name in each directory of PATH in
// order, then in the installed and the build tree's data directories.
// Null when none opens.
std::FILE* open_along_path(const char* name, const char* mode);
// The same for reading plain files only (guarded_open_plain).
std::FILE* open_plain_along_path(const char* name);

// Where open_along_path looks after the name as given: the directories of
// PATH in order, then the installed and the build tree's data directories.
std::vector<std::string> file_search_directories();

// Settings files (KESMO.CFG, the printer configuration): each name as
// given, then along PATH, then in the user's config folder (Process::
// config_directory), then in the data directories. In each place the names
// are tried in order. last_opened_path tells which opened.
std::FILE* open_settings_file(const std::vector<std::string>& names, const char* mode);
std::vector<std::string> settings_search_directories();

// Where a settings file is saved: back where it was found (`found_at`, made
// absolute, so that a change of the current folder does not move it),
// unless it was one of the files Kesmo ships; else, and when it was not
// found (`found_at` empty), under its base name in the config folder.
std::string settings_save_name(const std::string& name, const std::string& found_at);

// Makes the folder a file is about to be saved in, with its parents; a
// folder made here is private to the user. True when the folder exists.
bool make_folder_for(const std::string& file);

// The name the last open_along_path or open_settings_file opened, or the caller's name when it
// failed: where a file read at start is to be saved back.
const std::string& last_opened_path();

}  // namespace kesmo
