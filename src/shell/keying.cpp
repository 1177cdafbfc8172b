#include "shell/keying.h"

#include "base/fine_time.h"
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

}  // namespace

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
  state.sampled_down = keying_line_active();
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
  held_lines_to_start();
}

}  // namespace kesmo
