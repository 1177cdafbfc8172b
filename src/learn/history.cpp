/*
 * Keeps the practice history in memory and writes it to and reads it from a text file. New
 * sessions are appended one by one; when some grow too old or too many, fold merges them into
 * summaries per local day, mode and lesson. Summaries and sessions share one vector, split at
 * summary_count, so whatever changes the vector must keep that count in step. Counts per character
 * and week are held beside it, and the response times, owned elsewhere, travel in the same file.
 */
#include "learn/history.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "learn/response_times.h"
#include "screen/format.h"
#include "text/section_files.h"

namespace kesmo {
namespace {

constexpr const char* HISTORY_TITLE = "Kesmo session history";
constexpr int HISTORY_VERSION = 1;
// Below the largest 32-bit signed value, so a capped count still fits the std::int32_t limits
// given to read_number.
constexpr std::int32_t MOST = 2'000'000'000;
constexpr std::int64_t SECONDS_PER_DAY = 86'400;
constexpr std::int32_t LAST_DAY = 200'000;  // far in the 25th century
constexpr std::uint32_t LONGEST_SESSION = 7 * 86'400;

std::vector<HistoryEntry> entries;  // summaries, by day, then sessions
CharacterWeeks weeks;
// entries[0] up to this index are summaries, the rest are sessions in the order they were added.
std::size_t summary_count = 0;
bool changed = false;

// Days from a civil date and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day comes last in its year and shifts no later
  // month. 1 January 1970 becomes month 10 of 1969: day 135080 of era 4, and 4 * 146097 + 135080 -
  // 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // The month counted from March as 0; January and February come out as 10 and 11 and belong to
  // the next civil year, hence the 1 added to y below.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

using SummaryKey = std::tuple<std::int64_t, char, int>;

SummaryKey key_of(const HistoryEntry& e) { return {local_day(e.when), e.mode, e.lesson}; }

// Mean of two speeds weighted by characters judged, rounded to nearest: 15 wpm over 100 and 20 wpm
// over 50 give (1500 + 1000 + 75) / 150 = 17. With no weight on either side the second speed is
// taken.
int weighed_mean(int a, std::uint64_t wa, int b, std::uint64_t wb) {
  if (wa + wb == 0) return b;
  return static_cast<int>((static_cast<std::uint64_t>(a) * wa + static_cast<std::uint64_t>(b) * wb + (wa + wb) / 2) /
                          (wa + wb));
}

void merge_into(HistoryEntry& into, const HistoryEntry& e) {
  // Both means need the old into.judged as their weight, so they come before the counts are
  // updated.
  into.wpm = weighed_mean(into.wpm, into.judged, e.wpm, e.judged);
  into.effective_wpm = weighed_mean(into.effective_wpm, into.judged, e.effective_wpm, e.judged);
  const auto add = [](std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, MOST));
  };
  // Right, tries and characters are capped together, so that they stay in order.
  const std::uint32_t judged = add(into.judged, e.judged);
  into.right = std::min(add(into.right, e.right), judged);
  into.characters = std::min(add(into.characters, e.characters), judged);
  // A character count of 0 is left alone, as read_entry accepts it beside any number right; any
  // other count must not fall below the number right.
  if (into.characters != 0 && into.characters < into.right) into.characters = into.right;
  into.judged = judged;
  into.seconds = add(into.seconds, e.seconds);
  into.sessions = add(into.sessions, e.sessions);
}

// Folds the sessions of `old` (true for one that is to go) into summaries.
void fold(const std::vector<bool>& old) {
  // The map does the sorting: its key starts with the day, so the summaries come out oldest first.
  // `old` holds one flag for each session, counted from summary_count, not from the start of
  // entries.
  std::map<SummaryKey, HistoryEntry> summaries;
  for (std::size_t i = 0; i < summary_count; ++i) summaries[key_of(entries[i])] = entries[i];
  std::vector<HistoryEntry> sessions;
  for (std::size_t i = summary_count; i < entries.size(); ++i) {
    const HistoryEntry& e = entries[i];
    if (!old[i - summary_count]) {
      sessions.push_back(e);
      continue;
    }
    const SummaryKey key = key_of(e);
    auto found = summaries.find(key);
    if (found == summaries.end()) {
      HistoryEntry s = e;
      s.summary = true;
      // The first session of a key becomes the summary itself, moved to noon of its day so that
      // local_day gives the same day back.
      s.when = local_noon(std::get<0>(key));
      summaries.emplace(key, s);
    } else {
      merge_into(found->second, e);
    }
  }
  // Only now may the vector be emptied, since the loop above reads from it. Above
  // HISTORY_DAYS_MOST the summaries at the front, those of the oldest days, are dropped for good.
  entries.clear();
  for (const auto& [key, s] : summaries) entries.push_back(s);
  if (entries.size() > HISTORY_DAYS_MOST)
    entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(HISTORY_DAYS_MOST));
  summary_count = entries.size();
  entries.insert(entries.end(), sessions.begin(), sessions.end());
}

