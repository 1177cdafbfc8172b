// Callsigns of realistic shape for the callsign drill: a country picked by
// how often it is heard, one of its prefixes, a digit and a suffix of its
// usual shapes, and now and then a portable form (/P, /M, /QRP, or another
// country's prefix in front: EA8/DL1ABC). A generator is a value with its
// own seed, so a run can be made again.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "drills/call_table.h"

namespace kesmo {

class CallGenerator {
 public:
  CallGenerator(const CallTable& table, std::uint32_t seed);
  std::string next();

 private:
  const CallShape& pick_country();
  std::string home_call(const CallShape& country);
  int below(int n);

  const CallTable& table_;
  std::mt19937 random_;
  int total_weight_ = 0;
};

// In a hundred calls: how many carry each portable form.
inline constexpr int PORTABLE_P_PER_100 = 6;
inline constexpr int MOBILE_PER_100 = 3;
inline constexpr int QRP_PER_100 = 2;
inline constexpr int ABROAD_PER_100 = 6;

// A call as a station list may hold it: 3 to 14 letters, digits and '/',
// at least one digit and one letter, no '/' at either end or twice in a row.
bool plausible_call(std::string_view call);

}  // namespace kesmo
