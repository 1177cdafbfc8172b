/*
 * Reads the monotonic clock as one nanosecond count, which setting the wall clock does not move.
 */
#include "platform/monotonic.h"

#include <time.h>

namespace kesmo::platform {

std::uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace kesmo::platform
