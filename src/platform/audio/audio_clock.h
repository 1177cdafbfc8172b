// Where a stamped change belongs in the audio stream.
//
// The device consumes samples on its own clock, which drifts against
// CLOCK_MONOTONIC (and may stall or come in bursts). The mapping from
// monotonic time to sample position starts at the first buffer with a
// fixed latency; each buffer's time (when it will be heard, where the
// device says, else when it was asked for) is then compared with the
// position the mapping predicts, the difference and its rate of change are
// tracked (an alpha-beta filter), and the mapping takes up both, but only
// while nothing sounds, so that a mark keeps its length. A change that
// arrived too late to be placed raises the latency (up to a limit) at the
// next such moment. Pure code.
#pragma once

#include <cstdint>

namespace kesmo::audio {

class AudioClock {
 public:
  // From a stamp to SDL's request for its sample.
  static constexpr double DEFAULT_LATENCY_SECONDS = 0.012;
  static constexpr double MAX_LATENCY_SECONDS = 0.030;

  // What the times given to observe() are: when SDL asked for the buffer,
  // or when the server says its first sample will be heard.
  enum class Times { Requested, Heard };

  AudioClock(double sample_rate, double latency_seconds = DEFAULT_LATENCY_SECONDS,
             Times times = Times::Requested);

  // At the start of each buffer: the monotonic time, the first sample about
  // to be rendered, and the samples of silence behind it while nothing
  // sounds or is scheduled (0 otherwise). The mapping moves only in
  // silence, and within one gap by no more than that silence in all.
  void observe(std::int64_t now_ns, std::int64_t first_sample, double silence);
  // For drivers whose clock is no clock (SDL's disk and dummy drivers pace
  // themselves with sleeps): the mapping keeps its rate and follows the
  // device only where the device would otherwise overtake the changes.
  void hold_rate() { held_ = true; }
  // Starts again from the next observation, as if new (the latency kept).
  void forget() { anchored_ = false; estimate_ = drift_rate_ = 0; speed_ = 1; }
  // A change had to be moved this many samples later. Where SDL's request
  // times stand for the device, that says the device runs further ahead
  // than the latency allows, and the latency grows (up to a limit) at the
  // next silence; where the server says when a sample is heard, it was
  // only a late wake-up, and the latency stays.
  void note_late(double samples);

  // The sample position of a change stamped at monotonic time t.
  double sample_at(std::int64_t t_ns) const;
  // The monotonic time the mapping gives a sample, before the latency: the
  // time at which the device asked for it.
  std::int64_t time_of(double sample) const;

  bool anchored() const { return anchored_; }
  double latency_samples() const { return latency_; }
  // How far (in samples) the device runs ahead of the mapping, smoothed.
  double drift_estimate() const { return estimate_; }
  int moves() const { return moves_; }
  // Device samples per nominal sample, as the mapping takes them.
  double speed() const { return speed_; }

 private:
  double mapped(std::int64_t t_ns) const;

  double rate_;
  double smoothing_seconds_;
  double move_samples_;
  bool heard_;
  double latency_;
  double max_latency_;
  bool anchored_ = false;
  std::int64_t anchor_ns_ = 0;
  double anchor_sample_ = 0;
  std::int64_t last_ns_ = 0;
  double estimate_ = 0;
  double drift_rate_ = 0;  // samples per second, not yet in speed_
  double speed_ = 1;
  std::int64_t observations_ = 0;
  double wanted_extra_ = 0;
  int moves_ = 0;
  bool held_ = false;
  double gap_seen_ = 0;      // the silence at the last observation
  double moved_in_gap_ = 0;  // samples moved since the gap began
};

}  // namespace kesmo::audio
