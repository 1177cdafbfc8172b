/*
 * Carries out the learning commands of the menus and keeps the training session's records. A
 * command asks for a number or takes a letter, hands it to the learning modules and returns a
 * MenuClose that tells the menu system how far to close; a cancelled entry changes no setting. New
 * Koch lessons and orders set the loadable characters first and then load fresh text through one
 * shared helper. Ending a session turns its record into a history entry and saves counts and
 * history, reporting failures only when the summary is shown.
 */
#include "shell/learning_commands.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "learn/accuracy.h"
#include "learn/farnsworth.h"
#include "learn/history.h"
#include "learn/koch.h"
#include "learn/learning.h"
#include "learn/learning_files.h"
#include "learn/learning_tables.h"
#include "learn/response_times.h"
#include "learn/sessions.h"
#include "learn/tone_frequency.h"
#include "menus/again_buffer.h"
#include "menus/menu_system.h"
#include "menus/menu_tree.h"
#include "menus/popups.h"
#include "morse/code_table.h"
#include "morse/decoder.h"
#include "morse/timing.h"
#include "screen/keyboard.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "shell/help.h"
#include "base/idle.h"
#include "settings/modes.h"
#include "shell/status_line.h"
#include "signal/lines.h"
#include "signal/tone.h"
#include "base/settings_changed.h"
#include "text/text_sources.h"

