// The machine's sound in through the sound server, for the window and the
// terminal: each fragment recorded wakes the program's wait.
#pragma once

#include "platform/audio/pulse_capture.h"
#include "platform/platform.h"

namespace kesmo::audio {

class PulseSoundIn final : public platform::SoundIn {
 public:
  PulseSoundIn();
  bool open(const std::string& source, std::string& why) override;
  void close() override { capture_.close(); }
  int rate() override { return RATE; }
  std::size_t read(std::vector<float>& out, FineTime& first) override;
  bool failed(std::string& why) override { return capture_.failed(why); }

 private:
  static constexpr int RATE = 8000;
  PulseCapture capture_;
};

}  // namespace kesmo::audio
