/*
 * Runs libpulse's threaded main loop and the context on it, and turns libpulse's callbacks into
 * calls that block. connect() starts the loop, then sleeps in wait() under the loop's lock until a
 * callback's signal() shows that the context is ready and the server info has come. close() takes
 * all of it down and also cleans up after a connect() that failed halfway.
 */
#include "platform/audio/pulse_connection.h"

#include <pulse/pulseaudio.h>

#include <cstring>

namespace kesmo::audio {

PulseConnection::~PulseConnection() { close(); }

void PulseConnection::lock() { pa_threaded_mainloop_lock(loop_); }
void PulseConnection::unlock() { pa_threaded_mainloop_unlock(loop_); }
void PulseConnection::wait() { pa_threaded_mainloop_wait(loop_); }
void PulseConnection::signal() { pa_threaded_mainloop_signal(loop_, 0); }

// wait() may return for a signal meant for something else, so the state is read again after each
// wake.
bool PulseConnection::wait_ready() {
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (!PA_CONTEXT_IS_GOOD(state)) return false;
    if (state == PA_CONTEXT_READY) return true;
    wait();
  }
}

bool PulseConnection::connect() {
  if (context_) return true;
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) return false;
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, "pulse.min.req", PIPEWIRE_MIN_REQ);
  pa_proplist_sets(props, "pulse.min.quantum", PIPEWIRE_MIN_QUANTUM);
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Kesmo", props);
  pa_proplist_free(props);
  if (!context_) {
    close();
    return false;
  }
  pa_context_set_state_callback(
      context_, [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->signal(); }, this);
  // Never start a server of our own: no server means the next way to sound.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    close();
    return false;
  }
  // Held from before the thread starts, so no callback can signal between the state check and the
  // sleep in wait().
  lock();
  const bool ok = pa_threaded_mainloop_start(loop_) >= 0 && wait_ready();
  if (ok) {
    rate_ = 0;
    pa_operation* op = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* context) {
          auto* self = static_cast<PulseConnection*>(context);
          self->rate_ = info ? static_cast<int>(info->sample_spec.rate) : 0;
          self->pipewire_ = info && info->server_name && std::strstr(info->server_name, "PipeWire");
          self->signal();
        },
        this);
    while (op && pa_operation_get_state(op) == PA_OPERATION_RUNNING) wait();
    if (op) pa_operation_unref(op);
    // No answer leaves 0, which falls back to 48000 like a rate out of range.
    if (rate_ < 8000 || rate_ > 192000) rate_ = 48000;
  }
  unlock();
  if (!ok) close();
  return ok;
}

void PulseConnection::close() {
  if (!loop_) return;
  if (context_) {
    lock();
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    unlock();
  }
  // Stopping joins the loop's thread, which needs the lock to finish, so the lock has been given
  // up by here.
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
}

}  // namespace kesmo::audio
