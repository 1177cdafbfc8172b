/*
 * Holds the drills' settings and best runs in one state object and moves them to and from disk.
 * The setters check a value before it enters the state, and the two record readers check the same
 * ranges again, filling local copies that replace the state only when the whole record was good.
 * The writers put out the fields in the order the readers expect them, so the two sides must
 * change together. Lists a learner names are read apart from this state, straight into a
 * DrillList.
 */
#include "drills/drill_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <ctime>

#include "base/guarded_open.h"
#include "learn/own_files.h"
#include "platform/platform.h"
#include "screen/format.h"
#include "text/section_files.h"

namespace kesmo {
namespace {

constexpr const char* SETTINGS_TITLE = "Kesmo drill settings";
constexpr const char* TOP_LIST_TITLE = "Kesmo callsign drill top list";
constexpr const char* BAD_TITLE = "Bad drill file:";
constexpr int FORMAT_VERSION = 1;
constexpr std::int32_t MOST = 2'000'000'000;
constexpr std::int64_t SECONDS_PER_DAY = 86'400;
// An empty list name is stored as this: a line is never empty.
constexpr const char* BUILT_IN_NAME = "*";
constexpr long LIST_FILE_LIMIT = 1L << 20;
constexpr std::size_t LIST_ENTRIES_MOST = 20'000;

// Indexed by DrillNumber, so the rows stand in the order of that enumeration. The settings file
// holds its numbers in the same order, without names: moving a row changes what an existing file
// means.
constexpr std::array<DrillNumberRange, DRILL_NUMBER_COUNT> RANGES = {{
    {5, 50, 20},   // callsign drill: start speed, wpm
    {10, 100, 50}, // calls in a run
    {1, 5, 2},     // speed step, wpm
    {5, 50, 15},   // word drill: start speed, wpm
    {10, 200, 50}, // words in a run
}};

struct State {
  std::array<int, DRILL_NUMBER_COUNT> numbers = {RANGES[0].start, RANGES[1].start, RANGES[2].start, RANGES[3].start,
                                                  RANGES[4].start};
  std::string station_list;
  std::string word_list;
  std::vector<TopRun> top;
};
State state;

std::size_t index_of(DrillNumber which) { return static_cast<std::size_t>(which); }

bool storable_name(const std::string& name) {
  if (name.size() > DRILL_LIST_NAME_LIMIT || name == BUILT_IN_NAME) return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > 0x7E) return false;
  // The reader skips blanks and '!' before a name: a name that began with
  // one would not load as saved.
  return name.empty() || (static_cast<unsigned char>(name.front()) > SECTION_BLANK_MAX && name.back() != ' ');
}

void write_name(std::FILE* out, const std::string& name) {
  stream_printf(out, "%s\r\n", name.empty() ? BUILT_IN_NAME : name.c_str());
}

std::string read_name(bool& ok, std::FILE* in) {
  skip_blanks(ok, in);
  const std::string name = read_line(ok, in, DRILL_LIST_NAME_LIMIT + 1);
  if (name == BUILT_IN_NAME) return {};
  // An empty line is damage here, since write_name() never leaves one. The name must also pass the
  // test the setters use, so a file edited by hand cannot bring in a name they would refuse.
  if (name.empty() || !storable_name(name)) ok = false;
  return name;
}

bool better(const TopRun& a, const TopRun& b) { return a.score > b.score; }

}  // namespace

DrillNumberRange drill_number_range(DrillNumber which) { return RANGES[index_of(which)]; }

int drill_number(DrillNumber which) { return state.numbers[index_of(which)]; }

bool set_drill_number(DrillNumber which, int value) {
  const DrillNumberRange r = drill_number_range(which);
  if (value < r.lowest || value > r.highest) return false;
  state.numbers[index_of(which)] = value;
  return true;
}

const std::string& station_list_name() { return state.station_list; }
const std::string& word_list_name() { return state.word_list; }

bool set_station_list_name(const std::string& name) {
  if (!storable_name(name)) return false;
  state.station_list = name;
  return true;
}

bool set_word_list_name(const std::string& name) {
  if (!storable_name(name)) return false;
  state.word_list = name;
  return true;
}

std::string drill_settings_path() { return own_file_path(platform::process().config_directory(), DRILL_SETTINGS_FILE); }
std::string call_top_list_path() { return own_file_path(platform::process().state_directory(), CALL_TOP_LIST_FILE); }

void write_drill_settings(std::FILE* out) {
  stream_printf(out, "%s\r\n%d\r\n", SETTINGS_TITLE, FORMAT_VERSION);
  for (const int n : state.numbers) stream_printf(out, "%d\r\n", n);
  write_name(out, state.station_list);
  write_name(out, state.word_list);
}

bool read_drill_settings(std::FILE* in) {
  bool ok = true;
  expect_line(ok, in, SETTINGS_TITLE);
  // Lowest and highest are the same number, so any other format version fails the read.
  read_number(ok, in, FORMAT_VERSION, FORMAT_VERSION);
  std::array<int, DRILL_NUMBER_COUNT> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = read_number(ok, in, RANGES[i].lowest, RANGES[i].highest);
  const std::string stations = read_name(ok, in);
  const std::string words = read_name(ok, in);
  if (!ok) return false;
  state.numbers = numbers;
  state.station_list = stations;
  state.word_list = words;
  return true;
}

const std::vector<TopRun>& call_top_list() { return state.top; }

