#include "shell/main_loop.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "band/band_modes.h"
#include "base/fine_time.h"
#include "base/idle.h"
#include "base/settings_changed.h"
#include "hearing/microphone.h"
#include "help/help_file.h"
#include "learn/learning.h"
#include "learn/learning_tables.h"
#include "menus/again_buffer.h"
#include "menus/diagnostics.h"
#include "menus/menu_system.h"
#include "menus/popups.h"
#include "menus/tables.h"
#include "morse/code_table.h"
#include "morse/decoder.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "platform/platform.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "settings/modes.h"
#include "shell/command_table.h"
#include "shell/contacts.h"
#include "shell/decoded_text.h"
#include "shell/help.h"
#include "shell/keying.h"
#include "shell/option_commands.h"
#include "shell/learning_commands.h"
#include "shell/option_commands.h"
#include "shell/paddle_keying.h"
#include "shell/startup.h"
#include "shell/status_line.h"
#include "shell/typing.h"
#include "signal/lines.h"
#include "signal/midi_keying.h"
#include "signal/tone.h"
#include "text/screen_text.h"
#include "text/text_sources.h"
#include "ui/status_row.h"

namespace kesmo {
namespace {

constexpr std::uint32_t WRONG_ANSWER_PAUSE = 350'000;
// A keying line that cannot wake the program is sampled every millisecond.
constexpr std::uint32_t LINE_SAMPLE_UNITS = FINE_UNITS_PER_SECOND / 1000;
constexpr const char* OPEN_MODE_MENU = "\x1b" "m";
constexpr const char* NOTHING_LOADABLE = " Nothing in the file to load! ";
constexpr const char* NO_FILE = " I can't find that file! ";
constexpr const char* TABLE_TITLE = " ESC continues or SPACE_BAR for next table ";
constexpr const char* TABLE_TOPICS[TABLE_PAGES] = {"hc", "hd", "hh", "ha", "hr", "hg"};

bool replay = false;
// The queued keys are a hot key's menu path: its command leaves the
// AgainBuffer as it was.
bool hot_key_replay = false;
bool menu_is_active = false;
CopyState copy_state = CopyState::SendNext;
int last_sent = -1;
// When the last mark sent ends: the answer's time counts from there.
FineTime sent_mark_end = 0;
bool sent_mark_on = false;
int shown_table = 0;

ModeView mode() { return current_mode_view(); }

// Copying along: Kesmo sends the text on while the learner keys back what
// was heard, a character or more behind. Each keyed character answers the
// oldest character sent and not yet copied, not the one sounding now.
bool copying_along() {
  const ModeView m = mode();
  return m.sending == Sending::FreeRunning && m.keying_must_match;
}

struct Cell {
  int column = 0, row = 0;
};
std::deque<Cell> to_copy;  // sent in this run and not yet copied, oldest first
// Kesmo sends no further while this many wait: one code group.
constexpr std::size_t COPY_AHEAD_LIMIT = 5;
bool learner_behind() { return to_copy.size() >= COPY_AHEAD_LIMIT; }

// The end of the screen waits until the learner has copied what was sent,
// or has keyed nothing for this long.
constexpr std::uint32_t END_WAIT = 3 * FINE_UNITS_PER_SECOND;
bool end_waits = false;
FineTime end_wait_from = 0;

int fold_lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

void empty_key_queue() {
  while (read_key_if_ready() != 0) {
  }
}

// Lets `units` pass, waiting on the platform (no spinning).
void pause(std::uint32_t units) {
  const FineTime start = fine_time_now();
  while (fine_time_now() - start < units) {
    refresh_screen();
    wake_at(start + units);
    idle();
  }
}

void wait_for_key() {
  while (peek_key() == 0) {
    refresh_screen();
    idle();
  }
}

// After a character without Morse, free-running sending moves on only a
// count later, so that a text of nothing but such characters cannot keep
// the loop from waiting.
bool held_back = false;
FineTime held_back_until = 0;

// Whether the sending steps act on the next pass while the sender is idle.
bool sending_has_work() {
  if (typed_waiting()) return true;
  switch (mode().sending) {
    case Sending::FreeRunning: return !(copying_along() && (end_waits || learner_behind()));
    case Sending::WaitForAnswer: return copy_state != CopyState::AwaitingAnswer;
    case Sending::None: return false;
  }
  return false;
}

// Notes the earliest time the engine must look again, so that idle does not
// sleep past it; true when that time has already come.
bool note_deadlines() {
  const FineTime now = fine_time_now();
  bool due = false;
  const auto note = [&](FineTime at) {
    wake_at(at);
    if (static_cast<std::int32_t>(at - now) <= 0) due = true;
  };
  FineTime at = 0;
  if (sender_next_deadline(at))
    note(at);
  else if (sending_has_work())
    note(held_back ? held_back_until : now);
  // Heard keying is polled as its sound comes, which wakes the wait.
  if (decoder_next_deadline(now, at) && !microphone_is_open()) note(at);
  if (end_waits) note(end_wait_from + END_WAIT);
  if (paddles_next_deadline(at)) note(at);
  // With a keyer, the paddles and the keying key both key.
  if (paddles_need_polling() || keying_line_needs_polling()) note(now + LINE_SAMPLE_UNITS);
  return due;
}

// Passes run without a wait while work is due, but only a few in a row, so
// that a deadline that stays due cannot keep the loop from waiting.
constexpr int MAX_PASSES_WITHOUT_WAIT = 8;
int passes_without_wait = 0;

// A menu, help or a table waits: what was typed to be sent is forgotten,
// and a mark the operator keys sounds no more. Copying along starts afresh
// from the character under the cursor; an end of the screen that waited
// comes at once.
void stop_sending_and_keying() {
  sender_stop();
  to_copy.clear();
  drop_typed();
  end_keyed_mark();
}

void act_at_end_of_screen();

// Sending moved the cursor. Copying along, the end of the screen waits for
// the learner to key the last characters heard.
void end_of_screen_by_sending() {
  if (!end_of_screen_reached()) return;
  if (copying_along()) {
    end_waits = true;
    end_wait_from = fine_time_now();
    return;
  }
  act_at_end_of_screen();
}

bool end_is_due() {
  const FineTime now = fine_time_now();
  // A character the learner is keying still counts.
  if (!decoder_pending_symbols().empty()) end_wait_from = now;
  return to_copy.empty() || now - end_wait_from >= END_WAIT;
}

void move_right_and_check() {
  editor_key(KEY_RIGHT);
  end_of_screen_by_sending();
}

void next_word_and_check() {
  editor_key(KEY_CTRL_F);
  end_of_screen_by_sending();
}

// Practice copying: one character is sent and the operator's answer awaited.
void practice_copy_step() {
  sender_stop();
  if (copy_state == CopyState::AwaitingAnswer) return;
  if (copy_state == CopyState::Answered) move_right_and_check();
  const int c = char_under_cursor();
  if (c == ' ') {
    next_word_and_check();
    copy_state = CopyState::SendNext;  // the character found there goes on the next pass
    return;
  }
  last_sent = c;
  if (send_character(static_cast<std::uint8_t>(c)) < 0) {
    // No Morse for it: nothing can be asked, so the exchange moves on, a
    // count later so that such a text cannot keep the loop from waiting.
    copy_state = CopyState::Answered;
    held_back = true;
    held_back_until = fine_time_now() + count_length();
    return;
  }
  held_back = false;
  // Its first mark starts now, before any key is looked at: an answer is
  // judged only against a character the learner has begun to hear.
  sender_step();
  copy_state = CopyState::AwaitingAnswer;
}

// Free-running sending of the text from the cursor on.
void free_running_step() {
  const bool along = copying_along();
  // Between characters: Kesmo waits for a learner who fell behind.
  if (along && learner_behind()) return;
  if (last_sent != -1) move_right_and_check();
  if (end_waits) return;
  const int c = char_under_cursor();
  if (c != last_sent || c != ' ') {
    last_sent = c;
    held_back = send_character(static_cast<std::uint8_t>(c)) < 0;
    if (held_back) held_back_until = fine_time_now() + count_length();
    // Only a character heard can be copied.
    if (along && !held_back && c != ' ') to_copy.push_back({text_cursor_column(), text_cursor_row()});
    return;
  }
  // A second blank: the word space has been sent; the next word starts
  // without moving on.
  sender_stop();
  next_word_and_check();
  last_sent = -1;
}

// A Koch lesson passed: the lesson dialog opens with the next one.
void offer_next_lesson() {
  sender_stop();
  empty_key_queue();
  stuff_keys(command_keys("sk").c_str());
}

// The top row names the Koch lesson in force; it changes with the
// loadable characters.
std::string shown_lesson;
void redraw_top_row_for_lesson() {
  const std::string label = lesson_label();
  if (label == shown_lesson) return;
  shown_lesson = label;
  draw_top_row();
}

// A right answer leaves the text as shown: a character of the same pattern
// writes the one asked.
int written_answer(int expected, int decoded) {
  return to_upper(static_cast<std::uint16_t>(decoded)) == to_upper(static_cast<std::uint16_t>(expected)) ? decoded : expected;
}

// Copying along: a keyed character (or 0, unreadable) answers the oldest
// character sent and not yet copied. Kesmo's sending goes on.
void take_copied(int decoded) {
  end_wait_from = fine_time_now();
  if (to_copy.empty()) {
    // Keyed ahead of anything sent: it answers nothing, and is not counted.
    error_buzz();
    return;
  }
  const Cell cell = to_copy.front();
  const int expected = char_at_cell(cell.column, cell.row);
  const bool passed = note_judgement(expected, decoded == 0 ? UNREADABLE_ANSWER : decoded);
  if (decoded != 0 && same_answer(expected, decoded)) {
    write_cell(cell.column, cell.row, written_answer(expected, decoded));
    to_copy.pop_front();
  } else {
    // The buzz would drown the character sounding: it is cut and sent
    // again whole afterwards. In the gap after it, the buzz only makes the
    // gap longer.
    const Cell at{text_cursor_column(), text_cursor_row()};
    if (sender_marks_ahead() && !sending_typed() && last_sent != -1 && last_sent != ' ') {
      sender_stop();
      if (!to_copy.empty() && to_copy.back().column == at.column && to_copy.back().row == at.row) to_copy.pop_back();
      last_sent = -1;
    }
    error_buzz();
  }
  if (passed) offer_next_lesson();
}

// A character the decoder gave (a positive code; a blank is a word space;
// 0 a pattern that is no character).
void take_decoded(int decoded) {
  const bool must_match = mode().keying_must_match;
  if (decoded < 0 || (decoded == 0 && !must_match)) return;
  random_mix();
  if (copying_along()) {
    if (decoded != ' ') take_copied(decoded);
    return;
  }
  if (decoded != ' ') sender_stop();
  const int expected = char_under_cursor();
  const bool judged = must_match && decoded != ' ' && expected != ' ';
  // An unreadable pattern where a character was asked is a wrong answer.
  const bool passed = judged && note_judgement(expected, decoded == 0 ? UNREADABLE_ANSWER : decoded);
  if (decoded == 0) {
    if (judged) error_buzz();
  } else if (!must_match) {
    for (const char c : written_form(static_cast<std::uint8_t>(decoded))) type_char(static_cast<std::uint8_t>(c));
  } else if (same_answer(expected, decoded)) {
    type_char(written_answer(expected, decoded));
  } else if (decoded != ' ') {
    error_buzz();
  }
  if (passed) offer_next_lesson();
}

void one_pass() {
  // Before the wait: once the sound input is open, its sound ends the wait.
  follow_sound_input();
  set_replay_flag(false);
  band::follow_modes(true);
  update_legend();
  refresh_screen();
  if (note_deadlines() && passes_without_wait < MAX_PASSES_WITHOUT_WAIT) {
    ++passes_without_wait;
  } else {
    passes_without_wait = 0;
    idle();
  }

  const bool sending_blank = sender_step() != 0 && last_sent == ' ';
  if (end_waits && !copying_along()) end_waits = false;
  // A word space the free-running step has just started for the blank
  // under the cursor runs to its end: stopped here, words would be apart
  // by no more than letters are.
  if (!end_waits && mode().keying_must_match && char_under_cursor() == ' ' && !sending_blank) {
    sender_stop();
    next_word_and_check();
    // Without this the free-running step would move on past the first
    // character of the word before sending it.
    last_sent = -1;
  }

  follow_midi_keying(paddles_on_midi());
  feed_keying(fine_time_now(), take_decoded);
  for (std::string notice; platform::midi().take_notice(notice);) show_message("%s", notice.c_str());
  if (const int r = decoder_poll(keying_poll_time(fine_time_now())); r != -1) hand_on_decoded(r, take_decoded);

  const Sending sending = mode().sending;
  if (sending == Sending::None) last_sent = -1;
  if (sender_step() != 0) return;
  // Typed characters go before the practice text.
  if (start_next_typed() || sending == Sending::None) return;
  if (sending == Sending::WaitForAnswer) {
    practice_copy_step();
  } else if (sending == Sending::FreeRunning && end_waits) {
    if (!end_is_due()) return;
    end_waits = false;
    to_copy.clear();
    act_at_end_of_screen();
  } else if (sending == Sending::FreeRunning) {
    free_running_step();
  }
}

// Whether the current mode works on the practice text: it sends it, or
// judges keying against it.
bool mode_needs_text() {
  const ModeView m = mode();
  return m.sending != Sending::None || m.keying_must_match;
}

// Unknown without the buffer: then the area counts as holding text.
bool text_area_blank() {
  const auto cells = screen_text();
  if (cells.empty()) return false;
  for (const std::uint8_t c : cells)
    if (c != ' ') return false;
  return true;
}

// A mode that works on the practice text never starts on a blank area: the
// end of the screen would come at once, and Copy test would open the Mode
// menu again and again. The area is filled as the end of the screen would
// fill it; a file that gives nothing says so once, and the Mode menu waits.
void fill_blank_area_for_mode() {
  if (!mode_needs_text() || !text_area_blank()) return;
  sender_stop();
  last_sent = -1;
  const int source = TextSource;
  if (source != 'n' && source != 'r') {
    load_code_groups();
    return;
  }
  // A file that is used up starts over at its beginning on the next load.
  const bool loaded = load_text(static_cast<char>(source)) == 0 || (source == 'n' && load_text('n') == 0);
  if (loaded && !text_area_blank()) return;
  update_legend();  // the message stands over the legend of the mode chosen
  tweet_down_up();
  press_esc_popup(-1, loaded ? NOTHING_LOADABLE : NO_FILE);
  stuff_keys(OPEN_MODE_MENU);
}

void open_menus() {
  stop_sending_and_keying();
  band::follow_modes(false);
  decoder_reset();
  update_menu_availability();
  menu_is_active = true;
  // While the menus wait for keys the help reader indexes the help file.
  if (help_available()) set_idle_work(help_index_step);
  run_menu(menu_bar());
  skip_keying();
  set_idle_work(nullptr);
  redraw_top_row_for_lesson();
  menu_is_active = false;
  // What the Mode menu chose that is no mode runs on its own screen, then the mode goes on.
  run_chosen_activity();
  run_chosen_contact_activity();
  last_sent = -1;
  copy_state = CopyState::SendNext;
  type_char(-1);
  const int mode = current_mode_index();
  if (first_time_help(mode) != 'y') {
    show_topic_help(mode_help_topic(mode));
    first_time_help(mode) = 'y';
    mark_settings_changed();
  }
}

// Typed characters are judged and the character asked is `/`.
bool answers_slash() {
  return mode().sending == Sending::WaitForAnswer && copy_state == CopyState::AwaitingAnswer && last_sent == '/';
}

void replay_again_buffer() {
  replay = true;
  hot_key_replay = false;
  const std::uint16_t* again = again_buffer();
  for (int i = 0; i < AGAIN_BUFFER_SIZE && again[i] != 0; ++i)
    if (append_key(again[i]) == 0) break;
}

void typed_character(KeyCode key) {
  const int ch = key & 0xFF;
  const ModeView m = mode();
  if (m.typing_puts) type_char(key);
  if (m.sending == Sending::WaitForAnswer) {
    // Nothing is asked until a character has been sent: a key typed
    // before then (ahead of it, after a menu, a table or a new lesson)
    // answers nothing and is let go.
    if (copy_state != CopyState::AwaitingAnswer) return;
    // An answer while the character still sounds took no time after it.
    const auto after_end = static_cast<std::int32_t>(fine_time_now() - sent_mark_end);
    const std::uint32_t answer_ms =
        sender_marks_ahead() || after_end < 0 ? 0 : static_cast<std::uint32_t>(static_cast<std::uint64_t>(after_end) * 1000 / FINE_UNITS_PER_SECOND);
    sender_stop();
    // A typed character from 128 up answers with its character.
    const int answer = is_typed_character(key) ? ch : key;
    // Keys without a character of their own are not answers.
    const bool a_character = (answer >= ' ' && answer < 127) || is_typed_character(key);
    // A right answer beyond the time limit counts as missed, and the
    // exchange moves on: the learner knew it, only too slowly.
    const bool too_slow = same_answer(last_sent, answer) && beyond_time_limit(answer_ms);
    const bool passed = a_character && note_judgement(last_sent, too_slow ? TOO_SLOW_ANSWER : answer);
    if (a_character) note_response_time(last_sent, answer_ms);
    if (same_answer(last_sent, answer)) {
      copy_state = CopyState::Answered;
    } else {
      // Also when this try completes a passed lesson: it is still wrong.
      error_buzz();
      empty_key_queue();
      pause(WRONG_ANSWER_PAUSE);
      copy_state = CopyState::SendNext;
    }
    if (passed) offer_next_lesson();
  } else if (m.typing_sends) {
    // A typed character waits for those typed before it; where typing
    // stops sending, it cuts only the practice text being sent.
    if (m.typing_stops && sender_busy() && !sending_typed()) sender_stop();
    send_typed(static_cast<std::uint8_t>(ch));
  } else if (m.typing_stops) {
    sender_stop();
    empty_key_queue();
    stuff_keys(OPEN_MODE_MENU);
  }
}

}  // namespace

bool replay_flag() { return replay; }
void set_replay_flag(bool on) {
  replay = on;
  if (!on) hot_key_replay = false;
}
bool replaying_hot_key() { return replay && hot_key_replay; }
bool menu_active() { return menu_is_active; }
CopyState practice_copy_state() { return copy_state; }
int last_sent_char() { return last_sent; }
int table_index() { return shown_table; }

void stuff_keys(const char* keys) {
  replay = true;
  append_keys(keys);
}

void update_menu_availability() {
  // " Save changes. " only while the settings are marked changed, the cassette items
  // only with a cassette interface, the COM items only for the ports the
  // machine has.
  set_menu_item_available("q", 's', settings_changed());
  set_menu_item_available("ch", 'm', cassette_present());
  set_menu_item_available("ck", 'p', cassette_present());
  for (char port : {'1', '2'}) {
    set_menu_item_available("chc", port, com_port_base(port) != 0);
    set_menu_item_available("ck", port, com_port_base(port) != 0);
    set_menu_item_available("cp", port, com_port_base(port) != 0);
  }
  refresh_learning_menu_texts();
  if (peek_key() == 0) set_replay_flag(false);
}

namespace {

// By descriptor position 7.
void act_at_end_of_screen() {
  switch (mode().at_end) {
    case AtEndOfScreen::TopOfScreen:
      editor_key(KEY_PGUP);
      editor_key(KEY_PGUP);
      break;
    case AtEndOfScreen::LoadMore: {
      const int source = TextSource;
      if (source == 'n' || source == 'r') {
        sender_stop();
        const bool loaded = load_text(static_cast<char>(source)) == 0;
        if (!loaded && source == 'n') {
          tweet_down_up();
          stuff_keys(OPEN_MODE_MENU);
        } else if (source == 'r' && (!loaded || text_area_blank())) {
          // Random loads never come to an end of the file: one that brings
          // nothing (no file, or none of the loadable characters in it)
          // would bring nothing again at once, for ever.
          tweet_down_up();
          press_esc_popup(-1, loaded ? NOTHING_LOADABLE : NO_FILE);
          stuff_keys(OPEN_MODE_MENU);
        }
      } else {
        load_code_groups();
      }
      last_sent = -1;
      break;
    }
    case AtEndOfScreen::ModeMenu:
      sender_stop();
      tweet_down_up();
      stuff_keys(OPEN_MODE_MENU);
      break;
  }
}

}  // namespace

void end_of_screen_action() {
  if (end_of_screen_reached()) act_at_end_of_screen();
}

void run_until_key() {
  while (peek_key() == 0) one_pass();
}

void close_any_table() {
  close_table();
  close_learning_table();
}

void table_loop() {
  stop_sending_and_keying();
  int on_screen = -1;
  for (;;) {
    if (shown_table != on_screen) {
      if (shown_table >= TABLE_ACCURACY)
        show_learning_table(shown_table, TABLE_TITLE);
      else
        show_table(shown_table, TABLE_TITLE);
      on_screen = shown_table;
    }
    wait_for_key();
    const KeyCode key = read_key_raw();
    const int folded = fold_lower(key);
    if (shown_table == TABLE_PROGRESS && progress_page_key(key < 128 ? key : 0, TABLE_TITLE)) {
    } else if (folded == ' ') {
      close_any_table();
      shown_table = (shown_table + 1) % TABLE_PAGES;
    } else if (folded == 'p' && shown_table >= TABLE_ACCURACY) {
      print_learning_table(shown_table);
    } else if (asks_table_help(key)) {
      show_topic_help(TABLE_TOPICS[shown_table]);
    } else if (key == KEY_ESC || key == KEY_ESCAPE_ALL || key == KEY_F10) {
      close_any_table();
      break;
    } else {
      push_back_key(key);
      close_any_table();
      break;
    }
  }
  copy_state = CopyState::SendNext;
}

void handle_key(KeyCode key) {
  switch (key) {
    case '/':
      // The answer to a `/` sent for copying, not the menus (Esc opens them).
      if (answers_slash()) break;
      [[fallthrough]];
    case KEY_ESC:
      open_menus();
      return;
    case KEY_ESCAPE_ALL:
    case KEY_BREAK:  // nothing runs here that a break could stop
    case 0xFFFF:
      return;
    case KEY_ALT_X:
      quit_saving();
    case KEY_F1:
      stop_sending_and_keying();
      decoder_reset();
      show_general_help();
      skip_keying();
      copy_state = CopyState::SendNext;
      return;
    case KEY_F1 + 1:  // F2: Again; it stops sending, even with nothing to repeat
      stop_sending_and_keying();
      replay_again_buffer();
      return;
    case KEY_F10:
      table_loop();
      return;
    default:
      break;
  }
  typed_character(key);
}

void main_loop_start() {
  const bool invisible = !mode().text_visible;
  set_border_colour(colour_map_entry(text_colour_item(invisible)) >> 4);
  clear_screen();
  draw_top_row();
  shown_lesson = lesson_label();
  start_training_session();
  mark_legend_changed();
  update_legend();

  replay = false;
  again_buffer()[0] = 0;
  last_sent = -1;
  copy_state = CopyState::SendNext;
  mark_legend_changed();

  set_signal_hooks(
      [](FineTime at, int kind, MarkSource source) {
        if (source == MarkSource::Sent) sent_mark_on = true;
        element_on(at, kind, source);
      },
      [](FineTime at, MarkSource source) {
        // A stop also turns the outputs off, where no mark sounded.
        if (source == MarkSource::Sent && sent_mark_on) sent_mark_end = at;
        sent_mark_on = false;
        element_off(at, source);
      });

  select_text_colour(invisible);
  init_text_area(text_colour_item(invisible));
  create_screen_text();

  if (!any_first_time_help_shown()) {
    show_topic_help("inithelp");
    stuff_keys(OPEN_MODE_MENU);
  }
}

void main_loop_turn() {
  type_char(-1);
  fill_blank_area_for_mode();
  run_until_key();
  const KeyCode key = read_key_raw();
  // A paddle on the bracket keys types them with every press: keying only.
  if (is_paddle_key(key)) return;
  random_mix();
  if (editor_key(key)) {
    end_of_screen_action();
    return;
  }
  if (diagnostic_key(key)) return;
  if (const char* keys = hot_key_sequence(key)) {
    stuff_keys(keys);
    hot_key_replay = true;
    return;
  }
  handle_key(key);
}

void run_main_loop() {
  main_loop_start();
  for (;;) main_loop_turn();
}

}  // namespace kesmo
