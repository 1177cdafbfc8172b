#include "platform/audio/audio_speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio_clock.h"
#include "platform/audio/band_renderer.h"
#include "platform/audio/corker.h"
#include "platform/audio/pulse_connection.h"
#include "platform/audio/pulse_playback.h"
#include "platform/audio/request_pace.h"
#include "platform/audio/sdl_output.h"
#include "platform/audio/tone_renderer.h"
#include "platform/monotonic.h"
#include "platform/posix/restore.h"

namespace kesmo::audio {
namespace {

// How late the main loop may give a change and still have it heard at its
// stamp plus the latency, where timing info says when samples are heard: a
// wake-up of a busy machine comes a few milliseconds late.
constexpr double TIMED_LATENESS_SECONDS = 0.005;
// Room for the output's thread's own lateness.
constexpr double MARGIN_SECONDS = 0.001;

// Standard error points at /dev/null for the guard's lifetime: ALSA, JACK
// and PulseAudio print their complaints there while drivers are tried.
class StderrSilenced {
 public:
  StderrSilenced() {
    saved_ = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~StderrSilenced() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StderrSilenced(const StderrSilenced&) = delete;
  StderrSilenced& operator=(const StderrSilenced&) = delete;

 private:
  int saved_ = -1;
};

void restore_speaker(void* context, bool from_signal) {
  auto* speaker = static_cast<AudioSpeaker*>(context);
  if (from_signal)
    speaker->mute();
  else
    speaker->close();
}

double half_period_samples(std::uint32_t units, double rate) {
  return static_cast<double>(units) * rate / FINE_UNITS_PER_SECOND;
}

}  // namespace

AudioSpeaker::AudioSpeaker() = default;

AudioSpeaker::~AudioSpeaker() { close(); }

bool AudioSpeaker::open() {
  if (is_open()) return true;
  std::vector<std::string> drivers;
  const char* named = std::getenv("SDL_AUDIODRIVER");
  if (named && *named)
    drivers.push_back(named);
  else
    drivers = {"pulseaudio", "pipewire", "alsa"};

  StderrSilenced quiet;
  for (const std::string& name : drivers) {
    if (name == "pulseaudio") {
      server_ = std::make_unique<PulseConnection>();
      own_output_ = std::make_unique<PulsePlayback>(*server_);
    } else {
      own_output_ = std::make_unique<SdlOutput>(name);
    }
    if (start(*own_output_)) return true;
    own_output_.reset();
    server_.reset();
  }
  return false;
}

bool AudioSpeaker::open(AudioOutput& output) {
  if (is_open()) return true;
  StderrSilenced quiet;
  return start(output);
}

bool AudioSpeaker::start(AudioOutput& output) {
  if (!output.open()) return false;
  output_ = &output;
  // Ready before the output starts asking for samples.
  prepare(output);
  if (!output.start([this](float* out, int asked, int most, const AudioOutput::TimingInfo* timing) {
        return fill(out, asked, most, timing);
      })) {
    output.close();
    output_ = nullptr;
    corker_.reset();
    return false;
  }
  // The first sounds (a window's tweet) are placed by timing info when it
  // comes at once, as it does.
  if (output.has_timing_info())
    for (int i = 0; i < 100 && !timing_known_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  opened_ = true;
  // A cork the fill asked for meanwhile is taken as the corker starts.
  if (corker_) corker_->start();
  return true;
}

void AudioSpeaker::prepare(AudioOutput& output) {
  rate_ = output.sample_rate();
  driver_ = output.driver();
  voice_ = std::make_unique<ToneRenderer>(rate_);
  band_ = std::make_unique<BandRenderer>(rate_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    band_->set_conditions(band_conditions_);
    band_pending_.clear();
  }
  // With timing info the latency is all of the delay from a stamp to its
  // sound: what the server keeps buffered, the voice's lead, and room for a
  // change given late. Without, it is counted from SDL's request, and the
  // device's own buffer comes on top.
  const double lead = voice_->lead() / rate_;
  if (output.has_timing_info())
    clock_ = std::make_unique<AudioClock>(
        rate_, output.buffered_seconds() + lead + TIMED_LATENESS_SECONDS + MARGIN_SECONDS, AudioClock::Times::Heard);
  else
    clock_ = std::make_unique<AudioClock>(rate_);
  if (!output.has_sample_clock()) clock_->hold_rate();
  // A change given late must still be placed whole: it lies one latency
  // after its stamp, and is rendered at the latest after what is already
  // written ahead and before the voice's lead, with a margin to spare.
  const double seconds = clock_->latency_samples() / rate_ - output.buffered_seconds() - lead - MARGIN_SECONDS;
  lateness_allowed_.store(static_cast<std::uint32_t>(std::max(seconds, 0.0) * FINE_UNITS_PER_SECOND));
  latency_.store(static_cast<std::uint32_t>(clock_->latency_samples() / rate_ * FINE_UNITS_PER_SECOND));
  // Set before the output's thread runs, which reads them.
  corker_.reset();
  if (output.can_cork())
    corker_ = std::make_unique<Corker>(output, [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      return pending_.empty() && band_pending_.empty() && quiet_.load();
    });
  pace_.reset();
  if (const double long_buffer = output.long_buffer_seconds(); long_buffer > 0) {
    // With the longer buffer a change may come when all of it is written
    // ahead of what is heard; it is placed after that and the voice's
    // lead, on time when given this long before its stamp.
    const double ahead = long_buffer + lead + MARGIN_SECONDS - clock_->latency_samples() / rate_;
    pace_ = std::make_unique<RequestPace>(static_cast<std::int64_t>(std::max(ahead, 0.0) * 1e9));
  }
  long_buffer_.store(false);
  muted_.store(false);
  quiet_.store(true);
  timing_known_.store(false);
  awaiting_timing_ = false;
}

void AudioSpeaker::close() {
  if (!opened_) return;
  if (corker_) corker_->stop();
  if (!muted_.load() && !corked()) {
    tone_off(platform::monotonic_fine_time());
    // Let the fade-out play: it is written within a latency, a lead and a
    // ramp, and heard once what is written ahead of it has played.
    for (int i = 0; i < 120 && !quiet_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto now = static_cast<std::int64_t>(platform::monotonic_ns());
    const std::int64_t left = std::clamp<std::int64_t>(written_heard_ns_.load() - now, 0, 150'000'000);
    std::this_thread::sleep_for(std::chrono::nanoseconds(left + 5'000'000));
  }
  output_->close();
  output_ = nullptr;
  own_output_.reset();  // before the connection it plays on
  server_.reset();
  opened_ = false;
  corker_.reset();
  voice_.reset();
  band_.reset();
  clock_.reset();
  pace_.reset();
  long_buffer_.store(false);
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.clear();
  band_pending_.clear();
}

bool AudioSpeaker::corked() const { return corker_ && corker_->corked(); }

FineTime AudioSpeaker::sample0_fine_time() const {
  const std::int64_t ns = sample0_ns_.load();
  return ns > 0 ? platform::fine_time_from_ns(static_cast<std::uint64_t>(ns)) : 0;
}

void AudioSpeaker::restore_on_exit() {
  if (!restore_registered_) restore_registered_ = posix::add_restore(restore_speaker, this);
}

void AudioSpeaker::submit(Change change, FineTime at) {
  if (!opened_) return;
  const std::uint64_t now = platform::monotonic_ns();
  change.at_ns = platform::monotonic_ns_of(at, now);
  change.given_ns = static_cast<std::int64_t>(now);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(change));
    quiet_.store(false);
  }
  // Queued first: the corker corks only while nothing is pending, so a
  // change is never left behind a cork.
  if (corker_) corker_->uncork();
}

void AudioSpeaker::tone_on(FineTime at, std::uint16_t divisor) {
  Change c;
  c.kind = Change::Kind::On;
  c.divisor = divisor;
  submit(std::move(c), at);
}

void AudioSpeaker::tone_off(FineTime at) {
  Change c;
  c.kind = Change::Kind::Off;
  submit(std::move(c), at);
}

void AudioSpeaker::sweep(FineTime at, std::span<const std::uint32_t> half_cycles) {
  Change c;
  c.kind = Change::Kind::Sweep;
  c.half_cycles.assign(half_cycles.begin(), half_cycles.end());
  submit(std::move(c), at);
}

void AudioSpeaker::submit_band(BandChange change) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (change.kind == BandChange::Kind::Conditions) band_conditions_ = change.conditions;
    if (!opened_) return;
    band_pending_.push_back(std::move(change));
    quiet_.store(false);
  }
  if (corker_) corker_->uncork();
}