int add_to_call_top_list(const TopRun& run) {
  // upper_bound finds the first run that the new one beats, which puts an equal score behind the
  // older ones. With 90, 70, 70, 50 a new 70 goes in at index 3 and the answer is 4. A full list
  // of ten that the run does not beat gives index 10, and nothing is changed.
  auto at = std::upper_bound(state.top.begin(), state.top.end(), run,
                             [](const TopRun& a, const TopRun& b) { return better(a, b); });
  const auto place = at - state.top.begin();
  if (static_cast<std::size_t>(place) >= TOP_LIST_KEPT) return 0;
  state.top.insert(at, run);
  if (state.top.size() > TOP_LIST_KEPT) state.top.pop_back();
  return static_cast<int>(place) + 1;
}

void write_call_top_list(std::FILE* out) {
  stream_printf(out, "%s\r\n%d\r\n%d\r\n", TOP_LIST_TITLE, FORMAT_VERSION, static_cast<int>(state.top.size()));
  for (const TopRun& r : state.top) {
    // The time goes out as whole days and the seconds left over, so that each part stays within
    // the bounds the reader sets for it. 90000 seconds are written as 1 and 3600.
    stream_printf(out, "%ld %d %d %d %ld %ld\r\n", static_cast<long>(r.score), r.top_wpm, r.right, r.calls,
                  static_cast<long>(r.when / SECONDS_PER_DAY), static_cast<long>(r.when % SECONDS_PER_DAY));
  }
}

bool read_call_top_list(std::FILE* in) {
  bool ok = true;
  expect_line(ok, in, TOP_LIST_TITLE);
  read_number(ok, in, FORMAT_VERSION, FORMAT_VERSION);
  const int count = read_number(ok, in, 0, static_cast<std::int32_t>(TOP_LIST_KEPT));
  std::vector<TopRun> top;
  for (int i = 0; ok && i < count; ++i) {
    TopRun r;
    r.score = read_number(ok, in, 0, MOST);
    r.top_wpm = read_number(ok, in, 0, 50);
    r.right = read_number(ok, in, 0, 200);
    r.calls = read_number(ok, in, 1, 200);
    const std::int64_t days = read_number(ok, in, 0, MOST);
    const std::int64_t seconds = read_number(ok, in, 0, SECONDS_PER_DAY - 1);
    r.when = days * SECONDS_PER_DAY + seconds;
    // The list must come in best first, because add_to_call_top_list() searches it as a sorted
    // one. Equal scores may follow each other; a score above the one before it fails the file.
    if (r.right > r.calls || (!top.empty() && better(r, top.back()))) ok = false;
    top.push_back(r);
  }
  if (!ok) return false;
  state.top = top;
  return true;
}

void load_drill_files() {
  load_own_file(drill_settings_path(), read_drill_settings, SETTINGS_FILE_LIMIT, BAD_TITLE);
  load_own_file(call_top_list_path(), read_call_top_list, SETTINGS_FILE_LIMIT, BAD_TITLE);
}

bool save_drill_settings() { return save_own_file(drill_settings_path(), write_drill_settings); }
bool save_call_top_list() { return save_own_file(call_top_list_path(), write_call_top_list); }

DrillList read_drill_list(const std::string& name, bool (*valid)(const std::string& entry)) {
  DrillList list;
  // Cleared first, so that a refusal which sets no error number is told from one that does; the
  // first kind is reported as "not found" below.
  errno = 0;
  std::FILE* in = guarded_open_plain(name.c_str());
  if (!in) {
    list.problem = errno == ENOENT || errno == ENOTDIR || errno == 0 ? "not found" : std::strerror(errno);
    return list;
  }
  if (file_too_large(in, LIST_FILE_LIMIT)) {
    std::fclose(in);
    list.problem = "too large";
    return list;
  }
  int line = 1;
  std::string entry;
  bool comment = false, at_line_start = true;
  // Ends the entry gathered so far. An empty one is no error, so several blanks in a row or an
  // empty line pass. False means that the problem is set and reading must stop; the message names
  // the line and at most 20 characters of the entry.
  const auto take = [&]() {
    if (entry.empty()) return true;
    if (!valid(entry) || list.entries.size() >= LIST_ENTRIES_MOST) {
      list.problem = "line " + std::to_string(line) + ", " + entry.substr(0, 20);
      return false;
    }
    list.entries.push_back(entry);
    entry.clear();
    return true;
  };
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (c == SECTION_END_MARKER) break;
    if (c == '\n') {
      if (!take()) break;
      ++line;
      comment = false;
      at_line_start = true;
      continue;
    }
    // Blanks leave at_line_start set, so an indented ';' still opens a comment. After any other
    // character a ';' is part of an entry.
    if (at_line_start && c == ';') comment = true;
    if (c != ' ' && c != '\t' && c != '\r') at_line_start = false;
    if (comment) continue;
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!take()) break;
      continue;
    }
    entry += static_cast<char>(std::toupper(c & SECTION_BYTE_MASK));
  }
  // Asked before fclose(), after which the stream may no longer be used.
  const bool read_error = std::ferror(in) != 0;
  std::fclose(in);
  // The last entry may end at the end of the file with no line end after it. This is skipped after
  // a refused entry, which is still in `entry` and would be judged again.
  if (list.problem.empty()) take();
  if (read_error) list.problem = "cannot be read";
  if (list.problem.empty() && list.entries.empty()) list.problem = "holds nothing";
  // A caller gets entries or a problem, never both: the entries read before a bad line are
  // dropped.
  if (!list.problem.empty()) list.entries.clear();
  return list;
}

// Puts back the starting numbers, empty list names and an empty top list in memory; the files stay
// as they are.
void drill_files_to_start() { state = {}; }

}  // namespace kesmo
