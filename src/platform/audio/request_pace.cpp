#include "platform/audio/request_pace.h"

namespace kesmo::audio {

void RequestPace::given(std::int64_t stamp_ns, std::int64_t given_ns, std::int64_t now_ns) {
  in_a_row_ = stamp_ns - given_ns >= ahead_needed_ns_ ? in_a_row_ + 1 : 0;
  last_ns_ = now_ns;
}

bool RequestPace::relaxed(std::int64_t now_ns) const {
  return in_a_row_ >= AHEAD_IN_A_ROW && now_ns - last_ns_ < PAUSE_NS;
}

}  // namespace kesmo::audio
