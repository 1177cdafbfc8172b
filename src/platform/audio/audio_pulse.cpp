/*
 * Plays mono float samples through libpulse, whose threaded main loop runs the callbacks on a
 * thread of its own. A caller connects first, which learns the server's rate and kind, and then
 * starts a stream that pulls its samples through the fill function. Each write callback turns the
 * server's timing report into a pair of monotonic time and sample number, and hands it to the fill
 * along with the request. The main loop's lock guards the stream between that thread and callers
 * on others.
 */
#include "platform/audio/audio_pulse.h"

#include <pulse/pulseaudio.h>

#include <time.h>

#include <cmath>
#include <cstring>

#include "platform/monotonic.h"

namespace kesmo::audio {
namespace {

// How often the server is asked for its play position.
constexpr std::int64_t INFO_INTERVAL_NS = 50'000'000;

// Rounds to whole samples before scaling, so the result is a multiple of four bytes: 0.015 s at
// 48000 is 720 samples, 2880 bytes.
std::uint32_t bytes_of(double seconds, int rate) {
  return static_cast<std::uint32_t>(std::lround(seconds * rate)) * sizeof(float);
}

std::int64_t realtime_ns() {
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  return static_cast<std::int64_t>(real.tv_sec) * 1'000'000'000 + real.tv_nsec;
}

}  // namespace

PulseOutput::~PulseOutput() { close(); }

// Runs on the main loop's thread for context and stream alike, and wakes wait_ready() to look at
// both states again.
void PulseOutput::on_state(void* self) {
  pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->loop_, 0);
}

// Needs the loop's lock held; the wait gives it up while sleeping, which lets the state callbacks
// run. With no stream yet, a ready context is enough; a failed or ended context or stream answers
// false.
bool PulseOutput::wait_ready() {
  for (;;) {
    const pa_context_state_t cs = pa_context_get_state(context_);
    if (!PA_CONTEXT_IS_GOOD(cs)) return false;
    if (cs == PA_CONTEXT_READY) {
      if (!stream_) return true;
      const pa_stream_state_t ss = pa_stream_get_state(stream_);
      if (!PA_STREAM_IS_GOOD(ss)) return false;
      if (ss == PA_STREAM_READY) return true;
    }
    pa_threaded_mainloop_wait(loop_);
  }
}

int PulseOutput::connect() {
  if (context_) return rate_;
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) return 0;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Kesmo");
  if (!context_) {
    close();
    return 0;
  }
  pa_context_set_state_callback(
      context_, [](pa_context*, void* self) { on_state(self); }, this);
  // Never start a server of our own: no server means the next way to sound.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    close();
    return 0;
  }
  // Taken before the thread starts, so no state change can signal between wait_ready()'s check and
  // its wait.
  pa_threaded_mainloop_lock(loop_);
  bool ok = pa_threaded_mainloop_start(loop_) >= 0 && wait_ready();
  if (ok) {
    // Stays 0 if no answer comes, which the range check below turns into 48000.
    rate_ = 0;
    pa_operation* op = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* context) {
          auto* self = static_cast<PulseOutput*>(context);
          // Runs on the loop's thread while connect() sleeps in its wait.
          self->rate_ = info ? static_cast<int>(info->sample_spec.rate) : 0;
          const bool pipewire = info && info->server_name && std::strstr(info->server_name, "PipeWire");
          self->target_seconds_ = pipewire ? PIPEWIRE_TARGET_SECONDS : TARGET_SECONDS;
          self->pipewire_ = pipewire;
          pa_threaded_mainloop_signal(self->loop_, 0);
        },
        this);
    while (op && pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
    if (op) pa_operation_unref(op);
    if (rate_ < 8000 || rate_ > 192000) rate_ = 48000;
  }
  pa_threaded_mainloop_unlock(loop_);
  // close() takes the lock and stops the thread itself, so it is called only after the unlock.
  if (!ok) {
    close();
    return 0;
  }
  return rate_;
}

bool PulseOutput::start(Fill fill) {
  if (!context_) return false;
  if (stream_) return true;
  // Stored before the stream connects, since on_write() calls it from the loop's thread.
  fill_ = std::move(fill);
  pa_threaded_mainloop_lock(loop_);
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate_), 1};
  stream_ = pa_stream_new(context_, "Morse tone", &spec, nullptr);
  bool ok = stream_ != nullptr;
  if (ok) {
    pa_stream_set_state_callback(
        stream_, [](pa_stream*, void* self) { on_state(self); }, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::on_write, this);
    relaxed_ = false;
    const pa_buffer_attr attr = buffer_attr(false);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    ok = pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) >= 0 && wait_ready();
  }
  if (ok) {
    // Pre-buffering off means starting by hand.
    if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
  }
  pa_threaded_mainloop_unlock(loop_);
  if (!ok) close();
  return ok;
}

