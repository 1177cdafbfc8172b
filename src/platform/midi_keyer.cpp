/*
 * Follows one sequencer port at a time and turns its notes into line edges. Events come in through
 * take(): a port start makes the connection, later notes count only from that client and port, and
 * a port exit releases whatever is held. Each accepted note is stamped, then the held lines are
 * worked out afresh and handed to the edge queue.
 */
#include "platform/midi_keyer.h"

#include <algorithm>

#include "platform/monotonic.h"

namespace kesmo::platform {

void default_note_lines(std::uint16_t (&lines)[128]) {
  std::fill(std::begin(lines), std::end(lines), std::uint16_t{0});
  lines[0] = LINE_MIDI_KEY;
  lines[1] = LINE_MIDI_DIT;
  lines[2] = LINE_MIDI_DAH;
  lines[20] = LINE_MIDI_DIT;
  lines[21] = LINE_MIDI_DAH;
}

MidiKeyer::MidiKeyer() { default_note_lines(note_lines_); }

void MidiKeyer::set_note_lines(const std::uint16_t (&lines)[128]) {
  std::copy(std::begin(lines), std::end(lines), std::begin(note_lines_));
}

void MidiKeyer::read_from(bool on, const std::string& name) {
  if (on == on_ && name == wanted_) return;
  // An empty name accepts the port already connected. After a switch, the new port is taken up at
  // its next PortStart event.
  if (connected_ && (!on || (!name.empty() && name != port_name_))) {
    let_go(monotonic_fine_time());
    connected_ = false;
    port_name_.clear();
  }
  on_ = on;
  wanted_ = name;
}

FineTime MidiKeyer::stamp(const MidiEvent& event, std::uint64_t now_ns) {
  std::uint64_t ns = now_ns;
  if (event.stamped) {
    const std::uint64_t t = queue_start_ns_ + std::uint64_t{event.sec} * 1'000'000'000u + event.nsec;
    // The queue's timer and the clock may drift apart: never after now.
    ns = std::min(t, now_ns);
  }
  // The signed difference below survives the wrap: with last_ at 0xFFFFFFF0, a stamp of 0x10 is 32
  // units later and stands.
  FineTime at = fine_time_from_ns(ns);
  // Nor before an edge already given.
  if (any_edge_ && static_cast<std::int32_t>(at - last_) < 0) at = last_;
  return at;
}

void MidiKeyer::note(int number, bool on, FineTime at) {
  if (number < 0 || number > 127) return;
  notes_[number] = on;
  std::uint16_t held = 0;
  // Several notes may key one line: with 1 and 20 both down on the default map, releasing 1 leaves
  // LINE_MIDI_DIT held and gives no edge.
  for (int n = 0; n < 128; ++n)
    if (notes_[n]) held |= note_lines_[n];
  if (held != edges_.level()) {
    edges_.set_level(held, at);
    last_ = at;
    any_edge_ = true;
  }
}

void MidiKeyer::let_go(FineTime at) {
  // Without this, a note still marked down would hold its line again at the next note event.
  std::fill(std::begin(notes_), std::end(notes_), false);
  if (edges_.level() != 0) {
    edges_.set_level(0, at);
    last_ = at;
    any_edge_ = true;
  }
}

bool MidiKeyer::take(const MidiEvent& event, std::uint64_t now_ns) {
  switch (event.kind) {
    case MidiEvent::Kind::NoteOn:
    case MidiEvent::Kind::NoteOff:
      if (!connected_ || event.client != client_ || event.port != port_) return false;
      note(event.note, event.kind == MidiEvent::Kind::NoteOn && event.velocity > 0, stamp(event, now_ns));
      return false;
    case MidiEvent::Kind::PortStart:
      if (!on_ || connected_ || (!wanted_.empty() && event.name != wanted_)) return false;
      connected_ = true;
      client_ = event.client;
      port_ = event.port;
      port_name_ = event.name;
      notices_.push_back("MIDI keyer " + event.name + " is read");
      return true;
    case MidiEvent::Kind::PortExit:
      if (!connected_ || event.client != client_ || event.port != port_) return false;
      // An empty event is unstamped, so the release is timed by now_ns.
      let_go(stamp(MidiEvent{}, now_ns));
      connected_ = false;
      notices_.push_back("MIDI keyer " + port_name_ + " is gone");
      port_name_.clear();
      return false;
    case MidiEvent::Kind::Other: return false;
  }
  return false;
}

void MidiKeyer::connect_failed() {
  if (!connected_) return;
  connected_ = false;
  // Replaces the notice take() has just added, so this must be called before that notice is taken.
  notices_.back() = "Cannot read MIDI keyer " + port_name_;
  port_name_.clear();
}

bool MidiKeyer::take_notice(std::string& text) {
  if (notices_.empty()) return false;
  text = notices_.front();
  notices_.erase(notices_.begin());
  return true;
}

}  // namespace kesmo::platform
