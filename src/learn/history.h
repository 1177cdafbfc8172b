// The learner's history: every session with its date, mode, lesson,
// speeds, characters judged and right, and time spent. Growth is bounded:
// the sessions of the last HISTORY_RECENT_DAYS days are kept one by one,
// older ones as one summary per day, mode and lesson; at most
// HISTORY_SESSIONS_MOST sessions (the oldest beyond go into their day's
// summary) and HISTORY_DAYS_MOST summaries (the oldest beyond are
// dropped), so that years of daily use stay a file of a few hundred
// kilobytes. The clock may go back or lie ahead: nothing is sorted by it
// when kept, and the charts order by day and leave out days to come.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace kesmo {

inline constexpr int HISTORY_RECENT_DAYS = 92;
inline constexpr std::size_t HISTORY_SESSIONS_MOST = 3000;
inline constexpr std::size_t HISTORY_DAYS_MOST = 4000;
// Each character's tries and right answers per week, the latest weeks kept.
inline constexpr int CHARACTER_WEEKS_KEPT = 104;

struct HistoryEntry {
  std::int64_t when = 0;  // a session: when it ended; a summary: noon of its day (local clock)
  bool summary = false;
  char mode = 'p';        // a letter of "fspkcx"
  int lesson = 0;         // the Koch lesson in force, 0 for none
  int wpm = 0;            // character speed (a summary: the mean, weighed by tries)
  int effective_wpm = 0;  // the effective speed (the same when spacing is off)
  std::uint32_t judged = 0;
  std::uint32_t right = 0;
  std::uint32_t characters = 0;
  std::uint32_t seconds = 0;   // time spent
  std::uint32_t sessions = 1;  // how many sessions the entry holds
};

struct CharacterWeek {
  std::uint32_t judged = 0;
  std::uint32_t right = 0;
};
// By the week's Monday (a local day), then by character.
using CharacterWeeks = std::map<std::int64_t, std::map<char, CharacterWeek>>;

// One judged try at `c` at `now`; weeks beyond CHARACTER_WEEKS_KEPT before
// the newest go.
void count_character_week(char c, bool right, std::int64_t now);
const CharacterWeeks& character_weeks();
void set_character_weeks(const CharacterWeeks& weeks);
// The Monday of a local day's week.
std::int64_t monday_of(std::int64_t day);

// The days since 1 January 1970 of the local date at `when`.
std::int64_t local_day(std::int64_t when);
// Noon of that local day.
std::int64_t local_noon(std::int64_t day);
// Its date as "2027-01-04".
void format_day(std::int64_t day, char* out, std::size_t size);

// Summaries first, by day, then the sessions in the order they ended.
const std::vector<HistoryEntry>& history_entries();
// Keeps a session ended at `now`, folding what grew old into summaries.
void add_history(const HistoryEntry& session, std::int64_t now);
// Applies read entries (summaries and sessions in any order) as they are.
void set_history(const std::vector<HistoryEntry>& entries);
void clear_history();

bool history_changed();
void set_history_changed(bool changed);

// HISTORY.DAT's records on open streams (the response times with them);
// reading answers true when the whole file was read and applied.
void write_history(std::FILE* out);
bool read_history(std::FILE* in);

}  // namespace kesmo
