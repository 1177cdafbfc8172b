// Splitting a handful of durations into a short and a long group, as the
// keying decoder does with marks (dits and dahs) and spaces (gaps inside a
// character and gaps after it). Integer arithmetic only.
#pragma once

#include <cstdint>
#include <span>

namespace kesmo {

// log2(v) in 1/256ths, for v >= 1.
std::int32_t log2_q8(std::uint32_t v);

// The integer square root, rounded down.
std::uint64_t isqrt(std::uint64_t v);

struct TwoClusters {
  bool found = false;      // two groups, their medians at least `min_ratio` apart
  std::size_t split = 0;   // values[0, split) short, values[split, n) long
  std::uint32_t short_median = 0;
  std::uint32_t long_median = 0;
  // Between the groups: the geometric mean of the point halfway between
  // the medians and the point halfway across the gap that parts them (both
  // on a log scale), so that it keeps clear of both groups' spread.
  std::uint32_t boundary = 0;
};

// values sorted ascending, all >= 1. The split that best parts them on a log
// scale (the most variance between the groups); `found` when the long
// median is at least min_ratio_q8 / 256 times the short one.
TwoClusters two_clusters(std::span<const std::uint32_t> values, std::uint32_t min_ratio_q8);

// values sorted ascending, all >= 1: for a rare long kind beside a common
// short one whose spread may be wide (gaps after words beside gaps after
// characters), the split at the widest step between neighbours (on a log
// scale, weighted by how many values lie above it) that leaves the long
// group no larger than the short one. `found` when the medians are
// min_ratio_q8 / 256 apart and the step itself is at least min_gap_q8 / 256;
// the boundary is as for two_clusters.
TwoClusters widest_gap(std::span<const std::uint32_t> values, std::uint32_t min_ratio_q8, std::uint32_t min_gap_q8);

}  // namespace kesmo
