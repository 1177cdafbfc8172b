#include "platform/audio/sdl_output.h"

#include <SDL.h>

#include <algorithm>

namespace kesmo::audio {

SdlOutput::~SdlOutput() { close(); }

bool SdlOutput::open() {
  if (device_ != 0) return true;
  // Signals are ours (platform/posix/signals.h), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver_.c_str(), SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = WANTED_RATE;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = BUFFER_SAMPLES;
  want.callback = &SdlOutput::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return false;
  }
  device_ = device;
  rate_ = have.freq;
  buffer_samples_ = have.samples;
  return true;
}

bool SdlOutput::start(Fill fill) {
  if (device_ == 0) return false;
  // Everything the callback needs is ready before the unpause, so that it
  // runs from the first buffer: SDL plays a buffer of silence whenever the
  // unpause comes after the device asked, and that buffer would lengthen
  // the latency for good.
  fill_ = std::move(fill);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlOutput::close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlOutput::callback(void* self, std::uint8_t* stream, int length) {
  auto* output = static_cast<SdlOutput*>(self);
  const int count = length / static_cast<int>(sizeof(float));
  auto* out = reinterpret_cast<float*>(stream);
  if (output->fill_)
    output->fill_(out, count, count, nullptr);
  else
    std::fill(out, out + count, 0.0f);
}

}  // namespace kesmo::audio
