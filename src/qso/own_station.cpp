/*
 * Holds the learner's callsign, name, QTH and show-text choice in one shared record and moves it
 * to and from a small text file. ensure_own_station ties the parts together: it loads the file
 * once per run and turns to the dialogs if no call is known after that. Typed text is upper-cased
 * and checked before it reaches the record, and a file must pass the same check. Saving writes a
 * temporary file and then commits it to the real path.
 */
#include "qso/own_station.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/guarded_open.h"
#include "menus/dialogs.h"
#include "menus/popups.h"
#include "platform/platform.h"
#include "screen/format.h"
#include "qso/heard_text.h"
#include "text/section_files.h"

namespace kesmo {
namespace {

constexpr const char* TITLE = "Kesmo own station";
constexpr int VERSION = 2;  // 1 had no line for showing the stations' text

struct State {
  OwnStation station;
  bool show_text = false;
  bool loaded = false;  // the file was read (or saved) this run
};
State state;

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool valid(const OwnStation& s) {
  return callsign_shape(s.call) && s.call.size() <= OWN_CALL_LIMIT && keyable_word(s.name, OWN_NAME_LIMIT) &&
         keyable_word(s.qth, OWN_NAME_LIMIT);
}

}  // namespace

std::string own_station_path() {
  const std::string folder = platform::process().config_directory();
  if (folder.empty()) return OWN_STATION_FILE;
  return (std::filesystem::path(folder) / OWN_STATION_FILE).string();
}

bool keyable_word(const std::string& word, std::size_t limit) {
  if (word.empty() || word.size() > limit) return false;
  for (const char c : word)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) return false;
  return true;
}

bool own_station_known() { return !state.station.call.empty(); }
const OwnStation& own_station() { return state.station; }

// Upper-cases a copy before the check, because keyable_word refuses lower case: "hans" is stored
// as HANS. Only memory changes here; the caller saves.
bool set_own_station(const OwnStation& station) {
  const OwnStation s{upper(station.call), upper(station.name), upper(station.qth)};
  if (!valid(s)) return false;
  state.station = s;
  return true;
}

bool contacts_show_text() { return state.show_text; }

bool set_contacts_show_text(bool show) {
  state.show_text = show;
  return save_own_station();
}

void write_own_station(std::FILE* out, const OwnStation& s, bool show_text) {
  // Six CRLF lines, in the order read_own_station takes them. Another line needs a higher VERSION
  // and a reader that still accepts files without it.
  stream_printf(out, "%s\r\n%d\r\n%s\r\n%s\r\n%s\r\n%d\r\n", TITLE, VERSION, s.call.c_str(), s.name.c_str(),
                s.qth.c_str(), show_text ? 1 : 0);
}

bool read_own_station(std::FILE* in, OwnStation& station, bool* show_text) {
  bool ok = true;
  expect_line(ok, in, TITLE);
  const int version = read_number(ok, in, 1, VERSION);
  skip_blanks(ok, in);
  // Filled apart from the caller's station, which stays untouched unless the whole record passes.
  OwnStation s;
  s.call = read_line(ok, in, OWN_CALL_LIMIT + 1);
  s.name = read_line(ok, in, OWN_NAME_LIMIT + 1);
  s.qth = read_line(ok, in, OWN_NAME_LIMIT + 1);
  // The version test comes first, so a version 1 file, which ends after the QTH, is not asked for
  // a sixth line.
  const bool show = version >= 2 && read_number(ok, in, 0, 1) == 1;
  if (!ok || !valid(s)) return false;
  station = s;
  if (show_text) *show_text = show;
  return true;
}

void load_own_station() {
  const std::string path = own_station_path();
  // Cleared so that an error left by earlier work is not reported as a failure of this open.
  errno = 0;
  std::FILE* in = guarded_open_plain(path.c_str());
  if (!in) {
    if (errno != 0 && errno != ENOENT && errno != ENOTDIR) {
      const FileFailure failure{path, errno};
      note_unreadable(failure);
      press_esc_popup_text(failure_text("Cannot read", failure, POPUP_TEXT_LIMIT));
    }
    return;
  }
  OwnStation read;
  bool show = false;
  // The size is tested first, so an oversized file counts as damaged without being parsed.
  const bool ok = !file_too_large(in, SETTINGS_FILE_LIMIT) && read_own_station(in, read, &show);
  std::fclose(in);
  if (ok) {
    state.station = read;
    state.show_text = show;
    state.loaded = true;
    return;
  }
  const std::string kept = set_aside_damaged(path);
  press_esc_popup_text(damaged_text("Bad station file:", path, kept, POPUP_TEXT_LIMIT));
}

bool save_own_station() {
  const std::string path = own_station_path();
  make_folder_for(path);
  std::FILE* out = create_temp_file(path.c_str());
  if (!out) return false;
  write_own_station(out, state.station, state.show_text);
  return commit_temp_file(out, path.c_str(), true);
}

namespace {

// One field of the dialogs: answers false on Esc.
bool ask_field(const char* title, std::string& value, std::size_t limit) {
  // Sized for the longest field: strncpy copies at most 14 characters into 16 zeroed bytes, so the
  // text stays terminated.
  char text[OWN_CALL_LIMIT + 2] = {};
  std::strncpy(text, value.c_str(), limit);
  // In the middle of the screen: it is asked for from the menus and from a contact's screen.
  const int width = static_cast<int>(limit) + 2;
  if (input_dialog((80 - width - 4) / 2, 10, width, title, text, static_cast<int>(limit),
                   CHARS_LETTERS | CHARS_DIGITS | CHARS_PUNCTUATION) != 13)
    return false;
  value = upper(text);
  return true;
}

}  // namespace

bool ask_own_station() {
  // The dialogs edit a copy, so Esc at any question leaves the known station as it was.
  OwnStation s = state.station;
  for (;;) {
    if (!ask_field(" Your callsign ", s.call, OWN_CALL_LIMIT)) return false;
    if (callsign_shape(upper(s.call))) break;
    press_esc_popup(-1, " That is not a callsign: letters, a digit, letters (W1AW, DL2ABC). ");
  }
  for (;;) {
    if (!ask_field(" Your name ", s.name, OWN_NAME_LIMIT)) return false;
    if (keyable_word(upper(s.name), OWN_NAME_LIMIT)) break;
    press_esc_popup(-1, " One word of letters and digits, please. ");
  }
  for (;;) {
    if (!ask_field(" Your QTH ", s.qth, OWN_NAME_LIMIT)) return false;
    if (keyable_word(upper(s.qth), OWN_NAME_LIMIT)) break;
    press_esc_popup(-1, " One word of letters and digits, please. ");
  }
  if (!set_own_station(s)) return false;
  // Keeps a later ensure_own_station from reading the file over these answers. A failed save is
  // only reported: the station still holds for this run.
  state.loaded = true;
  if (!save_own_station()) press_esc_popup_text(failure_text("Cannot save", last_save_failure(), POPUP_TEXT_LIMIT));
  return true;
}

bool ensure_own_station() {
  if (!state.loaded) {
    // Set before loading, so a missing or damaged file is tried once and its message is not
    // repeated at each call.
    state.loaded = true;
    load_own_station();
  }
  return own_station_known() || ask_own_station();
}

// Clears loaded as well, so the next ensure_own_station reads the file again.
void own_station_to_start() { state = {}; }

}  // namespace kesmo
