#include "print/printer_config.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/break_state.h"
#include "base/guarded_open.h"
#include "dos/file_selector.h"
#include "menus/again_buffer.h"
#include "menus/dialogs.h"
#include "menus/popups.h"
#include "print/print_output.h"
#include "screen/format.h"
#include "screen/keyboard.h"
#include "screen/strings.h"
#include "signal/tone.h"
#include "text/section_files.h"

namespace kesmo {
namespace {

constexpr const char* FILE_HEADER = "OP PRINTER %s\r\n%d\r\n";
constexpr const char* FILE_DATE = "2/20/88";
constexpr int FILE_FORMAT = 1;
constexpr const char* EXTENSION = ".pcf";
constexpr int WORDS_PER_LINE = 8;
constexpr std::size_t FILE_NAME_LIMIT = 76;
constexpr int MACRO_TEXT_LIMIT = 300;
// Room the macro editor keeps free in the pool.
constexpr int MACRO_ROOM = 998;

constexpr const char* BAD_FILE = "Bad printer configuration file!";
constexpr const char* WRITE_ERROR = "Printer config file write error!";
constexpr const char* NOT_FOUND = " Can't find that file! ";
constexpr const char* DEPTH_TITLE = " Number of lines in page: ";
constexpr const char* CHARACTER_TITLE = " Character number: ";
constexpr const char* MACRO_TITLE = " Character %d macro string: ";
constexpr const char* SAVE_TITLE = " Save to .PCF file: ";

using Pool = std::array<std::uint16_t, PRINTER_POOL_SIZE>;

// Why the last load found no file to read.
FileFailure load_failure;
using Index = std::array<std::uint16_t, MACRO_CODES>;

PrinterSettings settings;
Pool pool{};
int pool_count = 1;
Index index{};
// The default file's name as a first save writes it.
constexpr const char* DEFAULT_FILE_SAVED_AS = "OPPRINT.PCF";
std::string file_name = PRINTER_CONFIG_FILE;
// Where the default file was found at start-up; empty when it was not.
std::string default_found_at;
bool changed = false;
int last_character = PRINT_MODE_ON;

bool is_macro_code(int code) { return code >= FIRST_MACRO_CODE && code <= LAST_MACRO_CODE; }

// Words of the run at `start`, its terminating 0 included; 0 when the pool
// ends before the run does.
int run_length(const Pool& words, int count, int start) {
  for (int i = start; i < count; ++i)
    if (words[i] == 0) return i - start + 1;
  return 0;
}

void delete_macro(int code) {
  std::uint16_t& slot = index[code - FIRST_MACRO_CODE];
  const int start = slot;
  if (start == 0) return;
  slot = 0;
  const int k = run_length(pool, pool_count, start);
  for (std::uint16_t& other : index)
    if (other > start) other = static_cast<std::uint16_t>(other - k);
  std::copy(pool.begin() + start + k, pool.begin() + pool_count, pool.begin() + start);
  pool_count -= k;
}

bool own_character_only(int code, std::span<const std::int16_t> codes) {
  return code < PRINT_MODE_ON && codes.size() == 1 && codes[0] == code - FIRST_MACRO_CODE;
}

std::string trimmed(const std::string& text) {
  std::string copy = text;
  trim(copy.data());
  copy.resize(std::strlen(copy.c_str()));
  return copy;
}

bool is_default_name(const char* name) { return name == nullptr || trimmed(name).empty(); }

// The name with ".pcf" when it has none, as given (no upper case).
std::string with_extension(const std::string& name) {
  const std::string whole = trimmed(name);
  return name_without_extension(whole.c_str()) == whole ? name + EXTENSION : name;
}

bool exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

// The file a configuration name stands for: its base name in upper case,
// then ".pcf" when it has no extension (myprn -> MYPRN.pcf). Only the base
// name changes case, so that a directory part still names the directory;
// and when the upper-case file does not exist but the name as given does,
// that one is used.
std::string pcf_file_name(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\/");
  std::string upper = name;
  for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < upper.size(); ++i)
    upper[i] = static_cast<char>(to_upper(static_cast<unsigned char>(upper[i])));
  const std::string given = with_extension(name);
  if (given != name) upper += EXTENSION;
  return !exists(upper) && exists(given) ? given : upper;
}

// What a file holds, read apart from the configuration in force.
struct Loaded {
  PrinterSettings settings;
  int count = 1;
  Pool pool{};
  Index index{};
};

void read_file(bool& ok, std::FILE* in, Loaded& out) {
  read_rest_of_line(ok, in, nullptr, 0);
  read_number(ok, in, FILE_FORMAT, FILE_FORMAT);
  out.settings.end_of_line = static_cast<char>(read_letter(ok, in, "blc"));
  out.settings.new_page = static_cast<char>(read_letter(ok, in, "fl"));
  out.settings.destination = static_cast<char>(read_letter(ok, in, "pf"));
  out.settings.stop_at_page_end = static_cast<char>(read_letter(ok, in, "ny"));
  out.settings.page_depth = static_cast<std::int16_t>(read_number(ok, in, 1, PAGE_DEPTH_ENDLESS));
  out.count = read_number(ok, in, 1, PRINTER_POOL_SIZE);
  if (!ok) return;
  // Mode codes are pool words too: the editor stores them, so the loader
  // takes them back.
  for (int i = 0; i < out.count; ++i)
    out.pool[i] = static_cast<std::uint16_t>(read_number(ok, in, 0, LAST_MACRO_CODE));
  const int last_start = std::max(out.count - 2, 0);
  for (std::uint16_t& slot : out.index) slot = static_cast<std::uint16_t>(read_number(ok, in, 0, last_start));
}

// Every macro must end inside the pool. The runs are laid out afresh in the
// order they start, each slot with a run of its own, so that deleting one
// later can never disturb another (a hand-made file may share runs, leave
// words unused or hold empty macros; one written here comes out exactly as
// it was).
bool rebuild_pool(Loaded& file) {
  std::vector<int> codes;
  for (int c = 0; c < MACRO_CODES; ++c)
    if (file.index[c] != 0) codes.push_back(c);
  std::stable_sort(codes.begin(), codes.end(), [&](int a, int b) { return file.index[a] < file.index[b]; });
  Pool words{};
  Index slots{};
  int count = 1;
  for (int c : codes) {
    const int start = file.index[c];
    const int k = run_length(file.pool, file.count, start);
    if (k == 0 || count + k > PRINTER_POOL_SIZE) return false;
    // A bare 0 is an empty macro, which is no macro (the editor never
    // stores one): kept, it could stand last and be refused on reading.
    if (k == 1) continue;
    slots[c] = static_cast<std::uint16_t>(count);
    std::copy(file.pool.begin() + start, file.pool.begin() + start + k, words.begin() + count);
    count += k;
  }
  file.pool = words;
  file.index = slots;
  file.count = count;
  return true;
}

void write_words(std::FILE* out, const std::uint16_t* words, int n) {
  for (int i = 0; i < n; ++i) {
    stream_printf(out, "%3d ", words[i]);
    if (i % WORDS_PER_LINE == WORDS_PER_LINE - 1 || i == n - 1) stream_printf(out, "\r\n");
  }
}

void write_file(std::FILE* out) {
  stream_printf(out, FILE_HEADER, FILE_DATE, FILE_FORMAT);
  stream_printf(out, "%d %d %d %d %d\r\n", settings.end_of_line, settings.new_page, settings.destination,
                settings.stop_at_page_end, settings.page_depth);
  stream_printf(out, "%d\r\n", pool_count);
  write_words(out, pool.data(), pool_count);
  write_words(out, index.data(), MACRO_CODES);
}

// A letter setting: stored when it is one of `allowed` and differs.
// Answers whether it changed; -1 for a letter that is not allowed.
int store_letter(char& setting, int letter, const char* allowed) {
  if (letter == 0 || !std::strchr(allowed, letter)) return -1;
  if (setting == letter) return 0;
  setting = static_cast<char>(letter);
  changed = true;
  trim_again_buffer();
  return 1;
}

int letter_command(char& setting, int letter, const char* allowed) {
  return store_letter(setting, letter, allowed) < 0 ? 0 : 1;
}

void edit_macro(int code) {
  char text[MACRO_TEXT_LIMIT + 1] = {};
  std::string shown;
  const std::span<const std::uint16_t> codes = printer_macro(code);
  if (!codes.empty()) {
    for (std::uint16_t c : codes) {
      if (MACRO_TEXT_LIMIT - static_cast<int>(shown.size()) <= 7) break;
      shown += std::to_string(c) + " ";
    }
  } else if (code < PRINT_MODE_ON) {
    shown = std::to_string(code - FIRST_MACRO_CODE);
  }
  shown = trimmed(shown);
  shown.copy(text, MACRO_TEXT_LIMIT);
  std::string title;
  string_printf(title, MACRO_TITLE, code);
  for (;;) {
    if (input_dialog(-1, -1, 64, title.c_str(), text, MACRO_TEXT_LIMIT, CHARS_NUMBERS) != KEY_ENTER) return;
    std::array<std::int16_t, MACRO_TEXT_LIMIT + 1> values{};
    const int n = parse_number_list(1, LAST_MACRO_CODE, text, values);
    if (n >= 0 && n <= MACRO_ROOM - pool_count &&
        replace_printer_macro(code, std::span<const std::int16_t>(values.data(), static_cast<std::size_t>(n))))
      return;
    tweet_down_up();
  }
}

int character_set_command(const char* rest) {
  const int which = to_lower(static_cast<unsigned char>(rest[0]));
  if (which == '#') {
    int value = last_character;
    if (number_entry(FIRST_MACRO_CODE, LAST_MACRO_CODE, CHARACTER_TITLE, value)) {
      last_character = value;
      edit_macro(value);
    }
    return 0;
  }
  if (which == 's') {
    edit_macro(PRINT_MODE_ON + PRINT_MODE_STARTUP);
    return 0;
  }
  if (which == 0 || !std::strchr("bciu", which)) return 0;
  const int mode = which - 'a' + 1;
  const int end = to_lower(static_cast<unsigned char>(rest[1]));
  if (end == 'b') edit_macro(PRINT_MODE_ON + mode);
  if (end == 'e') edit_macro(PRINT_MODE_OFF + mode);
  return 0;
}

int load_command() {
  char name[NAME_LENGTH + 1] = {};
  trimmed(file_name).copy(name, NAME_LENGTH);
  if (!select_name(NameKind::files, name, "*.pcf", true)) return 0;
  const std::string chosen = trimmed(name);
  file_name = chosen;
  if (!chosen.empty() && printer_config_load(chosen.c_str(), false)) return 10;
  // An unreadable or bad file has been reported already.
  if (chosen.empty() || !is_unreadable(load_failure)) press_esc_popup(-1, NOT_FOUND);
  return 0;
}

int save_command() {
  char name[NAME_LENGTH + 1] = {};
  trimmed(file_name).copy(name, NAME_LENGTH);
  if (input_dialog(-1, -1, 32, SAVE_TITLE, name, NAME_LENGTH, CHARS_ALL) != KEY_ENTER) return 0;
  file_name = trimmed(name);
  return printer_config_save(file_name.c_str()) ? 10 : 0;
}

// The first prefix the letters begin with, ignoring case, chooses the setting.
const char* find_prefix(const char* letters) {
  static constexpr const char* PREFIXES[] = {"d", "ce", "cps", "cpp", "cph", "cc", "c"};
  for (const char* prefix : PREFIXES)
    if (prefix_nocase(prefix, letters) == 0) return prefix;
  return nullptr;
}

}  // namespace

