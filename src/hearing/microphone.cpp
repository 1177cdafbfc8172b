/*
 * Keeps the microphone's settings and its one open stream in a single shared state. After
 * microphone_open(), repeated microphone_hear() calls pass new sound to the listener, whose sink
 * queues edges for take_microphone_edge(). Closing or reopening discards the listener and the
 * edges not yet taken, while the settings stay.
 */
#include "hearing/microphone.h"

#include <deque>
#include <memory>
#include <vector>

#include "base/settings_changed.h"
#include "signal/letter_setting.h"

namespace kesmo {
namespace {

struct Edge {
  bool down;
  FineTime at;
};

struct State {
  std::string source;
  int pitch = 0;
  char sidetone = 'n';
  bool changed = false;
  bool open = false;
  std::unique_ptr<ToneListener> listener;
  std::deque<Edge> edges;
  std::vector<float> samples;
};

State state;

void changed() {
  state.changed = true;
  mark_settings_changed();
}

}  // namespace

const std::string& microphone_source() { return state.source; }

void set_microphone_source(const std::string& name) {
  if (name == state.source) return;
  state.source = name;
  changed();
}

int microphone_pitch() { return state.pitch; }

bool set_microphone_pitch(int hz) {
  if (hz != 0 && (hz < HEARING_LOWEST_PITCH || hz > HEARING_HIGHEST_PITCH)) return false;
  if (hz != state.pitch) {
    state.pitch = hz;
    changed();
    // A stream already open follows the new pitch at once, without being reopened.
    if (state.listener) state.listener->set_pitch(hz);
  }
  return true;
}

int microphone_sidetone_setting(int value) {
  const char before = state.sidetone;
  const int previous = set_letter_setting(state.sidetone, value, "yn");
  if (state.sidetone != before) state.changed = true;
  return previous;
}

bool microphone_settings_changed() { return state.changed; }
void clear_microphone_settings_changed() { state.changed = false; }

bool microphone_open(std::string& why) {
  // Closed first, so edges of the earlier stream can't mix with the new one's. If opening then
  // fails, nothing is left open.
  microphone_close();
  platform::SoundIn& in = platform::sound_in();
  if (!in.open(state.source, why)) return false;
  state.listener = std::make_unique<ToneListener>(
      in.rate(), [](bool down, FineTime at) { state.edges.push_back({down, at}); });
  if (state.pitch != 0) state.listener->set_pitch(state.pitch);
  state.open = true;
  return true;
}

bool microphone_is_open() { return state.open; }

void microphone_close() {
  if (state.open) platform::sound_in().close();
  state.open = false;
  state.listener.reset();
  state.edges.clear();
}

bool microphone_hear(std::string& why) {
  // A closed stream is no failure: there is just nothing to hear.
  if (!state.open) return true;
  platform::SoundIn& in = platform::sound_in();
  state.samples.clear();
  FineTime first = 0;
  // Read before failed() is asked, so the last sound before a failure is still heard.
  if (in.read(state.samples, first) > 0) state.listener->hear(state.samples, first);
  if (!in.failed(why)) return true;
  // The mark being heard ends where the sound did.
  state.listener->stop(state.listener->heard_to());
  // Not microphone_close(), which would clear the queue: the edges stop() has just given can still
  // be taken.
  state.open = false;
  in.close();
  return false;
}

bool take_microphone_edge(bool& down, FineTime& at) {
  if (state.edges.empty()) return false;
  down = state.edges.front().down;
  at = state.edges.front().at;
  state.edges.pop_front();
  return true;
}

void drop_microphone_edges() { state.edges.clear(); }

FineTime microphone_heard_to() { return state.listener ? state.listener->heard_to() : 0; }

HearingState microphone_state() { return state.listener ? state.listener->state() : HearingState{}; }

void microphone_to_start() {
  // Must come before the reset, which clears `open` and would leave the sound input running.
  microphone_close();
  state = {};
}

}  // namespace kesmo
