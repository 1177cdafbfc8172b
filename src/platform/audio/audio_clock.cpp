#include "platform/audio/audio_clock.h"

#include <algorithm>
#include <cmath>

namespace kesmo::audio {
namespace {

// Time constants of the drift estimate, and errors too small to move for:
// request times wander by the audio thread's wake-ups, the times a server
// reports are exact to a few microseconds.
constexpr double REQUEST_SMOOTHING_SECONDS = 2.0;
constexpr double REQUEST_MOVE_SECONDS = 0.0005;
constexpr double HEARD_SMOOTHING_SECONDS = 0.5;
constexpr double HEARD_MOVE_SECONDS = 0.0001;
constexpr double JUMP_SECONDS = 0.030;     // a stall or a burst: taken at once
constexpr double LATE_MARGIN_SECONDS = 0.001;
constexpr double MAX_SPEED_ERROR = 0.05;   // a device further off than this is not followed in rate

}  // namespace

AudioClock::AudioClock(double sample_rate, double latency_seconds, Times times)
    : rate_(sample_rate),
      smoothing_seconds_(times == Times::Heard ? HEARD_SMOOTHING_SECONDS : REQUEST_SMOOTHING_SECONDS),
      move_samples_((times == Times::Heard ? HEARD_MOVE_SECONDS : REQUEST_MOVE_SECONDS) * sample_rate),
      heard_(times == Times::Heard),
      latency_(latency_seconds * sample_rate),
      max_latency_(std::max(MAX_LATENCY_SECONDS, latency_seconds) * sample_rate) {}

void AudioClock::observe(std::int64_t now_ns, std::int64_t first_sample, double silence) {
  if (!anchored_) {
    anchored_ = true;
    anchor_ns_ = now_ns;
    anchor_sample_ = static_cast<double>(first_sample);
    last_ns_ = now_ns;
    observations_ = 1;
    return;
  }
  const double predicted = mapped(now_ns);
  const double error = static_cast<double>(first_sample) - predicted;
  const double dt = static_cast<double>(std::max<std::int64_t>(now_ns - last_ns_, 0)) / 1e9;
  last_ns_ = now_ns;
  // An alpha-beta filter: the error and how fast it grows, so that a steady
  // drift is followed without lagging behind.
  const double predicted_error = estimate_ + drift_rate_ * dt;
  const double residual = error - predicted_error;
  if (std::fabs(residual) > JUMP_SECONDS * rate_) {
    estimate_ = error;
  } else {
    const double slow = 1 - std::exp(-dt / smoothing_seconds_);
    // The first buffers are averaged alike, so that the offset is known
    // within a few of them; the rate is learnt slowly throughout.
    const double alpha = std::max(slow, 1.0 / static_cast<double>(observations_ + 1));
    const double beta = slow * slow / (2 - slow);
    estimate_ = predicted_error + alpha * residual;
    if (dt > 0) drift_rate_ += beta * residual / dt;
  }
  ++observations_;

  // A new gap starts the count of what it has given up to moves.
  if (silence < gap_seen_ || silence <= 0) moved_in_gap_ = 0;
  gap_seen_ = silence;
  if (silence <= 0) return;
  // A move never takes more than the gap's silence so far: a change can
  // then never land before the sound that went before it.
  const double room = std::max(0.0, silence - moved_in_gap_);
  double wanted = 0;
  if (!held_) {
    if (std::fabs(estimate_) > move_samples_) wanted = estimate_;
  } else if (error > latency_ / 2) {
    // A paced driver that runs ahead would soon reach changes before they
    // are placed: only then does the mapping follow it.
    wanted = error;
  }
  if (!held_ && drift_rate_ != 0) {
    // The mapping takes the device's rate from here on, continuously.
    const double speed = std::clamp(speed_ + drift_rate_ / rate_, 1 - MAX_SPEED_ERROR, 1 + MAX_SPEED_ERROR);
    anchor_sample_ = mapped(now_ns);
    anchor_ns_ = now_ns;
    speed_ = speed;
    drift_rate_ = 0;
  }
  if (wanted != 0) {
    const double move = std::clamp(wanted, -room, room);
    if (move != 0) {
      anchor_sample_ += move;
      estimate_ -= move;
      moved_in_gap_ += std::fabs(move);
      ++moves_;
    }
  }
  if (wanted_extra_ > 0) {
    latency_ = std::min(latency_ + wanted_extra_, max_latency_);
    wanted_extra_ = 0;
    ++moves_;
  }
}

void AudioClock::note_late(double samples) {
  if (samples > 0 && !heard_) wanted_extra_ = std::max(wanted_extra_, samples + LATE_MARGIN_SECONDS * rate_);
}

double AudioClock::mapped(std::int64_t t_ns) const {
  return anchor_sample_ + static_cast<double>(t_ns - anchor_ns_) * rate_ * speed_ / 1e9;
}

double AudioClock::sample_at(std::int64_t t_ns) const { return mapped(t_ns) + latency_; }

std::int64_t AudioClock::time_of(double sample) const {
  return anchor_ns_ + static_cast<std::int64_t>(std::llround((sample - anchor_sample_) * 1e9 / (rate_ * speed_)));
}

}  // namespace kesmo::audio
