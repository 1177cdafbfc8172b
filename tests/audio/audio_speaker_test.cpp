// The speaker on an output of the test's own, which asks for samples only
// when the test says and gives the timing info the test chooses: where a
// change lands in the stream, and when a stream that can cork corks.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/tone_measure.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_speaker.h"
#include "platform/audio/tone_renderer.h"
#include "platform/monotonic.h"

namespace kesmo::audio {
namespace {

using namespace std::chrono_literals;

constexpr int RATE = 48000;
constexpr std::uint16_t DIVISOR = 1193;  // 1,000.2 Hz
constexpr FineTime MS = FINE_UNITS_PER_SECOND / 1000;

std::int64_t now_ns() { return static_cast<std::int64_t>(platform::monotonic_ns()); }

// A server's playback stream, played by hand. Its first request comes as
// it starts, with timing info saying the stream's first sample is heard
// then.
class HandOutput final : public AudioOutput {
 public:
  explicit HandOutput(bool can_cork) : can_cork_(can_cork) {}

  bool open() override { return true; }
  bool start(Fill fill) override {
    fill_ = std::move(fill);
    start_ns = now_ns();
    play(RATE / 100, TimingInfo{start_ns, 0});
    return true;
  }
  void close() override {}
  const std::string& driver() const override { return driver_; }
  int sample_rate() const override { return RATE; }
  bool has_timing_info() const override { return true; }
  double buffered_seconds() const override { return 0.015; }
  bool can_cork() const override { return can_cork_; }
  // From the corker's thread as well as the test's.
  void cork(bool corked) override {
    std::lock_guard<std::mutex> lock(mutex_);
    corks_.push_back(corked);
  }
  // Each cork (true) and uncork (false) asked for.
  std::vector<bool> corks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return corks_;
  }

  // The server asks for `count` samples, with `timing` when given.
  void play(int count, std::optional<TimingInfo> timing = std::nullopt) {
    std::vector<float> out(static_cast<std::size_t>(count));
    const int given = fill_(out.data(), count, count, timing ? &*timing : nullptr);
    samples.insert(samples.end(), out.begin(), out.begin() + given);
  }

  std::int64_t start_ns = 0;
  std::vector<float> samples;

 private:
  bool can_cork_;
  const std::string driver_ = "by hand";
  Fill fill_;
  std::mutex mutex_;
  std::vector<bool> corks_;
};

std::vector<test::Mark> marks_of(const std::vector<float>& samples) {
  return test::find_marks(samples, 1'193'180.0 / DIVISOR / RATE, ToneRenderer::DEFAULT_AMPLITUDE,
                          ToneRenderer::DEFAULT_RAMP_SECONDS * RATE);
}

// A change lies where the timing info puts its stamp, one latency on.
double expected_sample(std::int64_t stamp_ns, const AudioOutput::TimingInfo& timing, AudioSpeaker& speaker) {
  return static_cast<double>(timing.sample) + static_cast<double>(stamp_ns - timing.heard_ns) * RATE / 1e9 +
         static_cast<double>(speaker.latency()) * RATE / FINE_UNITS_PER_SECOND;
}

TEST(AudioSpeaker, AMarkLiesOneLatencyAfterItsStampByTheTimingInfo) {
  HandOutput output(false);
  AudioSpeaker speaker;
  ASSERT_TRUE(speaker.open(output));
  EXPECT_EQ(speaker.driver(), "by hand");
  EXPECT_EQ(speaker.sample_rate(), RATE);
  EXPECT_NEAR(speaker.sample0_fine_time(), platform::fine_time_from_ns(static_cast<std::uint64_t>(output.start_ns)), 1);
  const std::int64_t on_ns = now_ns() + 50'000'000;
  const FineTime on = platform::fine_time_from_ns(static_cast<std::uint64_t>(on_ns));
  speaker.tone_on(on, DIVISOR);
  speaker.tone_off(on + 60 * MS);
  output.play(RATE / 4);
  speaker.close();

  const std::vector<test::Mark> marks = marks_of(output.samples);
  ASSERT_EQ(marks.size(), 1u);
  // The stamp is on_ns to within a fine-time unit, 0.04 samples.
  EXPECT_NEAR(marks[0].start, expected_sample(on_ns, {output.start_ns, 0}, speaker), 1.0);
  EXPECT_NEAR(marks[0].length(), 60.0 * MS * RATE / FINE_UNITS_PER_SECOND, 1.0);
}

// After CORK_AFTER_SECONDS of silence a stream that can cork is corked (by
// the corker's thread); a change uncorks it before the call returns, waits
// for the timing info that follows, and is placed by it. A stream that
// cannot cork never is.
TEST(AudioSpeaker, AQuietStreamCorksWhereItCanAndTheNextChangeUncorksIt) {
  for (const bool can_cork : {true, false}) {
    SCOPED_TRACE(can_cork ? "can cork" : "cannot cork");
    HandOutput output(can_cork);
    AudioSpeaker speaker;
    ASSERT_TRUE(speaker.open(output));
    const int quiet_samples = static_cast<int>(AudioSpeaker::CORK_AFTER_SECONDS * RATE) + RATE / 10;
    for (int played = 0; played < quiet_samples; played += RATE / 100) output.play(RATE / 100);
    for (int i = 0; i < 200 && output.corks().empty(); ++i) std::this_thread::sleep_for(1ms);
    if (!can_cork) {
      std::this_thread::sleep_for(50ms);
      EXPECT_FALSE(speaker.corked());
      EXPECT_TRUE(output.corks().empty());
      continue;
    }
    ASSERT_TRUE(speaker.corked());
    EXPECT_EQ(output.corks(), std::vector<bool>{true});

    const std::int64_t on_ns = now_ns();
    speaker.tone_on(platform::fine_time_from_ns(static_cast<std::uint64_t>(on_ns)), DIVISOR);
    EXPECT_FALSE(speaker.corked());
    EXPECT_EQ(output.corks(), (std::vector<bool>{true, false}));
    // No timing info yet: silence, and the change waits.
    const auto before = static_cast<std::int64_t>(output.samples.size());
    output.play(RATE / 1000);
    // Timing info from the server after the uncork: the stream's next
    // sample is heard now.
    const AudioOutput::TimingInfo timing{now_ns(), before + RATE / 1000};
    output.play(RATE / 100, timing);
    output.play(RATE / 10);
    speaker.tone_off(platform::fine_time_from_ns(static_cast<std::uint64_t>(now_ns())));
    output.play(RATE / 10);
    speaker.close();

    const std::vector<test::Mark> marks = marks_of(output.samples);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(marks[0].start, expected_sample(on_ns, timing, speaker), 1.0);
  }
}

}  // namespace
}  // namespace kesmo::audio
