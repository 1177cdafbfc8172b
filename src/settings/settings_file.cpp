/*
 * Opens, checks and replaces small settings files, while callers supply the functions that parse
 * or write the contents. Loading sorts its outcome into absent, read or refused, and a refusal is
 * shown in a pop-up before returning. Saving writes a temporary file and then commits it to the
 * real path.
 */
#include "settings/settings_file.h"

#include <cerrno>
#include <filesystem>

#include "base/guarded_open.h"
#include "menus/popups.h"
#include "platform/platform.h"
#include "screen/format.h"
#include "text/section_files.h"
#include "ui/status_row.h"

namespace kesmo {

std::string settings_file_path(const char* name) {
  const std::string folder = platform::process().config_directory();
  if (folder.empty()) return name;
  return (std::filesystem::path(folder) / name).string();
}

SettingsFileRead load_settings_file(const std::string& path, const char* damaged_title,
                                    const std::function<bool(std::FILE*)>& read) {
  // Cleared so that an old error is not taken for this one; a failed open that leaves it 0 counts
  // as absent.
  errno = 0;
  std::FILE* in = guarded_open_plain(path.c_str());
  // There but not readable: said so, and never saved over.
  const auto unreadable = [&path](int error) {
    const FileFailure failure{path, error};
    note_unreadable(failure);
    press_esc_popup_text(failure_text("Cannot read", failure, POPUP_TEXT_LIMIT));
    return SettingsFileRead::Refused;
  };
  // ENOTDIR: a file stands where a folder of the path goes; no file here.
  if (!in) return errno == 0 || errno == ENOENT || errno == ENOTDIR ? SettingsFileRead::Absent : unreadable(errno);
  bool ok = !file_too_large(in, SETTINGS_FILE_LIMIT);
  if (ok) ok = read(in);
  // The stream's error state and errno must be taken before fclose, which ends the stream and may
  // change errno.
  const bool read_error = std::ferror(in) != 0;
  const int error = errno;
  if (std::fclose(in) != 0) ok = false;
  // Tested before `ok`, so a file that failed while being read is not set aside as damaged.
  if (read_error) return unreadable(error ? error : EIO);
  if (!ok) {
    // Set aside, so that no save takes the learner's settings with it.
    const std::string kept = set_aside_damaged(path);
    press_esc_popup_text(damaged_text(damaged_title, path, kept, POPUP_TEXT_LIMIT));
    return SettingsFileRead::Refused;
  }
  return SettingsFileRead::Read;
}

bool save_settings_file(const std::string& path, const char* what, const std::function<void(std::FILE*)>& write) {
  make_folder_for(path);
  std::FILE* out = create_temp_file(path.c_str());
  if (!out) return false;
  const std::string format = std::string("Saving ") + what + ": %s";
  show_message(format.c_str(), path.c_str());
  write(out);
  const bool saved = commit_temp_file(out, path.c_str(), true);
  restore_legend();
  return saved;
}

}  // namespace kesmo
