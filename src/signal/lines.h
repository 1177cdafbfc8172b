// The one-bit lines to the outside: the keying input the operator chose,
// and the outputs every mark switches (tone, border flash, serial DTR,
// cassette motor) through the two signal hooks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "signal/mark_source.h"

namespace kesmo {

// --- settings of how marks go out and where keying comes from ---
// Each answers the previous letter (-1 leaves it); current_... reads.
// Letters are folded to lower case; one outside the setting's set changes
// nothing. A change marks the settings changed.

// 'y' / 'n'. Reading or setting it while it is 'y' turns the sound switch
// on: every mark sounded with the tone on puts the switch back.
int tone_setting(int value);
int read_tone_setting();
// 'y' / 'n': flash the border with every mark.
int flashing_setting(int value);
int current_flashing_setting();
// 'n', '1', '2': raise DTR of that serial port with every mark.
int serial_sending_setting(int value);
int current_serial_sending_setting();
// 'd' DTR, 'r' RTS, 'b' both: the lines of that port every mark keys. Kept
// in the keying settings file, not in KESMO.CFG.
int keyed_lines_setting(int value);
int current_keyed_lines_setting();
inline constexpr char KEYED_LINES[] = "drb";
// 'd' carrier detect, 'c' CTS, 's' DSR: the line of a serial keying source
// (COM1, COM2) that a straight key closes. Kept in the keying settings file.
int serial_key_line_setting(int value);
int current_serial_key_line_setting();
inline constexpr char SERIAL_KEY_LINES[] = "dcs";
// The device COM1 or COM2 is opened on (a USB adapter by its name in
// /dev/serial/by-id); "" the port's own. Kept in the keying settings file.
inline constexpr std::size_t SERIAL_DEVICE_LIMIT = 180;
bool valid_serial_device(std::string_view device);
const std::string& serial_device_setting(int port);
// Reopens the port on the device at once; false (nothing changed) for a
// device that is no path under /dev/.
bool set_serial_device(int port, std::string_view device);
// Whether it changed since the keying settings were last loaded or saved.
bool keyed_lines_changed();
void clear_keyed_lines_changed();
// A keying-file setting kept elsewhere (the MIDI keyer's) changed.
void mark_keyed_lines_changed();
// 'y' / 'n': switch the cassette motor with every mark. Setting it
// switches the motor off.
int cassette_motor_setting(int value);
int current_cassette_motor_setting();
// One of "rlca12p": Right Shift, Left Shift, Ctrl, Alt, carrier detect of
// COM1 or COM2, the cassette input.
int keying_source_setting(int value);
int current_keying_source_setting();

inline constexpr char KEYING_SOURCES[] = "rlca12p";
// 'y': the keying line is a tone heard through the sound input (the
// hearing layer brings its edges); the letter above is kept meanwhile, and
// no key or port keys. 'n' by default. Kept in the microphone settings file.
int keying_by_sound_setting(int value);
bool keying_by_sound();
inline constexpr int DAH_NOTE = 0;
inline constexpr int DIT_NOTE = 1;

// The note texts ("5A" by default) and their timer divisors.
std::string_view note_text(int index);
std::uint16_t stored_note_divisor(int index);
// Keeps a note of 1 to 3 characters, none a blank or a control character,
// with its divisor; false (nothing changed) otherwise.
bool set_note(int index, std::string_view text);
// Sounds the note at another divisor (a tone chosen by frequency), keeping
// its text; the next set_note takes the note's own divisor again. Marks the
// settings changed when the divisor changes.
void set_note_divisor(int index, std::uint16_t divisor);

// --- keying input ---

// The chosen keying line is active now. No debouncing.
bool keying_line_active();
// The LINE_* of the chosen source when it is a modifier key, else 0.
std::uint16_t keying_line();
// The chosen line comes as timed edges (take_line_edge); otherwise it is
// sampled with keying_line_active.
bool keying_line_has_edges();
// The oldest edge of any modifier key not yet taken, with the time it
// happened; false when none waits.
bool take_line_edge(platform::LineEdge& edge);
// The chosen source's serial port ('1', '2'), 0 for any other source.
char keying_port();
// The oldest timed carrier-detect edge of the chosen serial port; false
// when none waits (sampled lines have none).
bool take_carrier_edge(bool& active, FineTime& at);
// The chosen line cannot wake a wait when it changes, so the main loop must
// sample it every millisecond.
bool keying_line_needs_polling();

// --- serial ports, given as '1' to '4' ---

// The port's I/O base, 0 for any other character or an absent port.
std::uint16_t com_port_base(char port);
bool carrier_detect(char port);
// The straight key on the port's chosen line (serial_key_line_setting) is down.
bool serial_key_down(char port);
// Nothing for an absent port (so the setting 'n' does nothing).
void dtr_on(char port);
void dtr_off(char port);

// --- cassette interface (none on this machine: every line inactive) ---

bool cassette_present();
void cassette_motor_on();
void cassette_motor_off();
bool cassette_data_in();

// --- the signal hooks, installed into the sender by the main loop ---

// A mark of `source` starts or ends at `at`, the time every output's
// change is stamped with; kind 1 a dit (dit note), 0 a dah or a keyed mark
// (dah note). The operator's marks (Keyed) and Kesmo's (Sent) share the
// outputs: they stay on while either mark is on, and the tone has the
// pitch of the operator's mark while it is held. A mark KeyedApart (Kesmo
// is sending meanwhile) sounds at the sidetone's own pitch,
// sidetone_apart_divisor, so that the two can be told apart.
void element_on(FineTime at, int kind, MarkSource source = MarkSource::Sent);
void element_off(FineTime at, MarkSource source = MarkSource::Sent);

// On the band: Kesmo's own marks (Sent) sound as `voice`'s station (its
// number, pitch, level and chirp) in the band's conditions instead of on
// the speaker's tone, while the operator's stay on the speaker, clean. Null
// puts them back on the speaker. Changed only between marks.
void send_on_band(const platform::BandKeying* voice);
bool sending_on_band();

// A fifth below the lower of the two notes (a fifth above the higher when
// that would leave the timer's range): 5A gives 2,034, about 587 Hz.
std::uint16_t sidetone_apart_divisor();

// The operator's mark ends now, unsounded, for keying that will not be
// followed meanwhile (a menu, help or a table opens).
void end_keyed_mark();

// How late the hooks may be called and still have every change come out at
// its stamp: the least that the outputs in use allow (fine-time units).
std::uint32_t signal_lateness_allowed();
// How long before its time a change may be handed to the outputs in use,
// which keep it until then: the least they allow.
std::uint32_t signal_lead_allowed();

// Back to the state at program start (for tests).
void lines_to_start();

}  // namespace kesmo
