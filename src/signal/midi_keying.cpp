/*
 * Keeps the MIDI keyer's settings (on or off, port name, and the notes that act as straight key,
 * dit and dah) and passes them to the platform. Setters check their input whole before storing it
 * and mark the keying settings changed only on a real difference. Nothing reaches the platform
 * until follow_midi_keying runs, which compares the settings with what it last told and skips the
 * call when they agree.
 */
#include "signal/midi_keying.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/platform.h"
#include "signal/lines.h"

namespace kesmo {
namespace {

// In the order of State::notes: key, dit, dah.
constexpr std::uint16_t ROLE_LINES[3] = {platform::LINE_MIDI_KEY, platform::LINE_MIDI_DIT, platform::LINE_MIDI_DAH};

struct State {
  char keying = 'n';
  std::string port;
  // The Vail adapter's notes (0 its straight key or its own keyer's element,
  // 1 dit, 2 dah) and other keyers' 20 dit, 21 dah.
  std::array<std::vector<int>, 3> notes = {{{0}, {1, 20}, {2, 21}}};
  // What the machine was last told.
  bool told = false;
  // The told values mean something only once `told` is true, so the first follow_midi_keying
  // always goes through.
  bool told_on = false;
  std::string told_port;
  std::array<std::vector<int>, 3> told_notes;
};

State state;

// Reads note numbers parted by blanks: "1 20" gives 1 and 20, "1,20" is refused, and an empty text
// is a valid empty list. On failure `notes` may be partly filled, so callers parse into a scratch
// list.
bool parse_notes(std::string_view text, std::vector<int>& notes) {
  notes.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    int n = 0;
    std::size_t digits = 0;
    // Stopping at four digits keeps n from overflowing, while the fourth still shows that the
    // number is too long.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
      n = n * 10 + (text[i] - '0');
      ++i, ++digits;
    }
    if (digits == 0 || digits > 3 || n > 127 || (i < text.size() && text[i] != ' ')) return false;
    if (std::find(notes.begin(), notes.end(), n) != notes.end()) return false;
    notes.push_back(n);
  }
  return notes.size() <= MIDI_NOTES_PER_ROLE;
}

std::string notes_text(const std::vector<int>& notes) {
  std::string text;
  for (int n : notes) {
    if (!text.empty()) text += ' ';
    text += std::to_string(n);
  }
  return text;
}

}  // namespace

int midi_keying_setting(int value) {
  const int previous = state.keying;
  if (value == 'y' || value == 'Y' || value == 'n' || value == 'N') {
    // Setting bit 0x20 folds the capitals: 'Y' (0x59) becomes 'y' (0x79).
    const char letter = static_cast<char>(value | 0x20);
    if (letter != state.keying) mark_keyed_lines_changed();
    state.keying = letter;
  }
  return previous;
}

int current_midi_keying_setting() { return state.keying; }

bool valid_midi_port(std::string_view name) {
  if (name.size() > MIDI_PORT_LIMIT || (!name.empty() && (name.front() == ' ' || name.back() == ' '))) return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < ' ' || c == 127; });
}

const std::string& midi_port_setting() { return state.port; }

bool set_midi_port(std::string_view name) {
  if (!valid_midi_port(name)) return false;
  if (name != state.port) mark_keyed_lines_changed();
  state.port = std::string(name);
  return true;
}

bool valid_midi_notes(std::string_view text) {
  std::vector<int> notes;
  return parse_notes(text, notes);
}

std::string midi_notes_setting(MidiRole role) { return notes_text(state.notes[role]); }

namespace {

bool parse_map(std::string_view key, std::string_view dit, std::string_view dah, std::array<std::vector<int>, 3>& map) {
  if (!parse_notes(key, map[0]) || !parse_notes(dit, map[1]) || !parse_notes(dah, map[2])) return false;
  bool seen[128] = {};
  for (const std::vector<int>& role : map)
    for (int n : role) {
      // A note can carry only one line in the platform's table, so one shared by two roles refuses
      // the whole map.
      if (seen[n]) return false;
      seen[n] = true;
    }
  return true;
}

}  // namespace

bool valid_midi_note_map(std::string_view key, std::string_view dit, std::string_view dah) {
  std::array<std::vector<int>, 3> map;
  return parse_map(key, dit, dah, map);
}

bool set_midi_note_map(std::string_view key, std::string_view dit, std::string_view dah) {
  std::array<std::vector<int>, 3> map;
  if (!parse_map(key, dit, dah, map)) return false;
  if (map != state.notes) mark_keyed_lines_changed();
  state.notes = map;
  return true;
}

bool set_midi_notes(MidiRole role, std::string_view text) {
  // The other roles go through as text so that the new notes are checked against them: with the
  // starting notes, dit "2" is refused because dah holds 2.
  std::string texts[3] = {midi_notes_setting(MIDI_KEY), midi_notes_setting(MIDI_DIT), midi_notes_setting(MIDI_DAH)};
  texts[role] = std::string(text);
  return set_midi_note_map(texts[0], texts[1], texts[2]);
}

void follow_midi_keying(bool paddles) {
  // Paddles need the MIDI input even when the straight key does not come from it.
  const bool on = state.keying == 'y' || paddles;
  if (state.told && on == state.told_on && state.port == state.told_port && state.notes == state.told_notes) return;
  // Notes without a role keep 0, which is no line.
  std::uint16_t lines[128] = {};
  for (std::size_t r = 0; r < 3; ++r)
    for (int n : state.notes[r]) lines[n] = ROLE_LINES[r];
  platform::midi().set_note_lines(lines);
  platform::midi().read_from(on, state.port);
  state.told = true;
  state.told_on = on;
  state.told_port = state.port;
  state.told_notes = state.notes;
}

// Clears the told values too, so the next follow_midi_keying tells the platform everything again.
void midi_keying_to_start() { state = {}; }

}  // namespace kesmo
