/*
 * Switches the outputs for every mark and answers how the chosen keying input stands. Kesmo's
 * marks and the operator's meet in element_on and element_off, which record both in `marks`: the
 * first to start runs outputs_on, the last to end runs outputs_off, and in between only the tone
 * changes. Changes of the serial settings lower the lines that the old choice may have raised. The
 * input queries put keying by sound before MIDI, and MIDI before the source letter. DTR and RTS
 * changes go through set_line, which drops repeats by its own record.
 */
#include "signal/lines.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/settings_changed.h"
#include "platform/platform.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "base/fine_time.h"
#include "signal/letter_setting.h"
#include "signal/midi_keying.h"
#include "signal/tone.h"

namespace kesmo {
namespace {

constexpr char START_NOTE[] = "5A";

char tone = 'y';
char flashing = 'y';
char serial_sending = 'n';
char cassette_motor = 'n';
char keying_source = 'r';
char by_sound = 'n';
std::array<std::string, 2> notes = {START_NOTE, START_NOTE};
// 1,356 is the divisor of "5A"; lines_to_start works the same value out with note_divisor, so a
// new START_NOTE needs new numbers here too.
std::array<std::uint16_t, 2> divisors = {1'356, 1'356};

// What DTR of each port was last set to: the platform is told only changes.
char keyed_lines = 'd';
// Covers the settings kept in the keying settings file, apart from the mark that
// set_letter_setting makes. The MIDI settings raise it too, through mark_keyed_lines_changed.
bool keyed_lines_changed_ = false;
char serial_key_line = 'd';
std::array<std::string, 2> serial_devices;  // "" the port's own device

// What each line of each port was last set to: the platform is told only
// changes.
std::array<bool, 4> dtr_raised{};
std::array<bool, 4> rts_raised{};
enum class Cassette { Untested, Present, Absent } cassette = Cassette::Untested;

// 0 stands for no port, so a result must be checked before it is used as n - 1 in an index.
int port_number(char port) { return (port >= '1' && port <= '4') ? port - '0' : 0; }

void set_line(FineTime at, int n, bool rts, bool on) {
  // n must be 1 to 4; set_dtr makes sure of it by leaving early when com_port_base gives 0.
  bool& raised = (rts ? rts_raised : dtr_raised)[static_cast<std::size_t>(n - 1)];
  if (raised == on) return;
  raised = on;
  if (rts)
    platform::serial().set_rts(at, n, on);
  else
    platform::serial().set_dtr(at, n, on);
}

// A mark raises the lines chosen to key; its end lowers whatever is up.
void set_dtr(FineTime at, char port, bool on) {
  // The setting 'n' ends here as well as an absent port, so callers can pass serial_sending
  // unchecked.
  if (com_port_base(port) == 0) return;
  const int n = port_number(port);
  // With 'r' chosen, a start skips this line and raises RTS alone; an end asks for both to go
  // down, and set_line drops the request for DTR, which was not up.
  if (!on || keyed_lines != 'r') set_line(at, n, false, on);
  if (!on || keyed_lines != 'd') set_line(at, n, true, on);
}

// Any index but DIT_NOTE falls to the dah slot, so no index can reach outside the two-element
// arrays.
int note_slot(int index) { return index == DIT_NOTE ? DIT_NOTE : DAH_NOTE; }

// The two marks that share the outputs: Kesmo's own and the operator's.
struct Marks {
  bool sent = false;
  // Kept so that element_on and element_off can find the pitch of Kesmo's mark again when the
  // operator's ends first.
  int sent_kind = 0;
  bool keyed = false;
  // Fixed when the operator's mark starts: a note changed while the key is held is heard from the
  // next mark on.
  std::uint16_t keyed_divisor = 0;
};
Marks marks;
// Where Kesmo's own marks go on the band: station 0 while they do not.
platform::BandKeying band_voice;

std::uint16_t divisor_of_kind(int kind) { return divisors[kind == 1 ? DIT_NOTE : DAH_NOTE]; }

// The outputs a mark switches on, when none was on before.
void outputs_on(FineTime at) {
  set_border_time(at);
  if (flashing == 'y') {
    const int foreground = current_attribute() & 0x0F;
    // Flipping bit 2 makes the flash differ from the text's foreground, and setting bit 1 keeps it
    // from being black: foreground 7 gives 3, and 0 gives 6.
    set_border_colour(((foreground ^ 4) | 2) & 0x0F);
  }
  set_dtr(at, serial_sending, true);
  if (cassette_motor == 'y') cassette_motor_on();
}

void outputs_off(FineTime at) {
  // Asked for whatever the tone setting is, so a tone switched off in mid-mark still ends with the
  // mark.
  tone_off(at);
  set_border_time(at);
  // Back to the colour of the border item, whatever the flashing. The item
  // itself stays: it is a setting the user chose (F5/F6 in the colour
  // editor) and saves; with none chosen yet it is the normal screen's.
  const int border_item = current_border_item();
  set_border_item(border_item < 0 ? 0 : border_item);
  set_dtr(at, serial_sending, false);
  if (cassette_motor == 'y') cassette_motor_off();
}

}  // namespace

void lines_to_start() {
  band_voice = {};
  midi_keying_to_start();
  tone = 'y';
  flashing = 'y';
  serial_sending = 'n';
  cassette_motor = 'n';
  keying_source = 'r';
  by_sound = 'n';
  notes = {START_NOTE, START_NOTE};
  divisors = {note_divisor(START_NOTE), note_divisor(START_NOTE)};
  keyed_lines = 'd';
  keyed_lines_changed_ = false;
  serial_key_line = 'd';
  serial_devices = {};
  dtr_raised = {};
  rts_raised = {};
  // Forgetting the answer makes the next cassette_present ask the platform again.
  cassette = Cassette::Untested;
  marks = {};
}

// The test is on the letter held before the call. Going from 'y' to 'n' still turns the sound
// switch on, while going from 'n' to 'y' leaves it until the next call. Code that must not touch
// the switch reads `tone` itself, as element_off does.
int tone_setting(int value) {
  const int previous = set_letter_setting(tone, value, "yn");
  if (previous == 'y') sound_switch('y');
  return previous;
}

int read_tone_setting() { return tone_setting(-1); }

int flashing_setting(int value) { return set_letter_setting(flashing, value, "yn"); }

int serial_sending_setting(int value) {
  const char before = serial_sending;
  const int previous = set_letter_setting(serial_sending, value, "n12");
  // A port no longer chosen must not stay keyed.
  if (serial_sending != before) dtr_off(before);
  return previous;
}
int current_serial_sending_setting() { return static_cast<unsigned char>(serial_sending); }
int current_flashing_setting() { return static_cast<unsigned char>(flashing); }

int keyed_lines_setting(int value) {
  const char before = keyed_lines;
  const int previous = set_letter_setting(keyed_lines, value, KEYED_LINES);
  if (keyed_lines != before) {
    keyed_lines_changed_ = true;
    // Both lines go down, even one that stays chosen: from 'd' to 'b' in mid-mark, DTR drops and
    // the port stays unkeyed until outputs_on runs again.
    dtr_off(serial_sending);  // a line no longer chosen must not stay keyed
  }
  return previous;
}
int current_keyed_lines_setting() { return static_cast<unsigned char>(keyed_lines); }

int serial_key_line_setting(int value) {
  const char before = serial_key_line;
  const int previous = set_letter_setting(serial_key_line, value, SERIAL_KEY_LINES);
  if (serial_key_line != before) keyed_lines_changed_ = true;
  return previous;
}
int current_serial_key_line_setting() { return static_cast<unsigned char>(serial_key_line); }

// The empty name is valid and means the port's own device. "/dev/ttyUSB0" passes, while
// "/dev/../x" and "/dev/.." are refused because they lead out of /dev/. Bytes above 127 are let
// through.
bool valid_serial_device(std::string_view device) {
  if (device.empty()) return true;
  if (device.size() > SERIAL_DEVICE_LIMIT || device.substr(0, 5) != "/dev/") return false;
  if (device.find("/../") != std::string_view::npos || device.ends_with("/..")) return false;
  for (const char c : device)
    if (static_cast<unsigned char>(c) < ' ' || c == 127) return false;
  return true;
}

const std::string& serial_device_setting(int port) {
  // The answer is a reference, so ports without a device setting need an empty string that
  // outlives the call.
  static const std::string none;
  return port == 1 || port == 2 ? serial_devices[static_cast<std::size_t>(port - 1)] : none;
}

bool set_serial_device(int port, std::string_view device) {
  if ((port != 1 && port != 2) || !valid_serial_device(device)) return false;
  std::string& stored = serial_devices[static_cast<std::size_t>(port - 1)];
  // The device already in use counts as success, without lowering a line or reopening the port.
  if (stored == device) return true;
  // Nothing keyed stays on the port that is let go.
  dtr_off(static_cast<char>('0' + port));
  stored = std::string(device);
  keyed_lines_changed_ = true;
  // Must follow the dtr_off above: once the port is on the new device, lowering could no longer
  // reach the old one.
  platform::serial().use_device(port, stored);
  return true;
}

bool keyed_lines_changed() { return keyed_lines_changed_; }

void clear_keyed_lines_changed() { keyed_lines_changed_ = false; }

void mark_keyed_lines_changed() { keyed_lines_changed_ = true; }

int cassette_motor_setting(int value) {
  const int previous = set_letter_setting(cassette_motor, value, "yn");
  // The test is on the value passed, not on a change: the same letter again, or a refused one,
  // stops the motor too. Only the reading value -1 leaves it running.
  if (value != -1) cassette_motor_off();
  return previous;
}
int current_cassette_motor_setting() { return static_cast<unsigned char>(cassette_motor); }

int keying_source_setting(int value) { return set_letter_setting(keying_source, value, KEYING_SOURCES); }

// The view looks into the stored string, so it must not be kept across a set_note or
// lines_to_start.
std::string_view note_text(int index) { return notes[static_cast<std::size_t>(note_slot(index))]; }

std::uint16_t stored_note_divisor(int index) { return divisors[static_cast<std::size_t>(note_slot(index))]; }

bool set_note(int index, std::string_view text) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) return false;
  const auto slot = static_cast<std::size_t>(note_slot(index));
  if (notes[slot] != text) {
    notes[slot] = std::string(text);
    mark_settings_changed();
  }
  // Stands outside the test so that setting the same text again brings back the note's own divisor
  // after set_note_divisor.
  divisors[slot] = note_divisor(text);
  return true;
}
int current_keying_source_setting() { return static_cast<unsigned char>(keying_source); }