// Field order and count must match read_entry, which reads the same eleven numbers back.
void write_entry(std::FILE* out, const HistoryEntry& e) {
  // A session: its time as the counts file keeps one, days and seconds
  // since 1970; a summary: its local day and how many sessions it holds.
  const std::int64_t when = std::max<std::int64_t>(e.when, 0);
  const std::int64_t day = e.summary ? local_day(e.when) : when / SECONDS_PER_DAY;
  const std::int64_t seconds = when % SECONDS_PER_DAY;
  stream_printf(out, "%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld\r\n", static_cast<long>(day),
                static_cast<long>(e.summary ? e.sessions : seconds), static_cast<long>(e.mode),
                static_cast<long>(e.lesson), static_cast<long>(e.wpm), static_cast<long>(e.effective_wpm),
                static_cast<long>(e.judged), static_cast<long>(e.right), static_cast<long>(e.characters),
                static_cast<long>(e.seconds), 0L);
}

// The second field has two meanings: the number of sessions in a summary, at least 1, or the
// second of the day in a session, 0 to 86399.
HistoryEntry read_entry(bool& ok, std::FILE* in, bool summary) {
  HistoryEntry e;
  e.summary = summary;
  const std::int64_t day = read_number(ok, in, 0, LAST_DAY);
  const std::int32_t second =
      read_number(ok, in, summary ? 1 : 0, summary ? MOST : static_cast<std::int32_t>(SECONDS_PER_DAY - 1));
  e.mode = static_cast<char>(read_letter(ok, in, "fspkcx"));
  e.lesson = read_number(ok, in, 0, 99);
  e.wpm = read_number(ok, in, 0, 999);
  e.effective_wpm = read_number(ok, in, 0, 999);
  e.judged = static_cast<std::uint32_t>(read_number(ok, in, 1, MOST));
  e.right = static_cast<std::uint32_t>(read_number(ok, in, 0, MOST));
  e.characters = static_cast<std::uint32_t>(read_number(ok, in, 0, MOST));
  e.seconds = static_cast<std::uint32_t>(read_number(ok, in, 0, MOST));
  read_number(ok, in, 0, 0);  // room for a figure to come
  // With 20 judged and 15 right, a character count of 18 passes, 12 fails, and 0 passes as no
  // count.
  if (e.right > e.judged || e.characters > e.judged || (e.characters != 0 && e.characters < e.right)) ok = false;
  if (summary) {
    e.sessions = static_cast<std::uint32_t>(second);
    e.when = local_noon(day);
  } else {
    e.when = day * SECONDS_PER_DAY + second;
  }
  return e;
}

}  // namespace

std::int64_t local_day(std::int64_t when) {
  const auto t = static_cast<std::time_t>(when);
  std::tm parts{};
  // If the time cannot be converted to local time, the day is counted in UTC instead.
  if (localtime_r(&t, &parts) == nullptr) return when / SECONDS_PER_DAY;
  return days_from_civil(parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                         static_cast<unsigned>(parts.tm_mday));
}

// Noon lies far enough from midnight that a daylight saving change of an hour cannot push the time
// into a neighbouring day.
std::int64_t local_noon(std::int64_t day) {
  int y = 1970;
  unsigned m = 1, d = 1;
  civil_from_days(day, y, m, d);
  std::tm parts{};
  parts.tm_year = y - 1900;
  parts.tm_mon = static_cast<int>(m) - 1;
  parts.tm_mday = static_cast<int>(d);
  parts.tm_hour = 12;
  // A negative value lets mktime find out whether daylight saving time is in force on that day.
  parts.tm_isdst = -1;
  const std::time_t t = std::mktime(&parts);
  return t == static_cast<std::time_t>(-1) ? day * SECONDS_PER_DAY + SECONDS_PER_DAY / 2 : t;
}

