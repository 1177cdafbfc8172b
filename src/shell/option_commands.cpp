/*
 * Turns command strings such as "chfy" into changes of settings, dialogs and screen loads.
 * COMMANDS ties a keyword to a menu text, hot keys, a function that performs it and one that reads
 * its present value; find_command picks the row for execution, queries and keyword look-ups alike.
 * A hot key is spelled out as the keys of its menu path, and execute_option_command then splits
 * the command into keyword and argument. install_commands hands these entry points to the menu
 * system. State shared between calls is the again buffer with the replay flag, and
 * chosen_activity, which waits for run_chosen_activity.
 */
#include "shell/option_commands.h"

#include "band/band_dialog.h"
#include "settings/look_and_feel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/idle.h"
#include "base/settings_changed.h"
#include "dos/dos_operations.h"
#include "dos/file_selector.h"
#include "drills/drill_screen.h"
#include "help/help_viewer.h"
#include "learn/farnsworth.h"
#include "learn/koch.h"
#include "learn/learning_tables.h"
#include "menus/again_buffer.h"
#include "menus/dialogs.h"
#include "menus/menu_system.h"
#include "menus/menu_tree.h"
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
#include "shell/air_copy_run.h"
#include "shell/help.h"
#include "shell/keying.h"
#include "shell/command_table.h"
#include "shell/contacts.h"
#include "shell/keying.h"
#include "shell/learning_commands.h"
#include "base/idle.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "shell/status_line.h"
#include "signal/lines.h"
#include "signal/midi_keying.h"
#include "signal/tone.h"
#include "text/screen_text.h"
#include "text/text_sources.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

// The most letters of a command that execute_option_command records. With KEY_ESC in front and the
// closing 0 that makes up to 50 entries, so AGAIN_BUFFER_SIZE must not be smaller than that.
constexpr int AGAIN_LETTERS = 48;

constexpr const char* SPEED_TITLE = " Change words-per-minute output speed ";
constexpr const char* TIMING_TITLE = " Time from 1 to 50 ";
constexpr const char* NOTE_TITLE = " (Octave)Note(Sharp) ";
constexpr const char* TABLE_TITLE = " Please press any key to Continue ";
constexpr const char* LOADABLE_TITLE = " Only these characters will load to the screen ";

// The answer of a command that was cancelled or had an argument it cannot use. It is returned
// directly and not through done(), so the again buffer is not trimmed.
constexpr MenuClose STAY = MenuClose::stay;
// The function keys are counted from KEY_F1, so F3 is two above it. This holds as long as their
// key codes are consecutive.
constexpr KeyCode KEY_F3 = KEY_F1 + 2;
constexpr KeyCode KEY_F4 = KEY_F1 + 3;
constexpr KeyCode KEY_F5 = KEY_F1 + 4;
constexpr KeyCode KEY_F6 = KEY_F1 + 5;
constexpr KeyCode KEY_F7 = KEY_F1 + 6;
constexpr KeyCode KEY_F8 = KEY_F1 + 7;
constexpr KeyCode KEY_F9 = KEY_F1 + 8;

void legend_changed() { mark_legend_changed(); }

// The practice text in the colour the current mode asks for, at once.
void show_text_as_mode_says() {
  update_menu_display(-1);
  redraw_text_area(text_colour_item(!current_mode_view().text_visible));
  refresh_screen();
}

// The two quit commands do not return, yet they are declared with MenuClose so that they fit the
// table's perform pointer. What their rows say under closes is therefore not used to answer a
// menu.
[[noreturn]] MenuClose quit_save(const Command&) { quit_saving(); }
[[noreturn]] MenuClose quit_forget(const Command&) { quit_forgetting(); }

// The pattern of the plain settings below: the argument is the lower-cased letter after the
// keyword, so "chcy" passes 'y' on to the setter. Then done() trims the again buffer if the row
// asks for it and answers with the row's closes.
MenuClose serial_sending(const Command& c) {
  serial_sending_setting(c.argument);
  return c.done();
}

MenuClose keyed_lines(const Command& c) {
  keyed_lines_setting(c.argument);
  return c.done();
}

MenuClose speed_from_keying(const Command& c) {
  // Above 50 the speed stays; 0 changes nothing.
  const std::uint32_t speed = matching_speed(short_mark_sum());
  // The limit is tested on the 32-bit value, before the narrowing. Cast first, a result of 70000
  // would wrap to 4464 and be taken for a speed.
  if (speed <= 50) set_speed(static_cast<std::int16_t>(speed));
  legend_changed();
  return c.done();
}

MenuClose words_per_minute(const Command& c) {
  int speed = current_speed();
  // number_entry writes the new value into speed and returns false when nothing was entered. The
  // speed is set from the local copy after that, so a cancelled dialog leaves it alone and the
  // menu open.
  if (!number_entry(1, 50, SPEED_TITLE, speed)) return STAY;
  set_speed(static_cast<std::int16_t>(speed));
  legend_changed();
  return c.done();
}

// With Farnsworth spacing on, F3 and F4 move the effective speed: the
// characters keep theirs.
MenuClose faster(const Command& c) {
  // step_effective_speed answers whether it took the step itself. When it did, the character speed
  // must not move as well, so set_speed is reached on a false answer.
  if (!step_effective_speed(1)) set_speed(static_cast<std::int16_t>(current_speed() + 1));
  legend_changed();
  return c.done();
}

MenuClose slower(const Command& c) {
  const int speed = current_speed();
  // The order of the test matters: the effective speed is offered the step first, even at speed 1.
  // Without Farnsworth spacing 2 becomes 1, and 1 stays, so the speed does not reach 0 here.
  if (!step_effective_speed(-1) && speed > 1) set_speed(static_cast<std::int16_t>(speed - 1));
  legend_changed();
  return c.done();
}