int keying_by_sound_setting(int value) { return set_letter_setting(by_sound, value, "yn"); }

bool keying_by_sound() { return by_sound == 'y'; }

void set_note_divisor(int index, std::uint16_t divisor) {
  auto& stored = divisors[static_cast<std::size_t>(note_slot(index))];
  if (stored == divisor) return;
  stored = divisor;
  mark_settings_changed();
}

bool keying_line_active() {
  if (keying_by_sound()) return false;
  if (current_midi_keying_setting() == 'y') return (platform::midi().held() & platform::LINE_MIDI_KEY) != 0;
  // A descriptor whose low seven bits are not all set is a mask for shift_state. Otherwise bit 7
  // tells a serial port, numbered in the high byte, from the cassette: 0x02FF has bit 7 set and 2
  // above it, so port '2' is read, while 0xFF7F has it clear.
  std::uint16_t descriptor = 0;
  switch (keying_source) {
    case 'r': descriptor = 1; break;
    case 'l': descriptor = 2; break;
    case 'c': descriptor = 4; break;
    case 'a': descriptor = 8; break;
    case '1': descriptor = 0x01FF; break;
    case '2': descriptor = 0x02FF; break;
    default: descriptor = 0xFF7F; break;  // 'p'
  }
  if ((descriptor & 0x7F) != 0x7F) return (shift_state() & descriptor) != 0;
  if (descriptor & 0x80) return serial_key_down(static_cast<char>('0' + (descriptor >> 8)));
  return cassette_data_in();
}

