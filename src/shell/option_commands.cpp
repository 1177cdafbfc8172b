#include "shell/option_commands.h"

#include "settings/look_and_feel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/idle.h"
#include "base/settings_changed.h"
#include "dos/dos_operations.h"
#include "dos/file_selector.h"
#include "help/help_viewer.h"
#include "learn/farnsworth.h"
#include "learn/koch.h"
#include "learn/learning.h"
#include "menus/dialogs.h"
#include "menus/menu_system.h"
#include "menus/popups.h"
#include "menus/tables.h"
#include "morse/decoder.h"
#include "morse/paddles.h"
#include "morse/timing.h"
#include "print/print_output.h"
#include "print/printer_config.h"
#include "screen/keyboard.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "settings/modes.h"
#include "shell/help.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "shell/status_line.h"
#include "signal/lines.h"
#include "signal/tone.h"
#include "text/screen_text.h"
#include "text/text_sources.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

constexpr int STAY = 0;
constexpr int CLOSE = 1;
constexpr int CLOSE_ALL = 10;
constexpr int AGAIN_LETTERS = 48;

constexpr const char* SPEED_TITLE = " Change words-per-minute output speed ";
constexpr const char* TIMING_TITLE = " Time from 1 to 50 ";
constexpr const char* NOTE_TITLE = " (Octave)Note(Sharp) ";
constexpr const char* TABLE_TITLE = " Please press any key to Continue ";
constexpr const char* LOADABLE_TITLE = " Only these characters will load to the screen ";
constexpr const char* TABLE_TOPICS[3] = {"hc", "hd", "hh"};

// A command: what follows the keyword, and its argument letter.
struct Command {
  const char* rest;
  int argument;
};

int trimmed(int levels) {
  trim_again_buffer();
  return levels;
}

void legend_changed() { mark_legend_changed(); }

// The practice text in the colour the current mode asks for, at once.
void show_text_as_mode_says() {
  update_menu_display(-1);
  redraw_text_area(text_colour_item(current_descriptor_letter(DESC_VISIBLE) == 'n'));
  refresh_screen();
}

int quit_save(Command) { quit_saving(); }
int quit_forget(Command) { quit_forgetting(); }

int serial_sending(Command c) {
  serial_sending_setting(c.argument);
  return trimmed(CLOSE);
}

int keyed_lines(Command c) {
  keyed_lines_setting(c.argument);
  return trimmed(CLOSE);
}

int speed_from_keying(Command) {
  // Above 50 the speed stays; 0 changes nothing.
  const std::uint32_t speed = matching_speed(short_mark_sum());
  if (speed <= 50) set_speed(static_cast<std::int16_t>(speed));
  legend_changed();
  return CLOSE_ALL;
}

int words_per_minute(Command) {
  int speed = current_speed();
  if (!number_entry(1, 50, SPEED_TITLE, speed)) return STAY;
  set_speed(static_cast<std::int16_t>(speed));
  legend_changed();
  return CLOSE_ALL;
}

// With Farnsworth spacing on, F3 and F4 move the effective speed: the
// characters keep theirs.
int faster(Command) {
  if (!step_effective_speed(1)) set_speed(static_cast<std::int16_t>(current_speed() + 1));
  legend_changed();
  return trimmed(CLOSE);
}

int slower(Command) {
  const int speed = current_speed();
  if (!step_effective_speed(-1) && speed > 1) set_speed(static_cast<std::int16_t>(speed - 1));
  legend_changed();
  return trimmed(CLOSE);
}

int flashing(Command c) {
  flashing_setting(c.argument);
  legend_changed();
  return trimmed(CLOSE);
}

int dit_note(Command) {
  note_dialog(DIT_NOTE);
  return STAY;
}

int dah_note(Command) {
  note_dialog(DAH_NOTE);
  return STAY;
}

int make_tone(Command c) {
  tone_setting(c.argument);
  legend_changed();
  return trimmed(CLOSE);
}

int keyer_mode(Command c) {
  keyer_mode_setting(c.argument);
  return trimmed(CLOSE_ALL);
}