MenuClose flashing(const Command& c) {
  flashing_setting(c.argument);
  legend_changed();
  return c.done();
}

MenuClose dit_note(const Command& c) {
  // note_dialog reports nothing back, so a cancelled dialog gives the menu the same answer as an
  // accepted note.
  note_dialog(DIT_NOTE);
  return c.done();
}

MenuClose dah_note(const Command& c) {
  note_dialog(DAH_NOTE);
  return c.done();
}

MenuClose make_tone(const Command& c) {
  tone_setting(c.argument);
  legend_changed();
  return c.done();
}

MenuClose keyer_mode(const Command& c) {
  keyer_mode_setting(c.argument);
  return c.done();
}

MenuClose paddle_contacts(const Command& c) {
  paddle_source_setting(c.argument);
  return c.done();
}

// Takes the band setting as a second parameter, which the table's perform pointer has no room for.
// The rows for "cbo" and "cbn" wrap it in lambdas that supply the setting; band_number is used in
// the same way.
MenuClose band_switch(const Command& c, band::Setting s) {
  band::set_switch(s, c.argument);
  return c.done();
}

MenuClose band_number(const Command& c, band::Setting s) {
  band::setting_dialog(s);
  return c.done();
}

MenuClose paddle_swap(const Command& c) {
  paddle_swap_setting(c.argument);
  return c.done();
}

// Where the list of serial adapters stands: below the menus, wide enough
// for udev's long names.
constexpr int SERIAL_LIST_LEFT = 6, SERIAL_LIST_TOP = 6, SERIAL_LIST_ROWS = 12, SERIAL_LIST_WIDTH = 66;

// A USB serial adapter for COM1 or COM2, picked by its name.
MenuClose serial_adapter(const Command& c) {
  // "cku1" gives the argument '1' and so port 1. Another letter, or none, gives port 0 and leaves
  // the menu as it is.
  const int port = c.argument == '1' || c.argument == '2' ? c.argument - '0' : 0;
  if (port == 0) return STAY;
  const char digit = static_cast<char>(c.argument);
  const std::vector<platform::SerialAdapter> adapters = platform::serial().adapters();
  std::vector<std::string> names;
  // Entry 0 stands for the port's own device, so adapter k of the list is entry k + 1. The
  // look-ups after the choice subtract that 1 again.
  names.push_back(std::string(" The port's own device (COM") + digit + ") ");
  for (const platform::SerialAdapter& a : adapters) names.push_back(" " + a.name + " ");
  int width = 0;
  for (const std::string& n : names) width = std::max(width, static_cast<int>(n.size()));
  width = std::min(width, SERIAL_LIST_WIDTH);
  std::vector<char*> items;
  // The items point into the strings of names. The list must be complete before this loop and stay
  // unchanged until pick_list returns, since adding a string could move the others and leave the
  // pointers dangling. The null pointer added last ends the list.
  for (std::string& n : names) items.push_back(n.data());
  items.push_back(nullptr);
  // The title says where the port is now.
  const std::string& now = serial_device_setting(port);
  // Keeps what follows the last slash, so "/dev/ttyUSB0" shows as "ttyUSB0". Without a slash rfind
  // gives npos, and npos + 1 is 0, which keeps the whole name.
  const std::string now_name = now.empty() ? std::string("its own device") : now.substr(now.rfind('/') + 1);
  std::string title = std::string(" COM") + digit + " is on " + now_name;
  // Cuts the title to 64 characters and adds a blank, which makes 65 at most and keeps it narrower
  // than the widest list of 66.
  title = title.substr(0, static_cast<std::size_t>(SERIAL_LIST_WIDTH - 2)) + " ";
  const int chosen = pick_list(SERIAL_LIST_LEFT, SERIAL_LIST_TOP, width, SERIAL_LIST_ROWS, title.c_str(), items.data(), 0, false);
  if (chosen < 0) return STAY;
  // Looks the device up in the same adapters list that was shown, so an adapter plugged in or
  // pulled out meanwhile cannot shift the index. An empty string selects the port's own device.
  const std::string device = chosen == 0 ? std::string() : adapters[static_cast<std::size_t>(chosen - 1)].device;
  set_serial_device(port, device);
  // Asked after the new device is set, as the answer is to be about that device. A base of 0 is
  // reported as a failure to open; the setting itself is not taken back, and the menus close as
  // after a success.
  if (com_port_base(digit) == 0) {
    const std::string name = chosen == 0 ? std::string("COM") + digit : adapters[static_cast<std::size_t>(chosen - 1)].name;
    press_esc_popup_text(("Cannot open " + name).substr(0, POPUP_TEXT_LIMIT));
  }
  return c.done();
}

// Where the list of MIDI ports stands: as the serial adapters'.
constexpr int MIDI_LIST_LEFT = 6, MIDI_LIST_TOP = 6, MIDI_LIST_ROWS = 12, MIDI_LIST_WIDTH = 66;

