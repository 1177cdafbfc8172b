#include "text/section_files.h"

#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>

#include "base/break_state.h"
#include "base/guarded_open.h"
#include "screen/strings.h"

namespace kesmo {
namespace {

std::string opened_path;
FileFailure save_failure;
// The folder make_folder_for could not make, named by the file meant for it.
FileFailure folder_failure;
FileFailure open_failure;

// Records why a save of `target` failed, and answers false.
bool save_failed(const char* target, int error) {
  save_failure = {target ? target : "", (read_break_state() & BREAK_ABORT) ? 0 : error};
  return false;
}

bool is_digit_byte(int c) { return c >= '0' && c <= '9'; }

// Reads past blanks, and past line feeds unless `stop_at_line_feed`.
int skip(bool& ok, std::FILE* in, bool stop_at_line_feed) {
  for (;;) {
    const int c = read_byte(ok, in);
    if (c < 0) return -1;
    if (c > SECTION_BLANK_MAX || (stop_at_line_feed && c == '\n')) {
      std::ungetc(c, in);
      return c;
    }
  }
}

// Everything up to and including the last "/" of a name: its directory as
// a prefix to put before another base name ("" for the current one).
std::string directory_prefix(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash ? std::string(name, slash + 1) : std::string();
}

// The work file of each save still open, by its stream.
std::map<std::FILE*, std::string> work_files;
unsigned work_counter = 0;
// Files that are there but could not be read, by the file a link leads to.
std::vector<FileFailure> unreadable_files;

std::string absolute_name(const std::string& file) {
  std::error_code error;
  const std::filesystem::path where = std::filesystem::absolute(file, error);
  return error ? file : where.lexically_normal().string();
}

const FileFailure* unreadable_at(const std::string& file) {
  const std::string wanted = absolute_name(followed_links(file.c_str()));
  for (const FileFailure& failure : unreadable_files)
    if (failure.file == wanted) return &failure;
  return nullptr;
}

// The process that wrote a work file, from its name; 0 for the old single
// name, -1 for a name that is not a work file's.
long work_file_pid(const std::string& base) {
  if (base == TEMP_FILE_NAME) return 0;
  unsigned long pid = 0, n = 0;
  char end = 0;
  int used = 0;
  if (std::sscanf(base.c_str(), "TEMP-%lu-%lu.$$%c%n", &pid, &n, &end, &used) != 3 || end != '$' ||
      static_cast<std::size_t>(used) != base.size() || pid == 0)
    return -1;
  return static_cast<long>(pid);
}

// A work file nobody is writing any more: its program is gone (or the
// old single name, or one left for a day, its number taken by another).
// Never one of this program's saves still open.
bool is_stale(const std::string& path, long pid) {
  for (const auto& open : work_files)
    if (open.second == path) return false;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (std::time(nullptr) - info.st_mtime > 24 * 60 * 60) return true;
  if (pid <= 0) return true;
  if (pid == static_cast<long>(::getpid())) return true;  // none of ours is open
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void remove_stale_work_files(const std::string& prefix) {
  DIR* folder = ::opendir(prefix.empty() ? "." : prefix.c_str());
  if (!folder) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string base = entry->d_name;
    const long pid = work_file_pid(base);
    if (pid >= 0 && is_stale(prefix + base, pid)) stale.push_back(prefix + base);
  }
  ::closedir(folder);
  for (const std::string& path : stale) ::unlink(path.c_str());  // a folder of that name stays
}

// So that a finished save survives a crash: the renames themselves reach
// the disk. Best effort; the save has already succeeded.
void sync_directory(const std::string& prefix) {
  const int fd = ::open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The target becomes the backup. The target itself stays in place (a second
// link) until the new file replaces it, so no moment is without it; where
// links are not possible it is renamed. False when a target exists and
// could not be kept as the backup.
bool keep_backup(const char* target, const std::string& backup) {
  ::unlink(backup.c_str());
  if (::link(target, backup.c_str()) == 0) return true;
  if (errno == ENOENT) return true;  // nothing to keep: a first save
  if (errno == EEXIST) return true;  // another program's save just kept it
  if (std::rename(target, backup.c_str()) == 0) return true;
  return errno == ENOENT;
}

}  // namespace

int read_byte(bool& ok, std::FILE* in) {
  if (!ok) return -1;
  if (!in || (peek_break_state() & BREAK_ABORT)) {
    ok = false;
    return -1;
  }
  const int raw = std::getc(in);
  if (raw == EOF) {
    ok = false;
    return -1;
  }
  const int c = raw & SECTION_BYTE_MASK;
  if (c == SECTION_END_MARKER) {
    std::ungetc(raw, in);  // the marker stays the end for every later read
    ok = false;
    return -1;
  }
  return c;
}

int skip_blanks(bool& ok, std::FILE* in) { return skip(ok, in, false); }

int skip_line_blanks(bool& ok, std::FILE* in) { return skip(ok, in, true); }

bool read_rest_of_line(bool& ok, std::FILE* in, std::string* out, std::size_t limit) {
  if (out) out->clear();
  std::size_t stored = 0;
  for (;;) {
    const int c = read_byte(ok, in);
    if (c < 0) return false;
    if (c == '\n') return true;
    if (!out) continue;
    if (stored == limit) return true;  // this byte is dropped
    if (c >= 0x20) {
      out->push_back(static_cast<char>(c));
      ++stored;
    }
  }
}

std::string read_line(bool& ok, std::FILE* in, std::size_t limit) {
  std::string line;
  for (;;) {
    const int c = read_byte(ok, in);
    if (c < 0) return line;
    if (c != ' ') {
      std::ungetc(c, in);
      break;
    }
  }
  read_rest_of_line(ok, in, &line, limit);
  trim(line.data());
  line.resize(std::strlen(line.c_str()));
  return line;
}

void expect_line(bool& ok, std::FILE* in, const char* text) {
  skip_blanks(ok, in);
  const std::string line = read_line(ok, in, 80);
  if (line != text) ok = false;
}

std::int32_t read_number(bool& ok, std::FILE* in, std::int32_t minimum, std::int32_t maximum) {
  while (skip_blanks(ok, in) == ';') {
    read_rest_of_line(ok, in, nullptr, 0);
  }
  if (!ok) return 0;

  int c;
  do {
    c = read_byte(ok, in);
  } while (c >= 0 && c != '-' && !is_digit_byte(c));
  const bool negative = c == '-';
  if (negative) c = read_byte(ok, in);

  std::int32_t value = 0;
  while (is_digit_byte(c)) {
    const int digit = c - '0';
    if (value > (INT32_MAX - digit) / 10) {
      ok = false;
      return 0;
    }
    value = value * 10 + digit;
    c = read_byte(ok, in);
  }
  if (c < 0) {
    ok = false;
    return 0;
  }
  std::ungetc(c, in);

  if (negative) value = -value;
  if (maximum >= minimum && (value < minimum || value > maximum)) ok = false;
  return value;
}

int read_letter(bool& ok, std::FILE* in, const char* letters) {
  const std::int32_t code = read_number(ok, in, 0, 255);
  if (!ok) return 0;
  if (code == 0 || !letters || !std::strchr(letters, static_cast<char>(code))) ok = false;
  return static_cast<int>(code);
}

std::string followed_links(const char* name) {
  std::string file = name ? name : "";
  // As many links as the system itself would follow; a loop ends there.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) break;
    const std::filesystem::path link = std::filesystem::read_symlink(file, error);
    if (error) break;
    file = link.is_absolute() ? link.string() : (std::filesystem::path(file).parent_path() / link).string();
  }
  return file;
}

std::FILE* create_temp_file(const char* target) {
  if (!target) return nullptr;
  const std::string file = followed_links(target);
  if (const FileFailure* unreadable = unreadable_at(file)) {
    save_failed(target, unreadable->error);
    folder_failure = {};
    return nullptr;
  }
  const std::string prefix = directory_prefix(file.c_str());
  remove_stale_work_files(prefix);
  std::FILE* out = nullptr;
  errno = 0;
  if (read_break_state() == 0) {
    for (int tries = 0; tries < 100 && !out; ++tries) {
      const std::string temp = prefix + "TEMP-" + std::to_string(::getpid()) + "-" + std::to_string(++work_counter) +
                               ".$$$";
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      out = ::fdopen(fd, "wb");
      if (!out) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        break;
      }
      work_files[out] = temp;
    }
    if (out && read_break_state() != 0) {
      ::unlink(work_files[out].c_str());
      work_files.erase(out);
      std::fclose(out);
      out = nullptr;
      errno = 0;
    }
  }
  if (!out) {
    const bool no_folder = errno == ENOENT && folder_failure.file == target && folder_failure.error != 0;
    save_failed(target, no_folder ? folder_failure.error : errno);
  }
  folder_failure = {};
  return out;
}

std::string work_file_of(std::FILE* out) {
  const auto found = work_files.find(out);
  return found == work_files.end() ? std::string() : found->second;
}

bool is_work_file_name(const std::string& base) { return work_file_pid(base) >= 0; }

bool commit_temp_file(std::FILE* out, const char* target, bool commit, bool end_marker) {
  if (!out) return false;
  if (!target) commit = false;
  std::string temp;
  if (const auto found = work_files.find(out); found != work_files.end()) {
    temp = found->second;
    work_files.erase(found);
  }
  if (end_marker) std::fputc(SECTION_END_MARKER, out);
  // Most write errors show at the flush; one met while writing has left
  // errno as it was then (EIO stands in when nothing says why).
  const bool write_error = std::ferror(out);
  const int write_errno = errno;
  int error = 0;
  if (std::fflush(out) != 0)
    error = errno;
  else if (write_error || std::ferror(out))
    error = write_errno ? write_errno : EIO;
  else if (::fsync(fileno(out)) != 0)
    error = errno;
  if (error) commit = save_failed(target, error);
  if (read_break_state() & BREAK_ABORT) commit = save_failed(target, 0);

  const std::string file = followed_links(target ? target : "");
  // The new file is as private as the one it replaces (a first one is the
  // user's alone, as made).
  struct stat old_file {};
  if (commit && ::stat(file.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode))
    ::fchmod(fileno(out), old_file.st_mode & 07777);
  const auto discard = [&temp] {
    if (!temp.empty()) ::unlink(temp.c_str());
  };
  if (std::fclose(out) != 0) {
    save_failed(target, errno);
    discard();
    return false;
  }
  if (!commit || temp.empty()) {
    discard();
    return false;
  }

  if (!keep_backup(file.c_str(), backup_name(file.c_str()))) {
    const int kept = errno;
    discard();
    return save_failed(target, kept);
  }
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    const int placed = errno;
    discard();
    return save_failed(target, placed);
  }
  sync_directory(directory_prefix(file.c_str()));
  return true;
}

