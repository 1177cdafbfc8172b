// The speaker: used by the window and by the terminal back end.
//
// Changes stamped with FineTime are queued, then placed in the sound one
// fixed latency after their stamp, sample-exactly: AudioClock maps
// CLOCK_MONOTONIC onto the stream's samples, and the PC-speaker voice (a
// ToneRenderer) renders the changes at their places. The samples leave
// through an AudioOutput: a PulseAudio server's playback stream (PipeWire's
// pulse interface too), whose timing info says when each sample is heard,
// or else an SDL audio device. When no output opens the speaker stays
// silent: the program runs the same without sound.
//
// After CORK_AFTER_SECONDS with nothing sounding or scheduled a stream
// that can cork does (Corker), so that an idle program is not woken for
// every buffer. The next change uncorks it and is placed by the first
// timing info since: it sounds one latency after its stamp, as any other.
// Once the changes have come well ahead of their place for a while (a
// sender's), a stream that has one keeps its longer buffer, which the
// server refills less often (RequestPace); a change given late for it, or
// a pause, ends that.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/platform.h"

namespace kesmo::audio {

class BandRenderer;
class ToneRenderer;
class AudioClock;
class Corker;
class PulseConnection;
class RequestPace;

class AudioSpeaker final : public platform::Speaker {
 public:
  AudioSpeaker();
  ~AudioSpeaker() override;
  AudioSpeaker(const AudioSpeaker&) = delete;
  AudioSpeaker& operator=(const AudioSpeaker&) = delete;

  // Starts the sound: the driver SDL_AUDIODRIVER names ("pulseaudio" is
  // libpulse), else a PulseAudio server, SDL's PipeWire and SDL's ALSA in
  // turn. False (and silent) when none opens.
  // Nothing is printed: driver messages on standard error are swallowed
  // while the drivers are tried.
  bool open();
  // Starts the sound through `output`, which must outlive the speaker's
  // use of it (until close()).
  bool open(AudioOutput& output);
  // Lets a sounding tone fade out, then closes the output.
  void close();
  // Registers with restore_all (platform/posix/restore.h): close at an
  // exit, mute from a signal handler.
  void restore_on_exit();
  // Silence from the next buffer on; async-signal-safe.
  void mute() { muted_.store(true); }

  // The FineTime that the first sample the speaker rendered stands for, as
  // the mapping stands now (it moves with the drift corrections): a change
  // stamped t is at sample (t - sample0_fine_time()) * rate / 1,193,180
  // plus the latency. 0 before the first buffer; kept after close().
  FineTime sample0_fine_time() const;

  static constexpr double CORK_AFTER_SECONDS = 2.0;

  bool is_open() const { return opened_; }
  bool corked() const;
  // Whether the stream keeps its longer buffer now.
  bool long_buffer() const { return long_buffer_.load(); }
  const std::string& driver() const { return driver_; }
  int sample_rate() const { return rate_; }

  void tone_on(FineTime at, std::uint16_t divisor) override;
  void tone_off(FineTime at) override;
  void sweep(FineTime at, std::span<const std::uint32_t> half_cycles) override;
  std::uint32_t lateness_allowed() override;
  // The voice keeps a change until its time. The sender hands its
  // transitions over between half of this and all of it ahead: 50 ms rides
  // out a main loop kept from running that long by a busy machine, and the
  // other 50 ms let one wake-up make several. A stop still comes within it.
  std::uint32_t lead_allowed() override { return FINE_UNITS_PER_SECOND / 10; }
  std::uint32_t latency() override { return latency_.load(); }
  // The band, mixed beneath the tone (BandRenderer), placed as the tone's
  // changes are: one latency after their stamps.
  void band_conditions(const platform::BandConditions& conditions) override;
  void band_key(const platform::BandKeying& keying) override;
  void band_stop(FineTime at, int station) override;

 private:
  struct Change {
    enum class Kind { On, Off, Sweep } kind = Kind::Off;
    std::int64_t at_ns = 0;  // monotonic
    std::int64_t given_ns = 0;
    std::uint16_t divisor = 0;
    std::vector<std::uint32_t> half_cycles;
  };

  struct BandChange {
    enum class Kind { Conditions, Key, Stop } kind = Kind::Stop;
    platform::BandConditions conditions;
    int station = 0;
    double pitch_hz = 0, level = 0, chirp_hz = 0;
    bool append = false;
    std::vector<std::int64_t> edges_ns;  // Key: on, off, on, off...; Stop: at
  };

  bool start(AudioOutput& output);
  void submit_band(BandChange change);
  void place_band_changes();
  void prepare(AudioOutput& output);
  void submit(Change change, FineTime at);
  // The output's fill: renders `asked` samples, and up to `most` where more
  // are settled (see ToneRenderer::settled); answers how many.
  int fill(float* out, int asked, int most, const AudioOutput::TimingInfo* timing);
  // After an uncork, whether the timing info (or, failing it in time, the
  // guess) has come that places the changes again.
  bool placed_again(std::int64_t now_ns, const AudioOutput::TimingInfo* timing);
  void follow_output(std::int64_t now_ns, const AudioOutput::TimingInfo* timing, double silence);
  void pace_requests(std::int64_t now_ns);
  void place_changes();
  // Writes `count` samples: the band, then the PC-speaker voice on top,
  // untouched by the band's filter and limiter.
  void mix(float* out, int count);
  void after_fill();

  bool opened_ = false;
  AudioOutput* output_ = nullptr;
  std::unique_ptr<PulseConnection> server_;  // open()'s own
  std::unique_ptr<AudioOutput> own_output_;  // open()'s own
  std::string driver_;
  int rate_ = 0;
  std::atomic<bool> muted_{false};
  std::atomic<bool> quiet_{true};          // nothing sounding or scheduled
  std::atomic<bool> timing_known_{false};  // timing info has come
  std::atomic<std::uint32_t> lateness_allowed_{0};
  std::atomic<std::uint32_t> latency_{0};  // from stamp to sound, as the clock starts
  std::atomic<std::int64_t> sample0_ns_{0};
  std::atomic<std::int64_t> written_heard_ns_{0};  // when the last sample written is heard
  std::atomic<bool> long_buffer_{false};
  bool restore_registered_ = false;

  std::mutex mutex_;
  std::vector<Change> pending_;  // guarded by mutex_
  std::vector<BandChange> band_pending_;       // guarded by mutex_
  platform::BandConditions band_conditions_;  // guarded by mutex_: the last set

  std::unique_ptr<Corker> corker_;  // where the output can cork

  // The output's thread's own.
  bool awaiting_timing_ = false;  // uncorked: changes wait for timing info
  std::int64_t uncorked_ns_ = 0;
  std::vector<Change> taken_;
  std::vector<double> halves_;
  std::vector<BandChange> band_taken_;
  std::vector<float> band_samples_;
  std::unique_ptr<ToneRenderer> voice_;
  std::unique_ptr<BandRenderer> band_;
  std::unique_ptr<AudioClock> clock_;
  std::unique_ptr<RequestPace> pace_;  // where the output has a longer buffer
};

}  // namespace kesmo::audio
