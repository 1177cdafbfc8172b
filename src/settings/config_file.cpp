#include "settings/config_file.h"

#include <cerrno>
#include <string_view>

#include "base/break_state.h"
#include "base/settings_changed.h"
#include "menus/popups.h"
#include "screen/format.h"
#include "screen/video.h"
#include "settings/look_and_feel.h"
#include "signal/lines.h"
#include "signal/tone.h"
#include "text/program_files.h"
#include "text/section_files.h"
#include "text/text_sources.h"
#include "ui/status_row.h"

namespace kesmo {
namespace {

constexpr char TITLE_LINE[] = "Kesmo Morse-code trainer configuration";
// Read with room to spare, so that a longer name is seen to be too long.
constexpr std::size_t FILE_TO_LOAD_LINE = 80;
constexpr std::size_t NOTE_LIMIT = 3;
constexpr std::size_t DESCRIPTOR_LIMIT = DESC_LENGTH;

// Only what the line reader gives back may go into a line of the file: a
// control byte would break the line structure and a byte above 127 comes
// back masked, as another name. (0x7F is read back as it is.)
bool storable_text(std::string_view text, std::size_t limit) {
  if (text.size() > limit) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7F) return false;
  return true;
}

// A note goes back through a reader that skips blanks (everything up to
// '!', '!' too) and trims the line.
bool storable_note(std::string_view note) {
  if (note.empty() || !storable_text(note, NOTE_LIMIT)) return false;
  return static_cast<unsigned char>(note.front()) > '!' && note.find(' ') == std::string_view::npos;
}

void write_letter_line(std::FILE* out, const char* letters, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) stream_printf(out, "%d ", static_cast<unsigned char>(letters[i]));
  stream_printf(out, "\r\n");
}

std::string read_note(bool& ok, std::FILE* in) {
  skip_blanks(ok, in);
  return read_line(ok, in, NOTE_LIMIT);
}

void report_bad_file() {
  std::string message;
  string_printf(message, "Bad configuration file: %s", CONFIG_FILE);
  press_esc_popup(-1, message.c_str());
}

}  // namespace

void set_default_settings() {
  for (int i = 0; TIMING_LETTERS[i] != 0; ++i) set_timing_count(TIMING_LETTERS[i], DEFAULT_TIMING_COUNTS[i]);
  // After the counts, so that the count length follows their proportions.
  set_speed(DEFAULT_WORDS_PER_MINUTE);
  flashing_setting('y');
  tone_setting('y');
  set_note(DAH_NOTE, DEFAULT_NOTE);
  set_note(DIT_NOTE, DEFAULT_NOTE);
  cassette_motor_setting('n');  // switches the motor off too
  serial_sending_setting('n');
  keying_source_setting('r');
  set_text_source_defaults();  // code groups, KESMO.HLP, the alphabet, no file open
  reset_modes();               // Free keying, the default descriptors, no first-time help
  set_look_and_feel_defaults();
}

ConfigurationRecord current_configuration() {
  ConfigurationRecord r;
  r.flashing = static_cast<char>(current_flashing_setting());
  // Reading the tone while it is on turns the sound switch on: the Tweet
  // choice, saved just after, must stay as the user left it.
  const int sound = current_sound_switch();
  r.tone = static_cast<char>(read_tone_setting());
  sound_switch(sound);
  r.serial_sending = static_cast<char>(current_serial_sending_setting());
  r.cassette_motor = static_cast<char>(current_cassette_motor_setting());
  r.mode = MODE_LETTERS[current_mode_index()];
  r.keying_source = static_cast<char>(current_keying_source_setting());
  r.text_source = TextSource;
  r.words_per_minute = current_speed();
  r.file_to_load = FileToLoad;
  for (int i = 0; TIMING_LETTERS[i] != 0; ++i) r.timing_counts[i] = timing_count(TIMING_LETTERS[i]);
  for (int m = 0; m < MODE_COUNT; ++m) {
    r.first_time_help[m] = first_time_help(m);
    r.descriptors[m] = mode_descriptor(m);
  }
  r.loadable_characters = LoadableCharacters;
  r.long_note = std::string(note_text(DAH_NOTE));
  r.short_note = std::string(note_text(DIT_NOTE));
  return r;
}

