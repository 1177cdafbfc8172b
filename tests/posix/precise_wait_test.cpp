#include "platform/posix/precise_wait.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/monotonic.h"

namespace kesmo::posix {
namespace {

std::uint64_t thread_cpu_ns() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

// Deadlines both inside the watched stretch and well beyond it.
TEST(PreciseWait, NeverEarlyAndMostlyWithinMicroseconds) {
  const std::uint64_t leads_ns[] = {0, 20'000, 90'000, 150'000, 700'000, 2'300'000};
  std::vector<std::uint64_t> lateness;
  for (int round = 0; round < 10; ++round) {
    for (std::uint64_t lead : leads_ns) {
      const std::uint64_t deadline = platform::monotonic_ns() + lead;
      sleep_until_ns(deadline);
      const std::uint64_t now = platform::monotonic_ns();
      ASSERT_GE(now, deadline) << "returned early, lead " << lead << " ns";
      lateness.push_back(now - deadline);
    }
  }
  std::nth_element(lateness.begin(), lateness.begin() + lateness.size() / 2, lateness.end());
  // A plain sleep ends 50-100 us late; the watched stretch does far better
  // (the bound leaves room for a loaded machine).
  EXPECT_LT(lateness[lateness.size() / 2], 40'000u) << "median lateness in ns";
}

TEST(PreciseWait, PastDeadlineReturnsAtOnce) {
  const std::uint64_t start = platform::monotonic_ns();
  sleep_until_ns(0);
  sleep_until_ns(start - 1'000'000);
  EXPECT_LT(platform::monotonic_ns() - start, 1'000'000u);
}

// A long wait sleeps: only its last stretch may cost CPU time.
TEST(PreciseWait, SleepsUntilTheLastStretch) {
  const std::uint64_t cpu_before = thread_cpu_ns();
  sleep_until_ns(platform::monotonic_ns() + 30'000'000);
  EXPECT_LT(thread_cpu_ns() - cpu_before, 5'000'000u);
}

}  // namespace
}  // namespace kesmo::posix
