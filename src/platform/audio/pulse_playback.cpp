/*
 * Plays the tone through a libpulse stream that asks for samples from the loop's thread. open()
 * takes the rate and the kind of server from the connection, start() makes the stream, and from
 * then on each request arrives in on_write(), which calls the fill and hands it the newest timing
 * measurement, if there is one. Calls from other threads take the connection's lock, while
 * on_write() already runs under it.
 */
#include "platform/audio/pulse_playback.h"

#include <pulse/pulseaudio.h>

#include <time.h>

#include <cmath>

#include "platform/audio/pulse_connection.h"
#include "platform/monotonic.h"

namespace kesmo::audio {
namespace {

// How often the server is asked for new timing info.
constexpr std::int64_t TIMING_UPDATE_INTERVAL_NS = 50'000'000;

// Rounds to whole samples before turning to bytes, so a size never splits a float: 0.007 s at
// 48000 is 336 samples, 1344 bytes.
std::uint32_t bytes_of(double seconds, int rate) {
  return static_cast<std::uint32_t>(std::lround(seconds * rate)) * sizeof(float);
}

std::int64_t realtime_ns() {
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  return static_cast<std::int64_t>(real.tv_sec) * 1'000'000'000 + real.tv_nsec;
}

}  // namespace

PulsePlayback::~PulsePlayback() { close(); }

bool PulsePlayback::open() {
  if (!server_.connect()) return false;
  rate_ = server_.sample_rate();
  pipewire_ = server_.is_pipewire();
  tlength_seconds_ = pipewire_ ? PIPEWIRE_TLENGTH_SECONDS : TLENGTH_SECONDS;
  return true;
}

// Called with the lock held. The context is checked on every turn as well, so a connection lost
// while the stream is connecting ends the wait.
bool PulsePlayback::wait_ready() {
  for (;;) {
    if (!server_.wait_ready()) return false;
    const pa_stream_state_t state = pa_stream_get_state(stream_);
    if (!PA_STREAM_IS_GOOD(state)) return false;
    if (state == PA_STREAM_READY) return true;
    server_.wait();
  }
}

bool PulsePlayback::start(Fill fill) {
  if (!server_.connected()) return false;
  // A stream already there keeps its first fill; the new one is dropped.
  if (stream_) return true;
  fill_ = std::move(fill);
  server_.lock();
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate_), 1};
  stream_ = pa_stream_new(server_.context(), "Morse tone", &spec, nullptr);
  bool ok = stream_ != nullptr;
  if (ok) {
    pa_stream_set_state_callback(
        stream_, [](pa_stream*, void* self) { static_cast<PulsePlayback*>(self)->server_.signal(); }, this);
    pa_stream_set_write_callback(stream_, &PulsePlayback::on_write, this);
    long_buffer_ = false;
    const pa_buffer_attr attr = buffer_attr(false);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    // wait_ready() gives the lock up while it sleeps, which lets the state callback run and
    // signal.
    ok = pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) >= 0 && wait_ready();
  }
  if (ok) {
    // Without a prebuffer the stream starts by hand.
    if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
  }
  server_.unlock();
  if (!ok) close();
  return ok;
}

pa_buffer_attr PulsePlayback::buffer_attr(bool long_buffer) const {
  pa_buffer_attr attr{};
  // The largest value leaves the choice to the server.
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = bytes_of(long_buffer ? LONG_TLENGTH_SECONDS : tlength_seconds_, rate_);
  attr.prebuf = 0;  // no refill wait after an underrun: the clock keeps running
  // At 48000 the short buffer asks for 120 samples at a time (480 bytes), the long one for 504
  // (2016 bytes).
  attr.minreq =
      bytes_of(long_buffer ? LONG_MINREQ_SECONDS : pipewire_ ? PIPEWIRE_MINREQ_SECONDS : MINREQ_SECONDS, rate_);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  return attr;
}

// Takes no lock itself: it must run in a stream callback or with the loop's lock held, as
// long_buffer_ belongs to the stream's thread.
void PulsePlayback::use_long_buffer(bool on) {
  if (on == long_buffer_ || !stream_ || long_buffer_seconds() == 0) return;
  long_buffer_ = on;
  const pa_buffer_attr attr = buffer_attr(on);
  if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr)) pa_operation_unref(op);
}

