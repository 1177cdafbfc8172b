/*
 * Tracks how long changes have kept coming early enough, and from that allows the longer buffer.
 */
#include "platform/audio/request_pace.h"

namespace kesmo::audio {

void RequestPace::given(std::int64_t stamp_ns, std::int64_t given_ns, std::int64_t now_ns) {
  if (stamp_ns - given_ns < ahead_needed_ns_) {
    ahead_ = false;
  } else if (!ahead_) {
    ahead_ = true;
    // Set only when a run of early changes begins, so later ones don't restart the second.
    ahead_from_ns_ = now_ns;
  }
  last_ns_ = now_ns;
}

bool RequestPace::long_buffer(std::int64_t now_ns) const {
  return ahead_ && now_ns - ahead_from_ns_ >= STEADY_NS && now_ns - last_ns_ < PAUSE_NS;
}

}  // namespace kesmo::audio
