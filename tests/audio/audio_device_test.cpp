// The speaker through a real SDL audio device: SDL's disk driver, which
// writes every sample it plays to a file (bench/disk_output.h).
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/monotonic.h"
#include "platform/audio/audio_clock.h"
#include "platform/audio/audio_speaker.h"
#include "platform/audio/tone_renderer.h"
#include "audio/tone_measure.h"
#include "bench/disk_output.h"

namespace kesmo::audio {
namespace {

using namespace std::chrono_literals;

std::vector<float> read_samples(const std::string& path) {
  std::vector<float> samples;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    float chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, sizeof(float), 4096, f)) > 0) samples.insert(samples.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return samples;
}

// The speaker on SDL's disk driver, recording into a new file (its path in
// `path`); false, and no file, where SDL has no disk driver.
bool open_on_disk(AudioSpeaker& speaker, bench::DiskOutput& disk, std::string& path) {
  char name[] = "/tmp/kesmo-audio-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  close(fd);
  setenv("SDL_DISKAUDIOFILE", name, 1);
  setenv("SDL_DISKAUDIODELAY", "6", 1);  // a little slower than real time, never faster
  const bool opened = speaker.open(disk);
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  if (!opened) unlink(name);
  path = name;
  return opened;
}

TEST(AudioDevice, RecordedMarksKeepTheirLengthAndDoNotClick) {
  bench::DiskOutput disk;
  AudioSpeaker speaker;
  std::string path;
  if (!open_on_disk(speaker, disk, path)) GTEST_SKIP() << "SDL has no disk audio driver here";
  EXPECT_EQ(speaker.driver(), "disk");
  const double rate = speaker.sample_rate();
  const std::uint16_t divisor = 1193;  // 1,000.2 Hz
  const FineTime ms = FINE_UNITS_PER_SECOND / 1000;

  // A mark stamped ahead of time: the placement alone decides its length.
  const FineTime start = platform::monotonic_fine_time() + 50 * ms;
  speaker.tone_on(start, divisor);
  speaker.tone_off(start + 60 * FINE_UNITS_PER_SECOND / 1000);
  std::this_thread::sleep_for(200ms);
  // A mark keyed live: on now, off about 60 ms later, by the stamps.
  const FineTime on = platform::monotonic_fine_time();
  speaker.tone_on(on, divisor);
  std::this_thread::sleep_for(60ms);
  const FineTime off = platform::monotonic_fine_time();
  speaker.tone_off(off);
  // The disk driver runs slower than real time, and on a machine busy with
  // other tests much slower: time enough for it to write past the mark.
  std::this_thread::sleep_for(300ms);
  speaker.close();

  const std::vector<float> samples = read_samples(path);
  unlink(path.c_str());
  ASSERT_GT(samples.size(), rate * 0.3);
  const double ramp = ToneRenderer::DEFAULT_RAMP_SECONDS * rate;
  const std::vector<test::Mark> marks =
      test::find_marks(samples, 1'193'180.0 / divisor / rate, ToneRenderer::DEFAULT_AMPLITUDE, ramp);
  ASSERT_EQ(marks.size(), 2u);
  const double tolerance = 0.0005 * rate;  // half a millisecond
  EXPECT_NEAR(marks[0].length(), 0.060 * rate, tolerance);
  EXPECT_NEAR(marks[1].length(), (off - on) * rate / FINE_UNITS_PER_SECOND, tolerance);

  for (const test::Mark& m : marks) {
    // Silence up to the ramp, then a gentle start: no click.
    const auto ramp_start = static_cast<long>(m.start - ramp / 2 - ToneRenderer::STEP_HALF_WIDTH) - 2;
    for (long i = ramp_start - static_cast<long>(rate / 100); i < ramp_start; ++i) ASSERT_EQ(samples[i], 0.0f) << i;
    for (long i = ramp_start; i < ramp_start + static_cast<long>(rate / 2000); ++i)
      EXPECT_LT(std::fabs(samples[i]), 0.05 * ToneRenderer::DEFAULT_AMPLITUDE) << i;
    const std::vector<double> rms = test::moving_rms(samples, 48);
    long t10 = 0, t90 = 0;
    for (auto i = static_cast<long>(m.start - ramp); i < m.start + ramp && !t90; ++i) {
      if (!t10 && rms[i] >= 0.1 * ToneRenderer::DEFAULT_AMPLITUDE) t10 = i;
      if (rms[i] >= 0.9 * ToneRenderer::DEFAULT_AMPLITUDE) t90 = i;
    }
    EXPECT_GT(static_cast<double>(t90 - t10), 0.002 * rate);  // a rise of 2 ms or more
  }
}

// A tone lands one latency after its stamp, by the speaker's own account
// of the recording's first sample: however late a loaded machine lets the
// disk driver's first request come, the closed file's length tells the
// silence SDL wrote before the speaker's first buffer.
TEST(AudioDevice, AToneSoundsOneLatencyAfterItsStamp) {
  bench::DiskOutput disk;
  AudioSpeaker speaker;
  std::string path;
  if (!open_on_disk(speaker, disk, path)) GTEST_SKIP() << "SDL has no disk audio driver here";
  const double rate = speaker.sample_rate();
  const std::uint16_t divisor = 1193;
  const FineTime ms = FINE_UNITS_PER_SECOND / 1000;
  const FineTime on = platform::monotonic_fine_time() + 40 * ms;
  speaker.tone_on(on, divisor);
  speaker.tone_off(on + 50 * ms);
  std::this_thread::sleep_for(200ms);
  speaker.close();
  const FineTime sample0 = disk.file_sample0(speaker.sample0_fine_time());

  const std::vector<float> samples = read_samples(path);
  unlink(path.c_str());
  const std::vector<test::Mark> marks = test::find_marks(samples, 1'193'180.0 / divisor / rate,
                                                         ToneRenderer::DEFAULT_AMPLITUDE,
                                                         ToneRenderer::DEFAULT_RAMP_SECONDS * rate);
  ASSERT_FALSE(marks.empty());
  const double expected = static_cast<double>(static_cast<FineTime>(on - sample0)) * rate / FINE_UNITS_PER_SECOND +
                          AudioClock::DEFAULT_LATENCY_SECONDS * rate;
  EXPECT_LE(std::abs(marks[0].start - expected), 3.0) << "samples off";
}

TEST(AudioDevice, NoDeviceMeansSilenceNotFailure) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioSpeaker speaker;
  EXPECT_FALSE(speaker.open());
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_FALSE(speaker.is_open());
  speaker.tone_on(0, 1356);  // taken and dropped
  const std::uint32_t halves[] = {100, 100};
  speaker.sweep(0, halves);
  speaker.tone_off(0);
  speaker.close();
}

}  // namespace
}  // namespace kesmo::audio