PrinterSettings& printer_settings() { return settings; }

void reset_printer_config() {
  settings = PrinterSettings{};
  pool.fill(0);
  pool_count = 1;
  index.fill(0);
  file_name = PRINTER_CONFIG_FILE;
  default_found_at.clear();
  changed = false;
  last_character = PRINT_MODE_ON;
}

std::span<const std::uint16_t> printer_macro(int code) {
  if (!is_macro_code(code)) return {};
  const int start = index[code - FIRST_MACRO_CODE];
  if (start == 0) return {};
  const int k = run_length(pool, pool_count, start);
  return k > 1 ? std::span<const std::uint16_t>(pool.data() + start, static_cast<std::size_t>(k - 1))
               : std::span<const std::uint16_t>();
}

std::span<const std::uint16_t> printer_macro_pool() {
  return {pool.data(), static_cast<std::size_t>(pool_count)};
}

std::uint16_t printer_macro_start(int code) { return is_macro_code(code) ? index[code - FIRST_MACRO_CODE] : 0; }

bool replace_printer_macro(int code, std::span<const std::int16_t> codes) {
  if (!is_macro_code(code)) return false;
  for (std::int16_t c : codes)
    if (c < 1 || c > LAST_MACRO_CODE) return false;
  const int start = index[code - FIRST_MACRO_CODE];
  const int old_length = start ? run_length(pool, pool_count, start) : 0;
  const bool stored = !codes.empty() && !own_character_only(code, codes);
  const int n = static_cast<int>(codes.size());
  if (stored && pool_count - old_length + n + 1 > PRINTER_POOL_SIZE) return false;
  delete_macro(code);
  changed = true;
  if (!stored) return true;
  index[code - FIRST_MACRO_CODE] = static_cast<std::uint16_t>(pool_count);
  for (std::int16_t c : codes) pool[pool_count++] = static_cast<std::uint16_t>(c);
  pool[pool_count++] = 0;
  return true;
}

