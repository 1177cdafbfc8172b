// A private sound server with a null sink, and a recording of that sink's
// monitor whose samples are placed on CLOCK_MONOTONIC.
//
// The server runs with a HOME and XDG_RUNTIME_DIR of its own, so that it
// never meets the user's; a client started with environment() plays into
// it. The recording comes from `parec` reading the sink's monitor with a
// small latency; each chunk read is stamped, and the monotonic time of the
// first sample is the earliest stamp less the samples before it: the null
// sink hands a block to the monitor the moment it takes it from its
// clients, so a sample's place on the clock is when the server played it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kesmo::bench {

class SoundServer {
 public:
  enum class Kind { PulseAudio, PipeWire };
  static constexpr int RATE = 44100;

  SoundServer() = default;
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // Starts the server and waits until it answers; false (with why()) when
  // the programs are missing or it does not come up.
  bool start(Kind kind);
  void stop();
  const std::string& why() const { return why_; }

  // What a client needs to reach the server: XDG_RUNTIME_DIR, HOME,
  // PULSE_SERVER and the server's own session bus, as NAME=VALUE.
  std::vector<std::pair<std::string, std::string>> environment() const;
  // Sets them in this process.
  void use_in_this_process() const;

  // Recording the sink's monitor, mono 16-bit at RATE.
  bool start_recording();
  void stop_recording();
  // Samples as -1..1, and the monotonic time (ns) at which the server
  // played the sample at a (fractional) position. The null sink keeps its
  // own clock (at 44.1 kHz it runs a few hundred ppm fast), so the samples'
  // rate is measured too: the earliest arrival, less the samples before it,
  // early in the recording and late in it.
  std::vector<float> samples() const;
  double time_ns_of(double sample) const { return first_ns_ + sample * sample_ns_; }
  // The server's rate measured against CLOCK_MONOTONIC.
  double measured_rate() const { return 1e9 / sample_ns_; }

 private:
  bool run_helper(const std::vector<std::string>& argv);
  void read_recording(int fd);
  void place_recording();

  Kind kind_ = Kind::PulseAudio;
  std::string dir_;
  std::string why_;
  std::vector<pid_t> daemons_;
  pid_t recorder_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::int16_t> recorded_;
  struct Arrival {
    std::int64_t at_ns;
    std::size_t samples;  // recorded by then
  };
  std::vector<Arrival> arrivals_;
  double first_ns_ = 0;
  double sample_ns_ = 1e9 / RATE;
};

}  // namespace kesmo::bench
