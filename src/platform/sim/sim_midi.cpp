#include "platform/sim/sim_midi.h"

#include <algorithm>

#include "platform/monotonic.h"

namespace kesmo::sim {

// The sequencer's first client numbers are its own and the system's.
constexpr int FIRST_CLIENT = 24;

void SimMidi::reset() {
  ports_.clear();
  next_client_ = FIRST_CLIENT;
  keyer_ = platform::MidiKeyer();
}

// The simulated clock starts at 0 ns, as does the sequencer's queue.
std::uint64_t SimMidi::now_ns() const { return platform::ns_from_fine_units(now_); }

void SimMidi::announce(const Port& port) {
  platform::MidiEvent e;
  e.kind = platform::MidiEvent::Kind::PortStart;
  e.client = port.client;
  e.name = port.name;
  keyer_.take(e, now_ns());
}

void SimMidi::plug_in(const std::string& name) {
  ports_.push_back({name, next_client_++});
  announce(ports_.back());
}

void SimMidi::unplug(const std::string& name) {
  const auto it = std::find_if(ports_.begin(), ports_.end(), [&](const Port& p) { return p.name == name; });
  if (it == ports_.end()) return;
  platform::MidiEvent e;
  e.kind = platform::MidiEvent::Kind::PortExit;
  e.client = it->client;
  ports_.erase(it);
  keyer_.take(e, now_ns());
}

void SimMidi::play(int note, bool on) {
  if (ports_.empty()) return;
  platform::MidiEvent e;
  e.kind = on ? platform::MidiEvent::Kind::NoteOn : platform::MidiEvent::Kind::NoteOff;
  e.note = note;
  e.velocity = on ? 100 : 0;
  e.client = ports_.back().client;
  keyer_.take(e, now_ns());
}

std::vector<std::string> SimMidi::ports() {
  std::vector<std::string> names;
  for (const Port& p : ports_) names.push_back(p.name);
  return names;
}

void SimMidi::read_from(bool on, const std::string& port) {
  const bool was = keyer_.reading();
  keyer_.read_from(on, port);
  // As the back end: the ports there are now are looked at once.
  if (on && (!was || !keyer_.connected()))
    for (const Port& p : ports_)
      if (!keyer_.connected()) announce(p);
}

}  // namespace kesmo::sim