bool printer_config_changed() { return changed; }
const std::string& printer_config_file_name() { return file_name; }

bool printer_config_load(const char* name, bool search_path) {
  print_end();
  const bool default_file = is_default_name(name);
  const std::string given = default_file ? std::string(PRINTER_CONFIG_FILE) : trimmed(name);
  const std::string wanted = pcf_file_name(given);

  break_state(0);
  SaveBuffer wait = please_wait_open(0);
  std::FILE* in = nullptr;
  load_failure = {wanted, ENOENT};
  // Names are case-sensitive here: a file named in small letters must
  // still be found.
  const std::string as_given = with_extension(given);
  if (default_file) {
    std::vector<std::string> names = {wanted};
    if (as_given != wanted) names.push_back(as_given);
    in = open_settings_file(names, "rb");
    default_found_at = in ? last_opened_path() : std::string();
  } else if (search_path) {
    in = open_along_path(wanted.c_str(), "rb");
    if (!in && as_given != wanted && read_break_state() == 0) in = open_along_path(as_given.c_str(), "rb");
  } else {
    errno = 0;
    in = guarded_open(wanted.c_str(), "rb");
    load_failure = {wanted, errno ? errno : ENOENT};
  }
  if (!in) {
    please_wait_close(0, std::move(wait));
    // A file that is there but cannot be read is not a missing one.
    if (default_file || search_path) load_failure = last_open_failure();
    if (is_unreadable(load_failure) && read_break_state() == 0)
      press_esc_popup_text(failure_text("Cannot read", load_failure, POPUP_TEXT_LIMIT));
    return false;
  }

  // Far larger than any valid file: bad at once, nothing read.
  bool ok = !file_too_large(in, SETTINGS_FILE_LIMIT);
  Loaded file;
  read_file(ok, in, file);
  if (ok) ok = rebuild_pool(file);
  const bool applied = ok && read_break_state() == 0;
  if (applied) {
    settings.end_of_line = file.settings.end_of_line;
    settings.new_page = file.settings.new_page;
    if (default_file) settings.destination = file.settings.destination;
    settings.stop_at_page_end = file.settings.stop_at_page_end;
    settings.page_depth = file.settings.page_depth;
    index = file.index;
    pool_count = file.count;
    pool = file.pool;
    if (default_file) {
      changed = false;
      file_name = PRINTER_CONFIG_FILE;
    } else {
      // "Save changes" then writes what was loaded into the default file.
      changed = true;
    }
  }
  std::fclose(in);
  please_wait_close(0, std::move(wait));
  if (!applied && read_break_state() == 0) press_esc_popup(-1, BAD_FILE);
  return applied;
}

