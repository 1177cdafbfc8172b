// Kesmo's learning files, beside KESMO.CFG and never inside it:
// LEARNING.CFG (the Koch lesson, weighting, tones by frequency, the code
// table) in the settings folder and COUNTS.DAT (accuracy per character, the
// lesson's last results, session summaries) in the statistics folder. Both
// are read with the shared tolerant readers and written with the safe save;
// a damaged file is refused with a message and nothing of it is applied.
#pragma once

#include <cstdio>
#include <string>

namespace kesmo {

inline constexpr const char* LEARNING_SETTINGS_FILE = "LEARNING.CFG";
inline constexpr const char* COUNTS_FILE = "COUNTS.DAT";
// The session history and the response times, beside the counts.
inline constexpr const char* HISTORY_FILE = "HISTORY.DAT";

// Full names in the folders the platform names ("" there: a bare name).
std::string learning_settings_path();
std::string counts_path();
std::string history_path();

// 'y' or 'n': code groups favour the characters most missed.
char weighting_setting();
void set_weighting_setting(char letter);
// The code table in use, CODE_TABLE_ITU (a new user's) or CODE_TABLE_CLASSIC.
void set_code_table_setting(char letter);
// 'y' or 'n': code groups favour the characters answered slowest.
char slow_weighting_setting();
void set_slow_weighting_setting(char letter);
// Practice copying counts a right answer later than this as missed (ms
// after the character's end; 0: no limit).
inline constexpr int LONGEST_TIME_LIMIT_MS = 10'000;
int time_limit_setting();
void set_time_limit_setting(int ms);
// The learning settings differ from what was last loaded or saved.
bool learning_settings_changed();
void mark_learning_settings_changed();

// The records alone, on open streams (true when the whole record was read
// and, for reading, applied).
void write_learning_settings(std::FILE* out);
bool read_learning_settings(std::FILE* in);
void write_counts(std::FILE* out);
bool read_counts(std::FILE* in);

// At start, after KESMO.CFG: load the files when they are there. A
// damaged one shows "Bad learning file: NAME" and is not applied.
void load_learning_files();
// Saves what changed; true when nothing had to be saved or it was saved.
bool save_learning_settings();
bool save_counts();
bool save_history();

void learning_files_to_start();

}  // namespace kesmo
