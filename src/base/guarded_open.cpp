/*
 * Opens files with the break state tested before and after, so a break during the open closes the
 * file again.
 */
#include "base/guarded_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/break_state.h"

namespace kesmo {

std::FILE* guarded_open(const char* name, const char* mode) {
  if (!name || !mode || read_break_state() != 0) return nullptr;
  std::FILE* stream = std::fopen(name, mode);
  if (!stream) return nullptr;
  struct stat info {};
  // fopen can open a directory for reading, so the open stream itself is asked what it is.
  const bool is_directory = fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode);
  if (is_directory || read_break_state() != 0) {
    std::fclose(stream);
    // Set after fclose, which may change errno.
    if (is_directory) errno = EISDIR;
    return nullptr;
  }
  return stream;
}

std::FILE* guarded_open_plain(const char* name) {
  if (!name || read_break_state() != 0) return nullptr;
  // O_NONBLOCK lets a pipe without a writer open at once, so that fstat can then refuse it.
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || read_break_state() != 0) {
    const bool plain = S_ISREG(info.st_mode);
    ::close(fd);
    if (!plain) errno = S_ISDIR(info.st_mode) ? EISDIR : ENOTSUP;
    return nullptr;
  }
  // Reads of a plain file never wait anyway; the stream gets ordinary flags.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* stream = ::fdopen(fd, "rb");
  // A failed fdopen leaves the descriptor open and still ours.
  if (!stream) ::close(fd);
  return stream;
}

char drive_letter(const char*) { return 0; }

}  // namespace kesmo