// A MIDI keyer's port picked by its name; false when none was picked (or
// the sequencer is not there, which is said).
bool pick_midi_port(const char* title) {
  // The reason is shown in place of the list, cut to what a popup can hold. The caller sees false,
  // as for a cancelled list, and changes no setting.
  if (const std::string problem = platform::midi().problem(); !problem.empty()) {
    press_esc_popup_text(problem.substr(0, POPUP_TEXT_LIMIT));
    return false;
  }
  const std::vector<std::string> ports = platform::midi().ports();
  std::vector<std::string> names;
  names.push_back(" The first keyer's port there is ");
  for (const std::string& p : ports) names.push_back(" " + p + " ");
  // The port chosen before, while it is not plugged in.
  const std::string& chosen_before = midi_port_setting();
  // A port chosen earlier but absent from the present list gets an entry of its own at the end, so
  // that it can be chosen again while unplugged. An empty setting means no port was named and adds
  // nothing.
  const bool kept = !chosen_before.empty() && std::find(ports.begin(), ports.end(), chosen_before) == ports.end();
  if (kept) names.push_back(" " + chosen_before + " (not plugged in) ");
  int width = static_cast<int>(std::strlen(title));
  for (std::string& n : names) {
    // A longer name is cut to 65 characters and given a closing blank, 66 in all. The cutting
    // happens before the pointers into names are taken below, because assigning to a string can
    // move its characters.
    if (static_cast<int>(n.size()) > MIDI_LIST_WIDTH) n = n.substr(0, static_cast<std::size_t>(MIDI_LIST_WIDTH - 1)) + " ";
    width = std::max(width, static_cast<int>(n.size()));
  }
  std::vector<char*> items;
  for (std::string& n : names) items.push_back(n.data());
  items.push_back(nullptr);
  const int chosen = pick_list(MIDI_LIST_LEFT, MIDI_LIST_TOP, width, MIDI_LIST_ROWS, title, items.data(), 0, false);
  if (chosen < 0) return false;
  const auto index = static_cast<std::size_t>(chosen);
  // With two ports present, entry 0 gives an empty name, 1 and 2 give ports[0] and ports[1], and 3
  // can only be the unplugged one. The expression makes a string of its own, so the setter is not
  // handed a reference to the setting it replaces.
  set_midi_port(index == 0 ? std::string() : index <= ports.size() ? ports[index - 1] : chosen_before);
  return true;
}

MenuClose midi_keying_key(const Command& c) {
  // The port is picked first, and MIDI keying is switched on after that. Cancelling the list
  // leaves the source of the keying key as it was.
  if (!pick_midi_port(" MIDI keyer for the keying key ")) return STAY;
  midi_keying_setting('y');
  return c.done();
}

MenuClose midi_paddles(const Command& c) {
  // The same order as for the keying key: the paddles go over to 'm' once a port has been picked,
  // so cancelling keeps their old source.
  if (!pick_midi_port(" MIDI keyer for the paddles ")) return STAY;
  paddle_source_setting('m');
  return c.done();
}

MenuClose serial_key_line(const Command& c) {
  serial_key_line_setting(c.argument);
  return c.done();
}

// Chooses one source and switches the others off: 'm' turns sound on and MIDI off, a letter from
// KEYING_SOURCES turns both off. An unknown letter changes nothing but still closes the menus as
// the row says. "cki" and "cku" do not arrive here, since their rows stand before "ck". The test
// for 0 is needed because strchr would find the string's closing zero.
MenuClose keying_key(const Command& c) {
  if (c.argument == 'm') {
    // The sound input is opened by the main loop, and tried again if it failed.
    keying_by_sound_setting('y');
    midi_keying_setting('n');
    retry_sound_input();
  } else if (c.argument != 0 && std::strchr(KEYING_SOURCES, c.argument)) {
    keying_by_sound_setting('n');
    keying_source_setting(c.argument);
    midi_keying_setting('n');
  }
  return c.done();
}

MenuClose wipe(const Command& c) {
  wipe_text_area();
  return c.done();
}

MenuClose file_to_load(const Command& c) {
  // A file chosen fills the screen: the menus make way for it.
  return choose_file_to_load() ? c.done() : STAY;
}

MenuClose code_groups(const Command& c) {
  // The source is recorded as 'g' so that F6, which takes its argument from TextSource, spells
  // "sg" and comes back to this command.
  set_setting(TextSource, 'g');
  load_code_groups();
  return c.done();
}

MenuClose cassette_motor(const Command& c) {
  cassette_motor_setting(c.argument);
  return c.done();
}

MenuClose screen_text(const Command& c) {
  const char source = static_cast<char>(c.argument);
  // Code groups have their own row, "sg", so 'n' and 'r' are the two sources accepted here. The
  // check comes before TextSource is written, which keeps a stray letter out of the setting.
  if (source != 'n' && source != 'r') return STAY;
  set_setting(TextSource, source);
  // A nonzero answer is followed by one more attempt, provided a text file is open. The second
  // answer is not looked at, so there is no endless retry.
  if (load_text(source) != 0 && text_file_open()) load_text(source);
  return c.done();
}

MenuClose all_known(const Command& c) {
  set_loadable_characters_known();
  return c.done();
}

MenuClose all_alphabetics(const Command& c) {
  set_loadable_characters_alphabetic();
  return c.done();
}

MenuClose edit_loadable(const Command& c) {
  edit_loadable_characters();
  return c.done();
}

MenuClose qso(const Command& c) {
  choose_contact_activity(ContactActivity::Qso);
  return c.done();
}

MenuClose pileup(const Command& c) {
  choose_contact_activity(ContactActivity::Pileup);
  return c.done();
}

MenuClose mode(const Command& c) {
  // The running session is ended before the mode changes and a new one started after it, so that
  // the old session is closed while its own mode is still the current one. The screen is redrawn
  // last, from the new mode's view.
  end_training_session(true);
  set_current_mode(c.argument);
  start_training_session();
  show_text_as_mode_says();
  // A mode the learner keys in, on keys this terminal cannot report.
  const ModeView m = current_mode_view();
  // Asked after the redraw, so the message appears over the screen of the new mode. An empty
  // message means there is nothing to tell.
  if (m.sending == Sending::None || m.keying_must_match) {
    if (const std::string unheard = unheard_keys_message(); !unheard.empty()) press_esc_popup_text(unheard);
  }
  return c.done();
}

