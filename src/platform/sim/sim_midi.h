// The simulated machine's MIDI keyers: ports a script plugs in and notes it
// plays, given to the keyer's event decoding as the sequencer would give
// them, stamped with the moment they are played.
#pragma once

#include <string>
#include <vector>

#include "platform/midi_keyer.h"
#include "platform/platform.h"

namespace kesmo::sim {

class SimMidi final : public platform::Midi {
 public:
  explicit SimMidi(const FineTime& now) : now_(now) {}
  void reset();

  // --- driven by the test ---
  void plug_in(const std::string& name);
  void unplug(const std::string& name);
  // A note from the port plugged in last (nothing without one).
  void play(int note, bool on);

  // --- platform interface ---
  std::string problem() override { return {}; }
  std::vector<std::string> ports() override;
  void read_from(bool on, const std::string& port) override;
  void set_note_lines(const std::uint16_t (&lines)[128]) override { keyer_.set_note_lines(lines); }
  bool take_edge(platform::LineEdge& edge) override { return keyer_.take_edge(edge); }
  std::uint16_t held() override { return keyer_.held(); }
  bool take_notice(std::string& text) override { return keyer_.take_notice(text); }

 private:
  struct Port {
    std::string name;
    int client = 0;
  };
  std::uint64_t now_ns() const;
  void announce(const Port& port);

  const FineTime& now_;
  std::vector<Port> ports_;
  int next_client_ = 0;
  platform::MidiKeyer keyer_;
};

}  // namespace kesmo::sim
