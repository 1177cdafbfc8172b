#include "settings/keying_file.h"

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "base/guarded_open.h"
#include "base/settings_changed.h"
#include "menus/popups.h"
#include "morse/paddles.h"
#include "platform/platform.h"
#include "screen/format.h"
#include "settings/settings_load.h"
#include "signal/lines.h"
#include "text/section_files.h"
#include "ui/status_row.h"

namespace kesmo {
namespace {

struct Entry {
  const char* name;
  const char* letters;
  int (*setting)(int);  // answers the letter for -1, stores any other
};

constexpr Entry SETTINGS[] = {
    {"keyer", KEYER_MODES, keyer_mode_setting},
    {"paddles", PADDLE_SOURCES, paddle_source_setting},
    {"swap", "yn", paddle_swap_setting},
    {"lines", KEYED_LINES, keyed_lines_setting},
};
constexpr std::size_t SETTING_COUNT = sizeof SETTINGS / sizeof SETTINGS[0];

constexpr std::size_t LINE_LIMIT = 80;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One "name=value" line into its parts; false when there is no "=".
bool split(std::string_view line, std::string_view& name, std::string_view& value) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  name = trimmed(line.substr(0, equals));
  value = trimmed(line.substr(equals + 1));
  return true;
}

}  // namespace

std::string keying_file_path() {
  const std::string folder = platform::process().config_directory();
  if (folder.empty()) return KEYING_FILE;
  return (std::filesystem::path(folder) / KEYING_FILE).string();
}

void write_keying_settings(std::FILE* out) {
  stream_printf(out, "; Kesmo keying settings\r\n");
  stream_printf(out, "version=%d\r\n", KEYING_FILE_VERSION);
  for (const Entry& e : SETTINGS) {
    const char letter[2] = {static_cast<char>(e.setting(-1)), 0};
    stream_printf(out, "%s=%s\r\n", e.name, letter);
  }
}

KeyingSettingsRead read_keying_settings(bool& ok, std::FILE* in) {
  KeyingSettingsRead read;
  read.letters.assign(SETTING_COUNT, '\0');
  bool version_seen = false;
  // The readers take the end of the file for a fault; here it is where the
  // last line ends, so they get a flag of their own.
  bool more = true;
  while (ok && more) {
    bool reading = true;
    std::string line;
    more = read_rest_of_line(reading, in, &line, LINE_LIMIT);
    if (line.size() >= LINE_LIMIT) ok = false;  // too long to be one of ours
    const std::string_view text = trimmed(line);
    std::string_view name, value;
    if (!ok || text.empty() || text.front() == ';') continue;
    if (!split(text, name, value)) {
      ok = false;
    } else if (!version_seen) {
      version_seen = name == "version" && value == "1";
      ok = version_seen;
    } else {
      std::size_t i = 0;
      while (i < SETTING_COUNT && name != SETTINGS[i].name) ++i;
      const bool known = i < SETTING_COUNT && value.size() == 1 && read.letters[i] == '\0' &&
                         std::string_view(SETTINGS[i].letters).find(value[0]) != std::string_view::npos;
      if (known)
        read.letters[i] = value[0];
      else
        ok = false;
    }
  }
  if (!version_seen || std::ferror(in)) ok = false;
  return read;
}

void apply_read_keying_settings(const KeyingSettingsRead& read) {
  for (std::size_t i = 0; i < SETTING_COUNT && i < read.letters.size(); ++i)
    if (read.letters[i] != '\0') SETTINGS[i].setting(read.letters[i]);
}

bool load_keying_settings() {
  KeyingSettingsRead read;
  const SettingsLoad load = load_settings_file(keying_file_path(), "Bad keying settings file:", [&read](std::FILE* in) {
    bool ok = true;
    read = read_keying_settings(ok, in);
    return ok;
  });
  if (load != SettingsLoad::Read) return load == SettingsLoad::Missing;
  const bool was_changed = settings_changed();
  apply_read_keying_settings(read);
  set_settings_changed(was_changed);
  clear_paddle_settings_changed();
  clear_keyed_lines_changed();
  return true;
}

bool save_keying_settings() {
  if (!paddle_settings_changed() && !keyed_lines_changed()) return true;
  const std::string path = keying_file_path();
  make_folder_for(path);
  std::FILE* out = create_temp_file(path.c_str());
  if (!out) return false;
  show_message("Saving keying settings: %s", path.c_str());
  write_keying_settings(out);
  const bool saved = commit_temp_file(out, path.c_str(), true);
  restore_legend();
  if (saved) {
    clear_paddle_settings_changed();
    clear_keyed_lines_changed();
  }
  return saved;
}

}  // namespace kesmo