bool printer_config_save(const char* name) {
  const bool default_file = is_default_name(name);
  if (default_file && !changed) return true;
  if (default_file) file_name = PRINTER_CONFIG_FILE;
  std::string target;
  if (default_file) {
    // Back where it was found at start-up, else in the user's config folder.
    target = settings_save_name(DEFAULT_FILE_SAVED_AS, default_found_at);
    make_folder_for(target);
  } else {
    target = trimmed(name);
    if (target.size() > FILE_NAME_LIMIT) target.resize(FILE_NAME_LIMIT);
    target = pcf_file_name(target);
  }

  SaveBuffer wait = please_wait_open(0);
  break_state(0);
  bool saved = false;
  if (std::FILE* out = create_temp_file(target.c_str())) {
    write_file(out);
    saved = commit_temp_file(out, target.c_str(), true);
  }
  if (saved && default_file) changed = false;
  please_wait_close(0, std::move(wait));
  // Which file, and why.
  if (!saved && read_break_state() == 0)
    press_esc_popup_text(failure_text(WRITE_ERROR, last_save_failure(), POPUP_TEXT_LIMIT));
  return saved;
}

int printer_command(const char* letters) {
  if (!letters) return 0;
  const char* prefix = find_prefix(letters);
  if (!prefix) return 0;
  const char* rest = letters + std::strlen(prefix);
  const int choice = to_lower(static_cast<unsigned char>(rest[0]));
  const std::string_view which = prefix;
  if (which == "d") return letter_command(settings.destination, choice, "pf");
  if (which == "ce") return letter_command(settings.end_of_line, choice, "clb");
  if (which == "cph") return letter_command(settings.new_page, choice, "fl");
  if (which == "cps") return store_letter(settings.stop_at_page_end, choice, "yn") == 1 ? 1 : 0;
  if (which == "cpp") {
    int depth = settings.page_depth;
    if (number_entry(1, PAGE_DEPTH_ENDLESS, DEPTH_TITLE, depth)) {
      settings.page_depth = static_cast<std::int16_t>(depth);
      changed = true;
    }
    return 0;
  }
  if (which == "cc") return character_set_command(rest);
  if (choice == 'l') return load_command();
  if (choice == 's') return save_command();
  return 0;
}

int printer_command_value(const char* letters) {
  if (!letters) return 0;
  const char* prefix = find_prefix(letters);
  if (!prefix || compare_nocase(prefix, letters) != 0) return 0;
  const std::string_view which = prefix;
  if (which == "d") return settings.destination;
  if (which == "ce") return settings.end_of_line;
  if (which == "cph") return settings.new_page;
  if (which == "cps") return settings.stop_at_page_end;
  if (which == "cpp") return settings.page_depth & 0xFF;
  return 0;
}

}  // namespace kesmo
