/*
 * Loads and saves a file through a read or write function supplied by the caller, and tells apart
 * a file that is missing, one that cannot be read and one whose content is refused.
 */
#include "learn/own_files.h"

#include <cerrno>
#include <filesystem>

#include "base/guarded_open.h"
#include "menus/popups.h"
#include "text/section_files.h"

namespace kesmo {
namespace {

void report_unreadable(const std::string& path, int error) {
  const FileFailure failure{path, error};
  note_unreadable(failure);
  press_esc_popup_text(failure_text("Cannot read", failure, POPUP_TEXT_LIMIT));
}

}  // namespace

std::string own_file_path(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  return (std::filesystem::path(folder) / name).string();
}

bool load_own_file(const std::string& path, bool (*read)(std::FILE*), long limit, const char* bad_title) {
  // Cleared first, so that an old error is not taken for the reason this open failed.
  errno = 0;
  std::FILE* in = guarded_open_plain(path.c_str());
  if (!in) {
    // ENOTDIR: a file stands where a folder of the path goes; no file here.
    if (errno != 0 && errno != ENOENT && errno != ENOTDIR) report_unreadable(path, errno);
    return false;
  }
  // The size test comes first, so an oversized file never reaches the caller's reader.
  const bool ok = !file_too_large(in, limit) && read(in);
  const bool read_error = std::ferror(in) != 0;
  // Noted before fclose, which may change errno.
  const int error = errno;
  std::fclose(in);
  if (read_error) {
    report_unreadable(path, error ? error : EIO);
  } else if (!ok) {
    // Set aside, so that no save takes the learner's record with it.
    const std::string kept = set_aside_damaged(path);
    press_esc_popup_text(damaged_text(bad_title, path, kept, POPUP_TEXT_LIMIT));
  }
  // True also after a read error or damage: it tells that the file was opened, not that it was
  // applied.
  return true;
}

bool save_own_file(const std::string& path, void (*write)(std::FILE*)) {
  make_folder_for(path);
  std::FILE* out = create_temp_file(path.c_str());
  if (!out) return false;
  write(out);
  return commit_temp_file(out, path.c_str(), true);
}

}  // namespace kesmo