// "cm", a mode letter, a field keyword, the letter for that field.
MenuClose descriptor_edit(const Command& c) {
  // c.rest begins at the mode letter, so the field's keyword starts one character later. Returning
  // on an unknown mode comes first, which keeps c.rest + 1 from being used when the command ends
  // right after "cm".
  const int index = mode_index(c.argument);
  if (index < 0) return STAY;
  const char* field_text = c.rest + 1;
  for (int position = 0; position < DESC_LENGTH; ++position) {
    const char* keyword = descriptor_keyword(position);
    const std::size_t length = std::strlen(keyword);
    // The first keyword that fits wins, in descriptor order, so a keyword must not be the
    // beginning of a later one. For a keyword of two letters, the new value is the third character
    // of field_text.
    if (std::strncmp(field_text, keyword, length) != 0) continue;
    const int letter = to_lower(static_cast<unsigned char>(field_text[length]));
    // The command ended after the field's name: no value was given, so the descriptor keeps its
    // letter.
    if (letter == 0) return STAY;
    mode_descriptor(index).letters[position] = static_cast<char>(letter);
    mark_settings_changed();
    // The practice text needs repainting when the visibility of the mode in use was edited.
    // Changes to another mode or field have no effect on its colour, so the plain refresh is
    // enough.
    if (index == current_mode_index() && position == DESC_VISIBLE) show_text_as_mode_says();
    refresh_screen();
    return c.done();
  }
  return STAY;
}

// For menu paths that do nothing themselves. Their rows still matter, because find_command then
// stops at them and does not go on to a later row.
MenuClose nothing(const Command& c) { return c.done(); }

// The activities of the Mode menu that are no mode (copy from the Air, the
// drills) leave the mode as it was. They run once the menus have closed,
// over the main screen.
void (*chosen_activity)() = nullptr;

// Notes the function and lets the menus close; run_chosen_activity calls it afterwards. Noting a
// second activity before that replaces the first.
MenuClose air_copy(const Command& c) {
  chosen_activity = run_air_copy;
  return c.done();
}

MenuClose callsign_drill(const Command& c) {
  chosen_activity = run_callsign_drill;
  return c.done();
}

MenuClose word_drill(const Command& c) {
  chosen_activity = run_word_drill;
  return c.done();
}

// These three trim their own AgainBuffer entries and answer for themselves.
MenuClose print_command(const Command& c) { return menu_close_from_levels(print_menu_command(c.rest)); }
// None of these three goes through done(), so the answer comes from the levels their own functions
// report and not from closes and trims in the row.
MenuClose dos_operations(const Command& c) { return menu_close_from_levels(dos_command(c.rest, "KESMO")); }
MenuClose look_and_feel(const Command& c) { return menu_close_from_levels(look_and_feel_command(c.rest)); }

MenuClose histogram(const Command& c) {
  // show_table's number 2 is the histogram. The topic is a string_view, so a std::string is made
  // to give a closing zero; it lives until table_display has returned.
  table_display(2, std::string(c.row.help_topic).c_str());
  return c.done();
}

MenuClose dit_dah_table(const Command& c) {
  table_display(1, std::string(c.row.help_topic).c_str());
  return c.done();
}

MenuClose code_table(const Command& c) {
  table_display(0, std::string(c.row.help_topic).c_str());
  return c.done();
}

MenuClose general_help(const Command& c) {
  // The row's topic is tried if help is available at all. When it is not, or the topic could not
  // be shown, the built-in general help appears instead.
  if (!help_available() || !help_show_named(std::string(c.row.help_topic).c_str())) show_general_help();
  return c.done();
}

MenuClose timing(const Command& c) {
  // The argument letter names the count, and a value of 0 is taken as no such count. A cancelled
  // entry leaves the count unchanged but gives the menu the same answer as an accepted one.
  int value = timing_count(static_cast<char>(c.argument));
  if (value == 0) return STAY;
  if (number_entry(1, 50, TIMING_TITLE, value))
    set_timing_count(static_cast<char>(c.argument), static_cast<std::int16_t>(value));
  return c.done();
}

// This and the following functions return the answer of the command they call. The row's closes
// therefore does not decide what the menu does, though hot_key_sequence still reads it for a
// command with a hot key.
MenuClose effective_speed(const Command&) { return effective_speed_command(); }
MenuClose dah_hz(const Command&) { return tone_hz_command(DAH_NOTE); }
MenuClose dit_hz(const Command&) { return tone_hz_command(DIT_NOTE); }
MenuClose koch_lesson(const Command&) { return koch_lesson_command(); }
MenuClose koch_order_choice(const Command& c) { return koch_order_command(c.argument); }
MenuClose learning_settings(const Command& c) { return learning_command(c.rest); }

MenuClose accuracy_table(const Command& c) {
  learning_table_display(TABLE_ACCURACY, std::string(c.row.help_topic).c_str());
  return c.done();
}

MenuClose progress_page(const Command& c) {
  learning_table_display(TABLE_PROGRESS, std::string(c.row.help_topic).c_str());
  return c.done();
}

MenuClose keying_report(const Command& c) {
  learning_table_display(TABLE_KEYING_REPORT, std::string(c.row.help_topic).c_str());
  return c.done();
}

// The reading side of descriptor_edit: the same split into mode letter and field keyword, searched
// in the same order, so the value shown belongs to the field an edit would change. An unknown mode
// or field gives 0, meaning no value.
int descriptor_letter(std::string_view rest) {
  if (rest.empty()) return 0;
  const int index = mode_index(static_cast<unsigned char>(rest[0]));
  if (index < 0) return 0;
  const std::string_view field = rest.substr(1);
  for (int position = 0; position < DESC_LENGTH; ++position)
    if (field.starts_with(descriptor_keyword(position))) return mode_descriptor(index).letters[position];
  return 0;
}