void format_day(std::int64_t day, char* out, std::size_t size) {
  int y = 1970;
  unsigned m = 1, d = 1;
  civil_from_days(day, y, m, d);
  std::snprintf(out, size, "%04d-%02u-%02u", y, m, d);
}

const std::vector<HistoryEntry>& history_entries() { return entries; }

// Day 0, a Thursday, gives 3 and so day -3, the Monday before. The second remainder is for days
// before 1970, where % yields a negative value: day -4 gives 6 and day -10.
std::int64_t monday_of(std::int64_t day) {
  // 1 January 1970 was a Thursday: Monday's week starts three days on.
  return day - (((day + 3) % 7) + 7) % 7;
}

void count_character_week(char c, bool right, std::int64_t now) {
  // Creates the week and the character at zero when they are new. The reference must not be used
  // after the trimming below, which can erase weeks.
  CharacterWeek& w = weeks[monday_of(local_day(now))][c];
  // At the cap both counts stop together, so right never passes judged, which read_history would
  // refuse.
  if (w.judged < static_cast<std::uint32_t>(MOST)) {
    ++w.judged;
    if (right) ++w.right;
  }
  while (weeks.size() > static_cast<std::size_t>(CHARACTER_WEEKS_KEPT)) weeks.erase(weeks.begin());
  changed = true;
}

const CharacterWeeks& character_weeks() { return weeks; }

// Trims from the front of the map, so the latest weeks are the ones kept. The changed flag is not
// touched, which lets read_history load without marking a change.
void set_character_weeks(const CharacterWeeks& given) {
  weeks = given;
  while (weeks.size() > static_cast<std::size_t>(CHARACTER_WEEKS_KEPT)) weeks.erase(weeks.begin());
}

// Appends the session, then flags those to be folded: the ones from before the cutoff day, and the
// earliest added beyond HISTORY_SESSIONS_MOST.
void add_history(const HistoryEntry& session, std::int64_t now) {
  HistoryEntry e = session;
  e.summary = false;
  e.sessions = 1;
  e.seconds = std::min(e.seconds, LONGEST_SESSION);
  entries.push_back(e);
  changed = true;
  const std::int64_t cutoff = local_day(now) - HISTORY_RECENT_DAYS;
  const std::size_t sessions = entries.size() - summary_count;
  std::vector<bool> old(sessions, false);
  bool any = false;
  for (std::size_t i = 0; i < sessions; ++i) {
    // A session on the cutoff day itself stays. sessions - i is the place counted from the newest,
    // which has 1.
    old[i] = local_day(entries[summary_count + i].when) < cutoff || sessions - i > HISTORY_SESSIONS_MOST;
    any = any || old[i];
  }
  // Without a flagged session the vector is already in order and need not be rebuilt.
  if (any) fold(old);
}

// Accepts the entries in mixed order: two passes put the summaries first, as summary_count
// requires.
void set_history(const std::vector<HistoryEntry>& given) {
  entries.clear();
  summary_count = 0;
  for (const HistoryEntry& e : given)
    if (e.summary) entries.push_back(e);
  summary_count = entries.size();
  for (const HistoryEntry& e : given)
    if (!e.summary) entries.push_back(e);
  // Merges summaries of one key and keeps the bounds.
  fold(std::vector<bool>(entries.size() - summary_count, false));
}

void clear_history() {
  // Raised only if there was something to forget; a flag already raised stays so.
  if (!entries.empty() || !weeks.empty()) changed = true;
  entries.clear();
  summary_count = 0;
  weeks.clear();
}

bool history_changed() { return changed; }
void set_history_changed(bool value) { changed = value; }

