/*
 * Turns events of the ALSA sequencer into MidiEvents for keyer_, which holds the connection state
 * and gives back line edges and notices. A wanted keyer reaches take_up in two ways: from the list
 * that read_from walks, or from a port start announced later and read by pump. Notes and port
 * exits go from pump straight to keyer_.take. Only problem, ports and read_from(true) lead to
 * open; until one of them has succeeded, pump returns at once and no edges come from here.
 */
#include "platform/posix/alsa_midi.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include "platform/monotonic.h"

namespace kesmo::posix {
namespace {

constexpr const char* NO_SEQUENCER = "No MIDI: the ALSA sequencer is not available";

// A port a keyer sends from: readable by subscription, of a client that is
// neither the system nor ourselves, and not the sequencer's loop back.
bool is_keyer_port(snd_seq_port_info_t* info, int own_client) {
  const unsigned caps = snd_seq_port_info_get_capability(info);
  const int client = snd_seq_port_info_get_client(info);
  // Both bits must be set, so a port that can be read but not subscribed to is refused.
  if ((caps & (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) != (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ))
    return false;
  if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) return false;
  if (client == SND_SEQ_CLIENT_SYSTEM || client == own_client) return false;
  const std::string name = snd_seq_port_info_get_name(info);
  // Searching from position 0 tests the prefix alone: "Midi Through Port-0" gives 0 and is
  // refused, while a name with the words further on gives npos and passes.
  return name.rfind("Midi Through", 0) != 0;
}

// A blank-free, control-free name as the settings keep it.
std::string clean_name(const char* name) {
  std::string s;
  // The cast keeps bytes above 127, as in UTF-8 names; as negative chars they would count as
  // control characters and turn into blanks. Blanks inside stay: a tab followed by "Key 1 " ends
  // as "Key 1".
  for (const char* p = name; *p; ++p) s += static_cast<unsigned char>(*p) < ' ' || *p == 127 ? ' ' : *p;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

}  // namespace

AlsaMidi::~AlsaMidi() {
  if (seq_) snd_seq_close(seq_);
}

bool AlsaMidi::open() {
  if (tried_) return seq_ != nullptr;
  // Set before the attempt, so a failure is remembered too: later calls return false without
  // trying again.
  tried_ = true;
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return false;
  snd_seq_set_client_name(seq, "Kesmo");
  // Stamped on arrival with the queue's real time.
  snd_seq_port_info_t* info = nullptr;
  snd_seq_port_info_alloca(&info);
  snd_seq_port_info_set_name(info, "Kesmo keyer in");
  snd_seq_port_info_set_capability(info, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
  snd_seq_port_info_set_type(info, SND_SEQ_PORT_TYPE_APPLICATION | SND_SEQ_PORT_TYPE_MIDI_GENERIC);
  // Without a queue the port still works, but its events arrive unstamped and queue_ stays -1.
  const int queue = snd_seq_alloc_queue(seq);
  if (queue >= 0) {
    snd_seq_port_info_set_timestamping(info, 1);
    snd_seq_port_info_set_timestamp_real(info, 1);
    snd_seq_port_info_set_timestamp_queue(info, queue);
  }
  if (snd_seq_create_port(seq, info) < 0) {
    snd_seq_close(seq);
    return false;
  }
  own_port_ = snd_seq_port_info_get_port(info);
  own_client_ = snd_seq_client_id(seq);
  queue_ = queue;
  snd_seq_connect_from(seq, own_port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
  if (queue_ >= 0) {
    snd_seq_start_queue(seq, queue_, nullptr);
    // The start is itself an event in the output buffer; the queue runs only once it is drained,
    // so the clock is read after this.
    snd_seq_drain_output(seq);
    // The queue's time 0: as near its start as the clock can tell.
    keyer_.set_queue_start(platform::monotonic_ns());
  }
  pollfd p{};
  if (snd_seq_poll_descriptors(seq, &p, 1, POLLIN) == 1) fd_ = p.fd;
  // Set last, so that a failed open leaves seq_ null for pump and the destructor.
  seq_ = seq;
  return true;
}

std::string AlsaMidi::problem() { return open() ? std::string() : NO_SEQUENCER; }

std::vector<AlsaMidi::Port> AlsaMidi::keyer_ports() {
  std::vector<Port> found;
  if (!open()) return found;
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // The query looks for the next number above the one given, so -1 begins with client 0; ports
  // restart likewise for each client.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq_, client) >= 0) {
    snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq_, port) >= 0)
      if (is_keyer_port(port, own_client_))
        found.push_back({snd_seq_port_info_get_client(port), snd_seq_port_info_get_port(port),
                         clean_name(snd_seq_port_info_get_name(port))});
  }
  return found;
}

std::vector<std::string> AlsaMidi::ports() {
  std::vector<std::string> names;
  for (const Port& p : keyer_ports()) names.push_back(p.name);
  return names;
}

void AlsaMidi::take_up(const Port& port) {
  platform::MidiEvent e;
  e.kind = platform::MidiEvent::Kind::PortStart;
  e.client = port.client;
  e.port = port.port;
  e.name = port.name;
  // The keyer is asked first, and the subscription is made only if it accepts the port. When that
  // fails it must be told, or it would go on counting the port as connected.
  if (keyer_.take(e, platform::monotonic_ns()) &&
      snd_seq_connect_from(seq_, own_port_, port.client, port.port) < 0)
    keyer_.connect_failed();
}

void AlsaMidi::read_from(bool on, const std::string& port) {
  // Switching off never opens the sequencer, but still reaches the keyer.
  if (on && !open()) return;
  keyer_.read_from(on, port);
  if (!on || keyer_.connected()) return;
  // The ports there are now; a later one comes through the announce port.
  for (const Port& p : keyer_ports())
    if (!keyer_.connected()) take_up(p);
}

void AlsaMidi::pump() {
  if (!seq_) return;
  snd_seq_event_t* ev = nullptr;
  for (;;) {
    const int got = snd_seq_event_input(seq_, &ev);
    if (got == -ENOSPC) continue;  // the kernel's buffer overran: what is left still counts
    // The handle is non-blocking, so an empty queue gives a negative result and ends the loop.
    if (got < 0 || !ev) break;
    platform::MidiEvent e;
    e.client = ev->source.client;
    e.port = ev->source.port;
    // Only real-time stamps of our own queue can be set against the start given to the keyer. With
    // no queue, -1 equals no event's queue number, so nothing is marked stamped.
    if ((ev->flags & SND_SEQ_TIME_STAMP_MASK) == SND_SEQ_TIME_STAMP_REAL && ev->queue == queue_) {
      e.stamped = true;
      e.sec = ev->time.time.tv_sec;
      e.nsec = ev->time.time.tv_nsec;
    }
    switch (ev->type) {
      case SND_SEQ_EVENT_NOTEON:
      case SND_SEQ_EVENT_NOTEOFF:
        e.kind = ev->type == SND_SEQ_EVENT_NOTEON ? platform::MidiEvent::Kind::NoteOn : platform::MidiEvent::Kind::NoteOff;
        e.note = ev->data.note.note;
        e.velocity = ev->data.note.velocity;
        keyer_.take(e, platform::monotonic_ns());
        break;
      case SND_SEQ_EVENT_PORT_START: {
        snd_seq_port_info_t* info = nullptr;
        snd_seq_port_info_alloca(&info);
        // The port may have gone again before its announcement is read; the lookup then fails and
        // the event is dropped.
        if (snd_seq_get_any_port_info(seq_, ev->data.addr.client, ev->data.addr.port, info) >= 0 &&
            is_keyer_port(info, own_client_))
          take_up({ev->data.addr.client, ev->data.addr.port, clean_name(snd_seq_port_info_get_name(info))});
        break;
      }
      case SND_SEQ_EVENT_PORT_EXIT:
        e.kind = platform::MidiEvent::Kind::PortExit;
        // An announcement's source is the system's port, so the port that left is taken from the
        // event's data instead.
        e.client = ev->data.addr.client;
        e.port = ev->data.addr.port;
        keyer_.take(e, platform::monotonic_ns());
        break;
      default: break;
    }
  }
}

bool AlsaMidi::take_notice(std::string& text) {
  pump();
  return keyer_.take_notice(text);
}

bool AlsaMidi::take_edge(platform::LineEdge& edge) {
  // Edges already waiting go out first; the sequencer is read only when there are none.
  if (keyer_.take_edge(edge)) return true;
  pump();
  return keyer_.take_edge(edge);
}

}  // namespace kesmo::posix
