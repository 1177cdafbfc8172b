// A wait that ends just after its deadline rather than somewhere up to a
// tenth of a millisecond later: the sender's transitions are placed by
// wake-ups, so every microsecond of lateness is heard.
#pragma once

#include <cstdint>

namespace kesmo::posix {

// How long before a deadline the precise wait stops sleeping and watches
// the clock instead: a little more than a sleep's usual lateness.
inline constexpr std::uint64_t PRECISE_SPIN_NS = 100'000;

// Returns once CLOCK_MONOTONIC (as platform::monotonic_ns) has reached
// `deadline_ns`, never before. Sleeps until PRECISE_SPIN_NS before it, then
// reads the clock until it is there; a deadline already past returns at once.
void sleep_until_ns(std::uint64_t deadline_ns);

}  // namespace kesmo::posix
