#include "platform/audio/request_pace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kesmo::audio {
namespace {

constexpr std::int64_t MS = 1'000'000;
constexpr std::int64_t NEEDED = 20 * MS;

// Changes taken one after another (each `after` the one before, given
// `ahead` before its stamp), and the pace expected after each.
struct Step {
  std::int64_t after;
  std::int64_t ahead;
  bool long_buffer;
};

// A sender's steady changes: a first one given at its time, then one every
// 40 ms given 60 ms ahead, for `ms` in all; the longer buffer once those ahead have
// come for a second.
std::vector<Step> sending(std::int64_t ms) {
  std::vector<Step> steps = {{10 * MS, 0, false}};
  for (std::int64_t t = 40; t <= ms; t += 40) steps.push_back({40 * MS, 60 * MS, t - 40 >= 1000});
  return steps;
}

std::vector<Step> then(std::vector<Step> steps, const std::vector<Step>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(RequestPace, RelaxesOnlyOnceEveryChangeHasComeAheadForASecond) {
  const std::vector<Case> cases = {
      {"a sender's changes: the longer buffer after a second of them", sending(1200)},
      {"a key's changes, given at their time or late, never have it",
       {{10 * MS, 0, false}, {2000 * MS, 0, false}, {10 * MS, -3 * MS, false}}},
      {"exactly as far ahead as needed counts, a nanosecond less does not",
       then(sending(1200), {{10 * MS, NEEDED, true}, {10 * MS, NEEDED - 1, false}})},
      {"a change given late for the longer buffer ends it at once, and a second ahead is needed again",
       then(sending(1200), then({{10 * MS, 2 * MS, false}}, sending(1200)))},
      {"so does a sender starting afresh with a change given at its time",
       then(sending(1200), sending(1200))},
      {"a pause ends it; the next change ahead brings it back at once",
       then(sending(1200), {{RequestPace::PAUSE_NS, 60 * MS, true}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestPace pace(NEEDED);
    std::int64_t now = 1'000'000 * MS;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      now += c.steps[i].after;
      const std::int64_t given = now - 3 * MS;  // taken at the next request
      pace.given(given + c.steps[i].ahead, given, now);
      EXPECT_EQ(pace.long_buffer(now), c.steps[i].long_buffer) << "change " << i;
    }
  }
}

TEST(RequestPace, APauseOfTheChangesEndsItAndAResetStartsAfresh) {
  RequestPace pace(NEEDED);
  std::int64_t t = 5'000 * MS;
  for (int i = 0; i <= 25; ++i) pace.given(t + i * 40 * MS + 60 * MS, t + i * 40 * MS, t + i * 40 * MS);
  t += 25 * 40 * MS;
  EXPECT_TRUE(pace.long_buffer(t + RequestPace::PAUSE_NS - 1));
  EXPECT_FALSE(pace.long_buffer(t + RequestPace::PAUSE_NS));
  pace.reset();
  pace.given(t + 500 * MS, t + 400 * MS, t + 400 * MS);
  EXPECT_FALSE(pace.long_buffer(t + 400 * MS)) << "a cork of the stream starts the count again";
}

}  // namespace
}  // namespace kesmo::audio
