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
  bool relaxed;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(RequestPace, RelaxesOnlyWhileEveryChangeComesAheadAndKeepsComing) {
  const std::vector<Case> cases = {
      {"a sender's changes: relaxed from the second on",
       {{10 * MS, 60 * MS, false}, {24 * MS, 50 * MS, true}, {72 * MS, 95 * MS, true}}},
      {"exactly as far ahead as needed counts, a nanosecond less does not",
       {{10 * MS, NEEDED, false}, {10 * MS, NEEDED, true}, {10 * MS, NEEDED - 1, false}}},
      {"a key's changes, given at their time or late, never relax",
       {{10 * MS, 0, false}, {10 * MS, 0, false}, {10 * MS, -3 * MS, false}}},
      {"one change given late ends it at once, and two ahead are needed again",
       {{10 * MS, 60 * MS, false}, {10 * MS, 60 * MS, true}, {10 * MS, 2 * MS, false},
        {10 * MS, 60 * MS, false}, {10 * MS, 60 * MS, true}}},
      {"a change after a long pause, still ahead, relaxes again at once",
       {{10 * MS, 60 * MS, false}, {10 * MS, 60 * MS, true}, {RequestPace::PAUSE_NS + 50 * MS, 60 * MS, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestPace pace(NEEDED);
    std::int64_t now = 1'000'000 * MS;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      now += c.steps[i].after;
      const std::int64_t given = now - 3 * MS;  // taken at the next request
      pace.given(given + c.steps[i].ahead, given, now);
      EXPECT_EQ(pace.relaxed(now), c.steps[i].relaxed) << "change " << i;
    }
  }
}

TEST(RequestPace, APauseOfTheChangesEndsItAndAResetStartsAfresh) {
  RequestPace pace(NEEDED);
  const std::int64_t t = 5'000 * MS;
  pace.given(t + 60 * MS, t, t);
  pace.given(t + 80 * MS, t + 20 * MS, t + 20 * MS);
  EXPECT_TRUE(pace.relaxed(t + 20 * MS + RequestPace::PAUSE_NS - 1));
  EXPECT_FALSE(pace.relaxed(t + 20 * MS + RequestPace::PAUSE_NS));
  pace.reset();
  pace.given(t + 500 * MS, t + 400 * MS, t + 400 * MS);
  EXPECT_FALSE(pace.relaxed(t + 400 * MS)) << "a rest of the stream starts the count again";
}

}  // namespace
}  // namespace kesmo::audio
