/*
 * Parts a sorted list of durations in two and proposes a boundary between the parts. Both searches
 * compare values through log2_q8, so ratios count rather than differences, and build the boundary
 * from integer square roots. They differ in how they score a split: two_clusters weighs whole
 * groups, widest_gap single steps. Fewer than 2 or more than 64 values give a result left at its
 * defaults.
 */
#include "morse/two_clusters.h"

#include <array>
#include <bit>

namespace kesmo {


// The top bit's position gives the whole part, eight squarings the fraction, cut off rather than
// rounded: 3 gives 405, or 1.58.
std::int32_t log2_q8(std::uint32_t v) {
  if (v == 0) return 0;
  const int e = 31 - std::countl_zero(v);
  // The mantissa in [1, 2) as a 16-bit fraction; each squaring yields one bit.
  std::uint64_t x = (static_cast<std::uint64_t>(v) << 16) >> e;
  std::int32_t r = e << 8;
  for (std::int32_t bit = 128; bit != 0; bit >>= 1) {
    x = (x * x) >> 16;
    if (x >= (2u << 16)) {
      x >>= 1;
      r += bit;
    }
  }
  return r;
}

// Finds the root bit by bit, trying powers of four from the highest down: for 10, the 4 and then
// the 1 fit, giving 3.
std::uint64_t isqrt(std::uint64_t v) {
  std::uint64_t r = 0;
  for (std::uint64_t bit = std::uint64_t{1} << 62; bit != 0; bit >>= 2) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
  }
  return r;
}

TwoClusters two_clusters(std::span<const std::uint32_t> values, std::uint32_t min_ratio_q8) {
  TwoClusters out;
  const std::size_t n = values.size();
  if (n < 2 || n > 64) return out;
  std::array<std::int64_t, 65> prefix{};
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + log2_q8(values[i]);
  const std::int64_t total = prefix[n];
  // Below every possible score, so even equal values, which score 0, yield a split of at least 1
  // and values[k - 1] below stays in range.
  std::int64_t best = -1;
  for (std::size_t k = 1; k < n; ++k) {
    const auto n0 = static_cast<std::int64_t>(k), n1 = static_cast<std::int64_t>(n - k);
    // d * d / (n0 * n1) is the variance between the groups up to a factor that is the same for
    // every k, found without dividing for the means.
    const std::int64_t d = prefix[k] * n1 - (total - prefix[k]) * n0;
    const std::int64_t score = d * d / (n0 * n1);
    if (score > best) {
      best = score;
      out.split = k;
    }
  }
  const std::size_t k = out.split;
  out.short_median = values[(k - 1) / 2];
  out.long_median = values[k + (n - k - 1) / 2];
  out.found = static_cast<std::uint64_t>(out.long_median) * 256 >=
              static_cast<std::uint64_t>(out.short_median) * min_ratio_q8;
  const std::uint64_t centres = isqrt(static_cast<std::uint64_t>(out.short_median) * out.long_median);
  const std::uint64_t edges = isqrt(static_cast<std::uint64_t>(values[k - 1]) * values[k]);
  // Filled in even when `found` is false. Medians 100 and 300 with edges 120 and 270 give 173 and
  // 180, so the boundary is 176.
  out.boundary = static_cast<std::uint32_t>(isqrt(centres * edges));
  return out;
}

TwoClusters widest_gap(std::span<const std::uint32_t> values, std::uint32_t min_ratio_q8, std::uint32_t min_gap_q8) {
  TwoClusters out;
  const std::size_t n = values.size();
  if (n < 2 || n > 64) return out;
  // The widest step between neighbours on a log scale, weighted by how
  // many values lie above it: a step under one odd long value is no split.
  std::int64_t best = -1;
  // Starting here keeps the long group no larger than the short one: 7 values start at k = 4,
  // leaving 3 above.
  for (std::size_t k = (n + 1) / 2; k < n; ++k) {
    const std::int64_t step = log2_q8(values[k]) - log2_q8(values[k - 1]);
    const std::int64_t score = step * static_cast<std::int64_t>(n - k);
    if (score > best) {
      best = score;
      out.split = k;
    }
  }
  const std::size_t k = out.split;
  out.short_median = values[(k - 1) / 2];
  out.long_median = values[k + (n - k - 1) / 2];
  out.found = static_cast<std::uint64_t>(out.long_median) * 256 >=
                  static_cast<std::uint64_t>(out.short_median) * min_ratio_q8 &&
              static_cast<std::uint64_t>(values[k]) * 256 >= static_cast<std::uint64_t>(values[k - 1]) * min_gap_q8;
  const std::uint64_t centres = isqrt(static_cast<std::uint64_t>(out.short_median) * out.long_median);
  const std::uint64_t edges = isqrt(static_cast<std::uint64_t>(values[k - 1]) * values[k]);
  out.boundary = static_cast<std::uint32_t>(isqrt(centres * edges));
  return out;
}

}  // namespace kesmo
