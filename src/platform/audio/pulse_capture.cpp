/*
 * Records mono float samples from a PulseAudio source and dates them on the monotonic clock.
 * open() connects a stream whose callbacks then run on the connection's side: on_read() moves
 * fragments into pending_ and keeps the estimate of when sample 0 was heard, and the state
 * callback notes a failure. read() and failed() collect the results from the caller's side, with
 * mutex_ guarding what the two share. close() detaches the callbacks before it resets that state.
 */
#include "platform/audio/pulse_capture.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

#include "platform/monotonic.h"

namespace kesmo::audio {

namespace {

std::string server_error(pa_context* context) {
  return context ? pa_strerror(pa_context_errno(context)) : "no sound server";
}

}  // namespace

PulseCapture::~PulseCapture() { close(); }

bool PulseCapture::list_sources(std::vector<SoundSource>& sources, std::string& why) {
  // A connection of its own, so listing does not disturb a recording in progress.
  PulseConnection connection;
  if (!connection.connect()) {
    why = "no sound server answers (PulseAudio or PipeWire)";
    return false;
  }
  struct Listing {
    PulseConnection* connection;
    std::vector<SoundSource>* sources;
  } listing{&connection, &sources};
  connection.lock();
  pa_operation* op = pa_context_get_source_info_list(
      connection.context(),
      [](pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* l = static_cast<Listing*>(data);
        if (eol == 0 && info) {
          l->sources->push_back({info->name ? info->name : "", info->description ? info->description : "",
                                 info->monitor_of_sink != PA_INVALID_INDEX});
        }
        // eol is positive at the end of the list and negative on an error; both must signal, or
        // the wait below would not learn that the operation is over.
        if (eol != 0) l->connection->signal();
      },
      &listing);
  while (op && pa_operation_get_state(op) == PA_OPERATION_RUNNING) connection.wait();
  if (op) pa_operation_unref(op);
  connection.unlock();
  return true;
}

bool PulseCapture::open(const std::string& source, int rate, std::string& why) {
  // Any earlier stream ends first, so its samples and anchor cannot mix with the new one's.
  close();
  if (!connection_.connect()) {
    why = "no sound server answers (PulseAudio or PipeWire)";
    return false;
  }
  rate_ = rate;
  source_ = source;
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(rate), 1};
  connection_.lock();
  stream_ = pa_stream_new(connection_.context(), "Kesmo listening", &spec, nullptr);
  if (!stream_) {
    why = "the sound server refused a stream: " + server_error(connection_.context());
    connection_.unlock();
    connection_.close();
    return false;
  }
  pa_stream_set_state_callback(
      stream_,
      [](pa_stream* s, void* self) {
        auto* me = static_cast<PulseCapture*>(self);
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
          std::lock_guard<std::mutex> hold(me->mutex_);
          if (!me->failed_) {
            me->failed_ = true;
            me->why_ = state == PA_STREAM_FAILED ? server_error(pa_stream_get_context(s)) : "the stream ended";
          }
        }
        me->connection_.signal();
        // Called with mutex_ released, so that wake_ may itself call failed() or read().
        if (me->wake_) me->wake_();
      },
      this);
  pa_stream_set_read_callback(
      stream_, [](pa_stream*, std::size_t, void* self) { static_cast<PulseCapture*>(self)->on_read(); }, this);
  // Small fragments: an edge is read within 20 ms of being heard.
  pa_buffer_attr attr;
  // All bits set means "the server's default" for each field; only the fragment size is then
  // chosen. At 48000 Hz, 20 ms of mono floats is 3840 bytes.
  std::memset(&attr, 0xff, sizeof attr);
  attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(20000, &spec));
  // A named source is kept: when it goes, the stream ends rather than
  // moving to another source without a word.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                    PA_STREAM_INTERPOLATE_TIMING |
                                                    (source.empty() ? 0 : PA_STREAM_DONT_MOVE));
  bool ok = pa_stream_connect_record(stream_, source.empty() ? nullptr : source.c_str(), &attr, flags) >= 0;
  while (ok) {
    const pa_stream_state_t state = pa_stream_get_state(stream_);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) ok = false;
    else connection_.wait();
  }
  if (!ok) {
    why = (source.empty() ? std::string("the default source") : "the source " + source) +
          " cannot be recorded: " + server_error(connection_.context());
    // The callbacks hold a bare pointer to this object, so they are detached before the stream is
    // let go.
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    connection_.unlock();
    connection_.close();
    return false;
  }
  // With no source named, the server picked one; its name is kept in source_.
  if (source_.empty()) {
    const char* name = pa_stream_get_device_name(stream_);
    source_ = name ? name : "";
  }
  connection_.unlock();
  return true;
}

