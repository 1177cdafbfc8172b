#include "platform/audio/audio_speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/monotonic.h"
#include "platform/posix/restore.h"
#include "platform/audio/audio_clock.h"
#include "platform/audio/audio_pulse.h"
#include "platform/audio/request_pace.h"
#include "platform/audio/tone_renderer.h"

namespace kesmo::audio {
namespace {

constexpr int WANTED_RATE = 48000;
// How late the main loop may give a change and still have it heard at its
// stamp plus the latency, where the server says when samples are heard: a
// wake-up of a busy machine comes a few milliseconds late.
constexpr double HEARD_LATENESS_SECONDS = 0.005;
constexpr double MARGIN_SECONDS = 0.001;
constexpr int BUFFER_SAMPLES = 256;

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

std::int64_t monotonic_ns_of(FineTime at, std::uint64_t now_ns) {
  const unsigned __int128 now_fine = static_cast<unsigned __int128>(now_ns) * FINE_UNITS_PER_SECOND / 1'000'000'000u;
  const std::int32_t offset = static_cast<std::int32_t>(at - static_cast<FineTime>(now_fine));
  const __int128 at_fine = static_cast<__int128>(now_fine) + offset;
  return static_cast<std::int64_t>(at_fine * 1'000'000'000 / FINE_UNITS_PER_SECOND);
}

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
      pulse_ = std::make_unique<PulseOutput>();
      if (const int rate = pulse_->connect()) {
        // Ready before the stream starts asking for samples.
        prepare(rate, name);
        if (pulse_->start([this](float* out, int asked, int most, const PulseOutput::Heard* heard) {
              return render(out, asked, most, heard ? heard->at_ns : -1, heard ? heard->sample : 0);
            })) {
          // The first sounds (a window's tweet) are placed by the server's
          // word when it comes at once, as it does.
          for (int i = 0; i < 100 && !heard_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          opened();
          return true;
        }
      }
      pulse_.reset();
      continue;
    }
    if (open_sdl(name)) {
      opened();
      return true;
    }
  }
  return false;
}

void AudioSpeaker::opened() {
  opened_ = true;
  // A rest the audio thread asked for meanwhile is taken when the rester starts.
  if (can_rest_) rester_ = std::thread([this] { rest_loop(); });
}

void AudioSpeaker::rest_loop() {
  std::unique_lock<std::mutex> lock(rest_mutex_);
  while (!rester_ends_) {
    if (rest_wanted_) {
      rest_wanted_ = false;
      lock.unlock();
      rest();
      lock.lock();
    } else if (resting_.load()) {
      // A server suspends a sink that nothing has used for a while (5 s by
      // default), and waking it would make the next tone late: the stream
      // is uncorked a moment before then.
      if (!rest_cv_.wait_for(lock, std::chrono::seconds(3), [this] { return rest_wanted_ || rester_ends_; })) {
        lock.unlock();
        {
          std::lock_guard<std::mutex> device_lock(device_mutex_);
          if (resting_.load()) pulse_->keep_awake();
        }
        lock.lock();
      }
    } else {
      rest_cv_.wait(lock);
    }
  }
}

void AudioSpeaker::rest() {
  std::lock_guard<std::mutex> device_lock(device_mutex_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (resting_.load() || !pending_.empty() || !quiet_.load()) return;
    resting_.store(true);
  }
  pulse_->cork(true);
}

void AudioSpeaker::wake() {
  if (!resting_.load()) return;
  woken_.store(true);
  pulse_->cork(false);
  resting_.store(false);
}

bool AudioSpeaker::open_sdl(const std::string& name) {
  // Signals are ours (platform/posix/signals.h), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = WANTED_RATE;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = BUFFER_SAMPLES;
  want.callback = &AudioSpeaker::fill;
  want.userdata = this;
  // Everything the callback needs is ready before the device opens, so
  // that it runs from the first buffer: SDL plays a buffer of silence
  // whenever the unpause comes after the device asked, and that buffer
  // would lengthen the latency for good.
  prepare(WANTED_RATE, name);
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return false;
  }
  if (have.freq != rate_) prepare(have.freq, name);
  device_ = device;
  if (name == "disk") {
    // SDL's device thread writes a buffer of silence (not ours) for each
    // turn it takes before the unpause, then waits the driver's delay:
    // the first callback tells how many there were, so that the stream's
    // first sample, the file's, is known (it was one buffer late in some
    // runs). Other drivers ask by their device's clock, which such a
    // buffer does not move.
    const char* file = std::getenv("SDL_DISKAUDIOFILE");
    disk_file_ = file && *file ? file : "sdlaudio.raw";
    const char* delay = std::getenv("SDL_DISKAUDIODELAY");
    disk_delay_ns_ = delay && *delay ? std::atoll(delay) * 1'000'000
                                     : static_cast<std::int64_t>(have.samples) * 1'000'000'000 / have.freq;
    buffer_samples_ = have.samples;
  }
  unpaused_ns_.store(static_cast<std::int64_t>(platform::monotonic_ns()));
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void AudioSpeaker::prepare(int rate, const std::string& driver) {
  rate_ = rate;
  renderer_ = std::make_unique<ToneRenderer>(rate_);
  // Where the server says when a sample is heard, the latency is all of the
  // delay from a stamp to its sound: what the server keeps buffered, the
  // renderer's lead, and room for a change given late. Elsewhere it is
  // counted from SDL's request, and the device's own buffer comes on top.
  const double lead = renderer_->lead() / rate;
  if (driver == "pulseaudio")
    clock_ = std::make_unique<AudioClock>(
        rate_, pulse_->target_seconds() + lead + HEARD_LATENESS_SECONDS + MARGIN_SECONDS, AudioClock::Times::Heard);
  else
    clock_ = std::make_unique<AudioClock>(rate_);
  // The disk and dummy drivers pace themselves with sleeps, not with a
  // sample clock: their rate says nothing about drift, so the mapping stays.
  if (driver == "disk" || driver == "dummy") clock_->hold_rate();
  // A change given late must still be placed whole: it lies one latency
  // after its stamp, and is rendered at the latest after what is already
  // written ahead (the server's whole buffer; one buffer of SDL's, which
  // asks for the next at the time the mapping gives its first sample) and
  // before the renderer's lead, with a millisecond to spare for the audio
  // thread's own lateness.
  const double ahead = driver == "pulseaudio" ? pulse_->target_seconds() : double{BUFFER_SAMPLES} / rate;
  const double seconds = clock_->latency_samples() / rate - ahead - lead - MARGIN_SECONDS;
  lateness_allowed_.store(static_cast<std::uint32_t>(std::max(seconds, 0.0) * FINE_UNITS_PER_SECOND));
  latency_.store(static_cast<std::uint32_t>(clock_->latency_samples() / rate * FINE_UNITS_PER_SECOND));
  driver_ = driver;
  // Set before the audio thread runs, which reads it.
  can_rest_ = driver == "pulseaudio" && pulse_->can_rest();
  can_relax_ = driver == "pulseaudio" && pulse_->can_relax();
  pace_.reset();
  if (can_relax_) {
    // With the longer buffer, a change may come when all of it is written
    // ahead of what is heard; it is placed after that and the renderer's
    // lead, on time when given this long before its stamp.
    const double ahead = PulseOutput::RELAXED_TARGET_SECONDS + lead + MARGIN_SECONDS - clock_->latency_samples() / rate;
    pace_ = std::make_unique<RequestPace>(static_cast<std::int64_t>(std::max(ahead, 0.0) * 1e9));
  }
  relaxed_.store(false);
  {
    std::lock_guard<std::mutex> lock(rest_mutex_);
    rest_wanted_ = rester_ends_ = false;
  }
  resting_.store(false);
  muted_.store(false);
  quiet_.store(true);
  heard_.store(false);
  first_buffer_ = true;
  lead_in_ = 0;
  given_samples_ = 0;
  disk_delay_ns_ = 0;
}

void AudioSpeaker::close() {
  if (!opened_) return;
  if (rester_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(rest_mutex_);
      rester_ends_ = true;
    }
    rest_cv_.notify_all();
    rester_.join();
  }
  if (!muted_.load() && !resting_.load()) {
    tone_off(platform::monotonic_fine_time());
    // Let the fade-out play: it is written within a latency, a lead and a
    // ramp, and heard once what is written ahead of it has played.
    for (int i = 0; i < 120 && !quiet_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto now = static_cast<std::int64_t>(platform::monotonic_ns());
    const std::int64_t left = std::clamp<std::int64_t>(written_heard_ns_.load() - now, 0, 150'000'000);
    std::this_thread::sleep_for(std::chrono::nanoseconds(left + 5'000'000));
  }
  if (pulse_) {
    pulse_->close();
    pulse_.reset();
  } else {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (driver_ == "disk") settle_lead_in();
  }
  opened_ = false;
  resting_.store(false);
  woken_.store(false);
  awaiting_word_ = false;
  renderer_.reset();
  clock_.reset();
  pace_.reset();
  relaxed_.store(false);
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.clear();
}

void AudioSpeaker::settle_lead_in() {
  // The file, now written out, holds SDL's silence and then every sample
  // given: what is left over is the lead-in, where the guess from the first
  // request's time may have been a buffer off on a busy machine.
  struct stat info {};
  if (stat(disk_file_.c_str(), &info) != 0 || sample0_ns_.load() == 0) return;
  const double lead_in = static_cast<double>(info.st_size / static_cast<off_t>(sizeof(float)) - given_samples_);
  if (lead_in < 0) return;
  sample0_ns_.store(sample0_ns_.load() - std::llround((lead_in - lead_in_) * 1e9 / rate_));
  lead_in_ = lead_in;
}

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
  change.at_ns = monotonic_ns_of(at, now);
  change.given_ns = static_cast<std::int64_t>(now);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(change));
    quiet_.store(false);
  }
  // The rester marks the device resting only while nothing is pending, so
  // a change given meanwhile is never left behind.
  if (resting_.load()) {
    std::lock_guard<std::mutex> device_lock(device_mutex_);
    wake();
  }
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