namespace kesmo {
namespace {

constexpr const char* TABLE_TITLE = " Please press any key to Continue ";
// The effective-speed item: its text keeps this width, as the menu's does.
constexpr const char* EFFECTIVE_SPEED_PATH = "chse";
// Characters without the terminating zero, so the buffer below is one longer.
constexpr std::size_t EFFECTIVE_SPEED_WIDTH = 31;

char effective_speed_text[EFFECTIVE_SPEED_WIDTH + 1] = " Effective speed  15 of 15 wpm ";

// Passes its argument through, so that a command can trim the AgainBuffer in its return statement.
// Commands that return without it leave the buffer as it was.
MenuClose trimmed(MenuClose closes) {
  trim_again_buffer();
  return closes;
}

// The speed a session went at: the sending speed where typing was judged,
// the operator's own where keying was.
int session_speed() {
  if (current_mode_view().sending == Sending::WaitForAnswer) return current_speed();
  const std::uint32_t keyed = matching_speed(short_mark_sum());
  // Compared while still unsigned, so a huge value cannot turn negative in the cast: 1200 gives
  // 999.
  return keyed > 999 ? 999 : static_cast<int>(keyed);
}

// New practice text of the lesson's characters, from the source in use.
void load_lesson_text() {
  const int source = to_lower(static_cast<unsigned char>(TextSource));
  if (source == 'n' || source == 'r') {
    set_setting(TextSource, source);
    // Non-zero is a failed load. With the file open it is tried once more, because a file that is
    // used up starts over at its beginning on the next load. A second failure is not reported
    // here.
    if (load_text(static_cast<char>(source)) != 0 && text_file_open()) load_text(static_cast<char>(source));
  } else {
    // Any source other than the two files becomes code groups, and the setting is changed to
    // match.
    set_setting(TextSource, 'g');
    load_code_groups();
  }
  update_menu_display(-1);
  draw_top_row();
}

// Says which file and why, as every failed save does.
void report_counts_not_saved(const FileFailure& failure = last_save_failure()) {
  press_esc_popup_text(failure_text("Could not save", failure, POPUP_TEXT_LIMIT));
}

}  // namespace

void start_training_session() { begin_session(MODE_LETTERS[current_mode_index()]); }

// Must run while the mode being left is still the current one: the speed and the effective speed
// are both worked out from current_mode_view().
void end_training_session(bool show) {
  SessionRecord ended;
  if (!end_session(session_speed(), ended)) return;
  HistoryEntry entry;
  entry.when = ended.when;
  entry.mode = ended.mode;
  entry.lesson = koch_lesson_in_force();
  entry.wpm = ended.wpm;
  // Spacing stretches what is sent; what is keyed goes at its own speed.
  entry.effective_wpm =
      current_mode_view().sending == Sending::WaitForAnswer ? std::min(effective_speed_in_force(), ended.wpm) : ended.wpm;
  entry.judged = ended.judged;
  entry.right = ended.right;
  entry.characters = ended.characters;
  entry.seconds = ended.seconds;
  add_history(entry, ended.when);
  const bool saved = save_learning_counts();
  // Copied before the history is saved, since that save may put its own failure in place of this
  // one.
  const FileFailure counts_failure = last_save_failure();
  const bool history_saved = save_learning_history();
  if (!show) return;
  {
    // The braces end the dialog role before a failure pop-up is drawn.
    const DialogRoleScope readable(LEARNING_DIALOG_ROLE);
    press_esc_popup(-1, (" " + session_summary(ended) + " ").c_str());
  }
  if (!saved) report_counts_not_saved(counts_failure);
  if (!history_saved) report_counts_not_saved();
}

MenuClose time_limit_command() {
  char title[64];
  std::snprintf(title, sizeof title, " time limit in ms, 0 (none) to %d ", LONGEST_TIME_LIMIT_MS);
  int ms = time_limit_setting();
  if (!number_entry(0, LONGEST_TIME_LIMIT_MS, title, ms)) return MenuClose::stay;
  set_time_limit_setting(ms);
  return MenuClose::all;
}

MenuClose effective_speed_command() {
  const int letters = character_speed_in_use();
  const int lowest = lowest_effective_speed();
  char title[64];
  std::snprintf(title, sizeof title, " Effective speed, %d to %d wpm ", lowest, letters);
  int speed = effective_speed_in_force();
  if (!number_entry(lowest, letters, title, speed)) return MenuClose::stay;
  choose_effective_speed(speed);
  mark_legend_changed();
  refresh_learning_menu_texts();
  return MenuClose::all;
}

MenuClose tone_hz_command(int index) {
  int hz = tone_sounding_hz(index);
  // number_entry starts from a value inside its range: with limits of 300 and 1500, a tone
  // sounding at 2000 is offered as 1500.
  if (hz < LOWEST_TONE_HZ || hz > HIGHEST_TONE_HZ) hz = hz < LOWEST_TONE_HZ ? LOWEST_TONE_HZ : HIGHEST_TONE_HZ;
  // The range in these titles is literal text and has to change together with LOWEST_TONE_HZ and
  // HIGHEST_TONE_HZ.
  const char* title = index == DIT_NOTE ? " Dit tone in Hz, 300 to 1500 " : " Dah tone in Hz, 300 to 1500 ";
  if (!number_entry(LOWEST_TONE_HZ, HIGHEST_TONE_HZ, title, hz)) return MenuClose::stay;
  set_tone_hz(index, hz);
  mark_learning_settings_changed();
  tone_setting('y');
  mark_legend_changed();
  return MenuClose::stay;
}

MenuClose koch_lesson_command() {
  char title[64];
  int lesson = koch_lesson() != 0 ? koch_lesson() : 1;
  const bool offer = take_lesson_offer();
  if (offer) {
    std::snprintf(title, sizeof title, " Lesson %d passed! Next lesson: ", lesson);
    // The title is already written, so it names the lesson passed while the entry holds the next:
    // after lesson 5 the title says 5 and the field 6. The last lesson offers itself again.
    if (lesson < koch_lessons()) ++lesson;
    tweet_down_up();
  } else {
    std::snprintf(title, sizeof title, " Koch lesson from 1 to %d ", koch_lessons());
  }
  bool chosen;
  {
    const DialogRoleScope readable(LEARNING_DIALOG_ROLE);
    chosen = number_entry(1, koch_lessons(), title, lesson) != 0;
  }
  // An offer is opened by keys the main loop queued, not by the operator, so declining it closes
  // all menus and practice goes on.
  if (!chosen) return offer ? MenuClose::all : MenuClose::stay;
  set_koch_lesson(lesson);
  mark_learning_settings_changed();
  // Has to come before the load, which is to bring text of these characters.
  set_loadable_characters(koch_characters(lesson));
  load_lesson_text();
  return trimmed(MenuClose::all);
}

MenuClose koch_order_command(int letter) {
  letter = to_lower(static_cast<std::uint16_t>(letter & 0xFF));
  if (letter != KOCH_LCWO && letter != KOCH_G4FON) return MenuClose::stay;
  if (letter == koch_order()) return trimmed(MenuClose::one);
  // A lesson in force goes on in the new order: its characters and text.
  const bool in_force = koch_lesson_in_force() != 0;
  set_koch_order(static_cast<char>(letter));
  mark_learning_settings_changed();
  if (!in_force) return trimmed(MenuClose::one);
  set_loadable_characters(koch_characters(koch_lesson()));
  load_lesson_text();
  return trimmed(MenuClose::all);
}

MenuClose learning_command(const char* rest) {
  const int what = rest[0];
  // The second letter is read only when there is a first, so an empty rest is not read past its
  // end.
  const int letter = what != 0 ? to_lower(static_cast<unsigned char>(rest[1])) : 0;
  if (what == 'w' && (letter == 'y' || letter == 'n')) {
    set_weighting_setting(static_cast<char>(letter));
    return trimmed(MenuClose::one);
  }
  if (what == 'l' && (letter == 'y' || letter == 'n')) {
    set_slow_weighting_setting(static_cast<char>(letter));
    return trimmed(MenuClose::one);
  }
  if (what == 'c' && (letter == CODE_TABLE_ITU || letter == CODE_TABLE_CLASSIC)) {
    set_code_table_setting(static_cast<char>(letter));
    return trimmed(MenuClose::one);
  }
  if (what == 'r' && (letter == 'y' || letter == 'n')) {
    if (letter == 'y') {
      reset_accuracy_counts();
      reset_response_times();
      set_session_records({});
      // The session under way starts over in its own mode, along with the cleared records.
      begin_session(session_mode());
      set_koch_results({});
      // Each save is reported before the next begins, because the report reads the latest failure.
      if (!save_learning_counts()) report_counts_not_saved();
      if (!save_learning_history()) report_counts_not_saved();
    }
    return trimmed(MenuClose::one);
  }
  return MenuClose::stay;
}

int learning_query(const char* rest) {
  if (rest[0] == 'w') return weighting_setting();
  if (rest[0] == 'l') return slow_weighting_setting();
  // Reset is an action without a stored state, so its menu shows "no" as the current choice.
  if (rest[0] == 'r') return 'n';
  if (rest[0] == 'c') return code_table_choice();
  return 0;
}

void learning_table_display(int kind, const char* topic) {
  show_learning_table(kind, TABLE_TITLE);
  for (;;) {
    while (!peek_key()) {
      refresh_screen();
      idle();
    }
    const KeyCode key = read_key();
    // Only codes below 128 are folded; special keys keep their codes for the help test below.
    const KeyCode folded = key < 128 ? to_lower(key) : key;
    // Asked first, so a key that turns the progress page neither prints nor ends the display.
    // Special keys are passed as 0.
    if (kind == TABLE_PROGRESS && progress_page_key(key < 128 ? key : 0, TABLE_TITLE)) continue;
    if (folded == 'p') {
      print_learning_table(kind);
      continue;
    }
    if (asks_table_help(key)) {
      show_topic_help(topic);
      continue;
    }
    break;
  }
  close_learning_table();
}

void refresh_learning_menu_texts() {
  const auto two_places = [](int n) {
    // Keeps the number two characters wide: 7 becomes " 7" and 120 becomes "99".
    n = n < 0 ? 0 : n > 99 ? 99 : n;
    return (n < 10 ? " " : "") + std::to_string(n);
  };
  std::string text = " Effective speed  " + two_places(effective_speed_in_force()) + " of " +
                     two_places(character_speed_in_use()) + " wpm";
  // The text built above has 30 characters; the padding brings it to 31. copy() writes no
  // terminating zero, so it is set separately.
  text.resize(EFFECTIVE_SPEED_WIDTH, ' ');
  text.copy(effective_speed_text, EFFECTIVE_SPEED_WIDTH);
  effective_speed_text[EFFECTIVE_SPEED_WIDTH] = 0;
  set_menu_item_text(EFFECTIVE_SPEED_PATH, effective_speed_text);
}

}  // namespace kesmo
