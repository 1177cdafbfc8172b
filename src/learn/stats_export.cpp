/*
 * Builds one CSV table out of the history and the per-character counts and writes it as a whole
 * file. The export first reads both data files into the program's shared state, then makes the
 * rows from that state, and only then touches the target. Every row kind fills the same columns
 * and leaves blank those that don't apply to it. The writing step stands on its own and can put
 * any content in place.
 */
#include "learn/stats_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "learn/accuracy.h"
#include "learn/history.h"
#include "learn/learning_files.h"
#include "learn/response_times.h"
#include "learn/sessions.h"
#include "platform/cp437.h"
#include "text/section_files.h"

namespace kesmo {
namespace {

// Seventeen columns, so each row below needs sixteen commas outside quoted fields. A column added
// here has to be added to the session rows and the character rows too.
constexpr const char* HEADING =
    "kind,date,time,mode,lesson,wpm,effective_wpm,sessions,tries,right,characters,seconds,"
    "character,median_ms,spread_ms,timed,given_instead";

std::string character_text(char c) { return platform::cp437_to_utf8(static_cast<std::uint8_t>(c)); }

std::string entry_row(const HistoryEntry& e) {
  char date[16];
  format_day(local_day(e.when), date, sizeof date);
  char time[16] = "";
  // A summary stands for a whole day, so its time column stays empty.
  if (!e.summary) {
    const auto t = static_cast<std::time_t>(e.when);
    std::tm parts{};
    if (localtime_r(&t, &parts) != nullptr) std::strftime(time, sizeof time, "%H:%M:%S", &parts);
  }
  std::string row = std::string(e.summary ? "day" : "session") + "," + date + "," + time + "," +
                    csv_field(session_mode_name(e.mode)) + ",";
  for (long n : {static_cast<long>(e.lesson), static_cast<long>(e.wpm), static_cast<long>(e.effective_wpm),
                 static_cast<long>(e.sessions), static_cast<long>(e.judged), static_cast<long>(e.right),
                 static_cast<long>(e.characters), static_cast<long>(e.seconds)})
    row += std::to_string(n) + ",";
  // Empties the five character columns: the loop's last number already left a comma, and these
  // four separate the blanks.
  return row + ",,,,";
}

bool read_file(const std::string& path, bool (*read)(std::FILE*), std::string& error) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    // Returns without calling the reader, so whatever the program already holds for this file
    // stays as it is.
    if (errno == ENOENT || errno == ENOTDIR) return true;  // nothing kept yet
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = !file_too_large(in, COUNTS_FILE_LIMIT) && read(in);
  // Asked before fclose, while the stream is still valid. A read error is told ahead of damage,
  // because a read cut short can make an intact file look damaged.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed)
    error = "cannot read " + path;
  else if (!ok)
    error = "damaged file, not exported: " + path;
  return ok && !failed;
}

}  // namespace

std::string csv_field(const std::string& text) {
  // A plain field goes out unchanged; one holding a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::vector<std::string> stats_csv_rows() {
  std::vector<std::string> rows{HEADING};
  for (const HistoryEntry& e : history_entries()) rows.push_back(entry_row(e));
  for (const auto& [c, n] : accuracy_counts()) {
    const ResponseFigures timed = response_figures(c);
    // The eight commas pass over date to sessions, so the next value lands under tries; the three
    // after right skip characters and seconds.
    std::string row = "character,,,,,,,,";
    row += std::to_string(n.right + n.wrong) + "," + std::to_string(n.right) + ",,,";
    row += csv_field(character_text(c)) + ",";
    // A character never timed gets blank median and spread fields instead of zeros, which would
    // read as instant answers.
    if (timed.answers != 0)
      row += std::to_string(timed.median_ms) + "," + std::to_string(timed.spread_ms);
    else
      row += ",";
    row += "," + std::to_string(timed.answers) + "," + csv_field(confusions_text(n));
    rows.push_back(row);
  }
  return rows;
}

bool export_stats(const std::string& folder, const std::string& csv_path, std::string& error) {
  const auto in_folder = [&folder](const char* name) {
    return folder.empty() ? std::string(name) : (std::filesystem::path(folder) / name).string();
  };
  // Both files are read before anything is written, so a failure in either leaves an existing CSV
  // as it was.
  if (!read_file(in_folder(COUNTS_FILE), read_counts, error)) return false;
  if (!read_file(in_folder(HISTORY_FILE), read_history, error)) return false;
  std::string text;
  for (const std::string& row : stats_csv_rows()) text += row + "\r\n";
  return write_whole_file(csv_path, text, error);
}

bool write_whole_file(const std::string& path, const std::string& content, std::string& error) {
  const std::string& csv_path = path;
  const std::filesystem::path target(csv_path);
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  // The work file sits in the target's own folder because rename can't cross file systems. mkstemp
  // replaces the X's in place, so work then holds the real name.
  std::string work = (dir / ".kesmo-export-XXXXXX").string();
  const int fd = mkstemp(work.data());
  if (fd < 0) {
    error = "cannot write in " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  std::FILE* out = fdopen(fd, "wb");
  bool ok = out != nullptr;
  if (ok) {
    // In the steps below ok stands last in each condition, so every call runs even after a
    // failure; fclose above all must, to release the descriptor.
    ok = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    ok = std::fflush(out) == 0 && ok;
    // The data reaches the disk before the rename, so that a crash can't leave the final name on a
    // file whose content was never stored.
    ok = fsync(fileno(out)) == 0 && ok;
    // Whole: now as any new file of the user's (mkstemp made it theirs alone).
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives the
    // finished file mode 0644.
    umask(mask);
    ok = fchmod(fileno(out), 0666 & ~mask) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
  } else {
    close(fd);
  }
  // The rename is tried only when every step before it succeeded, and it replaces an existing file
  // in one step. Otherwise the work file is removed and the target keeps its old content.
  if (!ok || std::rename(work.c_str(), csv_path.c_str()) != 0) {
    error = "cannot write " + csv_path + ": " + std::strerror(errno);
    std::remove(work.c_str());
    return false;
  }
  return true;
}

}  // namespace kesmo