std::uint32_t AudioSpeaker::lateness_allowed() { return lateness_allowed_.load(); }

void AudioSpeaker::fill(void* self, std::uint8_t* stream, int length) {
  const int count = length / static_cast<int>(sizeof(float));
  static_cast<AudioSpeaker*>(self)->render(reinterpret_cast<float*>(stream), count, count, -1, 0);
}

int AudioSpeaker::render(float* out, int count, int most, std::int64_t heard_ns, std::int64_t heard_sample) {
  if (muted_.load()) {
    std::fill(out, out + count, 0.0f);
    given_samples_ += count;
    return count;
  }
  const std::int64_t now = static_cast<std::int64_t>(platform::monotonic_ns());
  if (woken_.exchange(false)) {
    // After a rest the stream's position no longer follows the old mapping:
    // it starts again from the server's first word.
    awaiting_word_ = true;
    woken_ns_ = now;
    if (pace_) pace_->reset();
  }
  if (awaiting_word_) {
    if (heard_ns >= 0 || now - woken_ns_ > static_cast<std::int64_t>(lateness_allowed_.load()) * 1'000'000'000 /
                                                  static_cast<std::int64_t>(FINE_UNITS_PER_SECOND)) {
      // The word, or failing it in time the guess from what the server keeps.
      awaiting_word_ = false;
      clock_->forget();
    } else {
      // Silence meanwhile; the changes wait to be placed by the word.
      renderer_->render(std::span<float>(out, static_cast<std::size_t>(count)));
      given_samples_ += count;
      return count;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken_.swap(pending_);
    if (!taken_.empty()) quiet_.store(false);
  }
  const bool idle = renderer_->silent() && taken_.empty();
  const double silence = idle ? renderer_->silence() : 0;
  if (!pulse_) {
    clock_->observe(now, renderer_->position(), silence);
  } else if (heard_ns >= 0) {
    // The server's first word replaces the guess outright where nothing
    // placed by the guess is sounding or waiting (what was just taken is
    // placed after this).
    if (!heard_.load() && renderer_->silent()) clock_->forget();
    clock_->observe(heard_ns, heard_sample, silence);
    heard_.store(true);
  } else if (!heard_.load() && renderer_->silent()) {
    // Until the server first says: what is written now is heard after
    // about the buffer it keeps. Guessed again at each request while
    // nothing placed by the guess sounds: a sink just woken may take its
    // first block and ask again only seconds later, and a guess from
    // before that would put every change those seconds late.
    clock_->forget();
    clock_->observe(now + static_cast<std::int64_t>(pulse_->target_seconds() * 1e9), renderer_->position(),
                    silence);
  }
  if (first_buffer_) {
    first_buffer_ = false;
    if (disk_delay_ns_ > 0) {
      const double waited = static_cast<double>(now - unpaused_ns_.load());
      lead_in_ = std::max(0.0, std::round(waited / static_cast<double>(disk_delay_ns_))) * buffer_samples_;
    }
  }
  sample0_ns_.store(clock_->time_of(-lead_in_));
  if (can_relax_ && heard_.load()) {
    for (const Change& c : taken_) pace_->given(c.at_ns, c.given_ns, now);
    const bool relaxed = pace_->relaxed(now);
    pulse_->relax(relaxed);
    relaxed_.store(relaxed);
  }
  for (const Change& c : taken_) {
    const double at = clock_->sample_at(c.at_ns);
    double late = 0;
    switch (c.kind) {
      case Change::Kind::On: {
        const std::uint32_t divisor = c.divisor == 0 ? 65536u : c.divisor;  // the timer counts 0 as 65,536
        late = renderer_->tone_on(at, half_period_samples(divisor, rate_) / 2);
        break;
      }
      case Change::Kind::Off: late = renderer_->tone_off(at); break;
      case Change::Kind::Sweep:
        halves_.clear();
        for (std::uint32_t h : c.half_cycles) halves_.push_back(half_period_samples(h, rate_));
        late = renderer_->sweep(at, halves_);
        break;
    }
    clock_->note_late(late);
  }
  taken_.clear();
  // What is settled beyond the request (a sender's elements given ahead)
  // is written now: the same samples as later, and one wake-up fewer.
  if (heard_.load()) {
    const double settled = std::floor(renderer_->settled()) - static_cast<double>(renderer_->position());
    count = static_cast<int>(std::clamp(settled, static_cast<double>(count), static_cast<double>(most)));
  }
  renderer_->render(std::span<float>(out, static_cast<std::size_t>(count)));
  given_samples_ += count;
  written_heard_ns_.store(clock_->time_of(static_cast<double>(renderer_->position())));
  bool quiet;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quiet = renderer_->silent() && pending_.empty();
    quiet_.store(quiet);
  }
  if (can_rest_ && quiet && !resting_.load() && renderer_->silence() >= REST_AFTER_SECONDS * rate_) {
    std::lock_guard<std::mutex> lock(rest_mutex_);
    if (!rest_wanted_) {
      rest_wanted_ = true;
      rest_cv_.notify_one();
    }
  }
  return count;
}

}  // namespace kesmo::audio
