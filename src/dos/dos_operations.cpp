#include "dos/dos_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "base/break_state.h"
#include "base/guarded_open.h"
#include "base/idle.h"
#include "dos/file_selector.h"
#include "menus/again_buffer.h"
#include "menus/dialogs.h"
#include "menus/menu_system.h"
#include "menus/popups.h"
#include "platform/platform.h"
#include "screen/format.h"
#include "screen/keyboard.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "signal/tone.h"
#include "text/section_files.h"
#include "ui/attributed_text.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;

constexpr int DONE = 10;
constexpr int NOT_DONE = 0;

constexpr const char* NO_SUCH_FILE = " No such file! ";
constexpr const char* NO = " No. ";
constexpr const char* STOPPED = " Stopped.  No copy made. ";
constexpr const char* CANNOT_COPY = " Cannot copy. ";
constexpr const char* CANNOT_RENAME = " Cannot rename. ";
constexpr const char* CANNOT_SHELL = " I'm sorry, Dave.  I can't do that. ";

bool pending() { return read_break_state() != 0; }

// Which file the last copy failed on, and the system's reason (0: none).
FileFailure copy_failure;

int copy_failed(const char* file, int error) {
  copy_failure = {file, error};
  return 0;
}

void refuse(const char* message) {
  tweet_down_up();
  press_esc_popup(-1, message);
}

// Blanks and control characters off both ends. Names may hold any other
// byte here (UTF-8 above all), so the 7-bit trim of the string helpers
// would cut into them.
std::string trimmed(const char* text) {
  std::string out = text ? text : "";
  std::size_t first = 0;
  while (first < out.size() && static_cast<unsigned char>(out[first]) <= ' ') ++first;
  std::size_t last = out.size();
  while (last > first && static_cast<unsigned char>(out[last - 1]) <= ' ') --last;
  return out.substr(first, last - first);
}

// Both names lead to one file (the same name, a hard link, a symbolic link).
bool same_file(const char* a, const char* b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

struct CopyBuffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

// The size asked for, else the largest half of it the machine can spare.
CopyBuffer allocate_copy_buffer(std::size_t size) {
  CopyBuffer buffer;
  for (; size >= SMALLEST_COPY_BUFFER; size /= 2) {
    if (platform::memory().free_bytes() < size) continue;
    buffer.bytes.reset(new (std::nothrow) std::uint8_t[size]);
    if (buffer.bytes) {
      buffer.size = size;
      break;
    }
  }
  return buffer;
}

// The name as the copy box shows it: 0xFF would start a colour escape.
std::string shown(const char* name) {
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) == 0xFF) c = '?';
  return out;
}

// The rename of the file system, except that an existing file of the new
// name makes it fail as the PC's rename did, instead of being replaced.
bool rename_keeping_others(const char* from, const char* to) {
  if (!*to) return false;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system that cannot promise it: look first.
  std::error_code error;
  const fs::file_type there = fs::symlink_status(to, error).type();
  if (there != fs::file_type::not_found || (error && error != std::errc::no_such_file_or_directory)) return false;
  fs::rename(from, to, error);
  return !error;
}

// A fresh file beside `target`, so that the finished copy can be renamed
// over it. Its name is returned in `temp`.
std::FILE* open_copy_temp(const std::string& target, std::string& temp) {
  const std::string folder = fs::path(target).parent_path().string();
  const std::string prefix = (folder.empty() ? std::string() : folder + "/") + ".kesmo-copy-";
  static unsigned serial = 0;
  for (int tries = 0; tries < 100; ++tries) {
    temp = prefix + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    if (std::FILE* out = guarded_open(temp.c_str(), "wbx")) return out;
    if (errno != EEXIST || pending()) break;
  }
  temp.clear();
  return nullptr;
}

}  // namespace

int dos_command(const char* letters, const char* program) {
  switch (to_lower(letters ? static_cast<unsigned char>(letters[0]) : 0)) {
    case 'c': copy_command(); break;
    case 'd': directory_change(); break;
    case 'e': erase_command(); break;
    case 'o': os_shell(program); break;
    case 'r': rename_command(); break;
    default: return 0;
  }
  trim_again_buffer();
  return 0;
}

