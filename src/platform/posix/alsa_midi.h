// MIDI keyers through the ALSA sequencer: a port of Kesmo's own, stamped
// with the real time of a queue of its own, that keyers are connected to;
// the system's announce port tells of keyers plugged in and unplugged. The
// sequencer is opened when first asked for; its descriptor wakes the wait
// of the back end (wake_fd), which then pumps nothing but what is there.
#pragma once

#include <string>
#include <vector>

#include "platform/midi_keyer.h"
#include "platform/platform.h"

struct _snd_seq;

namespace kesmo::posix {

class AlsaMidi final : public platform::Midi {
 public:
  AlsaMidi() = default;
  ~AlsaMidi() override;
  AlsaMidi(const AlsaMidi&) = delete;
  AlsaMidi& operator=(const AlsaMidi&) = delete;

  std::string problem() override;
  std::vector<std::string> ports() override;
  void read_from(bool on, const std::string& port) override;
  void set_note_lines(const std::uint16_t (&lines)[128]) override { keyer_.set_note_lines(lines); }
  bool take_edge(platform::LineEdge& edge) override;
  std::uint16_t held() override { return keyer_.held(); }
  bool take_notice(std::string& text) override;

  // The descriptor that becomes readable when the sequencer has events for
  // us; -1 while it is not open (nothing to wait for).
  int wake_fd() const { return fd_; }
  // Takes every event waiting, never blocking.
  void pump();

 private:
  bool open();
  struct Port {
    int client, port;
    std::string name;
  };
  std::vector<Port> keyer_ports();
  void take_up(const Port& port);

  _snd_seq* seq_ = nullptr;
  bool tried_ = false;
  int own_port_ = -1;
  int queue_ = -1;
  int fd_ = -1;
  int own_client_ = -1;
  platform::MidiKeyer keyer_;
};

}  // namespace kesmo::posix
