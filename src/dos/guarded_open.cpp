/*
 * Opens a stdio stream only while no break is pending; a directory or a break noticed after the
 * open closes the stream again and yields null.
 */
#include "dos/guarded_open.h"

#include <sys/stat.h>

#include <cerrno>

#include "dos/break_state.h"

namespace kesmo {

std::FILE* guarded_open(const char* name, const char* mode) {
  if (!name || !mode || read_break_state() != 0) return nullptr;
  std::FILE* stream = std::fopen(name, mode);
  if (!stream) return nullptr;
  struct stat info {};
  const bool is_directory = fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode);
  if (is_directory || read_break_state() != 0) {
    std::fclose(stream);
    // Set after fclose, which may change errno itself.
    if (is_directory) errno = EISDIR;
    return nullptr;
  }
  return stream;
}

char drive_letter(const char*) { return 0; }

}  // namespace kesmo
