// Reading a WAV recording: PCM of 8, 16, 24 or 32 bits or 32-bit floats,
// any rate, its channels mixed to one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kesmo {

struct WavSound {
  bool ok = false;           // samples hold the recording (all or, if cut short, what there is)
  bool cut_short = false;    // the data ends before its header says
  std::string error;         // why not ok, or what is wrong though ok
  int sample_rate = 0;
  double expected_seconds = 0;  // as long as the header says
  std::vector<float> samples;   // -1..1
};

WavSound read_wav(std::span<const std::uint8_t> bytes);

}  // namespace kesmo
