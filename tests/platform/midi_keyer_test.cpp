/*
 * Feeds hand-made MIDI events to a MidiKeyer and checks the timed line edges, notices and
 * connection state that come out. A port event decides which client is read; notes from that
 * client go through the note map to a line, and changes of a line queue up as edges until
 * take_edge() fetches them. Time is passed in with every event, so no real clock or MIDI device
 * takes part. Reading must be switched on before a port is announced, or the port is passed over.
 */
#include "platform/midi_keyer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/monotonic.h"

namespace kesmo::platform {
namespace {

using Kind = MidiEvent::Kind;

// Event stamps count from the queue's start, so NOW_NS lies at 4,000 ms on their scale. A note
// stamped 5,000 ms would fall at 10 s, after now, and is brought back to 4,000.
constexpr std::uint64_t START_NS = 5'000'000'000;  // the queue started here
constexpr std::uint64_t NOW_NS = 9'000'000'000;    // the events are read here

// Splits the stamp into seconds and nanoseconds: 1,250 ms becomes 1 s and 250,000,000 ns. The
// default client 24 is the one reading_vail() connects; any other number makes a note the keyer
// must ignore.
MidiEvent note(Kind kind, int number, int velocity, std::uint32_t ms, int client = 24) {
  MidiEvent e;
  e.kind = kind;
  e.note = number;
  e.velocity = velocity;
  e.stamped = true;
  e.sec = ms / 1000;
  e.nsec = (ms % 1000) * 1'000'000;
  e.client = client;
  return e;
}
MidiEvent on(int number, std::uint32_t ms) { return note(Kind::NoteOn, number, 127, ms); }
// The velocity is deliberately not 0: a note off ends the note whatever its velocity.
MidiEvent off(int number, std::uint32_t ms) { return note(Kind::NoteOff, number, 64, ms); }
// Running status keyers end a note with a note on of velocity 0.
MidiEvent on0(int number, std::uint32_t ms) { return note(Kind::NoteOn, number, 0, ms); }

MidiEvent port(Kind kind, int client, const std::string& name) {
  MidiEvent e;
  e.kind = kind;
  e.client = client;
  e.name = name;
  return e;
}

// Widened before multiplying, because the product no longer fits 32 bits from 4,295 ms on.
FineTime at_ms(std::uint32_t ms) { return fine_time_from_ns(START_NS + std::uint64_t{ms} * 1'000'000); }

struct Edge {
  std::uint16_t line;
  bool active;
  std::uint32_t ms;
};

std::vector<LineEdge> expected(const std::vector<Edge>& edges) {
  std::vector<LineEdge> out;
  for (const Edge& e : edges) out.push_back({e.line, e.active, at_ms(e.ms), false});
  return out;
}

// Empties the keyer's queue, so a second call answers only edges made since the first.
std::vector<LineEdge> edges_of(MidiKeyer& keyer) {
  std::vector<LineEdge> out;
  for (LineEdge e; keyer.take_edge(e);) out.push_back(e);
  return out;
}

// The order matters: the port is announced only after reading is on. take() answers true when it
// takes up a port, and the keyer then counts as connected.
MidiKeyer reading_vail() {
  MidiKeyer keyer;
  keyer.set_queue_start(START_NS);
  keyer.read_from(true, "");
  EXPECT_TRUE(keyer.take(port(Kind::PortStart, 24, "Vail Adapter"), NOW_NS));
  return keyer;
}

TEST(MidiKeyer, NoteStreamsOfKeyersBecomeTimedEdges) {
  struct Case {
    const char* what;
    std::vector<MidiEvent> events;
    std::vector<Edge> edges;
  };
  // Events and edges are both in milliseconds after the queue's start. Edges belong to lines, not
  // notes: with notes 1 and 20 both on the dit line, the second note on and the first note off
  // leave no edge.
  const Case cases[] = {
      {"a straight key on note 0 (the Vail adapter's straight key)",
       {on(0, 100), off(0, 160), on(0, 220), off(0, 400)},
       {{LINE_MIDI_KEY, true, 100}, {LINE_MIDI_KEY, false, 160}, {LINE_MIDI_KEY, true, 220}, {LINE_MIDI_KEY, false, 400}}},
      {"velocity 0 ends a note",
       {on(0, 100), on0(0, 160)},
       {{LINE_MIDI_KEY, true, 100}, {LINE_MIDI_KEY, false, 160}}},
      {"paddles on notes 1 and 2, squeezed",
       {on(1, 100), on(2, 150), off(1, 200), off(2, 260)},
       {{LINE_MIDI_DIT, true, 100}, {LINE_MIDI_DAH, true, 150}, {LINE_MIDI_DIT, false, 200}, {LINE_MIDI_DAH, false, 260}}},
      {"other keyers' 20 dit and 21 dah",
       {on(21, 10), off(21, 90), on(20, 100), off(20, 130)},
       {{LINE_MIDI_DAH, true, 10}, {LINE_MIDI_DAH, false, 90}, {LINE_MIDI_DIT, true, 100}, {LINE_MIDI_DIT, false, 130}}},
      {"two notes on one line: held until both are up",
       {on(1, 100), on(20, 110), off(1, 120), off(20, 150)},
       {{LINE_MIDI_DIT, true, 100}, {LINE_MIDI_DIT, false, 150}}},
      {"a note again while down, or up while up, changes nothing",
       {on(0, 100), on(0, 110), off(0, 150), off(0, 170)},
       {{LINE_MIDI_KEY, true, 100}, {LINE_MIDI_KEY, false, 150}}},
      {"notes no map names (the adapter's others, a piano) key nothing",
       {on(60, 100), off(60, 150), on(3, 160), off(3, 170)},
       {}},
      {"a stamp after now (the queue's timer ahead) comes as now; one before the last edge as the last",
       {on(0, 5000), note(Kind::NoteOff, 0, 0, 4000)},
       {{LINE_MIDI_KEY, true, 4000}, {LINE_MIDI_KEY, false, 4000}}},
      {"another client's notes are not read",
       {note(Kind::NoteOn, 0, 127, 100, 30), note(Kind::NoteOff, 0, 0, 150, 30)},
       {}},
  };
  // A new keyer for each case, so that no held note carries over. take() answers false for notes,
  // even for those that make an edge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MidiKeyer keyer = reading_vail();
    for (const MidiEvent& e : c.events) EXPECT_FALSE(keyer.take(e, NOW_NS));
    EXPECT_EQ(edges_of(keyer), expected(c.edges));
  }
}

TEST(MidiKeyer, UnstampedNotesComeAtTheMomentTheyAreRead) {
  MidiKeyer keyer = reading_vail();
  MidiEvent e = on(1, 100);
  // The 100 ms stamp stays in the event but must not be used.
  e.stamped = false;
  keyer.take(e, NOW_NS);
  LineEdge edge;
  ASSERT_TRUE(keyer.take_edge(edge));
  EXPECT_EQ(edge.at, fine_time_from_ns(NOW_NS));
}

TEST(MidiKeyer, TheNoteMapSaysWhatEachNoteKeys) {
  MidiKeyer keyer = reading_vail();
  std::uint16_t lines[128] = {};
  lines[60] = LINE_MIDI_DIT;
  lines[62] = LINE_MIDI_DAH;
  // The new map replaces the old one whole: note 0, which keyed before, now has the entry 0 and
  // makes no edge.
  keyer.set_note_lines(lines);
  for (const MidiEvent& e : {on(0, 10), off(0, 20), on(62, 30), off(62, 40)}) keyer.take(e, NOW_NS);
  EXPECT_EQ(edges_of(keyer), expected({{LINE_MIDI_DAH, true, 30}, {LINE_MIDI_DAH, false, 40}}));
}

TEST(MidiKeyer, APortIsTakenUpWhenItComesAndLetGoWhenItGoes) {
  MidiKeyer keyer;
  keyer.set_queue_start(START_NS);
  // Not reading: nothing is taken up.
  EXPECT_FALSE(keyer.take(port(Kind::PortStart, 24, "Vail Adapter"), NOW_NS));
  // With a name given, a port of another name is passed over.
  keyer.read_from(true, "Vail Adapter");
  EXPECT_FALSE(keyer.take(port(Kind::PortStart, 20, "Midi Keyboard"), NOW_NS));
  EXPECT_TRUE(keyer.take(port(Kind::PortStart, 24, "Vail Adapter"), NOW_NS));
  EXPECT_TRUE(keyer.connected());
  std::string notice;
  ASSERT_TRUE(keyer.take_notice(notice));
  EXPECT_EQ(notice, "MIDI keyer Vail Adapter is read");

  // Unplugged with the key down: the line comes up, the learner is told.
  keyer.take(on(0, 100), NOW_NS);
  keyer.take(port(Kind::PortExit, 20, ""), NOW_NS);  // another port went: nothing
  EXPECT_TRUE(keyer.connected());
  // The exit event carries no name, so the port is known by its client number, and the name in the
  // notice is the one kept from its start.
  keyer.take(port(Kind::PortExit, 24, ""), NOW_NS);
  EXPECT_FALSE(keyer.connected());
  EXPECT_EQ(keyer.held(), 0);
  ASSERT_TRUE(keyer.take_notice(notice));
  EXPECT_EQ(notice, "MIDI keyer Vail Adapter is gone");
  const std::vector<LineEdge> edges = edges_of(keyer);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_FALSE(edges[1].active);
  // The key went down at 100 ms, but the release is stamped with the moment the exit was read.
  EXPECT_EQ(edges[1].at, fine_time_from_ns(NOW_NS));

  // Plugged in again (a new client number): taken up again.
  EXPECT_TRUE(keyer.take(port(Kind::PortStart, 28, "Vail Adapter"), NOW_NS));
  // Notes are now read from client 28; the number 24 from before no longer counts.
  keyer.take(note(Kind::NoteOn, 1, 100, 200, 28), NOW_NS);
  EXPECT_EQ(keyer.held(), LINE_MIDI_DIT);
}

TEST(MidiKeyer, APortThatCannotBeConnectedIsReported) {
  MidiKeyer keyer;
  keyer.read_from(true, "");
  EXPECT_TRUE(keyer.take(port(Kind::PortStart, 24, "Vail Adapter"), NOW_NS));
  // take() already counts the port as connected, so a caller that fails to open it must say so
  // here. The first notice then fetched is the failure, not that the port is read.
  keyer.connect_failed();
  EXPECT_FALSE(keyer.connected());
  std::string notice;
  ASSERT_TRUE(keyer.take_notice(notice));
  EXPECT_EQ(notice, "Cannot read MIDI keyer Vail Adapter");
}

TEST(MidiKeyer, StoppingLetsGoOfEveryNote) {
  MidiKeyer keyer = reading_vail();
  keyer.take(on(2, 100), NOW_NS);
  keyer.read_from(false, "");
  EXPECT_FALSE(keyer.connected());
  EXPECT_EQ(keyer.held(), 0);
  // The real note off comes after the release that stopping made, and adds no third edge.
  keyer.take(off(2, 150), NOW_NS);
  EXPECT_EQ(edges_of(keyer).size(), 2u);
}

}  // namespace
}  // namespace kesmo::platform
