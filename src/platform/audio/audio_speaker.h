// The speaker: used by the window and by the terminal back end.
//
// It plays through a PulseAudio server (PipeWire's pulse interface too)
// with libpulse, which says when each sample will be heard; elsewhere
// through SDL audio without video (ALSA, PipeWire, and SDL's disk driver for
// the tests), whose buffers are taken to be heard one fixed delay after SDL
// asks for them. Changes stamped with FineTime are rendered at that time
// plus a fixed latency, sample-exactly, by ToneRenderer; AudioClock keeps
// the device's clock and CLOCK_MONOTONIC aligned. When no audio device
// opens, the speaker stays silent: the program runs the same without sound.
//
// After REST_AFTER_SECONDS with nothing sounding or scheduled a PulseAudio
// stream rests (corked, and uncorked a moment every few seconds so that the
// server keeps its sink awake), so that an idle program is not woken for
// every buffer. The next change uncorks it, and is placed by the server's
// first word since: it sounds one latency after its stamp, as any other.
// Once the changes have come well ahead of their place for a while (a
// sender's) the stream keeps a longer buffer, which the server refills less
// often (RequestPace); a change given late for it, or a pause, ends that.
// Where the first tone would not come on time the device never rests:
// PipeWire's pulse interface (PulseOutput::can_rest), and SDL's devices,
// which opened again ask for their first buffers in a burst (the first
// tone came up to 4 ms off).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace kesmo::audio {

class ToneRenderer;
class AudioClock;
class PulseOutput;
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
  // Lets a sounding tone fade out, then closes the device.
  void close();
  // Registers with restore_all (platform/posix/restore.h): close at an
  // exit, mute from a signal handler.
  void restore_on_exit();
  // Silence from the next buffer on; async-signal-safe.
  void mute() { muted_.store(true); }

  // The FineTime that the stream's first sample stands for, as the mapping
  // stands now (it moves with the drift corrections): a change stamped t is
  // at sample (t - sample0_fine_time()) * rate / 1,193,180 plus the latency.
  // For measuring a recording (on SDL's disk driver, the file's first
  // sample, silence SDL wrote before the first callback included: guessed
  // from when the first request came, and settled by the file's length once
  // closed); 0 before the first buffer.
  FineTime sample0_fine_time() const;

  static constexpr double REST_AFTER_SECONDS = 2.0;

  bool is_open() const { return opened_; }
  bool resting() const { return resting_.load(); }
  // Whether the stream keeps the longer buffer now.
  bool relaxed() const { return relaxed_.load(); }
  const std::string& driver() const { return driver_; }
  int sample_rate() const { return rate_; }

  void tone_on(FineTime at, std::uint16_t divisor) override;
  void tone_off(FineTime at) override;
  void sweep(FineTime at, std::span<const std::uint32_t> half_cycles) override;
  std::uint32_t lateness_allowed() override;
  // The renderer keeps a change until its time. The sender hands its
  // transitions over between half of this and all of it ahead: 50 ms rides
  // out a main loop kept from running that long by a busy machine (20 ms
  // did not, with every core busy), and the other 50 ms let one wake-up
  // make several. A stop still comes within it.
  std::uint32_t lead_allowed() override { return FINE_UNITS_PER_SECOND / 10; }
  std::uint32_t latency() override { return latency_.load(); }

 private:
  struct Change {
    enum class Kind { On, Off, Sweep } kind = Kind::Off;
    std::int64_t at_ns = 0;  // monotonic
    std::int64_t given_ns = 0;
    std::uint16_t divisor = 0;
    std::vector<std::uint32_t> half_cycles;
  };

  void prepare(int rate, const std::string& driver);
  bool open_sdl(const std::string& driver);
  static void fill(void* self, std::uint8_t* stream, int length);
  // Renders `count` samples, and up to `most` where more are settled (see
  // ToneRenderer::settled); answers how many. heard_ns: when the stream's
  // sample heard_sample is heard, where the device says (-1 elsewhere: then
  // the time of the request stands for when out[0] is wanted).
  int render(float* out, int count, int most, std::int64_t heard_ns, std::int64_t heard_sample);
  void submit(Change change, FineTime at);
  void opened();
  // The rester thread: rests the device when the audio thread asks.
  void rest_loop();
  void rest();
  void settle_lead_in();
  // On the thread that gives a change, device_mutex_ held.
  void wake();

  bool opened_ = false;
  std::uint32_t device_ = 0;  // SDL's
  std::unique_ptr<PulseOutput> pulse_;
  std::string driver_;
  int rate_ = 0;
  std::atomic<bool> muted_{false};
  std::atomic<bool> quiet_{true};  // nothing sounding or scheduled
  std::atomic<bool> heard_{false};  // the server has said when a sample is heard
  std::atomic<std::uint32_t> lateness_allowed_{0};
  std::atomic<std::uint32_t> latency_{0};  // from stamp to sound, as the clock starts
  std::atomic<std::int64_t> sample0_ns_{0};
  std::atomic<std::int64_t> written_heard_ns_{0};  // when the last sample written is heard
  bool can_relax_ = false;
  std::atomic<bool> relaxed_{false};
  bool restore_registered_ = false;

  std::mutex mutex_;
  std::vector<Change> pending_;  // guarded by mutex_

  // Resting: device_mutex_ guards corking and uncorking (the rester's and
  // the main thread's), rest_mutex_ the audio thread's request.
  bool can_rest_ = false;
  std::atomic<bool> resting_{false};
  std::atomic<bool> woken_{false};  // the audio thread starts its clock again
  std::mutex device_mutex_;
  std::mutex rest_mutex_;
  std::condition_variable rest_cv_;
  bool rest_wanted_ = false;  // guarded by rest_mutex_
  bool rester_ends_ = false;  // guarded by rest_mutex_
  std::thread rester_;

  std::atomic<std::int64_t> unpaused_ns_{0};
  std::int64_t disk_delay_ns_ = 0;  // SDL's disk driver: its wait between buffers
  std::string disk_file_;           // and its file
  int buffer_samples_ = 0;

  // The audio thread's own.
  bool first_buffer_ = true;
  bool awaiting_word_ = false;  // woken: changes wait for the server's word
  std::int64_t woken_ns_ = 0;
  double lead_in_ = 0;  // samples the device played before the first callback
  std::int64_t given_samples_ = 0;
  std::vector<Change> taken_;
  std::vector<double> halves_;
  std::unique_ptr<ToneRenderer> renderer_;
  std::unique_ptr<AudioClock> clock_;
  std::unique_ptr<RequestPace> pace_;
};

// The monotonic time (ns) of a FineTime stamp near the present: the stamp is
// taken as the nearest time, before or after now, with that value mod 2^32.
std::int64_t monotonic_ns_of(FineTime at, std::uint64_t now_ns);

}  // namespace kesmo::audio
