/*
 * Keeps recent answer times per character in one map shared by the whole program and turns them
 * into figures and weights. Counting an answer appends to that character's list and marks the
 * times as changed; the figures are worked out afresh from a sorted copy at each request, so
 * nothing derived can go stale. The pick for code groups builds on those medians through the
 * weights.
 */
#include "learn/response_times.h"

#include <algorithm>

namespace kesmo {
namespace {

ResponseTimes times;
bool changed = false;

// The value at fraction num/den of a sorted list, between its neighbours.
std::uint32_t at_fraction(const std::vector<std::uint32_t>& sorted, std::uint64_t num, std::uint64_t den) {
  // The list must hold at least one value, or size() - 1 wraps; figures_of returns early for an
  // empty one. For 10, 20, 30, 40 at 3/4: scaled is 9, low is 2 and part is 1, which gives 30 + 10
  // * 1 / 4 = 32.
  const std::uint64_t scaled = (sorted.size() - 1) * num;
  const std::size_t low = static_cast<std::size_t>(scaled / den);
  const std::uint64_t part = scaled % den;
  if (part == 0 || low + 1 >= sorted.size()) return sorted[low];
  return static_cast<std::uint32_t>(sorted[low] +
                                    (static_cast<std::uint64_t>(sorted[low + 1] - sorted[low]) * part) / den);
}

}  // namespace

void count_response_time(char c, std::uint32_t ms) {
  std::vector<std::uint32_t>& kept = times[c];
  kept.push_back(std::min(ms, LONGEST_RESPONSE_MS));
  if (kept.size() > RESPONSE_TIMES_KEPT) kept.erase(kept.begin());
  changed = true;
}

// Takes its list by value because it sorts it: the kept lists must stay in order of arrival, as
// the oldest is dropped from the front.
ResponseFigures figures_of(std::vector<std::uint32_t> ms) {
  ResponseFigures figures;
  if (ms.empty()) return figures;
  std::sort(ms.begin(), ms.end());
  figures.answers = static_cast<std::uint32_t>(ms.size());
  figures.median_ms = at_fraction(ms, 1, 2);
  figures.spread_ms = at_fraction(ms, 3, 4) - at_fraction(ms, 1, 4);
  return figures;
}

ResponseFigures response_figures(char c) {
  const auto found = times.find(c);
  return found == times.end() ? ResponseFigures{} : figures_of(found->second);
}

const ResponseTimes& response_times() { return times; }

// Leaves the changed flag alone, so a caller that loads times sets it itself.
void set_response_times(const ResponseTimes& given) {
  times.clear();
  for (const auto& [c, list] : given) {
    if (list.empty()) continue;
    std::vector<std::uint32_t>& kept = times[c];
    const std::size_t skip = list.size() > RESPONSE_TIMES_KEPT ? list.size() - RESPONSE_TIMES_KEPT : 0;
    for (std::size_t i = skip; i < list.size(); ++i) kept.push_back(std::min(list[i], LONGEST_RESPONSE_MS));
  }
}

void reset_response_times() {
  if (!times.empty()) changed = true;
  times.clear();
}

int slow_weight(char c) {
  std::uint32_t slowest = 0;
  for (const auto& [k, list] : times) slowest = std::max(slowest, figures_of(list).median_ms);
  const auto found = times.find(c);
  // Covers both no times at all and medians that are all zero, and keeps the division below from
  // dividing by zero.
  if (slowest == 0) return 55;
  if (found == times.end() || found->second.empty()) return 55;
  // With a slowest median of 800 ms, a character at 400 ms gets 10 + 90 * 400 / 800 = 55, the same
  // as one never timed.
  return 10 + static_cast<int>(90u * static_cast<std::uint64_t>(figures_of(found->second).median_ms) / slowest);
}

char slow_weighted_pick(const std::string& set, std::uint32_t (*below)(std::uint32_t n)) {
  if (set.empty()) return 0;
  std::vector<std::uint32_t> weights;
  std::uint32_t total = 0;
  for (char c : set) {
    weights.push_back(static_cast<std::uint32_t>(slow_weight(c)));
    total += weights.back();
  }
  // The total is never zero here, as each weight is at least 10. With weights 10 and 100, a draw
  // of 0 to 9 takes the first character and 10 to 109 the second.
  std::uint32_t at = below(total);
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (at < weights[i]) return set[i];
    at -= weights[i];
  }
  return set.back();
}

bool response_times_changed() { return changed; }
void set_response_times_changed(bool value) { changed = value; }

}  // namespace kesmo
