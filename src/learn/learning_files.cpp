#include "learn/learning_files.h"

#include <cerrno>
#include <filesystem>
#include <vector>

#include "base/guarded_open.h"
#include "base/settings_changed.h"
#include "learn/accuracy.h"
#include "learn/history.h"
#include "learn/koch.h"
#include "learn/response_times.h"
#include "learn/sessions.h"
#include "learn/tone_frequency.h"
#include "menus/popups.h"
#include "morse/code_table.h"
#include "morse/timing.h"
#include "platform/platform.h"
#include "screen/format.h"
#include "signal/lines.h"
#include "text/section_files.h"

namespace kesmo {
namespace {

constexpr const char* SETTINGS_TITLE = "Kesmo learning settings";
constexpr const char* COUNTS_TITLE = "Kesmo accuracy counts";
constexpr int FORMAT_VERSION = 1;
// LEARNING.CFG: version 2 adds the Koch order and the effective speed.
constexpr int SETTINGS_VERSION = 2;
// Stays below the 32-bit signed limit of 2,147,483,647, so it can serve as an upper bound for
// read_number.
constexpr std::int32_t MOST = 2'000'000'000;
constexpr std::int64_t SECONDS_PER_DAY = 86'400;
constexpr std::size_t NOTE_LIMIT = 3;

char weighting = 'n';
char slow_weighting = 'n';
int time_limit_ms = 0;
bool settings_changed_ = false;

std::string joined(const std::string& folder, const char* name) {
  // With no folder the bare name is used, which is relative to the current directory.
  if (folder.empty()) return name;
  return (std::filesystem::path(folder) / name).string();
}

// A damaged file is set aside, so that no save takes the learner's
// record with it, and the message says where.
void report_bad(const std::string& name) {
  const std::string kept = set_aside_damaged(name);
  press_esc_popup_text(damaged_text("Bad learning file:", name, kept, POPUP_TEXT_LIMIT));
}

bool save(const std::string& path, void (*write)(std::FILE*)) {
  make_folder_for(path);
  std::FILE* out = create_temp_file(path.c_str());
  if (!out) return false;
  write(out);
  // The writers return nothing, so the result of the commit is the only word on whether the save
  // worked.
  return commit_temp_file(out, path.c_str(), true);
}

// A note as the configuration keeps it: 1 to 3 characters, no blank.
bool storable_note(const std::string& note) {
  if (note.empty() || note.size() > NOTE_LIMIT) return false;
  for (char c : note)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

void write_tone(std::FILE* out, int index) {
  const ToneFrequency tone = tone_frequency(index);
  const std::string note = tone.hz != 0 ? tone.note : std::string(note_text(index));
  // read_tone applies the same test to the note and one bad note fails the whole settings file, so
  // a note that could not be read back is replaced before it is written.
  stream_printf(out, "%d\r\n%s\r\n", tone.hz, storable_note(note) ? note : std::string("5A"));
}

// The Koch order and Farnsworth spacing, a line each: the order's letter,
// and the effective speed (0: spacing off).
struct OrderAndSpacing {
  char order = KOCH_LCWO;
  int effective_wpm = 0;
};

void write_order_and_spacing(std::FILE* out) {
  stream_printf(out, "%d\r\n%d\r\n", static_cast<int>(koch_order()), static_cast<int>(effective_speed()));
}

OrderAndSpacing read_order_and_spacing(bool& ok, std::FILE* in, int version) {
  OrderAndSpacing read;
  if (version < 2) return read;
  read.order = static_cast<char>(read_letter(ok, in, "lg"));
  read.effective_wpm = read_number(ok, in, 0, 50);
  return read;
}

void apply_order_and_spacing(const OrderAndSpacing& read) {
  set_koch_order(read.order);
  set_effective_speed(static_cast<std::int16_t>(read.effective_wpm));
}

ToneFrequency read_tone(bool& ok, std::FILE* in) {
  ToneFrequency tone;
  tone.hz = read_number(ok, in, 0, HIGHEST_TONE_HZ);
  // Zero is allowed and means no frequency of its own was set, in which case write_tone takes the
  // note from note_text. Values between zero and the lowest tone are refused.
  if (tone.hz != 0 && tone.hz < LOWEST_TONE_HZ) ok = false;
  skip_blanks(ok, in);
  tone.note = read_line(ok, in, NOTE_LIMIT + 1);
  if (!storable_note(tone.note)) ok = false;
  return tone;
}

// The code table: a record of its own after the others, its name line and
// the letter's code. A file from before it has none and gets ITU.
constexpr const char* CODE_TABLE_RECORD = "code table";

void write_code_table_record(std::FILE* out) {
  stream_printf(out, "%s\r\n%d\r\n", CODE_TABLE_RECORD, static_cast<int>(code_table_choice()));
}

char read_code_table_record(bool& ok, std::FILE* in) {
  bool more = ok;
  if (skip_blanks(more, in) < 0) return CODE_TABLE_ITU;
  expect_line(ok, in, CODE_TABLE_RECORD);
  return static_cast<char>(read_letter(ok, in, "ic"));
}

// The answer times' settings: a record of its own after the code table,
// its name line, the slow weighting's letter and the time limit. A file
// from before them has none: both off.
constexpr const char* ANSWER_TIMES_RECORD = "answer times";

void write_answer_times_record(std::FILE* out) {
  stream_printf(out, "%s\r\n%d\r\n%d\r\n", ANSWER_TIMES_RECORD, static_cast<int>(slow_weighting), time_limit_ms);
}

struct AnswerTimeSettings {
  char slow = 'n';
  int limit = 0;
};

AnswerTimeSettings read_answer_times_record(bool& ok, std::FILE* in) {
  AnswerTimeSettings read;
  bool more = ok;
  if (skip_blanks(more, in) < 0) return read;
  expect_line(ok, in, ANSWER_TIMES_RECORD);
  read.slow = static_cast<char>(read_letter(ok, in, "yn"));
  read.limit = read_number(ok, in, 0, LONGEST_TIME_LIMIT_MS);
  return read;
}

}  // namespace

std::string learning_settings_path() { return joined(platform::process().config_directory(), LEARNING_SETTINGS_FILE); }

std::string counts_path() { return joined(platform::process().state_directory(), COUNTS_FILE); }

std::string history_path() { return joined(platform::process().state_directory(), HISTORY_FILE); }

char weighting_setting() { return weighting; }

void set_weighting_setting(char letter) {
  // Choosing the present letter again returns early, so it does not raise an offer to save.
  if ((letter != 'y' && letter != 'n') || letter == weighting) return;
  weighting = letter;
  mark_learning_settings_changed();
}

void set_code_table_setting(char letter) {
  if ((letter != CODE_TABLE_ITU && letter != CODE_TABLE_CLASSIC) || letter == code_table_choice()) return;
  set_code_table_choice(letter);
  mark_learning_settings_changed();
}

char slow_weighting_setting() { return slow_weighting; }

void set_slow_weighting_setting(char letter) {
  if ((letter != 'y' && letter != 'n') || letter == slow_weighting) return;
  slow_weighting = letter;
  mark_learning_settings_changed();
}

int time_limit_setting() { return time_limit_ms; }

void set_time_limit_setting(int ms) {
  if (ms < 0 || ms > LONGEST_TIME_LIMIT_MS || ms == time_limit_ms) return;
  time_limit_ms = ms;
  mark_learning_settings_changed();
}

bool learning_settings_changed() { return settings_changed_; }

void mark_learning_settings_changed() {
  settings_changed_ = true;
  mark_settings_changed();  // offers " Save changes. ", which saves this file too
}

void write_learning_settings(std::FILE* out) {
  stream_printf(out, "%s\r\n%d\r\n", SETTINGS_TITLE, SETTINGS_VERSION);
  stream_printf(out, "%d\r\n%d\r\n", koch_lesson(), static_cast<int>(weighting));
  write_tone(out, DAH_NOTE);
  write_tone(out, DIT_NOTE);
  write_order_and_spacing(out);
  write_code_table_record(out);
  write_answer_times_record(out);
}

bool read_learning_settings(std::FILE* in) {
  bool ok = true;
  read_rest_of_line(ok, in, nullptr, 0);
  const int version = read_number(ok, in, 1, SETTINGS_VERSION);
  const int lesson = read_number(ok, in, 0, KOCH_MOST_LESSONS);
  const char weight = static_cast<char>(read_letter(ok, in, "yn"));
  const ToneFrequency dah = read_tone(ok, in);
  const ToneFrequency dit = read_tone(ok, in);
  const OrderAndSpacing order_and_spacing = read_order_and_spacing(ok, in, version);
  const char code_table = read_code_table_record(ok, in);
  const AnswerTimeSettings answer_times = read_answer_times_record(ok, in);
  if (!ok) return false;
  slow_weighting = answer_times.slow;
  time_limit_ms = answer_times.limit;
  apply_order_and_spacing(order_and_spacing);
  // The lesson's count belongs to the counts file, read after this one. A
  // lesson beyond the order's last is its last.
  const std::vector<bool> results = koch_results();
  set_koch_lesson(lesson);
  set_koch_results(results);
  weighting = weight;
  apply_tone_frequency(DAH_NOTE, dah);
  apply_tone_frequency(DIT_NOTE, dit);
  set_code_table_choice(code_table);
  return true;
}

// Counts may pass 32,767: every number goes out 32 bits wide.
void write_counts(std::FILE* out) {
  stream_printf(out, "%s\r\n%d\r\n", COUNTS_TITLE, FORMAT_VERSION);
  const AccuracyCounts& counts = accuracy_counts();
  stream_printf(out, "%ld\r\n", static_cast<long>(counts.size()));
  for (const auto& [c, n] : counts) {
    stream_printf(out, "%ld %ld %ld %ld", static_cast<long>(static_cast<unsigned char>(c)), static_cast<long>(n.right),
                  static_cast<long>(n.wrong), static_cast<long>(n.given.size()));
    for (const auto& [given, times] : n.given)
      stream_printf(out, "  %ld %ld", static_cast<long>(static_cast<unsigned char>(given)), static_cast<long>(times));
    stream_printf(out, "\r\n");
  }
  const std::vector<bool>& results = koch_results();
  stream_printf(out, "%d\r\n", static_cast<long>(results.size()));
  for (bool right : results) stream_printf(out, "%d ", right ? 1 : 0);
  stream_printf(out, "\r\n");
  const std::vector<SessionRecord>& sessions = session_records();
  stream_printf(out, "%d\r\n", static_cast<long>(sessions.size()));
  for (const SessionRecord& s : sessions) {
    const std::int64_t days = s.when / SECONDS_PER_DAY;
    const std::int64_t seconds = s.when % SECONDS_PER_DAY;
    stream_printf(out, "%ld %ld %ld %ld %ld %ld\r\n", static_cast<long>(s.mode), static_cast<long>(s.judged),
                  static_cast<long>(s.right), static_cast<long>(s.wpm), static_cast<long>(days),
                  static_cast<long>(seconds));
  }
  // The characters of each session come after all that an older Kesmo
  // reads, so that it still reads this file (and ignores them).
  stream_printf(out, "%d\r\n", static_cast<long>(sessions.size()));
  for (const SessionRecord& s : sessions) stream_printf(out, "%ld ", static_cast<long>(s.characters));
  stream_printf(out, "\r\n");
}

bool read_counts(std::FILE* in) {
  bool ok = true;
  read_rest_of_line(ok, in, nullptr, 0);
  read_number(ok, in, FORMAT_VERSION, FORMAT_VERSION);
  AccuracyCounts counts;
  const int characters = read_number(ok, in, 0, 255);
  for (int i = 0; ok && i < characters; ++i) {
    const char c = static_cast<char>(read_number(ok, in, 1, 255));
    CharacterCounts n;
    n.right = static_cast<std::uint32_t>(read_number(ok, in, 0, MOST));
    n.wrong = static_cast<std::uint32_t>(read_number(ok, in, 0, MOST));
    const int kinds = read_number(ok, in, 0, 256);
    std::uint64_t given_total = 0;
    for (int k = 0; ok && k < kinds; ++k) {
      const char given = static_cast<char>(read_number(ok, in, 0, 255));
      const auto times = static_cast<std::uint32_t>(read_number(ok, in, 1, MOST));
      if (n.given.count(given) != 0) ok = false;
      n.given[given] = times;
      given_total += times;
    }
    if (given_total != n.wrong || counts.count(c) != 0) ok = false;
    counts[c] = n;
  }
  std::vector<bool> results;
  const int length = read_number(ok, in, 0, static_cast<std::int32_t>(KOCH_WINDOW));
  for (int i = 0; ok && i < length; ++i) results.push_back(read_number(ok, in, 0, 1) == 1);
  std::vector<SessionRecord> sessions;
  const int kept = read_number(ok, in, 0, static_cast<std::int32_t>(SESSIONS_KEPT));
  for (int i = 0; ok && i < kept; ++i) {
    SessionRecord s;
    s.mode = static_cast<char>(read_letter(ok, in, "fspkcx"));
    s.judged = static_cast<std::uint32_t>(read_number(ok, in, 1, MOST));
    s.right = static_cast<std::uint32_t>(read_number(ok, in, 0, MOST));
    s.wpm = read_number(ok, in, 0, 999);
    const std::int64_t days = read_number(ok, in, 0, MOST);
    const std::int64_t seconds = read_number(ok, in, 0, SECONDS_PER_DAY - 1);
    s.when = days * SECONDS_PER_DAY + seconds;
    if (s.right > s.judged) ok = false;
    sessions.push_back(s);
  }
  // Missing in a file of an older Kesmo: its sessions' characters are not
  // known. A right try ends a character, so there are at least as many
  // characters as right tries, and never more than tries.
  bool more = ok;  // the end of the file is no fault here
  if (ok && skip_blanks(more, in) != -1) {
    read_number(ok, in, kept, kept);
    for (SessionRecord& s : sessions) {
      s.characters = static_cast<std::uint32_t>(read_number(ok, in, 0, MOST));
      if (s.characters != 0 && (s.characters < s.right || s.characters > s.judged)) ok = false;
    }
  }
  if (!ok) return false;
  set_accuracy_counts(counts);
  set_koch_results(results);
  set_session_records(sessions);
  return true;
}

namespace {

// Opens a file of Kesmo's own; one that is there but cannot be read is
// reported (one that is missing is no fault: there is nothing yet).
// It is then never saved over.
void report_unreadable(const std::string& path, int error) {
  const FileFailure failure{path, error};
  note_unreadable(failure);
  press_esc_popup_text(failure_text("Cannot read", failure, POPUP_TEXT_LIMIT));
}

std::FILE* open_own_file(const std::string& path) {
  errno = 0;
  std::FILE* in = guarded_open_plain(path.c_str());
  // ENOTDIR: a file stands where a folder of the path goes; no file here.
  if (!in && errno != 0 && errno != ENOENT && errno != ENOTDIR) report_unreadable(path, errno);
  return in;
}

// Reads one file with `read` when it is there; a file far too large is
// refused before a byte is read, one that fails while being read is an
// unreadable one, any other fault a damaged one.
// True when the file was there to read.
bool load_own_file(const std::string& path, bool (*read)(std::FILE*), long limit) {
  std::FILE* in = open_own_file(path);
  if (!in) return false;
  const bool ok = !file_too_large(in, limit) && read(in);
  const bool read_error = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  if (read_error)
    report_unreadable(path, error ? error : EIO);
  else if (!ok)
    report_bad(path);
  return true;
}

}  // namespace

void load_learning_files() {
  if (load_own_file(learning_settings_path(), read_learning_settings, SETTINGS_FILE_LIMIT)) settings_changed_ = false;
  load_own_file(counts_path(), read_counts, COUNTS_FILE_LIMIT);
  set_accuracy_changed(false);
  load_own_file(history_path(), read_history, COUNTS_FILE_LIMIT);
  set_history_changed(false);
  set_response_times_changed(false);
}

bool save_learning_settings() {
  // Nothing to save counts as success. After a failed save the flag stays set, so the next call
  // tries again; save_counts works the same way.
  if (!settings_changed_) return true;
  if (!save(learning_settings_path(), write_learning_settings)) return false;
  settings_changed_ = false;
  return true;
}

bool save_counts() {
  if (!accuracy_changed()) return true;
  if (!save(counts_path(), write_counts)) return false;
  set_accuracy_changed(false);
  return true;
}

bool save_history() {
  if (!history_changed() && !response_times_changed()) return true;
  if (!save(history_path(), write_history)) return false;
  set_history_changed(false);
  set_response_times_changed(false);
  return true;
}

void learning_files_to_start() {
  weighting = 'n';
  slow_weighting = 'n';
  time_limit_ms = 0;
  set_code_table_choice(CODE_TABLE_ITU);
  settings_changed_ = false;
}

}  // namespace kesmo
