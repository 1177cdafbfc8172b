// The drills' files, beside KESMO.CFG and never inside it: DRILLS.CFG (the
// drills' settings) in the settings folder, CALLTOP.DAT (the callsign
// drill's best runs) in the statistics folder, and the station list and
// word list a learner may name. Read with the shared tolerant readers and
// written with the safe save; a damaged file is refused with a message and
// nothing of it is applied.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kesmo {

inline constexpr const char* DRILL_SETTINGS_FILE = "DRILLS.CFG";
inline constexpr const char* CALL_TOP_LIST_FILE = "CALLTOP.DAT";

// The drills' number settings, each with its range.
enum class DrillNumber { CallStartWpm, CallRunLength, CallStepWpm, WordStartWpm, WordRunLength };
inline constexpr int DRILL_NUMBER_COUNT = 5;

struct DrillNumberRange {
  int lowest;
  int highest;
  int start;  // a new user's value
};
DrillNumberRange drill_number_range(DrillNumber which);

int drill_number(DrillNumber which);
// False (nothing changed) for a value outside the range.
bool set_drill_number(DrillNumber which, int value);

// The lists the learner named ("": the built-in one).
inline constexpr std::size_t DRILL_LIST_NAME_LIMIT = 120;
const std::string& station_list_name();
const std::string& word_list_name();
// False for a name too long, with a control character, or beginning with a
// blank or '!'.
bool set_station_list_name(const std::string& name);
bool set_word_list_name(const std::string& name);

std::string drill_settings_path();
std::string call_top_list_path();

// The records alone, on open streams (true when the whole record was read
// and applied).
void write_drill_settings(std::FILE* out);
bool read_drill_settings(std::FILE* in);

// A run in the top list: its score, the top speed copied right, how many
// calls were right out of how many, and when (seconds since 1970).
struct TopRun {
  int score = 0;
  int top_wpm = 0;
  int right = 0;
  int calls = 0;
  std::int64_t when = 0;
};
inline constexpr std::size_t TOP_LIST_KEPT = 10;
const std::vector<TopRun>& call_top_list();
// Puts a run in its place (best score first; an equal score goes after the
// older) and keeps the best TOP_LIST_KEPT. Answers its place from 1, or 0
// when it did not make the list.
int add_to_call_top_list(const TopRun& run);
void write_call_top_list(std::FILE* out);
bool read_call_top_list(std::FILE* in);

// At start: loads both files when they are there. A damaged one shows "Bad
// drill file: NAME" and is not applied.
void load_drill_files();
// Each saves at once; false when the save failed (the caller says so).
bool save_drill_settings();
bool save_call_top_list();

// A list the learner named, read whole: one entry a line or several parted
// by blanks, ';' starting a comment line, upper-cased. `valid` judges an
// entry. Empty `entries` and a `problem` ("not found", "line 7 ...") when
// the file is missing or damaged.
struct DrillList {
  std::vector<std::string> entries;
  std::string problem;
};
DrillList read_drill_list(const std::string& name, bool (*valid)(const std::string& entry));

void drill_files_to_start();

}  // namespace kesmo
