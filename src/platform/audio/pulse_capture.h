// Sound in from the sound server: a libpulse record stream from the default
// source or one named, mono float samples at a rate of our choosing, each
// read placed on CLOCK_MONOTONIC (the server's latency taken off) so that
// what is heard lands on the same clock as the keys.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/pulse_connection.h"

struct pa_stream;

namespace kesmo::audio {

struct SoundSource {
  std::string name;
  std::string description;
  bool monitor = false;  // the sound going out of a sink
};

class PulseCapture {
 public:
  PulseCapture() = default;
  ~PulseCapture();
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  // The server's sources; false with `why` when there is no server.
  static bool list_sources(std::vector<SoundSource>& sources, std::string& why);

  // Records from `source` (empty: the server's default); false with `why`
  // (no server, no such source, the stream refused).
  bool open(const std::string& source, int rate, std::string& why);
  void close();

  // The samples recorded since the last read, appended to `out`; `first_ns`
  // the monotonic time the first of them was heard. 0 when none.
  std::size_t read(std::vector<float>& out, std::int64_t& first_ns);
  // The stream has ended (the source went away, the server stopped): why.
  bool failed(std::string& why) const;
  const std::string& source_name() const { return source_; }
  // Called from the stream's thread whenever sound or the stream's end
  // comes, to wake the program's wait. None by default.
  void set_wake(void (*wake)()) { wake_ = wake; }

 private:
  void on_read();

  PulseConnection connection_;
  pa_stream* stream_ = nullptr;
  int rate_ = 8000;
  std::string source_;
  mutable std::mutex mutex_;
  std::vector<float> pending_;
  std::uint64_t recorded_ = 0;  // samples since the stream started
  std::uint64_t taken_ = 0;     // of them, read
  double anchor_ns_ = 0;        // when sample 0 was heard
  bool anchored_ = false;
  bool failed_ = false;
  std::string why_;
  void (*wake_)() = nullptr;
};

}  // namespace kesmo::audio