void AudioSpeaker::band_conditions(const platform::BandConditions& conditions) {
  BandChange c;
  c.kind = BandChange::Kind::Conditions;
  c.conditions = conditions;
  submit_band(std::move(c));
}

void AudioSpeaker::band_key(const platform::BandKeying& keying) {
  BandChange c;
  c.kind = BandChange::Kind::Key;
  c.station = keying.station;
  c.pitch_hz = keying.pitch_hz;
  c.level = keying.level;
  c.chirp_hz = keying.chirp_hz;
  c.append = keying.append;
  const std::uint64_t now = platform::monotonic_ns();
  c.edges_ns.reserve(keying.marks.size() * 2);
  for (const platform::BandMark& m : keying.marks) {
    c.edges_ns.push_back(platform::monotonic_ns_of(m.on, now));
    c.edges_ns.push_back(platform::monotonic_ns_of(m.off, now));
  }
  submit_band(std::move(c));
}

void AudioSpeaker::band_stop(FineTime at, int station) {
  BandChange c;
  c.kind = BandChange::Kind::Stop;
  c.station = station;
  c.edges_ns.push_back(platform::monotonic_ns_of(at, platform::monotonic_ns()));
  submit_band(std::move(c));
}

void AudioSpeaker::place_band_changes() {
  std::vector<BandRenderer::Mark> marks;
  for (BandChange& c : band_taken_) {
    switch (c.kind) {
      case BandChange::Kind::Conditions: band_->set_conditions(c.conditions); break;
      case BandChange::Kind::Key:
        marks.clear();
        for (std::size_t i = 0; i + 1 < c.edges_ns.size(); i += 2)
          marks.push_back({clock_->sample_at(c.edges_ns[i]), clock_->sample_at(c.edges_ns[i + 1])});
        band_->key(c.station, c.pitch_hz, c.level, c.chirp_hz, marks, c.append);
        break;
      case BandChange::Kind::Stop: band_->stop(clock_->sample_at(c.edges_ns.front()), c.station); break;
    }
  }
  band_taken_.clear();
}