int paddle_contacts(Command c) {
  paddle_source_setting(c.argument);
  return trimmed(CLOSE_ALL);
}

int paddle_swap(Command c) {
  paddle_swap_setting(c.argument);
  return trimmed(CLOSE);
}

int keying_key(Command c) {
  if (c.argument != 0 && std::strchr(KEYING_SOURCES, c.argument)) keying_source_setting(c.argument);
  return trimmed(CLOSE_ALL);
}

int wipe(Command) {
  wipe_text_area();
  return trimmed(CLOSE_ALL);
}

int file_to_load(Command) {
  // A file chosen fills the screen: the menus make way for it.
  return choose_file_to_load() ? trimmed(CLOSE_ALL) : STAY;
}

int code_groups(Command) {
  set_setting(TextSource, 'g');
  load_code_groups();
  return trimmed(CLOSE_ALL);
}

int cassette_motor(Command c) {
  cassette_motor_setting(c.argument);
  return trimmed(CLOSE);
}

int screen_text(Command c) {
  const char source = static_cast<char>(c.argument);
  if (source != 'n' && source != 'r') return STAY;
  set_setting(TextSource, source);
  if (load_text(source) != 0 && text_file_open()) load_text(source);
  return trimmed(CLOSE_ALL);
}

int all_known(Command) {
  set_loadable_characters_known();
  return trimmed(CLOSE);
}

int all_alphabetics(Command) {
  set_loadable_characters_alphabetic();
  return trimmed(CLOSE);
}

int edit_loadable(Command) {
  edit_loadable_characters();
  return STAY;
}

int mode(Command c) {
  end_training_session(true);
  set_current_mode(c.argument);
  start_training_session();
  trim_again_buffer();
  show_text_as_mode_says();
  return CLOSE_ALL;
}

// "cm", a mode letter, a field keyword, the letter for that field.
int descriptor_edit(Command c) {
  const int index = mode_index(c.argument);
  if (index < 0) return STAY;
  const char* field_text = c.rest + 1;
  for (int position = 0; position < DESC_LENGTH; ++position) {
    const char* keyword = descriptor_keyword(position);
    const std::size_t length = std::strlen(keyword);
    if (std::strncmp(field_text, keyword, length) != 0) continue;
    const int letter = to_lower(static_cast<unsigned char>(field_text[length]));
    if (letter == 0) return STAY;
    mode_descriptor(index).letters[position] = static_cast<char>(letter);
    mark_settings_changed();
    if (index == current_mode_index() && position == DESC_VISIBLE) show_text_as_mode_says();
    refresh_screen();
    return trimmed(CLOSE);
  }
  return STAY;
}

int nothing(Command) { return STAY; }

// Trims its own AgainBuffer entries.
int print_command(Command c) { return print_menu_command(c.rest); }

// Trims its own AgainBuffer entries.
int dos_operations(Command c) { return dos_command(c.rest, "KESMO"); }

// Trims its own AgainBuffer entries.
int look_and_feel(Command c) { return look_and_feel_command(c.rest); }

int histogram(Command) {
  table_display(2);
  return STAY;
}

int dit_dah_table(Command) {
  table_display(1);
  return STAY;
}

int code_table(Command) {
  table_display(0);
  return STAY;
}

int general_help(Command) {
  if (!help_available() || !help_show_named("menusys")) show_general_help();
  return STAY;
}

int timing(Command c) {
  int value = timing_count(static_cast<char>(c.argument));
  if (value == 0) return STAY;
  if (number_entry(1, 50, TIMING_TITLE, value))
    set_timing_count(static_cast<char>(c.argument), static_cast<std::int16_t>(value));
  return STAY;
}

int effective_speed(Command) { return effective_speed_command(); }
int dah_hz(Command) { return tone_hz_command(DAH_NOTE); }
int dit_hz(Command) { return tone_hz_command(DIT_NOTE); }
int koch_lesson(Command) { return koch_lesson_command(); }
int koch_order_choice(Command c) { return koch_order_command(c.argument); }
int learning_settings(Command c) { return learning_command(c.rest); }
int accuracy_table(Command) { return accuracy_command(); }
int keying_report(Command) { return keying_report_command(); }

