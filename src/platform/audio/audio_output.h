// One way for the speaker's samples to leave the program: a playback stream
// on a sound server (PulsePlayback, through libpulse) or an SDL audio device
// (SdlOutput). The speaker renders; an output asks for samples on a thread
// of its own and says what it knows of when they are heard.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kesmo::audio {

class AudioOutput {
 public:
  // The server's timing info: sample `sample` of the stream (counted from
  // its first) is heard at the monotonic time heard_ns.
  struct TimingInfo {
    std::int64_t heard_ns = 0;
    std::int64_t sample = 0;
  };
  // Renders the next samples of the stream, at least `asked` and at most
  // `most`, and answers how many; `timing` is timing info new since the last
  // fill, else null. Runs on the output's own thread.
  using Fill = std::function<int(float* out, int asked, int most, const TimingInfo* timing)>;

  virtual ~AudioOutput() = default;

  // Opens the device or connects to the server: sample_rate() and the
  // latency figures below are known from then on. False when there is none.
  virtual bool open() = 0;
  // Starts asking for samples (mono float at sample_rate()).
  virtual bool start(Fill fill) = 0;
  virtual void close() = 0;

  // "pulseaudio" for libpulse, else SDL's name of its driver.
  virtual const std::string& driver() const = 0;
  virtual int sample_rate() const = 0;
  // Whether fills bring timing info. Without it the time of a fill stands
  // for when its first sample is wanted, and the device's own buffer comes
  // on top of the latency.
  virtual bool has_timing_info() const = 0;
  // What is written ahead of what is heard when the output asks: the
  // server's whole target length (tlength), or one buffer of SDL's.
  virtual double buffered_seconds() const = 0;
  // False where the device paces itself with sleeps (SDL's disk and dummy
  // drivers): its rate then says nothing about drift.
  virtual bool has_sample_clock() const { return true; }

  // Whether a corked stream starts again on time, so that it may cork
  // while it has nothing to play.
  virtual bool can_cork() const { return false; }
  // Corks the stream (the output stops asking) or uncorks it; after an
  // uncork only timing info taken since counts.
  virtual void cork(bool) {}
  // Uncorks and corks again: to the server the stream was in use just now.
  virtual void keep_awake() {}

  // The longer target length the stream may keep while every change comes
  // well ahead of its place; 0 where there is none.
  virtual double long_buffer_seconds() const { return 0; }
  // The longer target length or the short one, from the next request on.
  // On the output's thread (from a fill).
  virtual void use_long_buffer(bool) {}
};

}  // namespace kesmo::audio