std::uint16_t keying_line() {
  if (keying_by_sound()) return 0;
  if (current_midi_keying_setting() == 'y') return platform::LINE_MIDI_KEY;
  switch (keying_source) {
    case 'r': return platform::LINE_RIGHT_SHIFT;
    case 'l': return platform::LINE_LEFT_SHIFT;
    case 'c': return platform::LINE_CTRL;
    case 'a': return platform::LINE_ALT;
    default: return 0;
  }
}

bool keying_line_has_edges() {
  if (keying_by_sound()) return false;
  if (current_midi_keying_setting() == 'y') return true;
  return keying_line() != 0 && platform::keyboard().has_line_edges();
}

bool take_line_edge(platform::LineEdge& edge) {
  // MIDI edges are asked for only when the keyboard has none waiting.
  return platform::keyboard().take_line_edge(edge) || platform::midi().take_edge(edge);
}

char keying_port() {
  // The 0 here is the null character, not the digit '0'.
  if (keying_by_sound() || current_midi_keying_setting() == 'y') return 0;
  return keying_source == '1' || keying_source == '2' ? keying_source : 0;
}

bool take_carrier_edge(bool& active, FineTime& at) {
  const char port = keying_port();
  // Only carrier detect is taken as timed edges; with CTS or DSR chosen this answers false and
  // serial_key_down has to be sampled.
  return port != 0 && serial_key_line == 'd' && com_port_base(port) != 0 &&
         platform::serial().take_carrier_edge(port_number(port), active, at);
}

