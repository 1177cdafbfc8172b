#include "shell/paddle_keying.h"

#include <utility>

#include "morse/decoder.h"
#include "morse/keyer.h"
#include "morse/paddles.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "shell/decoded_text.h"
#include "shell/held_lines.h"
#include "signal/lines.h"
#include "signal/tone.h"

namespace kesmo {
namespace {

struct State {
  Keyer keyer;
};

State state;

int serial_port() {
  const int source = current_paddle_source_setting();
  return source == '1' || source == '2' ? source - '0' : 0;
}

// The dit and dah lines of a paddle on keys.
void key_lines(std::uint16_t& dit, std::uint16_t& dah) {
  if (current_paddle_source_setting() == 's') {
    dit = platform::LINE_LEFT_SHIFT;
    dah = platform::LINE_RIGHT_SHIFT;
  } else if (current_paddle_source_setting() == 'm') {
    dit = platform::LINE_MIDI_DIT;
    dah = platform::LINE_MIDI_DAH;
  } else if (current_paddle_source_setting() == 'b') {
    dit = platform::LINE_LEFT_BRACKET;
    dah = platform::LINE_RIGHT_BRACKET;
  } else {
    dit = platform::LINE_LEFT_CTRL;
    dah = platform::LINE_RIGHT_CTRL;
  }
}

// The contacts as the keyer takes them with the modifier keys `held`,
// swapped when asked.
void contacts(std::uint16_t held, bool& dit, bool& dah) {
  if (const int port = serial_port()) {
    const char name = static_cast<char>('0' + port);
    dit = com_port_base(name) != 0 && platform::serial().data_set_ready(port);
    dah = com_port_base(name) != 0 && platform::serial().clear_to_send(port);
  } else {
    std::uint16_t dit_line = 0, dah_line = 0;
    key_lines(dit_line, dah_line);
    dit = (held & dit_line) != 0;
    dah = (held & dah_line) != 0;
  }
  if (current_paddle_swap_setting() == 'y') std::swap(dit, dah);
}

void drain_decoder(FineTime at, void (*decoded)(int)) { drain_decoded(at, decoded); }

// The keyer's edges due by `until`, to the outputs and the decoder.
void pass_on_edges(FineTime until, void (*decoded)(int)) {
  for (KeyerEdge e; keyer_take_edge(state.keyer, until, e);) {
    drain_decoder(e.at, decoded);
    if (e.on) {
      // Its own pitch while Kesmo sends.
      signal_element_on(e.at, e.kind, sender_busy() ? MarkSource::KeyedApart : MarkSource::Keyed);
      key_down(e.at);
    } else {
      signal_element_off(e.at, MarkSource::Keyed);
      key_up_as(e.at, e.kind == KEYER_DIT ? '.' : '-');
    }
  }
}

void follow_settings(FineTime now) {
  if (state.keyer.mode != keyer_mode()) keyer_set_mode(state.keyer, keyer_mode(), now);
  keyer_set_timing(state.keyer, keyer_timing(timing_count('s'), timing_count('l'), timing_count('q'), count_length()));
}

// A paddle key was pressed to type a key with it (Ctrl+C): that was no
// keying. Whatever it keyed stops at once, unsounded and undecoded.
void drop_typed_press(FineTime at, bool dit, bool dah) {
  const bool mark_on = state.keyer.phase == Keyer::Phase::Mark;
  keyer_reset(state.keyer, dit, dah);
  decoder_reset();
  if (mark_on) signal_element_off(at, MarkSource::Keyed);
}

}  // namespace

bool paddles_in_use() { return keyer_mode() != KeyerMode::Straight; }

bool paddles_on_midi() { return paddles_in_use() && current_paddle_source_setting() == 'm'; }

bool is_paddle_key(std::uint16_t key) {
  return (key == '[' || key == ']') && paddles_in_use() && current_paddle_source_setting() == 'b';
}

std::uint16_t paddle_key_lines() {
  if (serial_port() != 0) return 0;
  std::uint16_t dit = 0, dah = 0;
  key_lines(dit, dah);
  // Either Ctrl key also holds the line of both.
  const bool ctrl = ((dit | dah) & (platform::LINE_LEFT_CTRL | platform::LINE_RIGHT_CTRL)) != 0;
  return static_cast<std::uint16_t>(dit | dah | (ctrl ? platform::LINE_CTRL : 0));
}

void paddles_begin(FineTime now) { follow_settings(now); }

void paddles_take_edge(const platform::LineEdge& edge, std::uint16_t held_before, void (*decoded)(int)) {
  if (serial_port() != 0) return;
  bool dit = false, dah = false;
  contacts(held_before, dit, dah);
  bool new_dit = false, new_dah = false;
  contacts(held_lines(), new_dit, new_dah);
  if (new_dit == dit && new_dah == dah) return;
  // What the keyer made before this change goes first.
  pass_on_edges(edge.at, decoded);
  if (edge.typed)
    drop_typed_press(edge.at, new_dit, new_dah);
  else
    keyer_paddles(state.keyer, edge.at, new_dit, new_dah);
}

void paddles_end(FineTime now, void (*decoded)(int)) {
  if (serial_port() != 0) {
    bool dit = false, dah = false;
    contacts(held_lines(), dit, dah);
    if (dit != state.keyer.dit_down || dah != state.keyer.dah_down) {
      pass_on_edges(now, decoded);
      keyer_paddles(state.keyer, now, dit, dah);
    }
  }
  pass_on_edges(now, decoded);
}

void feed_paddles(FineTime now, void (*decoded)(int)) {
  paddles_begin(now);
  for (platform::LineEdge edge; take_line_edge(edge);) paddles_take_edge(edge, hold_edge(edge), decoded);
  paddles_end(now, decoded);
}

void skip_paddles(FineTime now) {
  platform::LineEdge edge;
  while (take_line_edge(edge)) {
  }
  hold_lines(platform::keyboard().shift_state() | platform::midi().held());
  // Nothing of it sounds: what the keyer would have made meanwhile is
  // dropped, and a mark it had on ends now.
  const bool mark_on = state.keyer.phase == Keyer::Phase::Mark;
  bool dit = false, dah = false;
  contacts(held_lines(), dit, dah);
  keyer_reset(state.keyer, dit, dah);
  if (mark_on) signal_element_off(now, MarkSource::Keyed);
  decoder_reset();
}

bool paddles_next_deadline(FineTime& at) { return paddles_in_use() && keyer_next_deadline(state.keyer, at); }

bool paddles_need_polling() {
  const int port = serial_port();
  return paddles_in_use() && port != 0 && com_port_base(static_cast<char>('0' + port)) != 0 &&
         platform::serial().needs_polling(port);
}

void paddle_keying_to_start() {
  state = {};
  held_lines_to_start();
}

}  // namespace kesmo
