/*
 * Runs the callsign drill and the word drill in one full window. Each drill loops over a start
 * page, where keys change settings, and a run, where an item is sent, the answer is gathered key
 * by key, and a run object judges it and sets the next speed. All waiting goes through
 * drill_turn(), which also feeds the sender, so every loop that waits for a key must keep calling
 * it. DrillWindow saves the learner's speeds and screen state in its constructor and puts them
 * back in its destructor. Within a run the speed must be set before start_sending(), which works
 * out the sound times from it.
 */
#include "drills/drill_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "band/band.h"
#include "band/band_settings.h"
#include "base/fine_time.h"
#include "base/idle.h"
#include "base/settings_changed.h"
#include "drills/call_run.h"
#include "drills/call_table.h"
#include "drills/callsigns.h"
#include "drills/drill_data.h"
#include "drills/drill_files.h"
#include "drills/word_run.h"
#include "help/help_viewer.h"
#include "learn/koch.h"
#include "learn/learning.h"
#include "learn/learning_tables.h"
#include "menus/dialogs.h"
#include "menus/menu_system.h"
#include "menus/popups.h"
#include "morse/code_table.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "print/print_output.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "signal/tone.h"
#include "text/section_files.h"
#include "ui/boxes.h"
#include "ui/status_row.h"

namespace kesmo {
namespace {

constexpr int LEFT = 2, TOP = 1, RIGHT = 77, BOTTOM = 23;
constexpr int TEXT_LEFT = LEFT + 2;
// 77 - 2 - 3 gives 72 characters, in columns 4 to 75, which leaves a blank column inside each side
// of the frame.
constexpr int TEXT_WIDTH = RIGHT - LEFT - 3;
// The settings' dialogs open inside the window, under its list of keys.
constexpr int DIALOG_LEFT = 20, DIALOG_TOP = 13;
constexpr std::uint8_t ITEM = LEARNING_PAGE_ITEM;
constexpr std::size_t ANSWER_MOST = 20;
constexpr KeyCode KEY_F6 = KEY_F1 + 5;
constexpr const char* CALL_TOPIC = "md";
constexpr const char* WORD_TOPIC = "mw";
// Passes without a wait while the sender has work due, at most.
constexpr int PASSES_WITHOUT_WAIT = 8;

// With the band switched on the drills send as a station on it, in its
// conditions; else through the sender, as the modes do.
bool on_the_band() { return band::value(band::Setting::OnTheBand) == 1; }

// --- what the drill changes for a while, and puts back ---

struct Kept {
  std::int16_t speed = 0;
  std::int16_t effective = 0;
  bool changed = false;
  LeaveAction leave = nullptr;
};
// Kept at file scope because leave_from_drill() is called with the key alone. There is one such
// record, so two drill windows must not be open at once.
Kept kept;

// The sender is stopped first, so nothing still sounding changes speed. The changed flag is set
// last and so ends as it was before the drill, whatever the two speed calls do to it.
void put_back_speeds() {
  sender_stop();
  set_speed(kept.speed);
  set_effective_speed(kept.effective);
  set_settings_changed(kept.changed);
}

// Alt+X or Ctrl+C in a drill: the learner's speeds go back before the
// program saves and leaves.
void leave_from_drill(KeyCode key) {
  put_back_speeds();
  set_leave_action(kept.leave);
  if (kept.leave) kept.leave(key);
}

// Opening and closing of the window tied to the object's life, so every way out of a drill
// function puts the screen, the speeds and the leave action back.
struct DrillWindow {
  SaveBuffer saved;
  bool band_opened = false;
  std::uint8_t item = 0;
  CursorState cursor = 0;
  bool open = false;