// Writes four blocks, each led by its count, which read_history takes in the same order.
void write_history(std::FILE* out) {
  stream_printf(out, "%s\r\n%d\r\n", HISTORY_TITLE, HISTORY_VERSION);
  stream_printf(out,
                "; days: day, sessions, mode, lesson, wpm, effective wpm, tries, right, characters, seconds, 0\r\n");
  stream_printf(out, "%ld\r\n", static_cast<long>(summary_count));
  for (std::size_t i = 0; i < summary_count; ++i) write_entry(out, entries[i]);
  stream_printf(out, "; sessions: days and seconds since 1970, then as above\r\n");
  stream_printf(out, "%ld\r\n", static_cast<long>(entries.size() - summary_count));
  for (std::size_t i = summary_count; i < entries.size(); ++i) write_entry(out, entries[i]);
  stream_printf(out, "; response times in ms, latest last: character, how many, the times\r\n");
  const ResponseTimes& times = response_times();
  stream_printf(out, "%ld\r\n", static_cast<long>(times.size()));
  for (const auto& [c, list] : times) {
    // Through unsigned char, as a plain char may be signed and a code above 127 would come out
    // negative, outside the 1 to 255 that the reader accepts.
    stream_printf(out, "%ld %ld ", static_cast<long>(static_cast<unsigned char>(c)), static_cast<long>(list.size()));
    for (std::uint32_t ms : list) stream_printf(out, " %ld", static_cast<long>(ms));
    stream_printf(out, "\r\n");
  }
  stream_printf(out, "; each character per week: the Monday, how many characters, then character, tries, right\r\n");
  stream_printf(out, "%ld\r\n", static_cast<long>(weeks.size()));
  for (const auto& [monday, list] : weeks) {
    stream_printf(out, "%ld %ld ", static_cast<long>(monday), static_cast<long>(list.size()));
    for (const auto& [c, w] : list)
      stream_printf(out, "  %ld %ld %ld", static_cast<long>(static_cast<unsigned char>(c)), static_cast<long>(w.judged),
                    static_cast<long>(w.right));
    stream_printf(out, "\r\n");
  }
}

// Reads everything into local tables first and installs them only when the whole file has passed,
// so a damaged file leaves the present history, response times and weeks untouched.
bool read_history(std::FILE* in) {
  bool ok = true;
  expect_line(ok, in, HISTORY_TITLE);
  read_number(ok, in, HISTORY_VERSION, HISTORY_VERSION);
  std::vector<HistoryEntry> read;
  const int days = read_number(ok, in, 0, static_cast<std::int32_t>(HISTORY_DAYS_MOST));
  for (int i = 0; ok && i < days; ++i) read.push_back(read_entry(ok, in, true));
  const int sessions = read_number(ok, in, 0, static_cast<std::int32_t>(HISTORY_SESSIONS_MOST));
  for (int i = 0; ok && i < sessions; ++i) read.push_back(read_entry(ok, in, false));
  ResponseTimes times;
  const int timed = read_number(ok, in, 0, 255);
  for (int i = 0; ok && i < timed; ++i) {
    const char c = static_cast<char>(read_number(ok, in, 1, 255));
    const int n = read_number(ok, in, 1, static_cast<std::int32_t>(RESPONSE_TIMES_KEPT));
    // A character listed twice makes the file invalid.
    if (times.count(c) != 0) ok = false;
    std::vector<std::uint32_t>& list = times[c];
    for (int k = 0; ok && k < n; ++k)
      list.push_back(
          static_cast<std::uint32_t>(read_number(ok, in, 0, static_cast<std::int32_t>(LONGEST_RESPONSE_MS))));
  }
  CharacterWeeks read_weeks;
  const int week_count = read_number(ok, in, 0, CHARACTER_WEEKS_KEPT);
  for (int i = 0; ok && i < week_count; ++i) {
    const std::int64_t monday = read_number(ok, in, 0, LAST_DAY);
    const int n = read_number(ok, in, 1, 255);
    // The day must be a Monday, or count_character_week would never find that week again, and each
    // week may come only once.
    if (monday != monday_of(monday) || read_weeks.count(monday) != 0) ok = false;
    std::map<char, CharacterWeek>& list = read_weeks[monday];
    for (int k = 0; ok && k < n; ++k) {
      const char c = static_cast<char>(read_number(ok, in, 1, 255));
      CharacterWeek w;
      w.judged = static_cast<std::uint32_t>(read_number(ok, in, 1, MOST));
      w.right = static_cast<std::uint32_t>(read_number(ok, in, 0, MOST));
      if (w.right > w.judged || list.count(c) != 0) ok = false;
      list[c] = w;
    }
  }
  if (!ok) return false;
  set_history(read);
  set_response_times(times);
  set_character_weeks(read_weeks);
  return true;
}

}  // namespace kesmo
