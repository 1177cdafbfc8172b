/*
 * Opens help topics by name and makes sure a request ends in something visible. A key is first
 * reduced to a topic name, then tried, then replaced by broader topics, and at last by a message
 * box. The help windows also get notes on the current keying, built from the settings each time
 * they are asked for; the callback is registered during static initialization.
 */
#include "shell/help.h"

#include <cstring>
#include <string>
#include <vector>

#include "help/help_file.h"
#include "help/help_viewer.h"
#include "morse/paddles.h"
#include "screen/strings.h"
#include "settings/modes.h"
#include "shell/keying.h"
#include "shell/paddle_keying.h"
#include "shell/startup.h"
#include "signal/lines.h"
#include "signal/midi_keying.h"
#include "ui/attributed_text.h"

namespace kesmo {
namespace {

constexpr std::uint8_t MISSING_HELP_ITEM = 15;
// What fits a line of the report's box with a margin of two.
constexpr std::size_t HELP_REPORT_TEXT_LIMIT = 57;

bool show_named(const std::string& topic) { return help_show_named(topic.c_str()); }

bool show_first_topic() {
  const std::uint16_t first = help_first();
  return first != 0 && help_show(first);
}

// Swapping exchanges the two contacts, not the words dit and dah: source '1' gives "COM1 DSR dit,
// CTS dah", and swapped "COM1 CTS dit, DSR dah". A source not tested for here reads as Ctrl.
std::string paddle_contacts_text() {
  const bool swapped = current_paddle_swap_setting() == 'y';
  const int source = current_paddle_source_setting();
  if (source == '1' || source == '2') {
    const std::string port = std::string("COM") + static_cast<char>(source) + " ";
    return port + (swapped ? "CTS dit, DSR dah" : "DSR dit, CTS dah");
  }
  if (source == 'b') return swapped ? "] dit, [ dah" : "[ dit, ] dah";
  if (source == 'm') {
    const std::string dit = midi_notes_setting(MIDI_DIT), dah = midi_notes_setting(MIDI_DAH);
    return "MIDI notes " + (swapped ? dah : dit) + " dit, " + (swapped ? dit : dah) + " dah";
  }
  const std::string key = source == 's' ? "Shift" : "Ctrl";
  const std::string left = "Left " + key, right = "Right " + key;
  return (swapped ? right : left) + " dit, " + (swapped ? left : right) + " dah";
}

// Topics other than the keying ones get an empty list. Sound input outranks MIDI, and MIDI
// outranks the key line, when the source is named.
std::vector<std::string> keying_notes(std::uint16_t key) {
  static const char* const topics[] = {"mf", "mk", "mc", "mx", "keyinghow"};
  bool keying_topic = false;
  for (const char* topic : topics) keying_topic = keying_topic || topic_key_of(topic) == key;
  if (!keying_topic) return {};
  const std::string line = keying_by_sound()                   ? "the microphone (Configure, Keying key)"
                           : current_midi_keying_setting() == 'y' ? "MIDI note " + midi_notes_setting(MIDI_KEY)
                                                                  : keying_source_name(current_keying_source_setting());
  // Comes before the other notes, since naming a key as keying now would mislead when its edges
  // cannot be heard.
  if (const std::string unheard = unheard_keys_message(); !unheard.empty()) return {unheard};
  if (!paddles_in_use()) return {"Keying now: " + line + "."};
  const std::string keyer = keyer_mode() == KeyerMode::IambicA ? "Iambic A" : "Iambic B";
  const std::string paddles = "Paddles (" + keyer + "): " + paddle_contacts_text() + ".";
  // One shared bit is enough: feed_keying then drops the straight key, so the line must not be
  // announced as keying by itself.
  if ((keying_line() & paddle_key_lines()) != 0) {
    return {line + " keys the keyer only: it is a paddle.", paddles};
  }
  return {"Keying now: " + line + ".", paddles};
}

// Every help window asks, whichever way help was reached.
[[maybe_unused]] const bool notes_set = (set_help_notes(keying_notes), true);

}  // namespace

// With a valid mode letter x, "cmx1" becomes "cm1"; "cb" with anything after it becomes plain
// "cb". A "cm" key whose third character is no mode letter stays whole.
std::string help_topic_key(const char* key) {
  if (key == nullptr || *key == 0) return "topopt";
  std::string topic = key;
  // The help for a descriptor field is shared by all modes.
  if (topic.size() >= 3 && topic[0] == 'c' && topic[1] == 'm' && mode_index(topic[2]) >= 0) topic.erase(2, 1);
  // So is the help for the band conditions, one topic for all of them.
  if (topic.size() >= 3 && topic.starts_with("cb")) topic.erase(2);
  return topic;
}

int show_topic_help(const char* key) {
  const std::string topic = help_topic_key(key);
  if (help_available() && (show_named(topic) || show_named("optionsys"))) return KEY_ESC;
  return show_general_help();
}

int show_general_help() {
  // The flag is cleared before it is tested again below, so the very call that finds no topic
  // already shows the report.
  if (help_available() && !show_named("kphelp") && !show_first_topic()) set_help_available(false);
  if (!help_available()) return help_missing_report();
  return 0;
}

KeyCode help_missing_report() {
  // A help file that is there but cannot be read is not called missing.
  const FileFailure& failure = help_open_failure();
  const std::string line = is_unreadable(failure)
                               ? "  " + failure_text("Cannot read", failure, HELP_REPORT_TEXT_LIMIT) + "  "
                               : "   For help, you'll need the file, " + help_file_name() + "   ";
  // The array borrows the text of line, which must therefore live until message_box returns.
  const char* lines[] = {"", line.c_str(), "", nullptr};
  return message_box(8, 12, 70, 16, lines, " Press any key to continue. ", MISSING_HELP_ITEM, MISSING_HELP_ITEM);
}

bool asks_table_help(KeyCode key) {
  // Only codes below 128 are folded, so H counts as h while extended key codes are compared
  // unchanged.
  const KeyCode folded = key < 128 ? to_lower(key) : key;
  return folded == '?' || folded == 'h' || key == KEY_ALT_H || key == KEY_F1;
}

}  // namespace kesmo