  DrillWindow(const char* title, const char* keys) {
    sender_stop();
    // Taken before anything is changed. The leave action in particular must be read before the
    // next line replaces it.
    kept = {current_speed(), effective_speed(), settings_changed(), current_leave_action()};
    set_leave_action(leave_from_drill);
    update_menu_display(2);
    cursor = cursor_state();
    item = current_colour_item();
    detach_cursor();
    hide_cursor();
    set_colour_item(ITEM);
    saved = open_box(LEFT, TOP, RIGHT, BOTTOM, current_box_flags() | BOX_CLEAR, title);
    open = static_cast<bool>(saved);
    // The main screen's keys do not work here: the drill's stand in their place.
    show_message(keys);
    // A band that is already open is used as it is. band_opened records that this window opened
    // it, and only then does the destructor close it.
    if (on_the_band() && !band::is_open()) {
      band::open();
      band_opened = true;
    }
  }
  ~DrillWindow() {
    if (band_opened) band::close();
    put_back_speeds();
    set_leave_action(kept.leave);
    // The box may have failed to open, and then there is nothing to close; the other steps are
    // undone in either case.
    if (open) close_box(LEFT, TOP, RIGHT, BOTTOM, std::move(saved));
    restore_legend();
    set_colour_item(item);
    set_cursor_state(cursor);
    refresh_screen();
  }
  DrillWindow(const DrillWindow&) = delete;
  DrillWindow& operator=(const DrillWindow&) = delete;
};

// A row of the window's inside (0 the first), blanked and written.
void show_row(int row, const std::string& text) {
  // Cut and then padded to the full width, so a shorter text leaves nothing of the row's old one
  // behind and a longer one cannot run over the frame.
  std::string line = text.substr(0, static_cast<std::size_t>(TEXT_WIDTH));
  line.resize(static_cast<std::size_t>(TEXT_WIDTH), ' ');
  set_colour_item(ITEM);
  set_position(TEXT_LEFT, TOP + 1 + row);
  put_string(line.c_str());
}

// Both ends are included. The pages clear 0 to BOTTOM - TOP - 2, which is 20: screen rows 2 to 22,
// the whole inside of the frame.
void clear_rows(int from, int to) {
  for (int r = from; r <= to; ++r) show_row(r, "");
}

// Formats up to four whole numbers; those the format does not use are ignored. The formats may
// hold %d forms and %% only, since every argument is an int, and the result is cut at 159
// characters.
std::string format_text(const char* format, int a, int b = 0, int c = 0, int d = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// --- sending a call or a word ---

struct Sending {
  // The text still to go through the sender, with `next` as the index of its next character. It
  // stays empty when the text goes out on the band, and then drill_turn() has nothing to feed.
  std::string text;
  std::size_t next = 0;
  band::StationId station = 0;
  // When each character's sound ends, for the answer times.
  std::vector<FineTime> ends;
};

// The station keys at the speeds in force, with the band's chirp and a
// clean fist: a call is copied as it was sent.
band::Station drill_station() {
  band::Station st;
  st.wpm = current_speed();
  // Zero stands for no separate spacing speed, when Farnsworth spacing is not in force.
  st.effective_wpm = farnsworth_spacing_in_force() ? effective_speed() : 0;
  st.chirp_hz = band::value(band::Setting::Chirp);
  return st;
}

// `ends` and `station` are left alone on purpose: the answer times are worked out from `ends`
// after the sending was stopped, and the next start_sending() hands the station number back to the
// band.
void stop_sending(Sending& s) {
  sender_stop();
  s.text.clear();
  s.next = 0;
  if (s.station != 0) band::stop(s.station, fine_time_now());
}

// A character's sound ends where the standard keying of the text up to it
// ends: the sender and a station without fist key it so.
std::vector<FineTime> sound_ends(const std::string& text, FineTime start) {
  std::vector<FineTime> ends;
  band::Station plain = drill_station();
  plain.fist = {};
  // The text is measured once for each length: for "DL1" the lengths of "D", "DL" and "DL1" are
  // added to the start. So ends[i] belongs to character i, spacing between the characters
  // included.
  for (std::size_t i = 1; i <= text.size(); ++i) ends.push_back(start + band::sending_length(plain, text.substr(0, i)));
  return ends;
}

// Any earlier sending is cut off first, so a repeat begins the text anew. The end times are
// reckoned from now and at the speeds in force, so a change of speed has to come before this call.
void start_sending(Sending& s, const std::string& text) {
  stop_sending(s);
  s.ends = sound_ends(text, fine_time_now());
  if (band::is_open()) {
    s.station = band::send(drill_station(), text, fine_time_now(), s.station);
    return;
  }
  s.text = text;
}

// One turn of a drill: the sender moves on, the screen is brought up to
// date, and the wait lasts until a key or the sender's next transition.
// Answers the key, 0 for none.
KeyCode drill_turn(Sending& s) {
  // Counts the turns in a row that came back without waiting, over all calls of this function.
  static int passes = 0;
  const auto taken = [] {
    // A print key is used up here and comes out as 0, so the loops see it as no key at all.
    const KeyCode key = read_key();
    // Ctrl+P prints the screen here as it does on the main screen.
    if (key != KEY_CTRL_P) return key;
    print_screen();
    return KeyCode{0};
  };
  sender_step();
  // Hands over characters until the sender is busy or the text is used up. A character that
  // send_character() does not answer with 1 is passed over and the next is tried in the same turn.
  while (!sender_busy() && s.next < s.text.size()) {
    const std::uint8_t c = static_cast<std::uint8_t>(s.text[s.next++]);
    if (send_character(c) == 1) sender_step();
  }
  refresh_screen();
  // A key already waiting is answered before any idle wait, but after the sender and the screen
  // had their turn.
  if (peek_key()) return taken();
  FineTime at = 0;
  const FineTime now = fine_time_now();
  if (sender_next_deadline(at)) {
    wake_at(at);
    // The signed difference is zero or less when the deadline has been reached. The drill then
    // comes straight back for the next step, but at most eight times running: the ninth such turn
    // goes through idle() all the same, so steady sender work cannot keep it from being called.
    if (static_cast<std::int32_t>(at - now) <= 0 && passes < PASSES_WITHOUT_WAIT) {
      ++passes;
      return 0;
    }
  }
  passes = 0;
  idle();
  return peek_key() ? taken() : 0;
}

// The characters an answer may hold. word_entry() uses the same test, so a word that could not be
// typed never gets into a run.
bool answer_key(KeyCode key) {
  if (key >= 'a' && key <= 'z') return true;
  if (key >= 'A' && key <= 'Z') return true;
  if (key >= '0' && key <= '9') return true;
  return key == '/' || key == '?' || key == '.' || key == ',' || key == '=';
}

char upper_key(KeyCode key) {
  return static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
}

// The answer as typed, with the time of each key.
struct Answer {
  std::string text;
  std::vector<FineTime> typed;
  // Text and times grow and shrink together, so typed[i] is always the time of text[i]. Change the
  // text only through add() and take_back(). A character typed after a correction gets the time of
  // its new key.
  void add(char c) {
    text += c;
    typed.push_back(fine_time_now());
  }
  void take_back() {
    if (text.empty()) return;
    text.pop_back();
    typed.pop_back();
  }
};

// A right copy heard once: each character's answer time, from the end of
// its sound to its key (0 for a key that came before the end), goes with
// the learner's other answer times.
void note_answer_times(const Answer& answer, const Sending& sent) {
  // Stops at the shorter of the two lists, so neither is read past its end.
  for (std::size_t i = 0; i < answer.typed.size() && i < sent.ends.size(); ++i) {
    const std::int32_t after = static_cast<std::int32_t>(answer.typed[i] - sent.ends[i]);
    // Widened to 64 bits before the multiplication: times 1000, anything above 4,294,967 units
    // would no longer fit in 32 bits.
    const std::uint64_t ms = after > 0 ? static_cast<std::uint64_t>(after) * 1000 / FINE_UNITS_PER_SECOND : 0;
    note_response_time(static_cast<unsigned char>(answer.text[i]), static_cast<std::uint32_t>(ms));
  }
}

void save_counts_or_say() {
  if (!save_learning_counts())
    press_esc_popup_text(failure_text("Could not save", last_save_failure(), POPUP_TEXT_LIMIT));
}

// Waits for Enter or Esc (F1 shows the topic); true for Enter.
bool wait_enter(const char* topic) {
  // An empty sending gives drill_turn() no text to feed, but the screen is still refreshed and
  // Ctrl+P still prints.
  Sending none;
  for (;;) {
    const KeyCode key = drill_turn(none);
    if (key == KEY_ENTER) return true;
    if (key == KEY_ESC) return false;
    if (key == KEY_F1) help_show_named(topic);
  }
}

// A number setting's dialog: the range is in the title, and a value outside
// it is refused with the range.
void number_dialog(DrillNumber which, const char* what, const char* unit) {
  const DrillNumberRange range = drill_number_range(which);
  char title[80];
  std::snprintf(title, sizeof title, " %s, %d to %d%s ", what, range.lowest, range.highest, unit);
  char text[8];
  std::snprintf(text, sizeof text, "%d", drill_number(which));
  for (;;) {
    // `text` lives outside the loop, so after a refusal the dialog opens again with what was
    // typed. Any key but Enter leaves the setting and its file untouched.
    if (input_dialog(DIALOG_LEFT, DIALOG_TOP, 6, title, text, 6, CHARS_NUMBERS) != KEY_ENTER) return;
    const char* position = text;
    int value = 0;
    const bool number = parse_number(position, value) != 0;
    while (*position == ' ') ++position;
    // Only blanks may follow the number, so "20x" is refused. The setter is reached with a whole
    // number only and does the range check itself: 51 as a start speed changes nothing and asks
    // again.
    if (number && *position == '\0' && set_drill_number(which, value)) break;
    tweet_down_up();
    char refused[80];
    std::snprintf(refused, sizeof refused, " %s must be from %d to %d%s ", what, range.lowest, range.highest, unit);
    press_esc_popup(-1, refused);
  }
  if (!save_drill_settings())
    press_esc_popup_text(failure_text("Could not save", last_save_failure(), POPUP_TEXT_LIMIT));
}

void list_dialog(bool stations) {
  // Filled with zeros and one longer than the longest name, because copy() below writes no end
  // mark of its own.
  char text[DRILL_LIST_NAME_LIMIT + 1] = {};
  const std::string& now = stations ? station_list_name() : word_list_name();
  now.copy(text, DRILL_LIST_NAME_LIMIT);
  const char* title = stations ? " Station list file (empty: built in) " : " Word list file (empty: built in) ";
  for (;;) {
    if (input_dialog(DIALOG_LEFT, DIALOG_TOP, 40, title, text, static_cast<int>(DRILL_LIST_NAME_LIMIT), CHARS_ALL) != KEY_ENTER)
      return;
    std::string name = text;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    // Only the form of the name is judged here. The file itself is first opened when a run starts,
    // by named_list_or_none().
    if (stations ? set_station_list_name(name) : set_word_list_name(name)) break;
    tweet_down_up();
    press_esc_popup(-1, " Up to 120 characters, not beginning with ! (empty: the built-in list) ");
  }
  if (!save_drill_settings())
    press_esc_popup_text(failure_text("Could not save", last_save_failure(), POPUP_TEXT_LIMIT));
}

std::string list_label(const std::string& name) { return name.empty() ? "built in" : name.substr(0, 40); }

// A list the learner named that is missing or damaged: said, and the
// built-in one used.
std::vector<std::string> named_list_or_none(const std::string& name, const char* what,
                                            bool (*valid)(const std::string&)) {
  // An empty result means "use the built-in list" to both drills, whether no list was named or the
  // named one could not be used.
  if (name.empty()) return {};
  DrillList list = read_drill_list(name, valid);
  if (!list.problem.empty()) {
    std::string message = std::string(what) + " " + name + ": " + list.problem + "; the built-in list is used";
    // The front of a long message is cut, since the reason stands at its end. Three characters
    // more are dropped than the excess, to make room for the dots, so the result is exactly
    // POPUP_TEXT_LIMIT long.
    if (message.size() > POPUP_TEXT_LIMIT) message = "..." + message.substr(message.size() - POPUP_TEXT_LIMIT + 3);
    press_esc_popup_text(message);
  }
  return list.entries;
}

std::uint32_t seed_now() { return static_cast<std::uint32_t>(fine_time_now()); }

// --- the callsign drill ---

void show_top_list(int first_row, int marked) {
  show_row(first_row, "Top list");
  const std::vector<TopRun>& top = call_top_list();
  if (top.empty()) show_row(first_row + 1, "  No run yet.");
  for (std::size_t i = 0; i < top.size(); ++i) {
    const TopRun& r = top[i];
    char line[100];
    std::snprintf(line, sizeof line, "%c%2d. %6d points   top %2d wpm   %3d of %3d right",
                  static_cast<int>(i + 1) == marked ? '>' : ' ', static_cast<int>(i + 1), r.score, r.top_wpm, r.right,
                  r.calls);
    show_row(first_row + 1 + static_cast<int>(i), line);
  }
}

void show_call_start() {
  clear_rows(0, BOTTOM - TOP - 2);
  show_row(0, format_text("A run of %d calls, each sent once. Type the call you hear; Enter ends",
                          drill_number(DrillNumber::CallRunLength)));
  show_row(1, "the answer. A right copy speeds the next call up, a wrong one slows it.");
  show_row(3, "  Enter  start the run");
  // The ranges in brackets here and on the word drill's page are plain text. They must be changed
  // by hand when the table in drill_files.cpp changes.
  show_row(4, format_text("  S      start speed      %2d wpm   (5 to 50)", drill_number(DrillNumber::CallStartWpm)));
  show_row(5, format_text("  L      calls in a run  %3d       (10 to 100)", drill_number(DrillNumber::CallRunLength)));
  show_row(6, format_text("  T      speed step       %2d wpm   (1 to 5)", drill_number(DrillNumber::CallStepWpm)));
  show_row(7, "  F      station list     " + list_label(station_list_name()));
  show_row(8, "  F1     help             Esc  back");
  show_top_list(10, 0);
}

void show_call_progress(const CallRun& run, const std::string& answer, bool replayed) {
  show_row(0, format_text("Call %d of %d     Speed %d wpm     Score %d", run.done() + 1, run.length(), run.wpm(),
                          run.score()));
  show_row(2, "  > " + answer + "_");
  show_row(4, replayed ? std::string("  Heard again: half its points.")
                       : std::string("  ") + CALL_REPLAY_KEY_NAME + " hears the call once more, for half its points.");
  show_row(5, "  Enter ends the answer, Esc ends the run.");
}

void show_call_result(int row, const std::string& call, const std::string& answer, const CallResult& r) {
  std::string line = "  " + call;
  // resize() pads a short text and cuts a long one, which keeps the columns in line. Between
  // columns 18 and 46 the words "wrong, you: " leave 16 characters for the answer; a longer one
  // loses its end.
  line.resize(18, ' ');
  line += r.right ? "right" : "wrong, you: " + (answer.empty() ? std::string("nothing") : answer);
  line.resize(46, ' ');
  line += format_text("at %2d wpm  +%d", r.wpm, r.points);
  show_row(row, line);
}

// A run to its end (true) or until Esc (false).
bool call_run(CallRun& run, CallGenerator& calls, const std::vector<std::string>& stations, std::uint32_t seed) {
  clear_rows(0, BOTTOM - TOP - 2);
  // Draws from the learner's station list only. The built-in calls come from the generator's own
  // engine, started by the caller with the same seed.
  std::mt19937 pick(seed);
  Sending sending;
  while (!run.finished()) {
    const std::string call =
        stations.empty() ? calls.next() : stations[pick() % static_cast<std::uint32_t>(stations.size())];
    Answer typed;
    const std::string& answer = typed.text;
    bool replayed = false;
    // Has to come before start_sending(), which takes the end times of the sounds from the speed
    // in force.
    set_speed(static_cast<std::int16_t>(run.wpm()));
    show_call_progress(run, answer, replayed);
    start_sending(sending, call);
    for (;;) {
      const KeyCode key = drill_turn(sending);
      if (key == 0) continue;
      // The call being sent is not answered, so it does not count in the run, and the false result
      // keeps the run out of the top list.
      if (key == KEY_ESC) {
        stop_sending(sending);
        return false;
      }
      if (key == KEY_ENTER) break;
      // Help silences the call, and it is not taken up again afterwards. The answer typed so far
      // stays, and F6 can still send the call if it was not used before.
      if (key == KEY_F1) {
        stop_sending(sending);
        help_show_named(CALL_TOPIC);
      } else if (key == KEY_F6 && !replayed) {
        // Set before the sending starts again, and it stays set for this call, so a second F6 does
        // nothing.
        replayed = true;
        start_sending(sending, call);
      } else if (key == KEY_BACKSPACE) {
        typed.take_back();
      } else if (answer_key(key) && answer.size() < ANSWER_MOST) {
        typed.add(upper_key(key));
      }
      show_call_progress(run, answer, replayed);
    }
    stop_sending(sending);
    const CallResult r = run.answer(call, answer, replayed);
    if (!r.right) error_buzz();
    // After a repeat the end times are those of the second sending, while some keys may belong to
    // the first, so such answers are left out.
    if (r.right && !replayed) note_answer_times(typed, sending);
    // The results fill ten rows under the answer, then start from the top.
    const int slot = (run.done() - 1) % 10;
    // Answer 1 goes to slot 0 and answer 10 to slot 9. Answer 11 comes back to slot 0, and the ten
    // old rows are wiped before it is shown.
    if (slot == 0) clear_rows(7, 16);
    show_call_result(7 + slot, call, answer, r);
  }
  return true;
}

void call_run_over(const CallRun& run) {
  TopRun top;
  top.score = run.score();
  top.top_wpm = run.top_wpm();
  top.right = run.right();
  top.calls = run.length();
  top.when = static_cast<std::int64_t>(std::time(nullptr));
  // Entered before the page is drawn, so that the list below already holds this run and can mark
  // it. The file is written only when the run found a place, since otherwise nothing changed.
  const int place = add_to_call_top_list(top);
  clear_rows(0, BOTTOM - TOP - 2);
  show_row(0, format_text("Run over: score %d, %d of %d right, top speed %d wpm.", run.score(), run.right(),
                          run.length(), run.top_wpm()));
  show_row(1, place > 0 ? format_text("Place %d in the top list.", place) : std::string("Not in the top list."));
  show_top_list(3, place);
  show_row(BOTTOM - TOP - 2, "Enter or Esc: back to the drill's window.");
  if (place > 0 && !save_call_top_list())
    press_esc_popup_text(failure_text("Could not save", last_save_failure(), POPUP_TEXT_LIMIT));
  wait_enter(CALL_TOPIC);
}

// read_drill_list() takes a pointer to a function of a std::string, and plausible_call() takes a
// string_view, so it cannot be passed itself.
bool station_entry(const std::string& entry) { return plausible_call(entry); }

}  // namespace

void run_callsign_drill() {
  DrillWindow window(" Callsign drill ", "Enter answers   F6 once more   F1 Help   Ctrl-P prints   ESC back");
  // The window object is destroyed on this way out too, which undoes what its constructor changed.
  if (!window.open) return;
  for (;;) {
    // Drawn again on each turn, also when drill_turn() answers 0, so a changed setting shows as
    // soon as its dialog closes.
    show_call_start();
    Sending none;
    const KeyCode key = drill_turn(none);
    const KeyCode folded = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
    if (key == KEY_ESC) return;
    if (key == KEY_F1) help_show_named(CALL_TOPIC);
    if (folded == 's') number_dialog(DrillNumber::CallStartWpm, "Start speed", " wpm");
    if (folded == 'l') number_dialog(DrillNumber::CallRunLength, "Calls in a run", "");
    if (folded == 't') number_dialog(DrillNumber::CallStepWpm, "Speed step", " wpm");
    if (folded == 'f') list_dialog(true);
    if (key != KEY_ENTER) continue;
    // Read anew for each run, so a list edited between two runs is used in its new form.
    const std::vector<std::string> stations = named_list_or_none(station_list_name(), "Station list", station_entry);
    // Calls go out with no separate spacing speed, as the words do when Farnsworth spacing is off.
    // The learner's own value comes back after the run.
    set_effective_speed(0);
    const std::uint32_t seed = seed_now();
    CallGenerator calls(built_in_call_table(), seed);
    CallRun run(drill_number(DrillNumber::CallStartWpm), drill_number(DrillNumber::CallRunLength),
                drill_number(DrillNumber::CallStepWpm));
    const bool whole = call_run(run, calls, stations, seed);
    // Saved after a stopped run as well: the answer times of the calls already copied were noted
    // as they came in.
    save_counts_or_say();
    if (whole)
      call_run_over(run);
    else
      press_esc_popup(-1, " Run stopped: it does not go in the top list ");
    set_speed(kept.speed);
    set_effective_speed(kept.effective);
  }
}

// --- the word drill ---

namespace {

bool word_entry(const std::string& entry) {
  // Twenty is also ANSWER_MOST: a longer word could never be typed in full.
  if (entry.empty() || entry.size() > 20) return false;
  for (const char c : entry) {
    const KeyCode key = static_cast<unsigned char>(c);
    if (!answer_key(key)) return false;
  }
  return true;
}

std::vector<std::string> built_in_words() {
  std::vector<std::string> words;
  std::string text(built_in_words_text());
  std::string word;
  bool comment = false;
  // The added line end closes a last word that has none after it.
  for (const char c : text + "\n") {
    if (c == '\n') comment = false;
    // Either character drops the rest of its line, wherever it stands. A word directly in front of
    // it is still taken: in "CQ;x" the CQ is stored when the ';' is reached.
    if (c == ';' || c == '[') comment = true;
    if (comment || c == ' ' || c == '\n' || c == '\r') {
      if (!word.empty() && word_entry(word)) words.push_back(word);
      word.clear();
      continue;
    }
    word += c;
  }
  return words;
}

// Words of the Koch lesson's characters only, while a lesson is in force
// and enough of them are there.
constexpr std::size_t KOCH_WORDS_LEAST = 10;
std::vector<std::string> lesson_words(const std::vector<std::string>& words, bool& limited) {
  limited = false;
  const int lesson = koch_lesson_in_force();
  if (lesson == 0) return words;
  const std::string characters = koch_characters(lesson);
  std::vector<std::string> fit;
  for (const std::string& w : words)
    if (w.find_first_not_of(characters) == std::string::npos) fit.push_back(w);
  // With nine fitting words or fewer the full list comes back and `limited` stays false, since so
  // few would repeat too often to drill anything.
  if (fit.size() < KOCH_WORDS_LEAST) return words;
  limited = true;
  return fit;
}

void show_word_start(bool farnsworth, int letters_wpm) {
  clear_rows(0, BOTTOM - TOP - 2);
  show_row(0, format_text("A run of %d words, common words, ham abbreviations and Q-codes. Type",
                          drill_number(DrillNumber::WordRunLength)));
  show_row(1, "the whole word; Enter ends it. A word you miss comes again soon.");
  show_row(2, "The speed follows your share right of the last ten words.");
  show_row(4, "  Enter  start the run");
  show_row(5, format_text("  S      start speed      %2d wpm   (5 to 50)", drill_number(DrillNumber::WordStartWpm)));
  show_row(6, format_text("  L      words in a run  %3d       (10 to 200)", drill_number(DrillNumber::WordRunLength)));
  show_row(7, "  F      word list        " + list_label(word_list_name()));
  show_row(8, "  F1     help             Esc  back");
  show_row(10, farnsworth ? format_text("Farnsworth spacing is on: the letters at %d wpm, the speed is the words'.",
                                        letters_wpm)
                          : std::string("Farnsworth spacing is off: letters and words at one speed."));
  if (koch_lesson_in_force() != 0)
    show_row(11, format_text("Koch lesson %d: words of its characters where there are enough.", koch_lesson_in_force()));
}

void show_word_progress(const WordRun& run, const std::string& answer, const std::string& last) {
  show_row(0, format_text("Word %d of %d     Speed %d wpm     Right %d%% of the last ones", run.answered() + 1,
                          run.length(), run.wpm(), run.share_right_percent()));
  show_row(2, "  > " + answer + "_");
  show_row(4, "  Enter ends the answer, Esc ends the run.");
  show_row(6, last);
}

}  // namespace

void run_word_drill() {
  DrillWindow window(" Word drill ", "Enter answers   F1 Help   Ctrl-P prints   ESC back");
  if (!window.open) return;
  // The learner's Farnsworth spacing: the letters keep their speed and the
  // drill moves the words' speed under it.
  const bool farnsworth = farnsworth_spacing_in_force();
  // Read before any run changes the speed. With Farnsworth spacing it is the fixed speed of the
  // letters and the upper limit for the words.
  const int letters_wpm = current_speed();
  for (;;) {
    show_word_start(farnsworth, letters_wpm);
    Sending none;
    const KeyCode key = drill_turn(none);
    const KeyCode folded = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
    if (key == KEY_ESC) return;
    if (key == KEY_F1) help_show_named(WORD_TOPIC);
    if (folded == 's') number_dialog(DrillNumber::WordStartWpm, "Start speed", " wpm");
    if (folded == 'l') number_dialog(DrillNumber::WordRunLength, "Words in a run", "");
    if (folded == 'f') list_dialog(false);
    if (key != KEY_ENTER) continue;
    std::vector<std::string> words = named_list_or_none(word_list_name(), "Word list", word_entry);
    // Covers both an unnamed list and one that was refused, so the lesson filter below starts from
    // a usable list.
    if (words.empty()) words = built_in_words();
    bool limited = false;
    words = lesson_words(words, limited);
    // The words can never be asked to go faster than their letters.
    const int highest = farnsworth ? letters_wpm : CALL_DRILL_MAX_WPM;
    // Letters slower than the drill's usual minimum pull the minimum down with them, so the lowest
    // speed handed to the run is never above the highest.
    const int lowest = std::min(CALL_DRILL_MIN_WPM, highest);
    WordRun run(words, drill_number(DrillNumber::WordRunLength), drill_number(DrillNumber::WordStartWpm), lowest,
                highest, seed_now());
    clear_rows(0, BOTTOM - TOP - 2);
    Sending sending;
    std::string last;
    std::string missed;
    bool stopped = false;
    while (!run.finished() && !stopped) {
      if (farnsworth) {
        // With Farnsworth spacing the run moves only the effective speed. Without it the run moves
        // the one speed there is, and the effective speed is switched off. Either way both are set
        // before the word is sent.
        set_speed(static_cast<std::int16_t>(letters_wpm));
        set_effective_speed(static_cast<std::int16_t>(run.wpm()));
      } else {
        set_speed(static_cast<std::int16_t>(run.wpm()));
        set_effective_speed(0);
      }
      // A copy, because the word is still needed for the result line and the missed list after
      // run.answer() has been given the answer.
      const std::string word = run.current();
      Answer typed;
      const std::string& answer = typed.text;
      show_word_progress(run, answer, last);
      start_sending(sending, word);
      for (;;) {
        const KeyCode k = drill_turn(sending);
        if (k == 0) continue;
        if (k == KEY_ESC) {
          stopped = true;
          // Leaves the key loop only. The sending is stopped below, and `stopped` then ends the
          // run before the unfinished word is judged.
          break;
        }
        if (k == KEY_ENTER) break;
        if (k == KEY_F1) {
          stop_sending(sending);
          help_show_named(WORD_TOPIC);
        } else if (k == KEY_BACKSPACE) {
          typed.take_back();
        } else if (answer_key(k) && answer.size() < ANSWER_MOST) {
          typed.add(upper_key(k));
        }
        show_word_progress(run, answer, last);
      }
      // Silences the word but keeps its end times, which note_answer_times() needs a few lines on.
      stop_sending(sending);
      if (stopped) break;
      const bool right = run.answer(answer);
      if (right) note_answer_times(typed, sending);
      if (!right) {
        error_buzz();
        // Each missed word is listed once, however often it comes back. The blanks around both
        // sides make it a search for whole words: without them CAR would be found in CARE and left
        // out.
        if ((" " + missed + " ").find(" " + word + " ") == std::string::npos) missed += (missed.empty() ? "" : " ") + word;
      }
      last = right ? "  " + word + "  right" : "  " + word + "  wrong, you: " + (answer.empty() ? "nothing" : answer);
    }
    // Done for a stopped run too, so the answer times noted up to then are kept.
    save_counts_or_say();
    if (!stopped) {
      clear_rows(0, BOTTOM - TOP - 2);
      show_row(0, format_text("Run over: %d of %d right, the speed ended at %d wpm.", run.right(), run.length(),
                              run.wpm()));
      show_row(1, missed.empty() ? std::string("Nothing missed.") : "Missed: " + missed);
      show_row(3, "Enter or Esc: back to the drill's window.");
      wait_enter(WORD_TOPIC);
    }
    // Back to the learner's speeds after each run and not just on leaving, so nothing of this
    // run's speed is left while the start page waits.
    set_speed(kept.speed);
    set_effective_speed(kept.effective);
  }
}

}  // namespace kesmo
