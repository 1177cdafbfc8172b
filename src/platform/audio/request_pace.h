// How often a sound server should ask the stream for samples.
//
// A server asks at a pace set by the buffer it keeps: the short buffer that
// puts a key's sidetone 9 ms behind the key has it ask 500 times a
// second, each a wake-up, however far ahead the samples are written. While
// every change comes well ahead of its place (a sender hands its elements
// over 50-100 ms ahead), a longer buffer places them just as exactly and
// the server asks a third as often. A change given at its time (a key, a
// stop, a sender starting afresh) would come late with the longer buffer
// written ahead of it: so the longer buffer comes only after a second of changes
// all given ahead (one typed letter is mostly shorter, and starts with a
// change given at its time), and a change given late for it, or a pause of
// the changes, ends it at once.
// Pure code.
#pragma once

#include <cstdint>

namespace kesmo::audio {

class RequestPace {
 public:
  // How long every change must have come ahead before the longer buffer.
  static constexpr std::int64_t STEADY_NS = 1'000'000'000;
  // With no change for this long the pace is prompt again.
  static constexpr std::int64_t PAUSE_NS = 300'000'000;

  // ahead_needed_ns: how long before its stamp a change must be given for
  // the longer buffer to place it on time.
  explicit RequestPace(std::int64_t ahead_needed_ns) : ahead_needed_ns_(ahead_needed_ns) {}

  // A change stamped `stamp_ns`, given at `given_ns`, taken at `now_ns`.
  void given(std::int64_t stamp_ns, std::int64_t given_ns, std::int64_t now_ns);
  // Whether the longer buffer may be used now.
  bool long_buffer(std::int64_t now_ns) const;
  // Starts afresh, as if a change had come at its time.
  void reset() { ahead_ = false; }

 private:
  std::int64_t ahead_needed_ns_;
  bool ahead_ = false;           // every change since ahead_from_ns_ came ahead
  std::int64_t ahead_from_ns_ = 0;
  std::int64_t last_ns_ = 0;
};

}  // namespace kesmo::audio
