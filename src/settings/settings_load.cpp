#include "settings/settings_load.h"

#include <cerrno>

#include "base/guarded_open.h"
#include "menus/popups.h"
#include "text/section_files.h"

namespace kesmo {

SettingsLoad load_settings_file(const std::string& path, const char* damaged_what,
                                const std::function<bool(std::FILE*)>& read) {
  errno = 0;
  std::FILE* in = guarded_open_plain(path.c_str());
  // There but not readable: said so, and never saved over.
  const auto unreadable = [&path](int error) {
    const FileFailure failure{path, error};
    note_unreadable(failure);
    press_esc_popup_text(failure_text("Cannot read", failure, POPUP_TEXT_LIMIT));
    return SettingsLoad::Refused;
  };
  // ENOTDIR: a file stands where a folder of the path goes; no file here.
  if (!in) return errno == 0 || errno == ENOENT || errno == ENOTDIR ? SettingsLoad::Missing : unreadable(errno);
  bool ok = !file_too_large(in, SETTINGS_FILE_LIMIT) && read(in);
  const bool read_error = std::ferror(in) != 0;
  const int error = errno;
  if (std::fclose(in) != 0) ok = false;
  if (read_error) return unreadable(error ? error : EIO);
  if (!ok) {
    // Set aside, so that no save takes the learner's settings with it.
    const std::string kept = set_aside_damaged(path);
    press_esc_popup_text(damaged_text(damaged_what, path, kept, POPUP_TEXT_LIMIT));
    return SettingsLoad::Refused;
  }
  return SettingsLoad::Read;
}

}  // namespace kesmo