void note_unreadable(const FileFailure& failure) {
  if (!is_unreadable(failure) || unreadable_at(failure.file)) return;
  unreadable_files.push_back({absolute_name(followed_links(failure.file.c_str())), failure.error});
}

void forget_unreadable_files() { unreadable_files.clear(); }

std::string set_aside_damaged(const std::string& file, bool leave_in_place) {
  const std::string stem = backup_name(file.c_str());
  const std::string base = stem.substr(0, stem.size() - 4);  // without ".BAK"
  struct stat damaged {};
  if (::stat(file.c_str(), &damaged) != 0) return {};
  for (int n = 1; n < 1000; ++n) {
    const std::string bad = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".BAD";
    // A link claims the name only when it is free; no save writes it.
    if (::link(file.c_str(), bad.c_str()) == 0) {
      if (!leave_in_place) ::unlink(file.c_str());
      return bad;
    }
    struct stat taken {};
    if (errno == EEXIST && ::stat(bad.c_str(), &taken) == 0 && taken.st_ino == damaged.st_ino &&
        taken.st_dev == damaged.st_dev)
      return bad;  // this very file, kept at an earlier start
    if (errno == EEXIST) continue;
    if (leave_in_place) return {};  // no copies: only a link keeps it in both places
    if (errno == ENOENT) return {};
    // Where links cannot be made: a rename, to a name seen to be free.
    struct stat info {};
    if (::lstat(bad.c_str(), &info) == 0) continue;
    return std::rename(file.c_str(), bad.c_str()) == 0 ? bad : std::string();
  }
  return {};
}