bool keying_line_needs_polling() {
  if (keying_by_sound()) return false;
  if (current_midi_keying_setting() == 'y') return false;
  // The modifier keys and the cassette give port number 0 and so ask for no polling.
  const int n = port_number(keying_source);
  return n != 0 && com_port_base(keying_source) != 0 && platform::serial().needs_polling(n);
}

std::uint16_t com_port_base(char port) {
  static constexpr std::uint16_t BASES[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  const int n = port_number(port);
  // Presence is asked afresh at every call, so a port that comes or goes is noticed by all the
  // functions that test the base first.
  if (n == 0 || !platform::serial().present(n)) return 0;
  return BASES[n - 1];
}

bool serial_key_down(char port) {
  if (com_port_base(port) == 0) return false;
  switch (serial_key_line) {
    case 'c': return platform::serial().clear_to_send(port_number(port));
    case 's': return platform::serial().data_set_ready(port_number(port));
    default: return platform::serial().carrier_detect(port_number(port));
  }
}

bool carrier_detect(char port) {
  return com_port_base(port) != 0 && platform::serial().carrier_detect(port_number(port));
}

void dtr_on(char port) { set_dtr(fine_time_now(), port, true); }

void dtr_off(char port) { set_dtr(fine_time_now(), port, false); }

// The platform is asked once and the answer kept; every motor and data call passes through here.
bool cassette_present() {
  if (cassette == Cassette::Untested) {
    cassette = platform::cassette().available() ? Cassette::Present : Cassette::Absent;
    // The PC's test was the motor-off service.
    if (cassette == Cassette::Present) platform::cassette().motor(false);
  }
  return cassette == Cassette::Present;
}

void cassette_motor_on() {
  if (cassette_present()) platform::cassette().motor(true);
}

void cassette_motor_off() {
  if (cassette_present()) platform::cassette().motor(false);
}

bool cassette_data_in() { return cassette_present() && platform::cassette().data_in(); }

void element_on(FineTime at, int kind, MarkSource source) {
  // Must be read before the flags below change, or outputs_on would never run.
  const bool was_on = marks.sent || marks.keyed;
  if (source != MarkSource::Sent) {
    marks.keyed = true;
    // KeyedApart ignores `kind`, since its pitch has to differ from both notes.
    marks.keyed_divisor = source == MarkSource::KeyedApart ? sidetone_apart_divisor() : divisor_of_kind(kind);
  } else {
    marks.sent = true;
    marks.sent_kind = kind;
  }
  const bool on_band = band_voice.station != 0;
  if (source == MarkSource::Sent && on_band && read_tone_setting() == 'y') {
    platform::BandKeying k = band_voice;
    // The end is not known yet, so the mark is left open; element_off closes it with band_stop on
    // the same station.
    k.marks = {{at, at + platform::OPEN_MARK}};
    platform::speaker().band_key(k);
  }
  // The operator's mark keeps its pitch while Kesmo's comes and goes.
  if (read_tone_setting() == 'y' && (marks.keyed || !on_band))
    tone_on(at, marks.keyed ? marks.keyed_divisor : divisor_of_kind(marks.sent_kind));
  if (!was_on) outputs_on(at);
  refresh_unless_key();
}

void element_off(FineTime at, MarkSource source) {
  // Kesmo's hooks end every symbol and gap, on or not.
  const bool on_band = band_voice.station != 0;
  if (source != MarkSource::Sent) {
    // Clears Keyed and KeyedApart alike, so the caller ending a mark need not know which of them
    // began it.
    marks.keyed = false;
  } else {
    if (marks.sent && on_band) platform::speaker().band_stop(at, band_voice.station);
    marks.sent = false;
  }
  if (marks.keyed || marks.sent) {
    // The other mark goes on: only the tone changes, to its pitch (or off,
    // where Kesmo's sounds on the band).
    if (tone == 'y' && on_band && !marks.keyed)
      tone_off(at);
    else if (tone == 'y')
      tone_on(at, marks.keyed ? marks.keyed_divisor : divisor_of_kind(marks.sent_kind));
  } else {
    // Also reached when no mark was on, as after a gap.
    outputs_off(at);
  }
  refresh_unless_key();
}

void send_on_band(const platform::BandKeying* voice) {
  band_voice = voice ? *voice : platform::BandKeying{};
  // Station 0 means the speaker, so a null voice turns the band off here and in every test of
  // band_voice.station.
  band_voice.station = voice ? voice->station : 0;
  band_voice.append = true;
  band_voice.marks.clear();
}

bool sending_on_band() { return band_voice.station != 0; }

// A larger divisor is a lower pitch, so the lower note has the larger one. Worked in 32 bits
// because the product can pass 16: a divisor of 43,690 still gives 65,535, but 43,691 gives 65,536
// and takes the other way, two thirds of the smaller divisor. The floor of 1 keeps the result from
// being 0.
std::uint16_t sidetone_apart_divisor() {
  const std::uint32_t lower = std::max(divisors[DIT_NOTE], divisors[DAH_NOTE]);
  if (lower * 3 / 2 <= 0xFFFF) return static_cast<std::uint16_t>(lower * 3 / 2);
  const std::uint32_t higher = std::min(divisors[DIT_NOTE], divisors[DAH_NOTE]);
  return static_cast<std::uint16_t>(std::max<std::uint32_t>(higher * 2 / 3, 1));
}

void end_keyed_mark() {
  // Without this test a call with no key held would still switch the outputs off or retune Kesmo's
  // own mark.
  if (!marks.keyed) return;
  element_off(fine_time_now(), MarkSource::Keyed);
}

std::uint32_t signal_lead_allowed() {
  std::uint32_t allowed = platform::speaker().lead_allowed();
  // The serial port's limit counts only while a port is chosen and present, as com_port_base gives
  // 0 for 'n'.
  if (com_port_base(serial_sending) != 0) allowed = std::min(allowed, platform::serial().lead_allowed());
  return allowed;
}

std::uint32_t signal_lateness_allowed() {
  std::uint32_t allowed = platform::speaker().lateness_allowed();
  if (com_port_base(serial_sending) != 0) allowed = std::min(allowed, platform::serial().lateness_allowed());
  return allowed;
}

}  // namespace kesmo
