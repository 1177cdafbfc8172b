// A connection to a PulseAudio server (PipeWire's pulse interface too):
// libpulse's threaded main loop and context, and what the server says of
// itself. The streams on it (the playback stream; a capture stream beside
// it) share the loop and its lock.
#pragma once

struct pa_threaded_mainloop;
struct pa_context;

namespace kesmo::audio {

class PulseConnection {
 public:
  // The floors of the request and of the graph period that the client asks
  // of PipeWire's pulse interface: its own (256 samples at 48 kHz) keep at
  // least 16 ms of any stream; with 64 the sidetone comes within 10 ms.
  // PulseAudio ignores them.
  static constexpr const char* PIPEWIRE_MIN_REQ = "64/48000";
  static constexpr const char* PIPEWIRE_MIN_QUANTUM = "64/48000";

  PulseConnection() = default;
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Connects to the server the environment names (PULSE_SERVER, or the
  // user's); never starts one. False when there is no server.
  bool connect();
  void close();
  bool connected() const { return context_ != nullptr; }

  // The server's sample rate: its sinks run at it, so a stream at it is
  // not resampled.
  int sample_rate() const { return rate_; }
  bool is_pipewire() const { return pipewire_; }

  pa_context* context() const { return context_; }
  // libpulse's calls go under the loop's lock; wait() gives it up until a
  // callback signals().
  void lock();
  void unlock();
  void wait();
  void signal();
  // The context is ready; waits for it while it is connecting (lock held).
  bool wait_ready();

 private:
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  int rate_ = 0;
  bool pipewire_ = false;
};

}  // namespace kesmo::audio