namespace {

// "WHAT FILE TAIL" in `width` characters: the file's name gives way first,
// from its start, so that what is said of it stays whole.
std::string fitted_file_text(const char* what, const std::string& file, const std::string& tail, std::size_t width) {
  const std::string head = std::string(what ? what : "") + " ";
  std::string name = file;
  const std::size_t room = width > head.size() + tail.size() ? width - head.size() - tail.size() : 0;
  if (name.size() > room) name = room > 3 ? "..." + name.substr(name.size() - (room - 3)) : "";
  std::string text = head + name + tail;
  if (text.size() > width) text.resize(width);
  return text;
}

}  // namespace

std::string damaged_text(const char* what, const std::string& file, const std::string& kept, std::size_t width) {
  const std::size_t slash = kept.rfind('/');
  const std::string tail = kept.empty() ? "" : ", kept as " + (slash == std::string::npos ? kept : kept.substr(slash + 1));
  return fitted_file_text(what, file, tail, width);
}

bool file_too_large(std::FILE* in, long limit) {
  struct stat info {};
  return in && ::fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > limit;
}

std::string backup_name(const char* target) {
  std::string name = target ? target : "";
  const std::size_t base = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot >= base) name.erase(dot);
  return name + ".BAK";
}

const FileFailure& last_save_failure() { return save_failure; }
const FileFailure& last_open_failure() { return open_failure; }

bool is_unreadable(const FileFailure& failure) { return failure.error != 0 && failure.error != ENOENT; }