void PulsePlayback::on_write(pa_stream* stream, std::size_t bytes, void* context) {
  auto* self = static_cast<PulsePlayback*>(context);
  const auto now = static_cast<std::int64_t>(platform::monotonic_ns());
  // The sample the sink is playing is the one it read its latency ago.
  // Each timing info is one measurement; the speaker's clock filters them
  // (libpulse's own interpolation settles only over seconds).
  TimingInfo timing;
  bool fresh = false;
  if (const pa_timing_info* info = pa_stream_get_timing_info(stream);
      info && info->playing && !info->read_index_corrupt) {
    const std::int64_t real_ns = realtime_ns();
    const std::int64_t stamp_ns =
        static_cast<std::int64_t>(info->timestamp.tv_sec) * 1'000'000'000 + info->timestamp.tv_usec * 1000;
    // The same timing info is seen on many requests until an update comes, so a stamp is taken
    // once. After an uncork, older stamps are passed over until the first new one clears the
    // limit.
    if (stamp_ns != self->last_timing_ns_ && stamp_ns >= self->not_before_ns_) {
      self->not_before_ns_ = 0;
      self->last_timing_ns_ = stamp_ns;
      // The stamp is wall-clock time; its age, taken off the monotonic now, puts it on the
      // monotonic clock.
      timing.heard_ns = now - (real_ns - stamp_ns);
      // With 19200 bytes read and a sink latency of 5000 us at 48000, sample 4800 - 240 = 4560 is
      // the one heard at the stamp.
      timing.sample = info->read_index / static_cast<std::int64_t>(sizeof(float)) -
                      static_cast<std::int64_t>(std::llround(static_cast<double>(info->sink_usec) * self->rate_ / 1e6));
      fresh = true;
    }
  }
  if (now - self->last_update_ns_ >= TIMING_UPDATE_INTERVAL_NS) {
    self->last_update_ns_ = now;
    if (pa_operation* op = pa_stream_update_timing_info(stream, nullptr, nullptr)) pa_operation_unref(op);
  }
  const int asked = static_cast<int>(bytes / sizeof(float));
  if (asked == 0) return;
  // The fill must give no more than this, the size the buffer is grown to: a request for 120
  // samples at 48000 allows 4920.
  const int most = asked + static_cast<int>(bytes_of(AHEAD_SECONDS, self->rate_) / sizeof(float));
  if (self->buffer_.size() < static_cast<std::size_t>(most)) self->buffer_.resize(static_cast<std::size_t>(most));
  const int count = self->fill_(self->buffer_.data(), asked, most, fresh ? &timing : nullptr);
  pa_stream_write(stream, self->buffer_.data(), static_cast<std::size_t>(count) * sizeof(float), nullptr, 0,
                  PA_SEEK_RELATIVE);
}

void PulsePlayback::cork(bool corked) {
  if (!server_.connected()) return;
  server_.lock();
  if (stream_) {
    if (pa_operation* op = pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr)) pa_operation_unref(op);
    if (!corked) {
      // The server answers in order: this timing info is the first after the uncork.
      not_before_ns_ = realtime_ns();
      // on_write() then waits a full interval before it asks again.
      last_update_ns_ = static_cast<std::int64_t>(platform::monotonic_ns());
      if (pa_operation* op = pa_stream_update_timing_info(stream_, nullptr, nullptr)) pa_operation_unref(op);
    }
  }
  server_.unlock();
}

void PulsePlayback::keep_awake() {
  if (!server_.connected()) return;
  server_.lock();
  if (stream_) {
    // The server takes the two in order, so the stream wakes briefly and ends corked.
    if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
    if (pa_operation* op = pa_stream_cork(stream_, 1, nullptr, nullptr)) pa_operation_unref(op);
  }
  server_.unlock();
}

void PulsePlayback::close() {
  if (!stream_ || !server_.connected()) return;
  server_.lock();
  // With the callbacks cleared under the lock, none can reach this object once the stream is let
  // go.
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
  server_.unlock();
}

}  // namespace kesmo::audio
