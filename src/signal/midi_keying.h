// MIDI keyers as a keying source: whether the keying key is one, the port
// read, and the note map (which notes are the straight key, the dit and the
// dah). Kept in the keying settings file, never in KESMO.CFG; a change marks
// the keying settings for saving.
#pragma once

#include <string>
#include <string_view>

namespace kesmo {

// 'y': the keying key is a MIDI keyer's straight-key note (the keying key
// letter in KESMO.CFG is kept for when it is not). Answers the previous
// letter (-1 leaves it).
int midi_keying_setting(int value);
int current_midi_keying_setting();

// The port read, by name; "" the first keyer's port there is.
inline constexpr std::size_t MIDI_PORT_LIMIT = 120;
bool valid_midi_port(std::string_view name);
const std::string& midi_port_setting();
bool set_midi_port(std::string_view name);

// The note map: the notes of each role as numbers 0..127 apart by blanks
// ("1 20"), at most MIDI_NOTES_PER_ROLE of them, none in two roles.
enum MidiRole { MIDI_KEY, MIDI_DIT, MIDI_DAH };
inline constexpr int MIDI_NOTES_PER_ROLE = 8;
bool valid_midi_notes(std::string_view text);
std::string midi_notes_setting(MidiRole role);
// False (nothing changed) for a list that is not valid or that takes a note
// another role has.
bool set_midi_notes(MidiRole role, std::string_view text);
// The whole map at once (the roles may trade notes); false, nothing
// changed, unless every list is valid and no note is in two.
bool valid_midi_note_map(std::string_view key, std::string_view dit, std::string_view dah);
bool set_midi_note_map(std::string_view key, std::string_view dit, std::string_view dah);

// The sequencer is read while a MIDI keyer keys: the keying key, or the
// paddles (`paddles` true when they are on one). Called as the settings may
// have changed: the machine is told only of a change.
void follow_midi_keying(bool paddles);

// Back to the state at program start (for tests).
void midi_keying_to_start();

}  // namespace kesmo
