// SDL's disk driver as the speaker's output, for the benchmarks and tests
// that measure the speaker's sound.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/audio/audio_output.h"
#include "platform/audio/sdl_output.h"
#include "platform/monotonic.h"
#include "platform/platform.h"

namespace kesmo::bench {

// SDL's disk driver, which writes every sample it plays to the file
// SDL_DISKAUDIOFILE names, waiting SDL_DISKAUDIODELAY ms between buffers.
//
// SDL's device thread writes a buffer of silence (not ours) for each turn
// it takes before the unpause, then waits the driver's delay: the time of
// the first request tells how many there were, and once the device is
// closed the file's length, less the samples given, tells for certain.
class DiskOutput final : public audio::AudioOutput {
 public:
  bool open() override {
    if (!sdl_.open()) return false;
    const char* file = std::getenv("SDL_DISKAUDIOFILE");
    file_ = file && *file ? file : "sdlaudio.raw";
    const char* delay = std::getenv("SDL_DISKAUDIODELAY");
    delay_ns_ = delay && *delay ? std::atoll(delay) * 1'000'000
                                : static_cast<std::int64_t>(sdl_.buffer_samples()) * 1'000'000'000 / sdl_.sample_rate();
    return true;
  }
  bool start(Fill fill) override {
    fill_ = std::move(fill);
    first_ = true;
    given_samples_ = 0;
    lead_in_.store(0);
    unpaused_ns_ = static_cast<std::int64_t>(platform::monotonic_ns());
    return sdl_.start([this](float* out, int asked, int most, const TimingInfo* timing) {
      if (first_) {
        first_ = false;
        const auto waited = static_cast<double>(static_cast<std::int64_t>(platform::monotonic_ns()) - unpaused_ns_);
        lead_in_.store(std::max(0.0, std::round(waited / static_cast<double>(delay_ns_))) * sdl_.buffer_samples());
      }
      const int count = fill_(out, asked, most, timing);
      given_samples_ += count;
      return count;
    });
  }
  void close() override {
    sdl_.close();
    // The file, now written out, holds SDL's silence and then every sample
    // given: what is left over is the lead-in, where the guess from the
    // first request's time may have been a buffer off on a busy machine.
    struct stat info {};
    if (first_ || stat(file_.c_str(), &info) != 0) return;
    const double lead_in = static_cast<double>(info.st_size / static_cast<off_t>(sizeof(float)) - given_samples_);
    if (lead_in >= 0) lead_in_.store(lead_in);
  }

  const std::string& driver() const override { return sdl_.driver(); }
  int sample_rate() const override { return sdl_.sample_rate(); }
  bool has_timing_info() const override { return false; }
  double buffered_seconds() const override { return sdl_.buffered_seconds(); }
  bool has_sample_clock() const override { return false; }

  // The samples of SDL's silence before the speaker's first.
  double lead_in_samples() const { return lead_in_.load(); }
  // The FineTime the file's first sample stands for, where the speaker's
  // first stands for speaker_sample0.
  FineTime file_sample0(FineTime speaker_sample0) const {
    return speaker_sample0 -
           static_cast<FineTime>(std::llround(lead_in_samples() * FINE_UNITS_PER_SECOND / sdl_.sample_rate()));
  }

 private:
  audio::SdlOutput sdl_{"disk"};
  Fill fill_;
  std::string file_;
  std::int64_t delay_ns_ = 0;
  std::int64_t unpaused_ns_ = 0;
  // The output's thread's own until the close.
  bool first_ = true;
  std::int64_t given_samples_ = 0;
  std::atomic<double> lead_in_{0};
};

}  // namespace kesmo::bench
