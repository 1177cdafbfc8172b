/*
 * Fits the capture stream to the program's sound-in interface: a fixed rate, a wake for the
 * program's wait, and times as FineTime.
 */
#include "platform/audio/pulse_sound_in.h"

#include "platform/monotonic.h"
#include "platform/posix/serial_lines.h"

namespace kesmo::audio {

PulseSoundIn::PulseSoundIn() { capture_.set_wake(posix::wake_program); }

bool PulseSoundIn::open(const std::string& source, std::string& why) { return capture_.open(source, RATE, why); }

std::size_t PulseSoundIn::read(std::vector<float>& out, FineTime& first) {
  std::int64_t first_ns = 0;
  const std::size_t n = capture_.read(out, first_ns);
  // A time below zero becomes 0, as the cast to unsigned would make it huge. With nothing read,
  // `first` stays as it was.
  if (n > 0) first = platform::fine_time_from_ns(static_cast<std::uint64_t>(first_ns < 0 ? 0 : first_ns));
  return n;
}

}  // namespace kesmo::audio