std::string failure_text(const char* what, const FileFailure& failure, std::size_t width) {
  const std::string reason = failure.error == NOT_TEXT_FILE ? "not a text file"
                             : failure.error                ? std::strerror(failure.error)
                                                            : "stopped";
  return fitted_file_text(what, failure.file, ": " + reason, width);
}

namespace {

std::vector<std::string> path_directories() {
  std::vector<std::string> directories;
  const char* path = std::getenv("PATH");
  if (path && *path) {
    const std::string value = path;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = value.find(':', start);
      directories.push_back(value.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return directories;
}

void add_data_directories(std::vector<std::string>& directories) {
  for (std::string& directory : platform::process().data_directories()) directories.push_back(std::move(directory));
}

std::string base_name(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Each name as given, then each directory with each name's base name, in
// order; the first that opens wins.
template <typename Open>
std::FILE* open_first(const std::vector<std::string>& names, const std::vector<std::string>& directories, Open open) {
  opened_path = names.empty() ? "" : names.front();
  open_failure = {opened_path, ENOENT};
  // Only the first failure of a file that is there is kept: it cannot be
  // read. (A folder along PATH that may not be searched hides no file.)
  const auto note_failure = [](const std::string& tried) {
    const int error = errno;
    struct stat info {};
    if (error == ENOENT || error == ENOTDIR || error == 0 || ::stat(tried.c_str(), &info) != 0) return;
    // Nothing may be saved over it either.
    note_unreadable({tried, error});
    if (open_failure.error == ENOENT) open_failure = {tried, error};
  };
  for (const std::string& name : names) {
    errno = 0;
    if (std::FILE* stream = open(name.c_str())) {
      opened_path = name;
      return stream;
    }
    note_failure(name);
  }
  for (const std::string& directory : directories) {
    for (const std::string& name : names) {
      const std::string base = base_name(name);
      if (base.empty()) continue;
      const std::string candidate = joined(directory, base);
      errno = 0;
      if (std::FILE* stream = open(candidate.c_str())) {
        opened_path = candidate;
        return stream;
      }
      note_failure(candidate);
    }
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> file_search_directories() {
  std::vector<std::string> directories = path_directories();
  add_data_directories(directories);
  return directories;
}

std::FILE* open_along_path(const char* name, const char* mode) {
  if (!name) {
    opened_path.clear();
    open_failure = {"", ENOENT};
    return nullptr;
  }
  return open_first({name}, file_search_directories(), [mode](const char* file) { return guarded_open(file, mode); });
}

std::FILE* open_plain_along_path(const char* name) {
  if (!name) {
    opened_path.clear();
    open_failure = {"", ENOENT};
    return nullptr;
  }
  return open_first({name}, file_search_directories(), guarded_open_plain);
}

std::vector<std::string> settings_search_directories() {
  std::vector<std::string> directories = path_directories();
  const std::string config = platform::process().config_directory();
  if (!config.empty()) directories.push_back(config);
  add_data_directories(directories);
  return directories;
}

std::FILE* open_settings_file(const std::vector<std::string>& names, const char* mode) {
  return open_first(names, settings_search_directories(),
                    [mode](const char* file) { return guarded_open(file, mode); });
}

std::string settings_save_name(const std::string& name, const std::string& found_at) {
  namespace fs = std::filesystem;
  if (!found_at.empty()) {
    std::error_code error;
    const fs::path where = fs::absolute(found_at, error).lexically_normal();
    if (error) return found_at;
    bool shipped = false;
    for (const std::string& directory : platform::process().data_directories()) {
      fs::path data = fs::absolute(directory, error).lexically_normal();
      if (!data.has_filename()) data = data.parent_path();  // a trailing "/"
      if (where.parent_path() == data) shipped = true;
    }
    if (!shipped) return where.string();
  }
  return joined(platform::process().config_directory(), base_name(name));
}

bool make_folder_for(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(file).parent_path();
  if (folder.empty()) return true;
  std::error_code error;
  if (fs::is_directory(folder, error)) return true;
  // Each folder made for the user's own files is the user's alone, the
  // parents made on the way too (~/.local/share as well as kesmo in it).
  fs::path made_so_far;
  for (const fs::path& part : folder) {
    made_so_far /= part;
    if (::mkdir(made_so_far.c_str(), 0700) == 0 || errno == EEXIST) continue;
    const int why = errno;
    if (fs::is_directory(made_so_far, error)) continue;
    // The save that follows fails for want of the folder: this is why.
    folder_failure = {file, why};
    return false;
  }
  if (fs::is_directory(folder, error)) return true;
  folder_failure = {file, ENOTDIR};
  return false;
}

const std::string& last_opened_path() { return opened_path; }

}  // namespace kesmo