struct Entry {
  const char* keyword;
  int (*perform)(Command);
};

// Searched in this order: the first keyword the command begins with wins.
// Printing (up) and the DOS operations (ud) have their keywords here so
// that nothing after them claims their commands.
constexpr Entry COMMANDS[] = {
    {"qs", quit_save},         {"qf", quit_forget},         {"chc", serial_sending},
    {"chsy", speed_from_keying}, {"chsw", words_per_minute}, {"chsf", faster},
    {"chse", effective_speed}, {"chta", dah_hz},            {"chti", dit_hz},
    {"sk", koch_lesson},       {"cn", learning_settings},   {"ha", accuracy_table},
    {"hr", keying_report},     {"so", koch_order_choice},
    {"chss", slower},          {"chf", flashing},           {"chts", dit_note},
    {"chtl", dah_note},        {"chtm", make_tone},         {"ck", keying_key},
    {"sw", wipe},              {"cf", file_to_load},        {"sg", code_groups},
    {"chm", cassette_motor},   {"s", screen_text},          {"ccr", all_known},
    {"cca", all_alphabetics},  {"cce", edit_loadable},      {"up", print_command},
    {"ud", dos_operations},    {"m", mode},                 {"cm", descriptor_edit},
    {"ct", nothing},           {"cl", look_and_feel},             {"hh", histogram},
    {"hd", dit_dah_table},     {"hc", code_table},          {"hs", general_help},
    {"q", nothing},            {"chst", timing},
    {"cy", keyer_mode},        {"cp", paddle_contacts},     {"cw", paddle_swap},
    {"chl", keyed_lines},
};

const Entry* find_entry(std::string_view command) {
  for (const Entry& entry : COMMANDS)
    if (command.starts_with(entry.keyword)) return &entry;
  return nullptr;
}

int descriptor_letter(std::string_view rest) {
  if (rest.empty()) return 0;
  const int index = mode_index(static_cast<unsigned char>(rest[0]));
  if (index < 0) return 0;
  const std::string_view field = rest.substr(1);
  for (int position = 0; position < DESC_LENGTH; ++position)
    if (field.starts_with(descriptor_keyword(position))) return mode_descriptor(index).letters[position];
  return 0;
}

