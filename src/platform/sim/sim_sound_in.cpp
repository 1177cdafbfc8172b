/*
 * Makes sound samples on demand from the virtual clock. open marks a starting moment; read works
 * out how many samples have fallen due since then and mixes queued recordings with the keyed tone.
 * After go_away, open refuses until reset.
 */
#include "platform/sim/sim_sound_in.h"

#include <cmath>
#include <numbers>

namespace kesmo::sim {

void SimSoundIn::go_away() {
  gone_ = true;
  if (open_) failed_ = true;
}

void SimSoundIn::play(std::vector<float> samples) { playing_.insert(playing_.end(), samples.begin(), samples.end()); }

void SimSoundIn::reset() {
  present_ = true;
  gone_ = open_ = failed_ = key_down_ = false;
  delivered_ = 0;
  phase_ = 0;
  playing_.clear();
}

bool SimSoundIn::open(const std::string& source, std::string& why) {
  if (!present_) {
    why = "no sound server answers (PulseAudio or PipeWire)";
    return false;
  }
  if (gone_) {
    why = (source.empty() ? std::string("the default source") : "the source " + source) +
          " cannot be recorded: No such entity";
    return false;
  }
  open_ = true;
  failed_ = false;
  // Restarts together with opened_at_, as read derives both the sample count and the time stamp
  // from the pair.
  delivered_ = 0;
  opened_at_ = now_;
  return true;
}

std::size_t SimSoundIn::read(std::vector<float>& out, FineTime& first) {
  if (!open_ || failed_) return 0;
  // Counted from the open, not the last read, so rounding does not add up: reads at 1.3 ms and 2
  // ms give 10 samples, then 6.
  const std::uint64_t due =
      static_cast<std::uint64_t>(static_cast<FineTime>(now_ - opened_at_)) * RATE / FINE_UNITS_PER_SECOND;
  if (due <= delivered_) return 0;
  const std::size_t n = static_cast<std::size_t>(due - delivered_);
  first = opened_at_ + static_cast<FineTime>(delivered_ * FINE_UNITS_PER_SECOND / RATE);
  const double step = 2 * std::numbers::pi * TONE_HZ / RATE;
  for (std::size_t i = 0; i < n; ++i) {
    float x = 0;
    if (!playing_.empty()) {
      x = playing_.front();
      playing_.pop_front();
    }
    if (key_down_) x += 0.5f * static_cast<float>(std::sin(phase_));
    // Advances with the key up too, and wraps at a full turn to stay small.
    phase_ = std::fmod(phase_ + step, 2 * std::numbers::pi);
    out.push_back(x);
  }
  delivered_ = due;
  return n;
}

bool SimSoundIn::failed(std::string& why) {
  if (failed_) why = "the source went away";
  return failed_;
}

}  // namespace kesmo::sim
