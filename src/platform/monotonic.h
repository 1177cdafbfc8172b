// CLOCK_MONOTONIC as FineTime, shared by the real back ends.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kesmo::platform {

// Nanoseconds to fine-time units modulo 2^32. Computed from the absolute
// count each time (128-bit product), so it neither overflows nor drifts.
constexpr FineTime fine_time_from_ns(std::uint64_t ns) {
  return static_cast<FineTime>(static_cast<unsigned __int128>(ns) * FINE_UNITS_PER_SECOND /
                               1'000'000'000u);
}

// Fine-time units to nanoseconds (rounded up, so a wait never ends early).
constexpr std::uint64_t ns_from_fine_units(std::uint32_t units) {
  return (static_cast<std::uint64_t>(units) * 1'000'000'000u + FINE_UNITS_PER_SECOND - 1) /
         FINE_UNITS_PER_SECOND;
}

// The monotonic time (ns) of a FineTime stamp near now_ns: the nearest time,
// before or after, with that value mod 2^32 (a wrap is an hour).
constexpr std::int64_t monotonic_ns_of(FineTime at, std::uint64_t now_ns) {
  const auto offset = static_cast<std::int32_t>(at - fine_time_from_ns(now_ns));
  return static_cast<std::int64_t>(now_ns) + static_cast<std::int64_t>(offset) * 1'000'000'000 / FINE_UNITS_PER_SECOND;
}

std::uint64_t monotonic_ns();
inline FineTime monotonic_fine_time() { return fine_time_from_ns(monotonic_ns()); }

}  // namespace kesmo::platform