void write_configuration(std::FILE* out, const ConfigurationRecord& r) {
  if (!out) return;
  stream_printf(out, "%s\r\n%d\r\n", TITLE_LINE, CONFIG_FORMAT_VERSION);
  write_look_and_feel(out);

  // What the reader would refuse is written as its default instead, so
  // that one odd value never costs every other setting at the next start.
  const std::string& file = storable_text(r.file_to_load, FILE_TO_LOAD_LIMIT) ? r.file_to_load
                                                                              : std::string(DEFAULT_FILE_TO_LOAD);
  stream_printf(out, "%d %d %d %d %d %d %d %d %s\r\n", r.flashing, r.tone, r.serial_sending, r.cassette_motor, r.mode,
                r.keying_source, r.text_source, r.words_per_minute, file);
  for (std::int16_t count : r.timing_counts) stream_printf(out, "%d ", count);
  stream_printf(out, "\r\n");
  write_letter_line(out, r.first_time_help, MODE_COUNT);

  // A 0 ends the list, so a NUL among the characters cannot be stored.
  std::size_t written = 0;
  for (char c : r.loadable_characters) {
    if (c == 0 || written == LOADABLE_CHARACTERS_LIMIT) continue;
    stream_printf(out, "%d ", static_cast<unsigned char>(c));
    ++written;
  }
  stream_printf(out, "0 \r\n");

  for (int m = 0; m < MODE_COUNT; ++m) {
    const char* letters = r.descriptors[m].letters;
    stream_printf(out, "%s\r\n", descriptor_valid(letters) ? letters : default_descriptor(m).letters);
  }
  stream_printf(out, "%s\r\n%s\r\n", storable_note(r.long_note) ? r.long_note : std::string(DEFAULT_NOTE),
                storable_note(r.short_note) ? r.short_note : std::string(DEFAULT_NOTE));
}

ConfigurationRecord read_configuration(bool& ok, std::FILE* in) {
  ConfigurationRecord r;
  read_rest_of_line(ok, in, nullptr, 0);  // the title line, whatever it holds
  read_number(ok, in, CONFIG_FORMAT_VERSION, CONFIG_FORMAT_VERSION);
  read_look_and_feel(ok, in);

  r.flashing = static_cast<char>(read_letter(ok, in, "yn"));
  r.tone = static_cast<char>(read_letter(ok, in, "yn"));
  r.serial_sending = static_cast<char>(read_letter(ok, in, "n12"));
  r.cassette_motor = static_cast<char>(read_letter(ok, in, "yn"));
  r.mode = static_cast<char>(read_letter(ok, in, MODE_LETTERS));
  r.keying_source = static_cast<char>(read_letter(ok, in, KEYING_SOURCES));
  r.text_source = static_cast<char>(read_letter(ok, in, "nrgNRG"));
  r.words_per_minute = static_cast<std::int16_t>(read_number(ok, in, 1, 50));
  r.file_to_load = read_line(ok, in, FILE_TO_LOAD_LINE);
  // Longer than the place that holds it: cut, it would name another file.
  if (r.file_to_load.size() > FILE_TO_LOAD_LIMIT) ok = false;

  for (std::int16_t& count : r.timing_counts) count = static_cast<std::int16_t>(read_number(ok, in, 1, 50));
  for (char& flag : r.first_time_help) flag = static_cast<char>(read_letter(ok, in, "yn"));

  for (;;) {
    const std::int32_t code = read_number(ok, in, 0, 255);
    if (!ok || code == 0) break;
    if (r.loadable_characters.size() == LOADABLE_CHARACTERS_LIMIT) {
      ok = false;  // more than the set can hold
      break;
    }
    r.loadable_characters.push_back(static_cast<char>(code));
  }

  for (ModeDescriptor& descriptor : r.descriptors) {
    skip_blanks(ok, in);
    const std::string letters = read_line(ok, in, DESCRIPTOR_LIMIT);
    if (!descriptor_valid(letters.c_str())) ok = false;
    descriptor = {};
    letters.copy(descriptor.letters, DESC_LENGTH);
  }
  r.long_note = read_note(ok, in);
  r.short_note = read_note(ok, in);
  return r;
}