std::uint32_t AudioSpeaker::lateness_allowed() { return lateness_allowed_.load(); }

int AudioSpeaker::fill(float* out, int asked, int most, const AudioOutput::TimingInfo* timing) {
  if (muted_.load()) {
    std::fill(out, out + asked, 0.0f);
    return asked;
  }
  const auto now = static_cast<std::int64_t>(platform::monotonic_ns());
  if (!placed_again(now, timing)) {
    // Silence meanwhile; the changes wait.
    mix(out, asked);
    return asked;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken_.swap(pending_);
    band_taken_.swap(band_pending_);
    if (!taken_.empty() || !band_taken_.empty()) quiet_.store(false);
  }
  const bool idle = voice_->silent() && band_->silent() && taken_.empty() && band_taken_.empty();
  follow_output(now, timing, idle ? voice_->silence() : 0);
  sample0_ns_.store(clock_->time_of(0));
  pace_requests(now);
  place_changes();
  place_band_changes();
  int count = asked;
  // What is settled beyond the request (a sender's elements given ahead)
  // is written now: the same samples as later, and one wake-up fewer.
  // Not while the band sounds: its next change may come at any time.
  if (timing_known_.load() && band_->silent()) {
    const double settled = std::floor(voice_->settled()) - static_cast<double>(voice_->position());
    count = static_cast<int>(std::clamp(settled, static_cast<double>(asked), static_cast<double>(most)));
  }
  mix(out, count);
  written_heard_ns_.store(clock_->time_of(static_cast<double>(voice_->position())));
  after_fill();
  return count;
}

