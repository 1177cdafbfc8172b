// A MIDI keyer's sequencer events made into keying edges, apart from the
// sequencer itself: the back end hands each event over as a plain value.
//
// Notes: a note on with velocity 0 is a note off (running status keyers send
// it so). The note map says which line each note keys; a line is held while
// any note on it is. Stamps: the queue's real time from its start, put onto
// the monotonic clock. Ports: the one chosen by name (or the first there is)
// is taken up when it appears, and let go, every line released, when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/line_edges.h"
#include "platform/platform.h"

namespace kesmo::platform {

struct MidiEvent {
  enum class Kind { NoteOn, NoteOff, PortStart, PortExit, Other };
  Kind kind = Kind::Other;
  int note = 0;
  int velocity = 0;
  // The queue's real time of the event; false when it came unstamped.
  bool stamped = false;
  std::uint32_t sec = 0;
  std::uint32_t nsec = 0;
  // Who sent the note, or the port announced.
  int client = 0;
  int port = 0;
  std::string name;  // the announced port's name (PortStart)
};

// The Vail adapter's notes (0 its straight key or its own keyer's element,
// 1 dit, 2 dah) and other keyers' 20 dit, 21 dah.
void default_note_lines(std::uint16_t (&lines)[128]);

class MidiKeyer {
 public:
  MidiKeyer();

  void set_note_lines(const std::uint16_t (&lines)[128]);
  // Which port to read ("" the first there is); off lets go of any.
  void read_from(bool on, const std::string& name);
  bool reading() const { return on_; }
  // The queue's time 0 on the monotonic clock (ns).
  void set_queue_start(std::uint64_t ns) { queue_start_ns_ = ns; }

  // One event, taken at monotonic `now_ns`. True when the back end is to
  // connect to the port the event announced (client, port).
  bool take(const MidiEvent& event, std::uint64_t now_ns);
  // The port taken up could not be connected to.
  void connect_failed();

  bool connected() const { return connected_; }
  const std::string& port_name() const { return port_name_; }
  bool take_edge(LineEdge& edge) { return edges_.take(edge); }
  std::uint16_t held() const { return edges_.level(); }
  bool take_notice(std::string& text);

 private:
  FineTime stamp(const MidiEvent& event, std::uint64_t now_ns);
  void note(int note, bool on, FineTime at);
  void let_go(FineTime at);

  std::uint16_t note_lines_[128] = {};
  bool on_ = false;
  std::string wanted_;
  bool connected_ = false;
  int client_ = 0;
  int port_ = 0;
  std::string port_name_;
  std::uint64_t queue_start_ns_ = 0;
  FineTime last_ = 0;
  bool any_edge_ = false;
  bool notes_[128] = {};
  LineEdgeQueue edges_;
  std::vector<std::string> notices_;
};

}  // namespace kesmo::platform
