/*
 * Writes the settings table as text and reads it back in two stages. parse only collects values
 * into vectors that run parallel to the table; apply_read stores them once the whole stream has
 * proved right, so a damaged file changes no setting. The load and save functions add the file
 * handling and keep the changed flag in step with the disk.
 */
#include "band/band_file.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "band/band_settings.h"
#include "screen/format.h"
#include "settings/settings_file.h"
#include "text/section_files.h"

namespace kesmo::band {
namespace {

constexpr std::size_t LINE_LIMIT = 80;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The number must fill the text: "12 dB" or an overflowing value is refused, and so is an empty
// one.
bool whole_number(std::string_view text, int& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string band_file_path() { return settings_file_path(BAND_FILE); }

void write_band_settings(std::FILE* out) {
  stream_printf(out, "; Kesmo band conditions\r\n");
  stream_printf(out, "version=1\r\n");
  for (const SettingInfo& i : setting_table()) stream_printf(out, "%s=%d\r\n", i.name, value(i.setting));
}

namespace {

// The file's values by table entry, -1 where it has none; false when it
// is damaged.
bool parse(std::FILE* in, std::vector<int>& read, std::vector<bool>& seen) {
  const std::span<const SettingInfo> table = setting_table();
  read.assign(table.size(), 0);
  seen.assign(table.size(), false);
  bool ok = true, version_seen = false, more = true;
  while (ok && more) {
    bool reading = true;
    std::string line;
    more = read_rest_of_line(reading, in, &line, LINE_LIMIT);
    // Measured before trimming, so blanks and comments count towards the limit too.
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
    // The first line that is neither blank nor a comment must be the version; a file without one,
    // even an empty file, is refused at the end.
    if (!version_seen) {
      version_seen = name == "version" && number == "1";
      ok = version_seen;
      continue;
    }
    std::size_t i = 0;
    while (i < table.size() && name != table[i].name) ++i;
    int v = 0;
    // An index at the table's end means an unknown name; that test must come first, as seen[i]
    // would otherwise be read out of bounds.
    if (i == table.size() || seen[i] || !whole_number(number, v)) {
      ok = false;
      continue;
    }
    ok = allowed(table[i].setting, v);
    read[i] = v;
    seen[i] = true;
  }
  // A read error can look like the end of the file, so the stream is asked before the values count
  // as complete.
  return ok && version_seen && !std::ferror(in);
}

void apply_read(const std::vector<int>& read, const std::vector<bool>& seen) {
  const std::span<const SettingInfo> table = setting_table();
  for (std::size_t i = 0; i < table.size() && i < seen.size(); ++i)
    if (seen[i]) set_value(table[i].setting, read[i]);
}

}  // namespace

bool read_band_settings(std::FILE* in) {
  std::vector<int> read;
  std::vector<bool> seen;
  if (!parse(in, read, seen)) return false;
  apply_read(read, seen);
  return true;
}

bool load_band_settings() {
  std::vector<int> read;
  std::vector<bool> seen;
  const SettingsFileRead result = load_settings_file(band_file_path(), "Bad band conditions file:",
                                                     [&](std::FILE* in) { return parse(in, read, seen); });
  // A missing file is no failure: the settings keep their values.
  if (result != SettingsFileRead::Read) return result == SettingsFileRead::Absent;
  apply_read(read, seen);
  // set_value marks each differing value as a change, but these now match the file, so the next
  // save has nothing to write.
  clear_settings_changed();
  return true;
}

bool save_band_settings() {
  if (!settings_changed()) return true;
  if (!save_settings_file(band_file_path(), "band conditions", write_band_settings)) return false;
  clear_settings_changed();
  return true;
}

}  // namespace kesmo::band
