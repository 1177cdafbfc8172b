#include "text/text_sources.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "base/fine_time.h"
#include "base/guarded_open.h"
#include "base/settings_changed.h"
#include "morse/code_table.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "text/screen_text.h"
#include "text/section_files.h"
#include "text/text_decoding.h"

namespace kesmo {

char TextSource = 'g';
std::string FileToLoad = DEFAULT_FILE_TO_LOAD;
std::string LoadableCharacters = ALL_ALPHABETICS;

namespace {

constexpr std::uint32_t RANDOM_MARGIN = 2000;  // random loads leave a screenful after them
constexpr int GROUP_LENGTH = 5;

std::FILE* text_file = nullptr;
FileFailure text_failure;
std::uint64_t range = 1;
std::uint32_t S = 0, M = 0;
TextSourceHooks hooks;

// The whole file, however long, less a screenful at its end.
std::uint64_t range_for_length(std::uint64_t length) {
  return length > RANDOM_MARGIN ? length - RANDOM_MARGIN : length;
}

// A place from 0 to n - 1. Below 64 KB one number of the generator, as
// always; above, four of them make 64 bits, so every part of a long file
// is as likely (what is left over by the modulo is at most n / 2^64).
std::uint64_t random_place(std::uint64_t n) {
  if (n <= 0xFFFF) return random_below(static_cast<std::uint16_t>(n));
  std::uint64_t wide = 0;
  for (int i = 0; i < 4; ++i) wide = wide << 16 | random_next();
  return wide % n;
}

std::string_view characters_to_use() {
  return LoadableCharacters.empty() ? std::string_view(FALLBACK_CHARACTERS)
                                    : std::string_view(LoadableCharacters);
}

bool contains(std::string_view set, int ch) {
  return ch != 0 && set.find(static_cast<char>(ch)) != std::string_view::npos;
}

struct FillState {
  bool block_cursor = false;
};

FillState begin_fill(const char* message, const char* argument) {
  FillState state{cursor_is_block()};
  if (hooks.hide_menus) hooks.hide_menus();
  if (message && hooks.show_message) hooks.show_message(message, argument);
  refresh_screen();
  if (hooks.select_practice_colour)
    hooks.select_practice_colour();
  else
    set_colour_item(text_colour());
  return state;
}

ScreenHolds holds = ScreenHolds::nothing_loaded;
std::string holds_file;  // the file that text came from

void end_fill(const FillState& state, ScreenHolds now) {
  holds = now;
  if (hooks.restore_legend) hooks.restore_legend();
  if (hooks.redraw_top_row) hooks.redraw_top_row();
  capture_screen();
  set_text_colour(current_colour_item());
  const TextArea& area = text_area();
  set_text_cursor(area.left, area.top);
  if (state.block_cursor)
    set_block_cursor();
  else
    set_underline_cursor();
}

// A plain form of two or three letters (ß as SS) goes on the screen one
// letter at a time: the letters still to come.
std::string pending_letters;

// The case forms of a character that loading tries, upper case first.
bool accept_form(std::string_view set, std::uint8_t c, int& accepted) {
  for (const std::uint8_t form : {upper_case_437(c), lower_case_437(upper_case_437(c))}) {
    if (contains(set, form)) {
      accepted = form;
      return true;
    }
  }
  return false;
}

// A character's letters, when every one of them may load: the first is
// answered, the others wait their turn.
bool accept_plain(std::string_view set, std::string_view plain, int& accepted) {
  std::string letters;
  for (const char c : plain) {
    int form = 0;
    if (!accept_form(set, static_cast<std::uint8_t>(c), form)) return false;
    letters += static_cast<char>(form);
  }
  if (letters.empty()) return false;
  accepted = static_cast<unsigned char>(letters[0]);
  pending_letters = letters.substr(1);
  return true;
}

// The next character of the file that may go on the screen at `column`
// (relative to the area's left edge), or -1 at the end of the file. A line
// feed, a carriage return and the pair of them each end a line; a tab is a
// blank.
int next_accepted(std::string_view set, int column, int& previous) {
  for (;;) {
    int accepted = -1;
    if (!pending_letters.empty()) {
      accepted = static_cast<unsigned char>(pending_letters[0]);
      pending_letters.erase(0, 1);
      previous = accepted;
      return accepted;
    }
    char32_t c = read_text_character(text_file);
    if (c == END_OF_TEXT) return -1;
    if (c == 0) continue;
    if (c == '\n') c = '\r';
    if (c == '\t') c = ' ';
    const CharacterForms forms = forms_of(c);
    if (c == '\r') {
      if (column != 0) accepted = '\r';
    } else if (forms.own == ' ' || forms.plain == " ") {
      if (previous != ' ') accepted = ' ';
    } else if (!(forms.own && accept_form(set, forms.own, accepted))) {
      accept_plain(set, forms.plain, accepted);
    }
    if (accepted >= 0) {
      previous = accepted;
      return accepted;
    }
  }
}

}  // namespace

void set_text_source_defaults() {
  close_text_file();
  TextSource = 'g';
  FileToLoad = DEFAULT_FILE_TO_LOAD;
  LoadableCharacters = ALL_ALPHABETICS;
  range = 1;
}

bool open_text_file(const char* name) {
  if (text_file) return true;
  pending_letters.clear();
  // Only a plain file: a pipe or a device would never end, or never open.
  text_file = open_plain_along_path(name);
  range = 0;
  if (!text_file) {
    text_failure = last_open_failure();
    return false;
  }
  // Not practice text: an executable, say.
  if (!looks_like_text(text_file)) {
    text_failure = {last_opened_path(), NOT_TEXT_FILE};
    close_text_file();
    return false;
  }
  text_failure = {};
  struct stat info {};
  if (fstat(fileno(text_file), &info) == 0 && info.st_size > 0)
    range = range_for_length(static_cast<std::uint64_t>(info.st_size));
  return true;
}

std::string practice_text_refusal(const std::string& name) {
  if (name.size() > FILE_TO_LOAD_LIMIT)
    return "Cannot use " + name + ": a name of at most " + std::to_string(FILE_TO_LOAD_LIMIT) +
           " characters is kept as the file to load";
  errno = 0;
  std::FILE* in = guarded_open_plain(name.c_str());
  if (!in) return failure_text("Cannot read", {name, errno ? errno : ENOENT}, SIZE_MAX);
  struct stat info {};
  const bool empty = fstat(fileno(in), &info) == 0 && info.st_size == 0;
  const bool text = looks_like_text(in);
  std::fclose(in);
  if (empty) return "Cannot use " + name + ": the file is empty";
  return text ? std::string() : failure_text("Cannot use", {name, NOT_TEXT_FILE}, SIZE_MAX);
}

bool use_text_file(const std::string& name) {
  close_text_file();
  if (!open_text_file(name.c_str())) return false;
  FileToLoad = name.substr(0, FILE_TO_LOAD_LIMIT);
  set_setting(TextSource, 'n');
  mark_settings_changed();
  return true;
}

void close_text_file() {
  if (text_file) std::fclose(text_file);
  text_file = nullptr;
  pending_letters.clear();
}

const FileFailure& text_file_failure() { return text_failure; }

bool text_file_open() { return text_file != nullptr; }

std::uint64_t random_range() { return range; }

ScreenHolds screen_holds() { return holds; }
const std::string& screen_holds_file() { return holds_file; }

int load_text(char source) {
  const FillState state = begin_fill("Loading %s", FileToLoad.c_str());
  if (range == 0 || !open_text_file(FileToLoad.c_str())) {
    end_fill(state, holds);
    return 1;
  }
  if (source == 'r') {
    ::fseeko(text_file, static_cast<off_t>(random_place(range)), SEEK_SET);
    pending_letters.clear();
    skip_to_character_start(text_file);
  } else {
    const int next = std::getc(text_file);
    if (next == EOF) {
      std::fseek(text_file, 0, SEEK_SET);
      end_fill(state, holds);
      return 1;
    }
    std::ungetc(next, text_file);
  }

  const std::string_view set = characters_to_use();
  const TextArea& area = text_area();
  int previous = -1;
  int row = area.top;
  for (bool file_ended = false; row <= area.bottom && !file_ended; ++row) {
    set_position(area.left, row);
    int column = 0;
    while (column < area.width) {
      const int ch = next_accepted(set, column, previous);
      if (ch < 0) {
        file_ended = true;
        break;
      }
      if (ch == '\r') break;
      put_char(ch);
      ++column;
    }
    set_rect_chars(area.left + column, row, area.right, row, ' ');
  }
  set_rect_chars(area.left, row, area.right, area.bottom, ' ');
  holds_file = FileToLoad;
  end_fill(state, ScreenHolds::file_text);
  return 0;
}

void load_code_groups() {
  const FillState state = begin_fill("Loading...", nullptr);
  const std::string_view set = characters_to_use();
  const auto count = static_cast<std::uint16_t>(set.size());
  const TextArea& area = text_area();
  const int groups = (area.width - 2) / (GROUP_LENGTH + 1);
  for (int row = area.top; row <= area.bottom; ++row) {
    set_position(area.left, row);
    for (int g = 0; g < groups; ++g) {
      put_char(' ');
      for (int i = 0; i < GROUP_LENGTH; ++i)
        put_char(static_cast<unsigned char>(hooks.pick_code_group_character
                                                ? hooks.pick_code_group_character(set)
                                                : set[random_below(count)]));
    }
    for (int column = groups * (GROUP_LENGTH + 1); column < area.width; ++column) put_char(' ');
  }
  end_fill(state, ScreenHolds::code_groups);
}

void wipe_text_area() {
  set_setting(TextSource, to_upper(static_cast<unsigned char>(TextSource)));
  const FillState state = begin_fill(nullptr, nullptr);
  const TextArea& area = text_area();
  fill_rect(area.left, area.top, area.right, area.bottom,
            static_cast<std::uint16_t>(current_colour_item() << 8 | ' '));
  end_fill(state, ScreenHolds::nothing_loaded);
}

void set_loadable_characters(std::string_view characters) {
  const std::string_view kept = characters.substr(0, LOADABLE_CHARACTERS_LIMIT);
  if (kept == LoadableCharacters) return;
  LoadableCharacters = kept;
  mark_settings_changed();
}

void set_loadable_characters_known() { set_loadable_characters(known_characters()); }

void set_loadable_characters_alphabetic() { set_loadable_characters(ALL_ALPHABETICS); }

std::uint16_t random_next() {
  S = (S * 214013u + 2531011u) ^ M;
  return static_cast<std::uint16_t>(S >> 16);
}

std::uint16_t random_below(std::uint16_t n) {
  if (n == 0) return 0;
  return static_cast<std::uint16_t>(random_next() % n);
}

void random_mix() { M = (M + 1) ^ fine_time_now(); }

void random_reset() { S = M = 0; }

void set_text_source_hooks(const TextSourceHooks& new_hooks) { hooks = new_hooks; }

}  // namespace kesmo