bool file_exists(const char* name) {
  errno = 0;
  std::FILE* stream = guarded_open(name, "r");
  const FileFailure failure{name, errno};
  const bool exists = stream && !pending();
  if (stream) std::fclose(stream);
  if (exists) return true;
  if (pending()) return false;
  // A file that is there but cannot be read is not a missing one.
  if (!stream && failure.error != 0 && is_unreadable(failure)) {
    tweet_down_up();
    press_esc_popup_text(failure_text("Cannot read", failure, POPUP_TEXT_LIMIT));
  } else {
    refuse(NO_SUCH_FILE);
  }
  return false;
}

int choose_existing_file(char* first, char* second, const char* title) {
  first[0] = '\0';
  while (select_name(NameKind::files, first, "*.*", true) && !pending()) {
    if (file_exists(first)) {
      second[0] = '\0';
      return input_dialog(-1, -1, 32, title, second, NAME_LENGTH, CHARS_ALL);
    }
    if (pending()) break;
  }
  return 0;
}

// There are no drives here, so the drive of the name is never made the
// current one, and a name ending in ":" is a directory name like any other.
int directory_change() {
  char name[NAME_LENGTH + 1] = "";
  if (!select_name(NameKind::directories, name, "*.*", true) || pending()) return NOT_DONE;
  const std::string directory = trimmed(name);
  std::error_code error;
  if (directory.empty())
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  else
    fs::current_path(directory, error);
  if (pending()) return NOT_DONE;
  if (error) {
    refuse(NO);
    return NOT_DONE;
  }
  return DONE;
}

int copy_file(const char* from, const char* to, std::size_t buffer_size) {
  copy_failure = {};
  CopyBuffer buffer = allocate_copy_buffer(buffer_size);
  if (!buffer.bytes) return copy_failed(from, ENOMEM);

  break_state(0);
  errno = 0;
  std::FILE* source = guarded_open(from, "rb");
  if (!source) return copy_failed(from, errno);
  if (same_file(from, to)) {
    std::fclose(source);
    return copy_failed(to, 0);
  }
  // A plain file (or none yet) is written beside itself and replaced only
  // when the whole copy is on the disk: a failed or killed copy leaves it
  // as it was. A device or pipe is written to directly: there is nothing
  // in it to lose.
  const std::string final_name = followed_links(to);
  struct stat old {};
  const bool old_exists = stat(final_name.c_str(), &old) == 0;
  const bool in_place = old_exists && !S_ISREG(old.st_mode);
  std::string temp;
  errno = 0;
  std::FILE* target = in_place ? guarded_open(final_name.c_str(), "wb") : open_copy_temp(final_name, temp);
  if (!target) {
    copy_failed(to, errno);
    std::fclose(source);
    return 0;
  }
  if (old_exists && !in_place) fchmod(fileno(target), old.st_mode & 07777);

  int result = -1;
  for (;;) {
    if (pending()) break;
    const std::size_t got = std::fread(buffer.bytes.get(), 1, buffer.size, source);
    if (pending()) break;
    if (got == 0) {
      // The end of the source, or a read that failed: never the same.
      const bool read_failed = std::ferror(source) != 0;
      const int read_error = errno;
      const bool source_closed = std::fclose(source) == 0;
      source = nullptr;
      if (read_failed || !source_closed) {
        copy_failed(from, read_failed ? read_error : errno);
        result = pending() ? -1 : 0;
        break;
      }
      const bool target_written = std::fflush(target) == 0 && (in_place || ::fsync(fileno(target)) == 0);
      if (!target_written) copy_failed(to, errno);
      const bool target_closed = std::fclose(target) == 0;
      if (!target_closed && target_written) copy_failed(to, errno);
      target = nullptr;
      result = pending() ? -1 : target_written && target_closed ? 1 : 0;
      break;
    }
    const std::size_t put = std::fwrite(buffer.bytes.get(), 1, got, target);
    if (pending()) break;
    if (put < got) {  // the disk is full
      result = copy_failed(to, errno);
      break;
    }
    // Let the machine look at the keyboard and its breaks, without waiting.
    wake_now();
    idle();
  }
  if (source) std::fclose(source);
  if (target) std::fclose(target);
  if (in_place) return result;
  if (result == 1 && std::rename(temp.c_str(), final_name.c_str()) != 0) result = copy_failed(to, errno);
  if (result != 1) ::unlink(temp.c_str());
  return result;
}

