// The speaker's samples through an SDL audio device, without video: SDL's
// PipeWire and ALSA drivers, or whichever SDL_AUDIODRIVER names. SDL says
// nothing of when a sample is heard: a buffer is taken to be heard one
// fixed delay after SDL asks for it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/audio_output.h"

namespace kesmo::audio {

class SdlOutput final : public AudioOutput {
 public:
  static constexpr int WANTED_RATE = 48000;
  static constexpr int BUFFER_SAMPLES = 256;

  // `driver`: SDL's name of its audio driver.
  explicit SdlOutput(std::string driver) : driver_(std::move(driver)) {}
  ~SdlOutput() override;
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;

  // Opens the device paused.
  bool open() override;
  bool start(Fill fill) override;
  void close() override;

  const std::string& driver() const override { return driver_; }
  int sample_rate() const override { return rate_; }
  bool has_timing_info() const override { return false; }
  // SDL asks for the next buffer at the time its first sample is wanted.
  double buffered_seconds() const override { return double{BUFFER_SAMPLES} / rate_; }
  bool has_sample_clock() const override { return driver_ != "disk" && driver_ != "dummy"; }
  // Samples per buffer, as the device took them.
  int buffer_samples() const { return buffer_samples_; }

 private:
  static void callback(void* self, std::uint8_t* stream, int length);

  std::string driver_;
  std::uint32_t device_ = 0;
  int rate_ = WANTED_RATE;
  int buffer_samples_ = BUFFER_SAMPLES;
  Fill fill_;
};

}  // namespace kesmo::audio