// Drops blanks inside the text too, so "a b" becomes "ab". trim works on the characters in place
// and cannot change the string's size, hence the resize to the first zero afterwards.
std::string trimmed_without_blanks(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') out += *p;
  trim(out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Serves as both the value shown for the Screen menu and the argument of F6. With 'g' the result
// is "sg", which matches the code groups row before the general "s".
int text_source_letter() { return to_lower(static_cast<unsigned char>(TextSource)); }
// A function and not a fixed letter, because the argument depends on the setting at the moment the
// key is pressed. Whatever is not 'y' counts as off and turns to 'y'.
int flashing_toggled() { return current_flashing_setting() == 'y' ? 'n' : 'y'; }
int tone_toggled() { return read_tone_setting() == 'y' ? 'n' : 'y'; }

using enum MenuClose;

// Searched in this order: the first keyword the command begins with wins.
// Printing (up) and the DOS operations (ud) have their keywords here so
// that nothing after them claims their commands.
constexpr CommandRow COMMANDS[] = {
    {.keyword = "qs", .menu_text = " Save changes.    ( Alt X ) ", .perform = quit_save, .closes = all},
    {.keyword = "qf",
     .menu_text = " Forget changes.  ( Ctrl C ) ",
     .hot_keys = {{{KEY_CTRL_C}}},
     .perform = quit_forget,
     .closes = all},
    {.keyword = "chc",
     .menu_text = " COM (serial) port DTR signal ",
     .perform = serial_sending,
     .query = [](std::string_view) { return current_serial_sending_setting(); },
     .closes = one,
     .trims = true},
    {.keyword = "chsy", .menu_text = " set to Your keying dit-speed ", .perform = speed_from_keying, .closes = all},
    {.keyword = "chsw", .menu_text = " Words per minute ", .perform = words_per_minute, .closes = all},
    {.keyword = "chsf",
     .menu_text = " Faster 1 wpm ",
     .hot_keys = {{{KEY_F4}}},
     .perform = faster,
     .closes = one,
     .trims = true},
    // Its text shows the speeds: refresh_learning_menu_texts keeps it.
    {.keyword = "chse", .perform = effective_speed, .closes = all},
    {.keyword = "chta", .menu_text = " frequency of dAh in Hz ", .perform = dah_hz},
    {.keyword = "chti", .menu_text = " frequency of dIt in Hz ", .perform = dit_hz},
    {.keyword = "sk",
     .menu_text = " Koch lesson                 ( Alt L ) ",
     .hot_keys = {{{KEY_ALT_L}}},
     .perform = koch_lesson,
     .closes = all,
     .trims = true},
    // Before "cn", which takes every other learning item by its letters.
    {.keyword = "cnt", .menu_text = " time limit ", .perform = [](const Command&) { return time_limit_command(); }},
    {.keyword = "cn",
     .menu_text = " learNing ",
     .perform = learning_settings,
     .query = [](std::string_view rest) { return learning_query(std::string(rest).c_str()); },
     .closes = one,
     .trims = true},
    {.keyword = "ha", .menu_text = " Accuracy table ", .help_topic = "ha", .perform = accuracy_table},
    {.keyword = "hr", .menu_text = " keying Report ", .help_topic = "hr", .perform = keying_report},
    {.keyword = "hg", .menu_text = " proGress ", .help_topic = "hg", .perform = progress_page},
    {.keyword = "so",
     .menu_text = " koch lesson Order ",
     .perform = koch_order_choice,
     .query = [](std::string_view) { return static_cast<int>(koch_order()); },
     .closes = one,
     .trims = true},
    {.keyword = "chss",
     .menu_text = " Slower 1 wpm ",
     .hot_keys = {{{KEY_F3}}},
     .perform = slower,
     .closes = one,
     .trims = true},
    {.keyword = "chf",
     .menu_text = " Flashing ",
     .hot_keys = {{{KEY_F7, 0, flashing_toggled}}},
     .perform = flashing,
     .query = [](std::string_view) { return current_flashing_setting(); },
     .closes = one,
     .trims = true},
    {.keyword = "chts", .menu_text = " Short ( dit \x07 ) ", .perform = dit_note},
    {.keyword = "chtl", .menu_text = " Long  ( dah - ) ", .perform = dah_note},
    {.keyword = "chtm",
     .menu_text = " Make or not make tone ",
     .hot_keys = {{{KEY_F8, 0, tone_toggled}}},
     .perform = make_tone,
     .query = [](std::string_view) { return read_tone_setting(); },
     .closes = one,
     .trims = true},
    {.keyword = "ckul",
     .menu_text = " Line a straight key closes ",
     .perform = serial_key_line,
     .query = [](std::string_view) { return current_serial_key_line_setting(); },
     .closes = all,
     .trims = true},
    {.keyword = "cku", .menu_text = " USB serial adapters ", .perform = serial_adapter, .closes = all},
    {.keyword = "cki", .menu_text = " MIDI keyer ", .perform = midi_keying_key, .closes = all},
    {.keyword = "ck",
     .menu_text = " Keying key KP copies from ",
     .perform = keying_key,
     .query = [](std::string_view) {
       // Sound is asked about first, then MIDI, and the ordinary source last, because that setting
       // keeps its letter while one of the other two is in use.
       if (keying_by_sound()) return int{'m'};
       return current_midi_keying_setting() == 'y' ? int{'i'} : current_keying_source_setting();
     },
     .closes = all,
     .trims = true},
    {.keyword = "sw",
     .menu_text = " Wipe screen                 ( Alt W ) ",
     .hot_keys = {{{KEY_ALT_W}}},
     .perform = wipe,
     .closes = all,
     .trims = true},
    {.keyword = "cf",
     .menu_text = " File to load screen from   ( F5 ) ",
     .hot_keys = {{{KEY_F5}}},
     .perform = file_to_load,
     .closes = all,
     .trims = true},
    {.keyword = "sg",
     .menu_text = " load code Groups            ( Alt G ) ",
     .hot_keys = {{{KEY_ALT_G}}},
     .perform = code_groups,
     .closes = all,
     .trims = true},
    {.keyword = "chm",
     .menu_text = " cassette Motor control ",
     .perform = cassette_motor,
     .query = [](std::string_view) { return current_cassette_motor_setting(); },
     .closes = one,
     .trims = true},
    // Next text (n) or random text (r) from the file; F6 the same source
    // again, which for code groups is the sg command.
    {.keyword = "s",
     .menu_text = " Screen ",
     .hot_keys = {{{KEY_ALT_N, 'n'}, {KEY_ALT_R, 'r'}, {KEY_F6, 0, text_source_letter}}},
     .perform = screen_text,
     .query = [](std::string_view) { return text_source_letter(); },
     .closes = all,
     .trims = true},
    {.keyword = "ccr", .menu_text = " Reset to all known ", .perform = all_known, .closes = one, .trims = true},
    {.keyword = "cca", .menu_text = " All alphabetics ", .perform = all_alphabetics, .closes = one, .trims = true},
    {.keyword = "cce",
     .menu_text = " Edit               ( Alt E ) ",
     .hot_keys = {{{KEY_ALT_E}}},
     .perform = edit_loadable},
    // Print the screen (p) is the one with a hot key; it closes all.
    {.keyword = "up",
     .menu_text = " Print ",
     .hot_keys = {{{KEY_CTRL_P, 'p'}}},
     .perform = print_command,
     .query = [](std::string_view rest) { return printer_command_value(std::string(rest).c_str()); },
     .closes = all},
    {.keyword = "ud", .menu_text = " DOS operations ", .perform = dos_operations},
    {.keyword = "ma", .help_topic = "ma", .perform = air_copy, .closes = all, .trims = true},
    {.keyword = "md", .help_topic = "md", .perform = callsign_drill, .closes = all, .trims = true},
    {.keyword = "mw", .help_topic = "mw", .perform = word_drill, .closes = all, .trims = true},
    // Contacts run once the menus close; they are no mode KESMO.CFG keeps.
    {.keyword = "mq", .menu_text = " QSO with a station ", .help_topic = "mq", .perform = qso, .closes = all},
    {.keyword = "mu", .menu_text = " pileUp contest ", .help_topic = "mu", .perform = pileup, .closes = all},
    {.keyword = "m",
     .menu_text = " Mode ",
     .perform = mode,
     .query = [](std::string_view) { return static_cast<int>(MODE_LETTERS[current_mode_index()]); },
     .closes = all,
     .trims = true},
    {.keyword = "cm", .menu_text = " Modes ", .perform = descriptor_edit, .query = descriptor_letter, .closes = one,
     .trims = true},
    {.keyword = "ct", .perform = nothing},  // no item: does nothing
    {.keyword = "cl",
     .menu_text = " Look and feel ",
     .perform = look_and_feel,
     .query = [](std::string_view rest) { return look_and_feel_query(std::string(rest).c_str()); },
     .closes = one,
     .trims = true},
    {.keyword = "hh", .menu_text = " Histogram ", .help_topic = "hh", .perform = histogram},
    {.keyword = "hd", .menu_text = " Dit/dah table ", .help_topic = "hd", .perform = dit_dah_table},
    {.keyword = "hc", .menu_text = " Code table ", .help_topic = "hc", .perform = code_table},
    {.keyword = "hs", .menu_text = " Kesmo general help ", .help_topic = "menusys", .perform = general_help},
    // The Quit menu opens on " Save changes. ".
    {.keyword = "q", .menu_text = " Quit ", .perform = nothing, .query = [](std::string_view) { return int{'s'}; }},
    {.keyword = "chst", .menu_text = " Timing ", .perform = timing},
    {.keyword = "cy",
     .menu_text = " keYer for paddles ",
     .perform = keyer_mode,
     .query = [](std::string_view) { return current_keyer_mode_setting(); },
     .closes = all,
     .trims = true},
    {.keyword = "cpm", .menu_text = " MIDI keyer dit and dah ", .perform = midi_paddles, .closes = all},
    {.keyword = "cp",
     .menu_text = " Paddle contacts ",
     .perform = paddle_contacts,
     .query = [](std::string_view) { return current_paddle_source_setting(); },
     .closes = all,
     .trims = true},
    {.keyword = "cw",
     .menu_text = " sWap dit and dah paddles ",
     .perform = paddle_swap,
     .query = [](std::string_view) { return current_paddle_swap_setting(); },
     .closes = one,
     .trims = true},
    {.keyword = "cbo",
     .menu_text = " On the band ",
     .perform = [](const Command& c) { return band_switch(c, band::Setting::OnTheBand); },
     .query = [](std::string_view) { return band::switch_letter(band::Setting::OnTheBand); },
     .closes = one,
     .trims = true},
    {.keyword = "cbn",
     .menu_text = " Noise ",
     .perform = [](const Command& c) { return band_switch(c, band::Setting::NoiseOn); },
     .query = [](std::string_view) { return band::switch_letter(band::Setting::NoiseOn); },
     .closes = one,
     .trims = true},
    {.keyword = "cbs", .menu_text = " Signal to noise ", .perform = [](const Command& c) { return band_number(c, band::Setting::Snr); }},
    {.keyword = "cbr", .menu_text = " qRn, static crashes ", .perform = [](const Command& c) { return band_number(c, band::Setting::Qrn); }},
    {.keyword = "cbb", .menu_text = " qsB, fading ", .perform = [](const Command& c) { return band_number(c, band::Setting::Qsb); }},
    {.keyword = "cbd", .menu_text = " fading Depth ", .perform = [](const Command& c) { return band_number(c, band::Setting::QsbDepth); }},
    {.keyword = "cbl", .menu_text = " fLutter ", .perform = [](const Command& c) { return band_number(c, band::Setting::Flutter); }},
    {.keyword = "cbq", .menu_text = " Qrm, other stations ", .perform = [](const Command& c) { return band_number(c, band::Setting::Qrm); }},
    {.keyword = "cbh", .menu_text = " cHirp ", .perform = [](const Command& c) { return band_number(c, band::Setting::Chirp); }},
    {.keyword = "cbp", .menu_text = " Pitch ", .perform = [](const Command& c) { return band_number(c, band::Setting::Pitch); }},
    {.keyword = "cbw", .menu_text = " filter Width ", .perform = [](const Command& c) { return band_number(c, band::Setting::Bandwidth); }},
    {.keyword = "cbi", .menu_text = " rIt ", .perform = [](const Command& c) { return band_number(c, band::Setting::Rit); }},
    {.keyword = "cbv", .menu_text = " band leVel ", .perform = [](const Command& c) { return band_number(c, band::Setting::Level); }},
    {.keyword = "cbe", .menu_text = " sEed ", .perform = [](const Command& c) { return band_number(c, band::Setting::Seed); }},
    {.keyword = "chl",
     .menu_text = " Lines the COM port keys ",
     .perform = keyed_lines,
     .query = [](std::string_view) { return current_keyed_lines_setting(); },
     .closes = one,
     .trims = true},
};

// The bar's menus that hold no command of their own, and the menus whose
// keyword is a command's: a hot key opens them.
constexpr MenuKey MENU_KEYS[] = {
    {KEY_ALT_Q, "q"}, {KEY_ALT_U, "u"}, {KEY_ALT_P, "up"}, {KEY_ALT_S, "s"},
    {KEY_ALT_H, "h"}, {KEY_ALT_C, "c"}, {KEY_ALT_M, "m"},  {KEY_F9, "m"},
};

// The menu host wants a MenuClose while the public function returns an int; this converts between
// the two.
MenuClose execute(const char* command) { return static_cast<MenuClose>(execute_option_command(command)); }

}  // namespace

// The common ending of a command that was carried out. The again buffer is trimmed here, after
// execute_option_command has recorded the command in it, and the row decides how many menus close.
MenuClose Command::done() const {
  if (row.trims) trim_again_buffer();
  return row.closes;
}

std::span<const CommandRow> command_table() { return COMMANDS; }

// A linear search by prefix, so longer keywords must stand before their own beginnings. "cku1"
// passes "ckul", stops at "cku" and leaves '1' as the argument; with "ck" placed higher it would
// be taken for a keying source. The comparison is case-sensitive, and null means that no row fits.
const CommandRow* find_command(std::string_view command) {
  for (const CommandRow& row : COMMANDS)
    if (command.starts_with(row.keyword)) return &row;
  return nullptr;
}

// Wants the whole keyword, unlike find_command: "m" finds the Mode row itself, while "mn" finds
// nothing.
const CommandRow* command_named(std::string_view keyword) {
  for (const CommandRow& row : COMMANDS)
    if (row.keyword == keyword) return &row;
  return nullptr;
}

std::span<const MenuKey> menu_keys() { return MENU_KEYS; }

// Spells a command as typed keys, starting with the escape that opens the menus: "s" with 'n'
// gives ESC, s, n. An argument of 0 is left out, which ends the path at the menu or at a command
// without an argument.
std::string command_keys(std::string_view keyword, char argument) {
  std::string keys = "\x1b";
  keys += keyword;
  if (argument != 0) keys += argument;
  return keys;
}

// Returns the keys that stand for a hot key, or null when the key is none. Keys that open a menu
// are looked up before those of commands. The text lies in a static string, so the pointer is good
// until the next successful call and must be used or copied before that.
const char* hot_key_sequence(KeyCode key) {
  static std::string built;
  for (const MenuKey& menu : MENU_KEYS) {
    if (menu.key != key) continue;
    built = command_keys(menu.path);
    return built.c_str();
  }
  for (const CommandRow& row : COMMANDS) {
    for (const HotKey& hot : row.hot_keys) {
      // Unused places in a row's hot_keys hold key 0; skipping them keeps a key code of 0 from
      // matching.
      if (hot.key == 0 || hot.key != key) continue;
      // A function, where there is one, takes precedence over the fixed letter. F7 while flashing
      // is 'y' gets 'n', which builds ESC, "chfn" and then KEY_ESCAPE_ALL, as that row closes one
      // menu.
      const char argument = hot.argument_now ? static_cast<char>(hot.argument_now()) : hot.argument;
      built = command_keys(row.keyword, argument);
      // A command that closes one menu leaves the rest of its path open.
      if (row.closes == MenuClose::one) built += static_cast<char>(KEY_ESCAPE_ALL);
      return built.c_str();
    }
  }
  return nullptr;
}

// Connects the menu system to this table; it has to run before menus are used to carry out
// commands. keys_typed clears the replay flag, so that the next command is recorded in the again
// buffer as the operator's own choice.
void install_commands() {
  MenuHost host;
  host.execute = execute;
  host.query = query_option_command;
  host.help = show_topic_help;
  host.after_command = update_menu_availability;
  host.keys_typed = [] { set_replay_flag(false); };
  set_menu_host(host);
  for (const CommandRow& row : COMMANDS)
    if (!row.menu_text.empty()) give_command_item_text(row.keyword, row.menu_text.data());
}

// Splits a command just as execution does, without performing it. The argument is 0 when the
// command ends with its keyword, and an unknown command gives an empty result.
OptionKeyword find_option_keyword(std::string_view command) {
  const CommandRow* row = find_command(command);
  if (!row) return {};
  const std::size_t length = row->keyword.size();
  const int argument = length < command.size() ? to_lower(static_cast<unsigned char>(command[length])) : 0;
  return {row->keyword, argument};
}

int execute_option_command(const char* command) {
  // A null pointer is treated as an empty command, which matches no row and ends in STAY.
  const std::string_view text = command ? command : "";
  // A hot key is a shortcut, not a menu choice: it leaves F2 where the
  // last choice left it, trimmed by the command or not.
  const bool hot_key = replaying_hot_key();
  std::array<std::uint16_t, AGAIN_BUFFER_SIZE> kept{};
  // The whole buffer is copied, not just the part in use, so it can be put back exactly after the
  // command has trimmed it.
  if (hot_key) std::copy(again_buffer(), again_buffer() + AGAIN_BUFFER_SIZE, kept.begin());
  if (replay_flag()) {
    // Keys put in by the program must not overwrite what F2 repeats. The flag covers one command
    // and is cleared here, before perform, which may itself run dialogs.
    set_replay_flag(false);
  } else {
    // Records the command before it is performed, since done() trims these same entries. "chsw" is
    // stored as KEY_ESC, c, h, s, w and a closing 0.
    std::uint16_t* again = again_buffer();
    int n = 0;
    again[n++] = KEY_ESC;
    for (std::size_t k = 0; k < text.size() && k < AGAIN_LETTERS; ++k)
      again[n++] = static_cast<unsigned char>(text[k]);
    again[n] = 0;
  }
  const CommandRow* row = find_command(text);
  if (!row) return static_cast<int>(STAY);
  const std::size_t length = row->keyword.size();
  // For "chfy" the keyword is "chf", rest points at "y" and the argument is 'y'. rest keeps the
  // case as given and points into the caller's string, so a command must not hold on to it after
  // returning.
  const Command c{*row, text.data() + length,
                  length < text.size() ? to_lower(static_cast<unsigned char>(text[length])) : 0};
  const MenuClose closes = row->perform(c);
  if (hot_key) std::copy(kept.begin(), kept.end(), again_buffer());
  return static_cast<int>(closes);
}

void run_chosen_activity() {
  // The pointer is taken and cleared before the call, so the activity runs once, and one chosen
  // while it runs is kept for the next call. Nothing chosen means no repaint either.
  void (*const activity)() = chosen_activity;
  chosen_activity = nullptr;
  if (!activity) return;
  activity();
  show_text_as_mode_says();
}

// Finds the value of a menu path by the same search that execution uses, and passes on what
// follows the keyword. 0 answers for an unknown path and for a command that has no value to show.
int query_option_command(const char* path) {
  const std::string_view text = path ? path : "";
  const CommandRow* row = find_command(text);
  if (!row || !row->query) return 0;
  return row->query(text.substr(row->keyword.size()));
}

void note_dialog(int index) {
  // Room for three characters and the closing zero. string_view::copy writes no zero of its own,
  // so the buffer has to start out cleared.
  char text[4] = {};
  const std::string_view current = note_text(index);
  current.copy(text, 3);
  if (input_dialog(-1, -1, 3, NOTE_TITLE, text, 3, CHARS_ALL) != KEY_ENTER) return;
  const std::string note = trimmed_without_blanks(text);
  if (note.empty() || note.size() > 3) return;
  // A note that set_note refuses leaves things as they were. One it accepts also switches the tone
  // on, so the legend has to be redrawn for both.
  if (!set_note(index, note)) return;
  tone_setting('y');
  legend_changed();
}

// Shows a table until a key other than the help key arrives; that key is used up here and does not
// reach the main loop. While waiting it keeps the screen fresh and calls idle(). Help leaves the
// table in place and goes back to waiting.
void table_display(int index, const char* topic) {
  show_table(index, TABLE_TITLE);
  for (;;) {
    while (!peek_key()) {
      refresh_screen();
      idle();
    }
    const KeyCode key = read_key();
    if (asks_table_help(key)) {
      show_topic_help(topic);
      continue;
    }
    break;
  }
  close_table();
}

// Asks for a name until a file can be used or the operator gives up, and returns true when a text
// was taken. The name stays in the same buffer between rounds, so a mistyped one can be corrected.
bool choose_file_to_load() {
  // One byte longer than strncpy may fill, and cleared, so that even a name of full length ends in
  // a zero.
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
    // The failure is read directly after the attempt, so it belongs to the file just tried. An
    // empty name is not tried at all, and therefore gets the plain message whatever failure is
    // still on record.
    if (!chosen.empty() && is_unreadable(failure))
      press_esc_popup_text(failure_text("Cannot load", failure, POPUP_TEXT_LIMIT));
    else
      press_esc_popup(-1, " I can't find that file! ");
  }
  // A failed try closed the file that was in use: take it up again.
  if (tried) open_text_file(FileToLoad.c_str());
  return false;
}

// Edits a copy of the set in a cleared buffer of 64 characters and a closing zero. Blanks are
// taken out of the result; if nothing is left, or the dialog was not ended with Enter, the old set
// stays, so this dialog cannot empty it.
void edit_loadable_characters() {
  char text[65] = {};
  std::strncpy(text, LoadableCharacters.c_str(), 64);
  if (input_dialog(-1, -1, 32, LOADABLE_TITLE, text, 64, CHARS_ALL) != KEY_ENTER) return;
  const std::string characters = trimmed_without_blanks(text);
  if (!characters.empty()) set_loadable_characters(characters);
}

}  // namespace kesmo
