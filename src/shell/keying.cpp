#include "shell/keying.h"

#include "base/fine_time.h"
#include "hearing/microphone.h"
#include "menus/popups.h"
#include "shell/air_copy_run.h"
#include "ui/status_row.h"
#include "morse/decoder.h"
#include "morse/sender.h"
#include "shell/decoded_text.h"
#include "shell/held_lines.h"
#include "shell/paddle_keying.h"
#include "signal/lines.h"
#include "signal/midi_keying.h"

namespace kesmo {
namespace {

struct State {
  bool sampled_down = false;  // a line without edges, as last sampled
};

State state;

void press(FineTime at) {
  // A keyed mark takes the dah note, or a pitch of its own while Kesmo sends.
  signal_element_on(at, 0, sender_busy() ? MarkSource::KeyedApart : MarkSource::Keyed);
  key_down(at);
}

void release(FineTime at) {
  signal_element_off(at, MarkSource::Keyed);
  key_up(at);
}

// The keying key's line while it keys: with a keyer chosen, only when the
// paddles are on other keys.
std::uint16_t straight_key_line() {
  const std::uint16_t line = keying_line();
  return paddles_in_use() && (line & paddle_key_lines()) != 0 ? 0 : line;
}

// A line that brings no edges is sampled; a keying key shared with the
// paddles does not key.
bool straight_key_sampled() {
  return !keying_line_has_edges() && !(paddles_in_use() && (keying_line() & paddle_key_lines()) != 0);
}

void drain_decoder(FineTime at, void (*decoded)(int)) { drain_decoded(at, decoded); }

// Marks heard through the microphone: Kesmo's sidetone only when asked for,
// since the sound heard has its own and a loudspeaker would feed back.
void sound_press(FineTime at) {
  if (microphone_sidetone_setting(-1) == 'y')
    press(at);
  else
    key_down(at);
}

void sound_release(FineTime at) {
  if (microphone_sidetone_setting(-1) == 'y')
    release(at);
  else
    key_up(at);
}

std::string popup_line(const std::string& text) { return text.substr(0, POPUP_TEXT_LIMIT); }

// Set after the sound input could not be opened or went away, until the
// line is chosen again: no stream of pop-ups.
bool sound_given_up = false;
// What the status row last showed of the sound heard; empty: the legend.
std::string sound_status;

void show_sound_status() {
  const std::string text = hearing_status_text(microphone_state(), "ESC Menu");
  if (text == sound_status) return;
  sound_status = text;
  show_message("%s", text.c_str());
}

void end_sound_status() {
  if (sound_status.empty()) return;
  sound_status.clear();
  restore_legend();
}

void feed_sound(void (*decoded)(int)) {
  if (!microphone_is_open()) return;
  std::string why;
  if (!microphone_hear(why)) {
    sound_given_up = true;
    end_sound_status();
    press_esc_popup_text(popup_line("Listening stopped: " + why));
    return;
  }
  bool down = false;
  FineTime at = 0;
  while (take_microphone_edge(down, at)) {
    if (down == state.sampled_down) continue;
    state.sampled_down = down;
    drain_decoder(at, decoded);
    if (down)
      sound_press(at);
    else
      sound_release(at);
  }
  show_sound_status();
}

}  // namespace

void follow_sound_input() {
  if (!keying_by_sound()) {
    sound_given_up = false;
    if (microphone_is_open()) {
      if (state.sampled_down) sound_release(fine_time_now());
      state.sampled_down = false;
      microphone_close();
      end_sound_status();
    }
    return;
  }
  if (microphone_is_open() || sound_given_up) return;
  std::string why;
  state.sampled_down = false;
  if (!microphone_open(why)) {
    sound_given_up = true;
    press_esc_popup_text(popup_line("Cannot listen: " + why));
  }
}

void retry_sound_input() { sound_given_up = false; }

FineTime keying_poll_time(FineTime now) {
  if (!microphone_is_open()) return now;
  // Edges come late by the listener's delay: the decoder may not decide a
  // character or word ended before the sound up to then was heard.
  const FineTime heard = microphone_heard_to();
  return static_cast<std::int32_t>(now - heard) > 0 ? heard : now;
}

void feed_keying(FineTime now, void (*decoded)(int)) {
  follow_mode_for_corrections();
  // With a keyer chosen the paddles key too; every key edge goes to both.
  const bool paddles = paddles_in_use();
  if (paddles) paddles_begin(now);
  const std::uint16_t line = straight_key_line();
  platform::LineEdge edge;
  while (take_line_edge(edge)) {
    const std::uint16_t before = hold_edge(edge);
    const bool was = before & edge.line;
    if (line != 0 && edge.line == line && was != edge.active && keying_line_has_edges()) {
      drain_decoder(edge.at, decoded);
      if (edge.active) {
        press(edge.at);
      } else if (edge.typed) {
        // The press typed a key: no mark. Only the sidetone ends.
        decoder_reset();
        release(edge.at);
      } else {
        release(edge.at);
      }
    }
    if (paddles) paddles_take_edge(edge, before, decoded);
  }
  if (paddles) paddles_end(now, decoded);
  if (keying_by_sound()) {
    feed_sound(decoded);
    return;
  }
  if (!straight_key_sampled()) return;
  // A serial line: the edges its watcher timed, then the line as it is now
  // (all there is where the driver cannot wait for changes).
  bool active = false;
  FineTime at = 0;
  while (take_carrier_edge(active, at)) {
    if (active == state.sampled_down) continue;
    state.sampled_down = active;
    drain_decoder(at, decoded);
    if (active)
      press(at);
    else
      release(at);
  }
  const bool down = keying_line_active();
  if (down == state.sampled_down) return;
  state.sampled_down = down;
  drain_decoder(now, decoded);
  if (down)
    press(now);
  else
    release(now);
}

void skip_keying() {
  platform::LineEdge edge;
  while (take_line_edge(edge)) hold_edge(edge);
  bool active = false;
  FineTime at = 0;
  while (take_carrier_edge(active, at)) {
  }
  if (microphone_is_open()) {
    std::string why;
    if (!microphone_hear(why)) sound_given_up = true;
    drop_microphone_edges();
    // Whatever the row shows after a menu, the figures are shown again.
    if (!sound_status.empty()) sound_status = "\n";
    // The line as heard now, so that a mark going on is not taken twice.
    state.sampled_down = microphone_state().key_down;
  } else {
    state.sampled_down = keying_line_active();
  }
  decoder_reset();
  forget_decoded_text();
  if (paddles_in_use()) skip_paddles(fine_time_now());
}

std::string keying_source_name(int source) {
  switch (source) {
    case 'l': return "Left Shift";
    case 'c': return "Ctrl";
    case 'a': return "Alt";
    case '1':
    case '2': {
      const int line = current_serial_key_line_setting();
      const char* name = line == 'c' ? " CTS" : line == 's' ? " DSR" : " carrier-detect";
      return std::string("COM") + static_cast<char>(source) + name;
    }
    case 'p': return "the cassette port";
    default: return "Right Shift";
  }
}

std::string unheard_keys_message() {
  // A MIDI keyer chosen where the sequencer is not there (kept from a start
  // on another machine) keys nothing.
  if (current_midi_keying_setting() == 'y' || paddles_on_midi())
    if (std::string problem = platform::midi().problem(); !problem.empty()) return problem;
  if (platform::keyboard().has_line_edges()) return {};
  const char* const prefix = "This terminal reports no key releases: ";
  // A MIDI keyer's notes come whatever the terminal reports.
  const auto on_keys = [](std::uint16_t lines) { return (lines & ~platform::LINE_MIDI) != 0; };
  if (paddles_in_use() && on_keys(paddle_key_lines())) return std::string(prefix) + "the paddle keys cannot key here.";
  if (!on_keys(straight_key_line())) return {};
  return std::string(prefix) + keying_source_name(current_keying_source_setting()) + " cannot key here.";
}

void keying_to_start() {
  state = {};
  sound_given_up = false;
  sound_status.clear();
  microphone_to_start();
  held_lines_to_start();
}

}  // namespace kesmo
