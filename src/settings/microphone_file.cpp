/*
 * Four microphone settings are kept as text lines and moved between the file and the running
 * program. Loading parses into a MicrophoneSettingsRead first and applies it only once the whole
 * file has been accepted, so a bad line leaves the running settings alone. Saving is skipped when
 * nothing differs, which takes two tests: the microphone's own changed mark, and the keying state
 * compared with microphone_keying_saved. Both are brought up to date after a successful load or
 * save.
 */
#include "settings/microphone_file.h"

#include <cerrno>
#include <charconv>
#include <string_view>

#include "base/guarded_open.h"
#include "base/settings_changed.h"
#include "hearing/microphone.h"
#include "menus/popups.h"
#include "screen/format.h"
#include "settings/settings_file.h"
#include "signal/lines.h"
#include "text/section_files.h"
#include "ui/status_row.h"

namespace kesmo {
namespace {

// A line of 200 characters or more is refused. The longest source line written fits: "source=" and
// a name of 160 make 167.
constexpr std::size_t LINE_LIMIT = 200;
// The keying line as the file last held it: its letter lives in lines,
// which marks only KESMO.CFG's changes.
bool microphone_keying_saved = false;
// A source name the server could give: no control characters.
constexpr std::size_t SOURCE_LIMIT = 160;

// Removes spaces only, so a tab stays and spoils the name or value. The result points into the
// caller's string, which must outlive it.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// In this and the next two parsers a value already present in `into` means the line came twice,
// and the file is refused. Capital letters are refused as well.
bool yes_no(std::string_view value, std::optional<char>& into) {
  if (into || value.size() != 1 || (value[0] != 'y' && value[0] != 'n')) return false;
  into = value[0];
  return true;
}

// The number must fill the whole value: "600" is taken, while "600Hz" stops early and an empty
// value or an overflow gives an error.
bool pitch_of(std::string_view value, std::optional<int>& into) {
  int hz = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hz);
  if (into || error != std::errc() || end != value.data() + value.size()) return false;
  if (hz != 0 && (hz < HEARING_LOWEST_PITCH || hz > HEARING_HIGHEST_PITCH)) return false;
  into = hz;
  return true;
}

bool source_of(std::string_view value, std::optional<std::string>& into) {
  if (into || value.size() > SOURCE_LIMIT) return false;
  // Without the cast, bytes above 127 would be negative where char is signed, and non-ASCII names
  // would be refused as control characters.
  for (const char c : value)
    if (static_cast<unsigned char>(c) < ' ' || c == 127) return false;
  into = std::string(value);
  return true;
}

}  // namespace

std::string microphone_file_path() { return settings_file_path(MICROPHONE_FILE); }

void write_microphone_settings(std::FILE* out) {
  stream_printf(out, "; Kesmo microphone settings\r\n");
  stream_printf(out, "version=1\r\n");
  stream_printf(out, "keying=%c\r\n", keying_by_sound() ? 'y' : 'n');
  stream_printf(out, "source=%s\r\n", microphone_source().c_str());
  stream_printf(out, "pitch=%d\r\n", microphone_pitch());
  stream_printf(out, "sidetone=%c\r\n", static_cast<char>(microphone_sidetone_setting(-1)));
}

MicrophoneSettingsRead read_microphone_settings(bool& ok, std::FILE* in) {
  MicrophoneSettingsRead read;
  bool version_seen = false;
  bool more = true;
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
    // Only the first equals sign splits the line, so "source=a=b" gives the name "a=b".
    const std::string_view name = trimmed(text.substr(0, equals)), value = trimmed(text.substr(equals + 1));
    if (!version_seen) {
      // The first line that is neither blank nor a comment must be the version. A second version
      // line falls through to the last branch and is refused.
      ok = version_seen = name == "version" && value == "1";
    } else if (name == "keying") {
      ok = yes_no(value, read.keying);
    } else if (name == "sidetone") {
      ok = yes_no(value, read.sidetone);
    } else if (name == "pitch") {
      ok = pitch_of(value, read.pitch);
    } else if (name == "source") {
      ok = source_of(value, read.source);
    } else {
      ok = false;
    }
  }
  // A file that is empty or holds only comments fails here for want of a version.
  if (!version_seen || std::ferror(in)) ok = false;
  return read;
}

void apply_read_microphone_settings(const MicrophoneSettingsRead& read) {
  if (read.keying) keying_by_sound_setting(*read.keying);
  if (read.sidetone) microphone_sidetone_setting(*read.sidetone);
  if (read.source) set_microphone_source(*read.source);
  if (read.pitch) set_microphone_pitch(*read.pitch);
}

bool load_microphone_settings() {
  MicrophoneSettingsRead read;
  const SettingsFileRead load =
      load_settings_file(microphone_file_path(), "Bad microphone settings file:", [&read](std::FILE* in) {
        bool ok = true;
        read = read_microphone_settings(ok, in);
        return ok;
      });
  if (load != SettingsFileRead::Read) return load == SettingsFileRead::Absent;
  const bool was_changed = settings_changed();
  apply_read_microphone_settings(read);
  set_settings_changed(was_changed);
  clear_microphone_settings_changed();
  // Read back after applying, since the file may have left the keying line out.
  microphone_keying_saved = keying_by_sound();
  return true;
}

bool save_microphone_settings() {
  if (!microphone_settings_changed() && keying_by_sound() == microphone_keying_saved) return true;
  const bool saved = save_settings_file(microphone_file_path(), "microphone settings", write_microphone_settings);
  // After a failed save the marks stay, so the next call tries again.
  if (saved) {
    clear_microphone_settings_changed();
    microphone_keying_saved = keying_by_sound();
  }
  return saved;
}

}  // namespace kesmo
