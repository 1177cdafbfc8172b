// The simulated machine's sound in: silence, a tone the script keys on and
// off, and recordings it plays, all on the virtual clock. A read hands over
// the samples from the last read up to now.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kesmo::sim {

class SimSoundIn final : public platform::SoundIn {
 public:
  static constexpr int RATE = 8000;
  static constexpr double TONE_HZ = 700.0;

  explicit SimSoundIn(const FineTime& now) : now_(now) {}

  // --- driven by the script ---
  // No sound server: open refuses.
  void set_present(bool present) { present_ = present; }
  // The source goes away: a stream open ends.
  void go_away();
  // The keyed tone (TONE_HZ, at half of full scale) goes on or off now.
  void key(bool down) { key_down_ = down; }
  // Plays these samples (at RATE) from now, after what is still playing.
  void play(std::vector<float> samples);
  bool is_open() const { return open_; }
  void reset();

  // --- SoundIn ---
  bool open(const std::string& source, std::string& why) override;
  void close() override { open_ = false; }
  int rate() override { return RATE; }
  std::size_t read(std::vector<float>& out, FineTime& first) override;
  bool failed(std::string& why) override;

 private:
  const FineTime& now_;
  bool present_ = true;
  bool gone_ = false;
  bool open_ = false;
  bool failed_ = false;
  bool key_down_ = false;
  std::uint64_t delivered_ = 0;  // samples handed over since the open
  FineTime opened_at_ = 0;
  double phase_ = 0;
  std::deque<float> playing_;
};

}  // namespace kesmo::sim
