// The end of a measurement on SDL's disk driver, shared by the benchmarks
// that record the speaker.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_speaker.h"
#include "base/fine_time.h"
#include "base/idle.h"

namespace kesmo::bench {

struct DiskRecording {
  std::vector<float> samples;
  // How far the recording's first sample lies from where the speaker put
  // it while running (fine-time units): add it to every sample0 taken then.
  FineTime sample0_shift = 0;
};

// The disk driver takes samples at its own pace, not in real time: waits
// (in the program's idle loop) until the recording reaches well past the
// last change, closes the speaker, which then knows the recording's first
// sample for certain, and reads the file.
inline DiskRecording finish_disk_recording(audio::AudioSpeaker& audio, const std::string& path,
                                           FineTime last_change) {
  const double wanted_samples =
      static_cast<double>(static_cast<std::int32_t>(last_change - audio.sample0_fine_time())) *
          audio.sample_rate() / FINE_UNITS_PER_SECOND +
      0.2 * audio.sample_rate();
  for (int tries = 0; tries < 600; ++tries) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && static_cast<double>(info.st_size) / sizeof(float) >= wanted_samples) break;
    wake_at(fine_time_now() + FINE_UNITS_PER_SECOND / 20);
    idle();
  }
  DiskRecording recording;
  const FineTime guessed = audio.sample0_fine_time();
  audio.close();
  recording.sample0_shift = audio.sample0_fine_time() - guessed;
  std::ifstream in(path, std::ios::binary);
  for (float x; in.read(reinterpret_cast<char*>(&x), sizeof x);) recording.samples.push_back(x);
  return recording;
}

}  // namespace kesmo::bench
