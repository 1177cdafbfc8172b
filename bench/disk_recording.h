// The end of a measurement on SDL's disk driver (DiskOutput), shared by the
// benchmarks that record the speaker.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bench/disk_output.h"
#include "platform/audio/audio_speaker.h"
#include "shell/idle.h"
#include "signal/fine_time.h"

namespace kesmo::bench {

// The disk driver takes samples at its own pace, not in real time: waits
// (in the program's idle loop) until the recording reaches well past the
// last change, closes the speaker, after which `disk` knows the file's
// first sample for certain, and reads the file.
inline std::vector<float> finish_disk_recording(audio::AudioSpeaker& speaker, const DiskOutput& disk,
                                                const std::string& path, FineTime last_change) {
  const double rate = speaker.sample_rate();
  const double wanted_samples =
      static_cast<double>(static_cast<std::int32_t>(last_change - disk.file_sample0(speaker.sample0_fine_time()))) *
          rate / FINE_UNITS_PER_SECOND +
      0.2 * rate;
  for (int tries = 0; tries < 600; ++tries) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && static_cast<double>(info.st_size) / sizeof(float) >= wanted_samples) break;
    wake_at(fine_time_now() + FINE_UNITS_PER_SECOND / 20);
    idle();
  }
  speaker.close();
  std::vector<float> samples;
  std::ifstream in(path, std::ios::binary);
  for (float x; in.read(reinterpret_cast<char*>(&x), sizeof x);) samples.push_back(x);
  return samples;
}

}  // namespace kesmo::bench
