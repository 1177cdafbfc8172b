// Copying the air: a tone listener feeding a keying decoder of its own, and
// the text it reads, each character with the time its last mark ended.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "hearing/tone_listener.h"
#include "morse/decoder.h"

namespace kesmo {

struct HeardCharacter {
  char c = 0;        // the character, ' ' a word space, '*' unreadable
  FineTime at = 0;   // when the decoder gave it
};

class AirCopy {
 public:
  // `edges` sees every edge too (the keying line takes them from here).
  explicit AirCopy(int sample_rate, ToneListener::EdgeSink edges = {});
  AirCopy(const AirCopy&) = delete;
  AirCopy& operator=(const AirCopy&) = delete;

  // Until a tone is found the sound is only kept (its last seconds); then
  // the listener learns from them and copies them, so that the first
  // characters are not lost while it settles.
  void hear(std::span<const float> samples, FineTime first);
  // Listens at the pitch the user sets from now on (0: finds it).
  void set_pitch(double hz);
  // Starts at once from this pitch, having learnt from `samples` (a
  // recording's first seconds), with nothing kept to look back on.
  void start_learnt(double pitch, std::span<const float> samples);
  // The sound ended at `at`: the last mark ends, and what is pending is read.
  void finish(FineTime at);

  // The characters read since the last take; a taken-back character is
  // removed from those not yet taken, and counted in `taken_back` else.
  std::vector<HeardCharacter> take();
  int taken_back_count() const { return taken_back_; }

  ToneListener& listener() { return listener_; }
  Decoder& decoder() { return decoder_; }

 private:
  void poll(FineTime now);
  void guard_gaps();
  void start_from_kept();

  int rate_;
  ToneListener finder_;
  bool started_ = false;
  std::size_t found_for_ = 0;  // samples heard since the finder found a tone
  std::vector<float> kept_;
  FineTime kept_from_ = 0;
  ToneListener listener_;
  Decoder decoder_;
  ToneListener::EdgeSink edges_;
  std::vector<HeardCharacter> heard_;
  int taken_back_ = 0;
};

// Hears a whole recording: first for the pitch (or at `pitch` Hz when it
// is not 0), then for the text.
std::vector<HeardCharacter> copy_recording(std::span<const float> samples, int sample_rate, double pitch = 0);

}  // namespace kesmo