pa_buffer_attr PulseOutput::buffer_attr(bool relaxed) const {
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  // At 48000 the relaxed buffer is 1920 samples (7680 bytes), asked for in pieces of 504 samples
  // (2016 bytes).
  attr.tlength = bytes_of(relaxed ? RELAXED_TARGET_SECONDS : target_seconds_, rate_);
  attr.prebuf = 0;  // no refill wait after an underrun: the clock keeps running
  attr.minreq = bytes_of(relaxed ? RELAXED_REQUEST_SECONDS : REQUEST_SECONDS, rate_);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  return attr;
}

// Takes no lock: the loop's thread already holds it during a callback. An unchanged wish sends
// nothing to the server, so this can be called at every fill.
void PulseOutput::relax(bool relaxed) {
  if (relaxed == relaxed_ || !stream_ || !can_relax()) return;
  relaxed_ = relaxed;
  const pa_buffer_attr attr = buffer_attr(relaxed);
  if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr)) pa_operation_unref(op);
}

void PulseOutput::on_write(pa_stream* stream, std::size_t bytes, void* context) {
  auto* self = static_cast<PulseOutput*>(context);
  const auto now = static_cast<std::int64_t>(platform::monotonic_ns());
  // The server's play position: the sample its sink is playing is the one
  // the sink read its delay ago. Each answer is one measurement; the
  // speaker's clock filters them (the library's own interpolation settles
  // only over seconds).
  Heard heard;
  bool fresh = false;
  if (const pa_timing_info* info = pa_stream_get_timing_info(stream);
      info && info->playing && !info->read_index_corrupt) {
    const std::int64_t real_ns = realtime_ns();
    const std::int64_t stamp_ns =
        static_cast<std::int64_t>(info->timestamp.tv_sec) * 1'000'000'000 + info->timestamp.tv_usec * 1000;
    // The library hands back the same report until an update arrives, so an unchanged stamp is no
    // new measurement. Once one report passes the uncork limit, the limit is dropped.
    if (stamp_ns != self->last_info_ns_ && stamp_ns >= self->not_before_ns_) {
      self->not_before_ns_ = 0;
      self->last_info_ns_ = stamp_ns;
      // The report is stamped in realtime, so its age is taken on that clock and subtracted from
      // the monotonic now: a report 3 ms old gives now minus 3 ms.
      heard.at_ns = now - (real_ns - stamp_ns);
      // With 192000 bytes read (sample 48000) and a sink delay of 10000 µs at 48000, which is 480
      // samples, sample 47520 is being heard.
      heard.sample = info->read_index / static_cast<std::int64_t>(sizeof(float)) -
                     static_cast<std::int64_t>(std::llround(static_cast<double>(info->sink_usec) * self->rate_ / 1e6));
      fresh = true;
    }
  }
  // The answer comes asynchronously, so it serves a later call of this function.
  if (now - self->last_request_ns_ >= INFO_INTERVAL_NS) {
    self->last_request_ns_ = now;
    if (pa_operation* op = pa_stream_update_timing_info(stream, nullptr, nullptr)) pa_operation_unref(op);
  }
  const int asked = static_cast<int>(bytes / sizeof(float));
  if (asked == 0) return;
  // At 48000 a request for 192 samples lets the fill give up to 4992. The buffer only grows, so
  // allocation stops once the largest request has been met.
  const int most = asked + static_cast<int>(bytes_of(AHEAD_SECONDS, self->rate_) / sizeof(float));
  if (self->buffer_.size() < static_cast<std::size_t>(most)) self->buffer_.resize(static_cast<std::size_t>(most));
  const int count = self->fill_(self->buffer_.data(), asked, most, fresh ? &heard : nullptr);
  // With no free callback given, the library copies the samples, so the buffer can be reused at
  // the next request.
  pa_stream_write(stream, self->buffer_.data(), static_cast<std::size_t>(count) * sizeof(float), nullptr, 0,
                  PA_SEEK_RELATIVE);
}

// For threads other than the loop's own, which must not take this lock.
void PulseOutput::cork(bool corked) {
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_) {
    if (pa_operation* op = pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr)) pa_operation_unref(op);
    if (!corked) {
      // The server answers in order: this word is the first after the uncork.
      not_before_ns_ = realtime_ns();
      // Counts as the periodic ask too, so on_write() does not repeat it for the next 50 ms.
      last_request_ns_ = static_cast<std::int64_t>(platform::monotonic_ns());
      if (pa_operation* op = pa_stream_update_timing_info(stream_, nullptr, nullptr)) pa_operation_unref(op);
    }
  }
  pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::keep_awake() {
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_) {
    // The order leaves the stream corked at the end, so this suits only a stream already at rest.
    if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
    if (pa_operation* op = pa_stream_cork(stream_, 1, nullptr, nullptr)) pa_operation_unref(op);
  }
  pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::close() {
  // A loop exists from the first step of connect() on, so this also clears up a half-made
  // connection, and a second call does nothing.
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_) {
    // Callbacks are detached first, so that disconnecting does not call back into this object. The
    // stream goes before the context it belongs to.
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(loop_);
  // Stopping waits for the loop's thread to end, and that thread needs the lock to finish, hence
  // the unlock first.
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
}

}  // namespace kesmo::audio
