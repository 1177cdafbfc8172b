// The speaker's playback stream on a PulseAudio server (PipeWire's pulse
// interface too), through libpulse: unlike SDL's audio, the server's timing
// info says when each sample written is heard.
//
// The stream has no prebuffer: after an underrun the server's play position
// keeps running with its clock, so a late buffer costs a moment of sound
// but never shifts what follows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"

struct pa_stream;
struct pa_buffer_attr;

namespace kesmo::audio {

class PulseConnection;

class PulsePlayback final : public AudioOutput {
 public:
  // The target length (tlength, the sink's latency included) and the
  // minimum request (minreq): what is left when the server asks is the room
  // for a late wake-up of the stream's thread. Short enough for a key's
  // sidetone within 10 ms of the key at the sink, and so the server asks
  // every 2 ms while the stream plays. The server gives its sink half of
  // what is over two requests: with nothing over, the sink runs at its
  // shortest and its sound drifted from its timing info by 1 ms a second.
  static constexpr double TLENGTH_SECONDS = 0.007;
  static constexpr double MINREQ_SECONDS = 0.0025;
  // PipeWire's pulse interface, with the connection's floors lowered: it
  // plays a stream a few graph periods after what it asks, and its timing
  // info says a sample is heard sooner than its graph plays it; what it has
  // written ahead of the sample it says is heard is about
  // PIPEWIRE_AHEAD_SECONDS (measured on its null sink). It keeps about two
  // minimum requests queued whatever the target length: with 2.5 ms the
  // sidetone came 12 ms after the key.
  static constexpr double PIPEWIRE_TLENGTH_SECONDS = 0.003;
  static constexpr double PIPEWIRE_MINREQ_SECONDS = 0.0015;
  static constexpr double PIPEWIRE_AHEAD_SECONDS = 0.0035;
  // The longer buffer. The server splits the target length between its sink
  // and the stream's queue and asks once a minimum request is missing: a
  // request just over a quarter of it has the server ask every second sink
  // period.
  static constexpr double LONG_TLENGTH_SECONDS = 0.040;
  static constexpr double LONG_MINREQ_SECONDS = 0.0105;
  // How much more than the server asks for a fill may give: the server asks
  // at its own pace whatever is written ahead, but each block written costs
  // a wake-up more when the server gives it back, so settled samples go in
  // one.
  static constexpr double AHEAD_SECONDS = 0.100;

  // On `server`, which must outlive the stream; open() connects it.
  explicit PulsePlayback(PulseConnection& server) : server_(server) {}
  ~PulsePlayback() override;
  PulsePlayback(const PulsePlayback&) = delete;
  PulsePlayback& operator=(const PulsePlayback&) = delete;

  bool open() override;
  bool start(Fill fill) override;
  // Closes the stream; the connection stays.
  void close() override;

  const std::string& driver() const override { return driver_; }
  int sample_rate() const override { return rate_; }
  bool has_timing_info() const override { return true; }
  double buffered_seconds() const override {
    return pipewire_ ? PIPEWIRE_AHEAD_SECONDS : tlength_seconds_;
  }
  // PipeWire's pulse interface asks for samples again only at a graph cycle
  // after an uncork, with no timing info before: the first tone would come
  // late.
  bool can_cork() const override { return !pipewire_; }
  void cork(bool corked) override;
  void keep_awake() override;
  // PipeWire's pulse interface keeps its own graph period: the short
  // buffer stays.
  double long_buffer_seconds() const override { return pipewire_ ? 0 : LONG_TLENGTH_SECONDS; }
  void use_long_buffer(bool on) override;

 private:
  static void on_write(pa_stream* stream, std::size_t bytes, void* self);
  bool wait_ready();
  pa_buffer_attr buffer_attr(bool long_buffer) const;

  PulseConnection& server_;
  const std::string driver_ = "pulseaudio";
  pa_stream* stream_ = nullptr;
  Fill fill_;
  int rate_ = 0;
  double tlength_seconds_ = TLENGTH_SECONDS;
  bool pipewire_ = false;
  // The stream's thread's own.
  bool long_buffer_ = false;         // the longer buffer asked for
  std::int64_t last_timing_ns_ = 0;  // the timing info last taken
  std::int64_t last_update_ns_ = 0;  // the last ask for a new one
  std::int64_t not_before_ns_ = 0;   // realtime: older timing info is from before an uncork
  std::vector<float> buffer_;
};

}  // namespace kesmo::audio
