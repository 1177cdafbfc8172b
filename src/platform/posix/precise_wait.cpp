#include "platform/posix/precise_wait.h"

#include <time.h>

#include <cerrno>

#include "platform/monotonic.h"

namespace kesmo::posix {

void sleep_until_ns(std::uint64_t deadline_ns) {
  std::uint64_t now = platform::monotonic_ns();
  if (now >= deadline_ns) return;
  if (deadline_ns - now > PRECISE_SPIN_NS) {
    const std::uint64_t wake = deadline_ns - PRECISE_SPIN_NS;
    const timespec until{static_cast<time_t>(wake / 1'000'000'000u),
                         static_cast<long>(wake % 1'000'000'000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
  }
  // The short stretch left is watched, not slept: a sleep would end tens
  // of microseconds late.
  while (platform::monotonic_ns() < deadline_ns) {
  }
}

}  // namespace kesmo::posix