void apply_configuration(const ConfigurationRecord& r) {
  apply_look_and_feel(true);
  flashing_setting(r.flashing);
  // Setting the tone while it was on turns the sound switch on; the switch
  // keeps the file's Tweet letter, as it was when saved.
  const int sound = current_sound_switch();
  tone_setting(r.tone);
  sound_switch(sound);
  // Only a port that is there: a stored "n" is never applied either.
  if (com_port_base(r.serial_sending) != 0) serial_sending_setting(r.serial_sending);
  if (cassette_present()) cassette_motor_setting(r.cassette_motor);
  set_current_mode(r.mode);
  keying_source_setting(r.keying_source);
  TextSource = r.text_source;
  set_speed(r.words_per_minute);
  for (int i = 0; TIMING_LETTERS[i] != 0; ++i) set_timing_count(TIMING_LETTERS[i], r.timing_counts[i]);
  FileToLoad = r.file_to_load;
  set_loadable_characters(r.loadable_characters);
  for (int m = 0; m < MODE_COUNT; ++m) {
    first_time_help(m) = r.first_time_help[m];
    mode_descriptor(m) = r.descriptors[m];
  }
  // Setting a note here leaves the tone letter as the file has it.
  set_note(DAH_NOTE, r.long_note);
  set_note(DIT_NOTE, r.short_note);
}

ConfigLoad load_configuration() {
  ConfigLoad result = ConfigLoad::NotFound;
  std::string found_at;
  if (std::FILE* in = open_settings_file({CONFIG_FILE}, "rb")) {
    found_at = last_opened_path();
    show_message("Loading configuration: %s", CONFIG_FILE);
    // Far larger than any valid file: bad at once, nothing read.
    bool ok = !file_too_large(in, SETTINGS_FILE_LIMIT);
    const ConfigurationRecord record = ok ? read_configuration(ok, in) : ConfigurationRecord{};
    const bool read_error = std::ferror(in) != 0;
    const int error = errno;
    if (std::fclose(in) != 0) ok = false;
    restore_legend();
    if (read_error) {
      // Not a damaged file but one that could not be read: never saved over.
      const FileFailure failure{found_at, error ? error : EIO};
      note_unreadable(failure);
      apply_look_and_feel(false);
      press_esc_popup_text(failure_text("Cannot read", failure, POPUP_TEXT_LIMIT));
      result = ConfigLoad::Bad;
    } else if (ok) {
      apply_configuration(record);
      clear_settings_changed();
      result = ConfigLoad::Loaded;
    } else {
      apply_look_and_feel(false);  // drops what was held
      // Kept aside too (KESMO.BAD): the save that replaces it keeps it only
      // as KESMO.BAK, which the save after that overwrites.
      set_aside_damaged(found_at, true);
      report_bad_file();
      result = ConfigLoad::Bad;
    }
  } else if (is_unreadable(last_open_failure())) {
    // There, but not readable: said so, and dealt with as a bad file.
    press_esc_popup_text(failure_text("Cannot read", last_open_failure(), POPUP_TEXT_LIMIT));
    result = ConfigLoad::Bad;
  }
  // A bad file is replaced where it was found (it is kept as KESMO.BAK), so
  // that the next start does not meet it again before the good one.
  set_config_file_name(settings_save_name(CONFIG_FILE, found_at));
  load_data_file(data_file_name().c_str());
  return result;
}

bool save_configuration(const char* name) {
  if (!settings_changed()) return true;
  if (!name || !*name) return false;
  // A save the user asked for starts afresh: a break taken at some earlier
  // pop-up must not refuse it.
  break_state(0);
  make_folder_for(name);
  std::FILE* out = create_temp_file(name);
  if (!out) return false;
  show_message("Saving configuration: %s", name);
  refresh_screen();
  write_configuration(out, current_configuration());
  const bool saved = commit_temp_file(out, name, true);
  restore_legend();
  if (saved) clear_settings_changed();
  return saved;
}

}  // namespace kesmo
