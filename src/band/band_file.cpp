#include "band/band_file.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <vector>

#include "band/band_settings.h"
#include "base/guarded_open.h"
#include "menus/popups.h"
#include "platform/platform.h"
#include "screen/format.h"
#include "text/section_files.h"
#include "ui/status_row.h"

namespace kesmo::band {
namespace {

constexpr std::size_t LINE_LIMIT = 80;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool whole_number(std::string_view text, int& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string band_file_path() {
  const std::string folder = platform::process().config_directory();
  if (folder.empty()) return BAND_FILE;
  return (std::filesystem::path(folder) / BAND_FILE).string();
}

void write_band_settings(std::FILE* out) {
  stream_printf(out, "; Kesmo band conditions\r\n");
  stream_printf(out, "version=1\r\n");
  for (const SettingInfo& i : setting_table()) stream_printf(out, "%s=%d\r\n", i.name, value(i.setting));
}

bool read_band_settings(std::FILE* in) {
  const std::span<const SettingInfo> table = setting_table();
  std::vector<int> read(table.size());
  std::vector<bool> seen(table.size(), false);
  bool ok = true, version_seen = false, more = true;
  while (ok && more) {
    bool reading = true;
    std::string line;
    more = read_rest_of_line(reading, in, &line, LINE_LIMIT);
    if (line.size() >= LINE_LIMIT) ok = false;
    const std::string_view text = trimmed(line);
    if (!ok || text.empty() || text.front() == ';') continue;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      ok = false;
      continue;
    }
    const std::string_view name = trimmed(text.substr(0, equals));
    const std::string_view number = trimmed(text.substr(equals + 1));
    if (!version_seen) {
      version_seen = name == "version" && number == "1";
      ok = version_seen;
      continue;
    }
    std::size_t i = 0;
    while (i < table.size() && name != table[i].name) ++i;
    int v = 0;
    if (i == table.size() || seen[i] || !whole_number(number, v)) {
      ok = false;
      continue;
    }
    ok = allowed(table[i].setting, v);
    read[i] = v;
    seen[i] = true;
  }
  if (!version_seen || std::ferror(in)) ok = false;
  if (!ok) return false;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (seen[i]) set_value(table[i].setting, read[i]);
  return true;
}

bool load_band_settings() {
  const std::string path = band_file_path();
  errno = 0;
  std::FILE* in = guarded_open_plain(path.c_str());
  const auto unreadable = [&path](int error) {
    const FileFailure failure{path, error};
    note_unreadable(failure);
    press_esc_popup_text(failure_text("Cannot read", failure, POPUP_TEXT_LIMIT));
    return false;
  };
  if (!in) return errno == 0 || errno == ENOENT || errno == ENOTDIR ? true : unreadable(errno);
  bool ok = !file_too_large(in, SETTINGS_FILE_LIMIT);
  // Read into the settings only when all of it is right.
  if (ok) ok = read_band_settings(in);
  const bool read_error = std::ferror(in) != 0;
  const int error = errno;
  if (std::fclose(in) != 0) ok = false;
  if (read_error) return unreadable(error ? error : EIO);
  if (!ok) {
    const std::string kept = set_aside_damaged(path);
    press_esc_popup_text(damaged_text("Bad band conditions file:", path, kept, POPUP_TEXT_LIMIT));
    return false;
  }
  clear_settings_changed();
  return true;
}

bool save_band_settings() {
  if (!settings_changed()) return true;
  const std::string path = band_file_path();
  make_folder_for(path);
  std::FILE* out = create_temp_file(path.c_str());
  if (!out) return false;
  show_message("Saving band conditions: %s", path.c_str());
  write_band_settings(out);
  const bool saved = commit_temp_file(out, path.c_str(), true);
  restore_legend();
  if (saved) clear_settings_changed();
  return saved;
}

}  // namespace kesmo::band