void PulseCapture::on_read() {
  const void* data = nullptr;
  std::size_t bytes = 0;
  while (pa_stream_readable_size(stream_) > 0) {
    if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) return;
    const std::size_t n = bytes / sizeof(float);
    const auto now = static_cast<double>(platform::monotonic_ns());
    pa_usec_t latency = 0;
    int negative = 0;
    // An unknown or negative latency counts as none, which can only date the samples later, and
    // the minimum below favours earlier anchors.
    if (pa_stream_get_latency(stream_, &latency, &negative) < 0 || negative) latency = 0;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (data) {
        const auto* samples = static_cast<const float*>(data);
        pending_.insert(pending_.end(), samples, samples + n);
      } else {
        // Silence of the same length keeps the sample count in step with time; skipping the hole
        // would date all later samples too early.
        pending_.insert(pending_.end(), n, 0.0f);  // a hole in the recording
      }
      recorded_ += n;
      // The last sample read was heard `latency` ago (still in the
      // server's buffers); sample 0 that much and its own place earlier.
      // Delays only add, so the earliest anchor is the truest; the sound
      // card's clock drifts from ours, which a slow follow takes up.
      const double anchor = now - static_cast<double>(latency) * 1000.0 - recorded_ * 1e9 / rate_;
      // For example, with now at 2.000 s, a latency of 30 ms and 48000 samples recorded at 48000
      // Hz, the anchor is 0.970 s. A later estimate of 0.972 s moves it by only a hundredth of the
      // difference, 20 microseconds.
      if (!anchored_ || anchor < anchor_ns_) {
        anchor_ns_ = anchor;
        anchored_ = true;
      } else {
        anchor_ns_ += 0.01 * (anchor - anchor_ns_);
      }
    }
    // The peeked data is valid only until this call, so it comes after the copy; a hole must be
    // dropped too.
    pa_stream_drop(stream_);
  }
  if (wake_) wake_();
}

// Appends to out and dates the first sample added: with 4800 samples taken before at 48000 Hz,
// that is the anchor plus 100 ms. When nothing is pending, first_ns is left as it was.
std::size_t PulseCapture::read(std::vector<float>& out, std::int64_t& first_ns) {
  std::lock_guard<std::mutex> hold(mutex_);
  const std::size_t n = pending_.size();
  if (n == 0) return 0;
  first_ns = static_cast<std::int64_t>(anchor_ns_ + taken_ * 1e9 / rate_);
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
  taken_ += n;
  return n;
}

bool PulseCapture::failed(std::string& why) const {
  std::lock_guard<std::mutex> hold(mutex_);
  if (failed_) why = why_;
  return failed_;
}

void PulseCapture::close() {
  if (stream_) {
    connection_.lock();
    // Detached before the disconnect, so that a deliberate close is not recorded as a failed
    // stream.
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    connection_.unlock();
  }
  connection_.close();
  // Taken only once the connection's lock is given back: the callbacks take mutex_ while the
  // connection is at work, and holding both here in the other order could deadlock.
  std::lock_guard<std::mutex> hold(mutex_);
  pending_.clear();
  recorded_ = taken_ = 0;
  anchored_ = failed_ = false;
  why_.clear();
}

}  // namespace kesmo::audio
