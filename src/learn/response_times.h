// How long the learner took to answer each character: from the end of the
// character's sound to the key, kept per character (the latest answers),
// told as their median and spread. Instant recognition shows here first: a
// character can be right every time and still slow.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kesmo {

// The answers kept per character; an older one goes as a new one comes.
inline constexpr std::size_t RESPONSE_TIMES_KEPT = 32;
// A longer wait is kept as this long: the learner was away, not slow.
inline constexpr std::uint32_t LONGEST_RESPONSE_MS = 30'000;

using ResponseTimes = std::map<char, std::vector<std::uint32_t>>;  // oldest first

struct ResponseFigures {
  std::uint32_t answers = 0;    // how many times are kept
  std::uint32_t median_ms = 0;  // the middle one (two middles: their mean)
  std::uint32_t spread_ms = 0;  // the upper quartile less the lower one
};

// One answer to `c` (upper-cased by the caller), `ms` after its end.
void count_response_time(char c, std::uint32_t ms);
ResponseFigures response_figures(char c);
// The figures of any list of times (in any order).
ResponseFigures figures_of(std::vector<std::uint32_t> ms);

const ResponseTimes& response_times();
// Keeps at most RESPONSE_TIMES_KEPT a character, the latest.
void set_response_times(const ResponseTimes& times);
void reset_response_times();

// The weight of a character in code groups that favour the slowest: 100
// for the slowest median, down to 10 for none; one never timed sits in
// the middle.
int slow_weight(char c);
// A character of `set`, drawn with those weights from a number below the
// total of the weights.
char slow_weighted_pick(const std::string& set, std::uint32_t (*below)(std::uint32_t n));

// Whether the times changed since they were last loaded or saved.
bool response_times_changed();
void set_response_times_changed(bool changed);

}  // namespace kesmo
