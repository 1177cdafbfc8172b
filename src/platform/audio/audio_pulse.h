// A playback stream on a PulseAudio server (PipeWire's pulse interface
// too), through libpulse: unlike SDL's audio, the server says when each
// sample written will be heard.
//
// The stream never waits to refill after an underrun (no pre-buffering):
// the server's play position keeps running with its clock, so a late buffer
// costs a moment of sound but never shifts what follows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_buffer_attr;

namespace kesmo::audio {

class PulseOutput {
 public:
  // When the server says a sample of the stream is heard: the monotonic
  // time, and the sample's place counted from the stream's first.
  struct Heard {
    std::int64_t at_ns = 0;
    std::int64_t sample = 0;
  };
  // Renders the next samples of the stream, at least `asked` and at most
  // `most`, and answers how many; `heard` is the server's latest word on
  // its play position when it is new, else null. Runs on the stream's own
  // thread.
  using Fill = std::function<int(float* out, int asked, int most, const Heard* heard)>;

  // What the server is asked to keep buffered in all (its sink's delay
  // included), and how much it asks for at a time: what is left when it
  // asks is the room for a late wake-up of the stream's thread.
  static constexpr double TARGET_SECONDS = 0.015;
  static constexpr double REQUEST_SECONDS = 0.004;
  // PipeWire's pulse interface keeps a graph period of its own on top.
  static constexpr double PIPEWIRE_TARGET_SECONDS = 0.010;
  // The longer buffer kept while every change comes well ahead of its place
  // (RequestPace). The server splits it between its sink (9.5 ms here) and
  // the stream's queue, and asks once a request's worth is missing: with a
  // request just over a quarter of the buffer, every second sink period
  // (19 ms instead of 7).
  static constexpr double RELAXED_TARGET_SECONDS = 0.040;
  static constexpr double RELAXED_REQUEST_SECONDS = 0.0105;
  // How much more than the server asks for a fill may give. The server asks
  // at its own pace whatever is written ahead, but each block written costs
  // a wake-up more when the server gives it back: settled samples go in one.
  static constexpr double AHEAD_SECONDS = 0.100;

  PulseOutput() = default;
  ~PulseOutput();
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  // Connects to the server the environment names (PULSE_SERVER, or the
  // user's); answers the server's sample rate (its sinks run at it, so the
  // server does not resample), or 0 when there is no server.
  int connect();
  // Starts the stream: mono float samples at that rate.
  bool start(Fill fill);
  // What the server is asked to keep buffered (known once connected).
  double target_seconds() const { return target_seconds_; }
  // Whether a corked stream starts again on time: PulseAudio answers the
  // uncork with its play position at once; PipeWire's pulse interface asks
  // for samples again only at a graph cycle 6-11 ms later, with no word
  // before, and the first tone came that much late.
  bool can_rest() const { return !pipewire_; }
  void close();
  bool is_open() const { return stream_ != nullptr; }
  // Corks the stream (the server stops asking, the stream's thread sleeps)
  // or uncorks it; after an uncork only the server's word taken since
  // counts, and it is asked for at once.
  void cork(bool corked);
  // Uncorks and corks again: to the server the stream was in use just now.
  void keep_awake();
  // Whether the server takes the longer buffer in time: PipeWire's pulse
  // interface keeps its own graph period, and is left at the short one.
  bool can_relax() const { return !pipewire_; }
  // The longer buffer or the short one, from the server's next request on.
  // On the stream's thread (from a fill).
  void relax(bool relaxed);

 private:
  static void on_state(void* self);
  static void on_write(pa_stream* stream, std::size_t bytes, void* self);
  bool wait_ready();
  pa_buffer_attr buffer_attr(bool relaxed) const;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  Fill fill_;
  int rate_ = 0;
  double target_seconds_ = TARGET_SECONDS;
  bool pipewire_ = false;
  // The stream's thread's own.
  bool relaxed_ = false;              // the longer buffer asked for
  std::int64_t last_info_ns_ = 0;     // the timing information last taken
  std::int64_t last_request_ns_ = 0;  // the last ask for a new one
  std::int64_t not_before_ns_ = 0;    // realtime: an older word is from before an uncork
  std::vector<float> buffer_;
};

}  // namespace kesmo::audio