int copy_command() {
  char from[NAME_LENGTH + 1] = "";
  char to[NAME_LENGTH + 1] = "";
  if (choose_existing_file(from, to, " To what name: ") != KEY_ENTER) return NOT_DONE;
  const std::string target = trimmed(to);

  std::string from_line, to_line;
  string_printf(from_line, "From %s", shown(from).c_str());
  string_printf(to_line, "To   %s", shown(target.c_str()).c_str());
  const int longer = static_cast<int>(std::max(from_line.size(), to_line.size()));
  const int width = std::max(longer, 15) + 3;
  const int left = (SCREEN_COLUMNS - width) / 2;
  const char* const lines[] = {from_line.c_str(), to_line.c_str(), nullptr};
  const std::uint8_t base = menu_role_base();
  SaveBuffer box = open_text_box(left, 11, left + width, 14, lines, " Copying ... ", base,
                                 static_cast<std::uint8_t>(base + ROLE_CHOICES));
  refresh_screen();

  const int result = copy_file(from, target.c_str(), COPY_BUFFER_SIZE);
  close_box(left, 11, left + width, 14, std::move(box));

  // An abort has been answered in its own box already. A break is answered
  // here, whatever closing the box did with it: the user learns that the
  // partial copy is gone.
  if (read_break_state() & static_cast<std::uint16_t>(~BREAK_REQUESTED)) return NOT_DONE;
  if (result == 1) return DONE;
  if (result == -1) {
    break_state(BREAK_CLEAR | BREAK_REQUESTED);
    refuse(STOPPED);
  } else if (copy_failure.error > 0) {
    // Which file, and why.
    tweet_down_up();
    press_esc_popup_text(failure_text(trimmed(CANNOT_COPY).c_str(), copy_failure, POPUP_TEXT_LIMIT));
  } else {
    refuse(CANNOT_COPY);
  }
  return NOT_DONE;
}

// At once: the name chosen is the confirmation. Only that name goes, never
// a directory, and a symbolic link goes without what it points to.
int erase_command() {
  char name[NAME_LENGTH + 1] = "";
  if (!select_name(NameKind::files, name, "*.*", true) || pending()) return NOT_DONE;
  std::error_code error;
  const fs::file_type type = fs::symlink_status(name, error).type();
  bool erased = false;
  if (!error && type != fs::file_type::not_found && type != fs::file_type::directory)
    erased = fs::remove(name, error) && !error;
  if (pending()) return NOT_DONE;
  if (erased) return DONE;
  refuse(NO);
  return NOT_DONE;
}

int rename_command() {
  char old_name[NAME_LENGTH + 1] = "";
  char new_name[NAME_LENGTH + 1] = "";
  if (choose_existing_file(old_name, new_name, " New name: ") != KEY_ENTER) return NOT_DONE;
  const std::string target = trimmed(new_name);
  bool renamed = false;
  if (drive_letter(old_name) == drive_letter(target.c_str()))
    renamed = rename_keeping_others(old_name, target.c_str());
  if (pending()) return NOT_DONE;
  if (renamed) return DONE;
  refuse(CANNOT_RENAME);
  return NOT_DONE;
}

// The user's own shell (the platform finds it: $SHELL, else /bin/sh),
// interactive, started without a command line of ours.
int os_shell(const char* program) {
  std::unique_ptr<ScreenSnapshot> before = save_screen_state();

  set_write_step(1);
  set_attribute(14);
  clear_screen();
  set_border_colour(0);
  set_intensity_setting('h');
  attach_cursor();
  show_cursor();
  set_position(0, 0);
  if (program && *program)
    screen_printf("Please type EXIT to return to %s . . . .", program);
  else
    screen_printf("Please type EXIT to return . . .");

  const bool blanking = current_blank_during_copy() != 0;
  set_blank_during_copy(0);
  refresh_screen();

  break_state(0);
  // The exit status is that of the last command typed in the shell, the
  // user's business: only a shell that could not be started is a failure.
  const int status = platform::shell().run("", "");

  if (blanking) set_blank_during_copy(1);
  restore_screen_state(std::move(before));

  if (pending()) return NOT_DONE;
  if (status >= 0) return DONE;
  press_esc_popup(-1, CANNOT_SHELL);
  return NOT_DONE;
}

}  // namespace kesmo