std::string trimmed_without_blanks(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') out += *p;
  trim(out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace

OptionKeyword find_option_keyword(std::string_view command) {
  const Entry* entry = find_entry(command);
  if (!entry) return {};
  const std::size_t length = std::strlen(entry->keyword);
  const int argument = length < command.size() ? to_lower(static_cast<unsigned char>(command[length])) : 0;
  return {entry->keyword, argument};
}

int execute_option_command(const char* command) {
  const std::string_view text = command ? command : "";
  // A hot key is a shortcut, not a menu choice: it leaves F2 where the
  // last choice left it, trimmed by the command or not.
  const bool hot_key = replaying_hot_key();
  std::array<std::uint16_t, AGAIN_BUFFER_SIZE> kept{};
  if (hot_key) std::copy(again_buffer(), again_buffer() + AGAIN_BUFFER_SIZE, kept.begin());
  if (replay_flag()) {
    set_replay_flag(false);
  } else {
    std::uint16_t* again = again_buffer();
    int n = 0;
    again[n++] = KEY_ESC;
    for (std::size_t k = 0; k < text.size() && k < AGAIN_LETTERS; ++k)
      again[n++] = static_cast<unsigned char>(text[k]);
    again[n] = 0;
  }
  const Entry* entry = find_entry(text);
  if (!entry) return STAY;
  const std::size_t length = std::strlen(entry->keyword);
  const Command c{text.data() + length,
                  length < text.size() ? to_lower(static_cast<unsigned char>(text[length])) : 0};
  const int levels = entry->perform(c);
  if (hot_key) std::copy(kept.begin(), kept.end(), again_buffer());
  return levels;
}

int query_option_command(const char* path) {
  const std::string_view text = path ? path : "";
  const OptionKeyword found = find_option_keyword(text);
  const std::string_view keyword = found.keyword;
  const std::string_view rest = text.substr(keyword.size());
  if (keyword == "chc") return serial_sending_setting(-1);
  if (keyword == "chl") return keyed_lines_setting(-1);
  if (keyword == "chf") return flashing_setting(-1);
  if (keyword == "chtm") return tone_setting(-1);
  if (keyword == "ck") return keying_source_setting(-1);
  if (keyword == "cy") return keyer_mode_setting(-1);
  if (keyword == "cp") return paddle_source_setting(-1);
  if (keyword == "cw") return paddle_swap_setting(-1);
  if (keyword == "chm") return cassette_motor_setting(-1);
  if (keyword == "s") return to_lower(static_cast<unsigned char>(TextSource));
  if (keyword == "m") return MODE_LETTERS[current_mode_index()];
  if (keyword == "cm") return descriptor_letter(rest);
  if (keyword == "cl") return look_and_feel_query(std::string(rest).c_str());
  if (keyword == "up") return printer_command_value(std::string(rest).c_str());
  if (keyword == "q") return 's';
  if (keyword == "cn") return learning_query(std::string(rest).c_str());
  if (keyword == "so") return koch_order();
  return 0;
}

void trim_again_buffer() {
  std::uint16_t* again = again_buffer();
  int n = 0;
  while (n < AGAIN_BUFFER_SIZE && again[n] != 0) ++n;
  if (n > 0) again[n - 1] = 0;
}

void note_dialog(int index) {
  char text[4] = {};
  const std::string_view current = note_text(index);
  current.copy(text, 3);
  if (input_dialog(-1, -1, 3, NOTE_TITLE, text, 3, CHARS_ALL) != KEY_ENTER) return;
  const std::string note = trimmed_without_blanks(text);
  if (note.empty() || note.size() > 3) return;
  if (!set_note(index, note)) return;
  tone_setting('y');
  legend_changed();
}

void table_display(int index) {
  show_table(index, TABLE_TITLE);
  for (;;) {
    while (!peek_key()) {
      refresh_screen();
      idle();
    }
    const KeyCode key = read_key();
    const KeyCode folded = key < 128 ? to_lower(key) : key;
    if (folded == '?' || folded == 'h' || key == KEY_ALT_H || key == KEY_F1) {
      show_topic_help(TABLE_TOPICS[index]);
      continue;
    }
    break;
  }
  close_table();
}

bool choose_file_to_load() {
  char name[NAME_LENGTH + 1] = {};
  std::strncpy(name, FileToLoad.c_str(), NAME_LENGTH);
  bool tried = false;
  while (select_name(NameKind::files, name, "*.*", true)) {
    tried = true;
    std::string chosen = name;
    trim(chosen.data());
    chosen.resize(std::strlen(chosen.c_str()));
    if (!chosen.empty() && use_text_file(chosen)) {
      // Its first text at once, as Alt+N would bring it. The top row lies
      // under the menu bar: the fill takes the menus off first, or closing
      // them would put the old name back.
      if (load_text('n') != 0 && text_file_open()) load_text('n');
      draw_top_row();
      return true;
    }
    // A file that is there but cannot be read, or is no text, says so.
    const FileFailure& failure = text_file_failure();
    if (!chosen.empty() && is_unreadable(failure))
      press_esc_popup_text(failure_text("Cannot load", failure, POPUP_TEXT_LIMIT));
    else
      press_esc_popup(-1, " I can't find that file! ");
  }
  // A failed try closed the file that was in use: take it up again.
  if (tried) open_text_file(FileToLoad.c_str());
  return false;
}

void edit_loadable_characters() {
  char text[65] = {};
  std::strncpy(text, LoadableCharacters.c_str(), 64);
  if (input_dialog(-1, -1, 32, LOADABLE_TITLE, text, 64, CHARS_ALL) != KEY_ENTER) return;
  const std::string characters = trimmed_without_blanks(text);
  if (!characters.empty()) set_loadable_characters(characters);
}

}  // namespace kesmo
