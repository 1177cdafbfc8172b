#include <gtest/gtest.h>

#include "base/fine_time.h"
#include "platform/monotonic.h"
#include "support/sim.h"

namespace kesmo {
namespace {

using platform::fine_time_from_ns;

TEST(FineClock, ConvertsNanosecondsExactly) {
  EXPECT_EQ(fine_time_from_ns(0), 0u);
  EXPECT_EQ(fine_time_from_ns(1'000'000'000), 1'193'180u);
  EXPECT_EQ(fine_time_from_ns(1'000), 1u);           // 1.19 units, rounded down
  EXPECT_EQ(fine_time_from_ns(54'925'000), 65'535u);  // about one BIOS tick
}

TEST(FineClock, NoDriftOverDays) {
  // Ten days of nanoseconds: the exact count is 1,030,907,520,000 units, taken modulo 2^32.
  const std::uint64_t ten_days_ns = 10ull * 86'400 * 1'000'000'000;
  EXPECT_EQ(fine_time_from_ns(ten_days_ns), static_cast<FineTime>(1'030'907'520'000ull));
  // One second later is exactly one second of units later, across any wrap.
  EXPECT_EQ(static_cast<FineTime>(fine_time_from_ns(ten_days_ns + 1'000'000'000) -
                                  fine_time_from_ns(ten_days_ns)),
            1'193'180u);
}

TEST(FineClock, DifferencesAcrossTheWrap) {
  const FineTime before = 0xFFFF'FF00u;
  const FineTime after = before + 0x200u;  // wraps to 0x100
  EXPECT_EQ(after, 0x100u);
  EXPECT_EQ(static_cast<FineTime>(after - before), 0x200u);
}

TEST(FineClock, StampsNearNowMapToMonotonicTime) {
  const std::uint64_t now = 5'000'000'000'000ull;  // 5000 s after boot
  const FineTime fine_now = fine_time_from_ns(now);
  EXPECT_NEAR(static_cast<double>(platform::monotonic_ns_of(fine_now, now)), static_cast<double>(now), 1000);
  EXPECT_NEAR(static_cast<double>(platform::monotonic_ns_of(fine_now + 1'193'180, now)), now + 1e9, 1000);
  EXPECT_NEAR(static_cast<double>(platform::monotonic_ns_of(fine_now - 119'318, now)), now - 1e8, 1000);
  // Across the wrap of the 32-bit count.
  const std::uint64_t near_wrap = static_cast<std::uint64_t>((4294967296.0 - 10) * 1e9 / 1'193'180);
  const FineTime before_wrap = fine_time_from_ns(near_wrap);
  EXPECT_NEAR(static_cast<double>(platform::monotonic_ns_of(before_wrap + 100, near_wrap)), near_wrap + 100 * 1e9 / 1'193'180,
              1000);
}

TEST(FineClock, MonotonicReadingsIncrease) {
  FineTime a = platform::monotonic_fine_time();
  FineTime b = platform::monotonic_fine_time();
  EXPECT_LT(static_cast<FineTime>(b - a), 1'193'180u);
}

TEST(FineClock, FineTimeNowIsTheInstalledClock) {
  test::sim().reset();
  test::sim().set_time(0xFFFF'FFF0u);
  EXPECT_EQ(fine_time_now(), 0xFFFF'FFF0u);
  test::sim().advance(0x20);
  EXPECT_EQ(fine_time_now(), 0x10u);
  EXPECT_EQ(static_cast<FineTime>(fine_time_now() - 0xFFFF'FFF0u), 0x20u);
}

}  // namespace
}  // namespace kesmo