bool AudioSpeaker::placed_again(std::int64_t now_ns, const AudioOutput::TimingInfo* timing) {
  if (corker_ && corker_->take_uncorked()) {
    // After a cork the stream's position no longer follows the old
    // mapping: it starts again from the first timing info.
    awaiting_timing_ = true;
    uncorked_ns_ = now_ns;
    if (pace_) pace_->reset();
  }
  if (!awaiting_timing_) return true;
  const auto allowed_ns = static_cast<std::int64_t>(lateness_allowed_.load()) * 1'000'000'000 /
                          static_cast<std::int64_t>(FINE_UNITS_PER_SECOND);
  if (!timing && now_ns - uncorked_ns_ <= allowed_ns) return false;
  // The timing info, or failing it in time the guess from what the server
  // keeps buffered.
  awaiting_timing_ = false;
  clock_->forget();
  return true;
}

void AudioSpeaker::follow_output(std::int64_t now_ns, const AudioOutput::TimingInfo* timing, double silence) {
  if (!output_->has_timing_info()) {
    clock_->observe(now_ns, voice_->position(), silence);
  } else if (timing) {
    // The first timing info replaces the guess outright where nothing
    // placed by the guess is sounding or waiting (what was just taken is
    // placed after this).
    if (!timing_known_.load() && voice_->silent()) clock_->forget();
    clock_->observe(timing->heard_ns, timing->sample, silence);
    timing_known_.store(true);
  } else if (!timing_known_.load() && voice_->silent()) {
    // Until the first timing info: what is written now is heard after
    // about the buffer the server keeps. Guessed again at each request
    // while nothing placed by the guess sounds: a sink just woken may take
    // its first block and ask again only seconds later, and a guess from
    // before that would put every change those seconds late.
    clock_->forget();
    clock_->observe(now_ns + static_cast<std::int64_t>(output_->buffered_seconds() * 1e9), voice_->position(), silence);
  }
}

void AudioSpeaker::pace_requests(std::int64_t now_ns) {
  if (!pace_ || !timing_known_.load()) return;
  for (const Change& c : taken_) pace_->given(c.at_ns, c.given_ns, now_ns);
  const bool on = pace_->long_buffer(now_ns);
  output_->use_long_buffer(on);
  long_buffer_.store(on);
}

void AudioSpeaker::place_changes() {
  for (const Change& c : taken_) {
    const double at = clock_->sample_at(c.at_ns);
    double late = 0;
    switch (c.kind) {
      case Change::Kind::On: {
        const std::uint32_t divisor = c.divisor == 0 ? 65536u : c.divisor;  // the timer counts 0 as 65,536
        late = voice_->tone_on(at, half_period_samples(divisor, rate_) / 2);
        break;
      }
      case Change::Kind::Off: late = voice_->tone_off(at); break;
      case Change::Kind::Sweep:
        halves_.clear();
        for (std::uint32_t h : c.half_cycles) halves_.push_back(half_period_samples(h, rate_));
        late = voice_->sweep(at, halves_);
        break;
    }
    clock_->note_late(late);
  }
  taken_.clear();
}

void AudioSpeaker::mix(float* out, int count) {
  const auto size = static_cast<std::size_t>(count);
  voice_->render(std::span<float>(out, size));
  // The band keeps count of the samples while it is off too.
  band_samples_.resize(size);
  band_->render(std::span<float>(band_samples_.data(), size));
  if (band_->conditions().on)
    for (std::size_t i = 0; i < size; ++i) out[i] += band_samples_[i];
}

void AudioSpeaker::after_fill() {
  bool quiet;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quiet = voice_->silent() && band_->silent() && pending_.empty() && band_pending_.empty();
    quiet_.store(quiet);
  }
  if (corker_ && quiet && !corker_->corked() && voice_->silence() >= CORK_AFTER_SECONDS * rate_) corker_->ask();
}

}  // namespace kesmo::audio
