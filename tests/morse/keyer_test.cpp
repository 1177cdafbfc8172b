#include "morse/keyer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kesmo {
namespace {

// Times in the tables are tenths of a timing count from the first press;
// the default counts make a dit 2, a dah 6 and the gap after each 2 counts.
struct PaddleEvent {
  int tenths;
  bool dit, dah;
};

struct KeyerCase {
  const char* what;
  std::vector<PaddleEvent> events;
  const char* iambic_a;  // the elements keyed, as dots and dashes
  const char* iambic_b;
};

const std::vector<KeyerCase>& cases() {
  static const std::vector<KeyerCase> table = {
      {"dit held for two dits", {{0, 1, 0}, {70, 0, 0}}, "..", ".."},
      {"dit tapped, released in mid-element", {{0, 1, 0}, {5, 0, 0}}, ".", "."},
      {"dah released in mid-element", {{0, 0, 1}, {10, 0, 0}}, "-", "-"},
      {"dit memory: dit tapped during a dah", {{0, 0, 1}, {20, 1, 1}, {25, 0, 1}, {30, 0, 0}}, "-.", "-."},
      {"dah memory: dah tapped during a dit", {{0, 1, 0}, {10, 0, 0}, {15, 0, 1}, {18, 0, 0}}, ".-", ".-"},
      {"dit pressed in the gap after a dah", {{0, 0, 1}, {20, 0, 0}, {70, 1, 0}, {75, 0, 0}}, "-.", "-."},
      {"both pressed at once", {{0, 1, 1}, {10, 0, 0}}, ".-", ".-"},
      // Dah, then the dit squeezed in; both let go during the dit.
      {"squeeze released during the second element", {{0, 0, 1}, {10, 1, 1}, {90, 0, 0}}, "-.", "-.-"},
      // Mode B's C: let go during the third element.
      {"squeeze released during the third element", {{0, 0, 1}, {10, 1, 1}, {130, 0, 0}}, "-.-", "-.-."},
      {"squeeze held for six elements", {{0, 0, 1}, {10, 1, 1}, {330, 0, 0}}, "-.-.-.", "-.-.-.-"},
      // The dit let go before the dah began; the dah paddle stays.
      {"squeeze ends on the dah paddle", {{0, 1, 0}, {10, 1, 1}, {30, 0, 1}, {130, 0, 0}}, ".--", ".--"},
  };
  return table;
}

// How the caller asks for edges: every tenth of a count, only at the
// deadlines the keyer names, or once at the very end.
enum class Asking { Often, AtDeadlines, AtEnd };

struct Keyed {
  std::string pattern;
  std::vector<KeyerEdge> edges;
};

Keyed key(KeyerMode mode, const KeyerTiming& timing, std::uint32_t count_units, const std::vector<PaddleEvent>& events,
          Asking asking) {
  const FineTime start = 0xFFFF0000u;  // across the wrap of the fine time
  const auto at = [&](int tenths) { return start + static_cast<std::uint32_t>(tenths) * count_units / 10; };
  Keyer k;
  keyer_set_mode(k, mode, start);
  keyer_set_timing(k, timing);
  Keyed out;
  const auto take_until = [&](FineTime now) {
    for (KeyerEdge e; keyer_take_edge(k, now, e);) out.edges.push_back(e);
  };
  // Lets time run to `t` the way the caller asks on the way.
  FineTime now = start;
  const auto run_to = [&](FineTime t) {
    if (asking == Asking::Often) {
      for (; static_cast<std::int32_t>(now + count_units / 10 - t) < 0; now += count_units / 10) take_until(now);
    }
    FineTime deadline;
    if (asking == Asking::AtDeadlines)
      while (keyer_next_deadline(k, deadline) && static_cast<std::int32_t>(deadline - t) < 0)
        take_until(now = deadline);
    now = t;
    if (asking != Asking::AtEnd) take_until(now);
  };
  for (const PaddleEvent& e : events) {
    run_to(at(e.tenths));
    keyer_paddles(k, now, e.dit, e.dah);
  }
  run_to(at(events.back().tenths + 400));
  take_until(now);
  EXPECT_FALSE(keyer_busy(k));
  for (const KeyerEdge& e : out.edges)
    if (e.on) out.pattern += e.kind == KEYER_DIT ? '.' : '-';
  return out;
}

// Every mark lasts its element's length, and every gap inside the run of
// elements the gap length exactly, however the caller happened to ask.
void expect_exact_timing(const Keyed& keyed, const KeyerTiming& timing, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(keyed.edges.size() % 2, 0u);
  for (std::size_t i = 0; i < keyed.edges.size(); i += 2) {
    const KeyerEdge& on = keyed.edges[i];
    const KeyerEdge& off = keyed.edges[i + 1];
    ASSERT_TRUE(on.on);
    ASSERT_FALSE(off.on);
    EXPECT_EQ(on.kind, off.kind);
    EXPECT_EQ(off.at - on.at, on.kind == KEYER_DIT ? timing.dit_units : timing.dah_units) << "mark " << i / 2;
    if (i > 0) {
      EXPECT_EQ(on.at - keyed.edges[i - 1].at, timing.gap_units) << "gap before mark " << i / 2;
    }
  }
}

class KeyerTable : public ::testing::TestWithParam<int> {};

TEST_P(KeyerTable, IambicElementsAndTheirTiming) {
  const int wpm = GetParam();
  const std::uint32_t count_units = 715'908u / static_cast<std::uint32_t>(wpm);
  const KeyerTiming timing = keyer_timing(2, 6, 2, count_units);
  for (const KeyerCase& c : cases()) {
    for (KeyerMode mode : {KeyerMode::IambicA, KeyerMode::IambicB}) {
      const char* expected = mode == KeyerMode::IambicA ? c.iambic_a : c.iambic_b;
      const std::string label = std::string(c.what) + (mode == KeyerMode::IambicA ? " (A)" : " (B)");
      Keyed first;
      for (Asking asking : {Asking::Often, Asking::AtDeadlines, Asking::AtEnd}) {
        const Keyed keyed = key(mode, timing, count_units, c.events, asking);
        EXPECT_EQ(keyed.pattern, expected) << label;
        expect_exact_timing(keyed, timing, label.c_str());
        if (asking == Asking::Often) {
          first = keyed;
          // The first mark starts on the press itself.
          ASSERT_FALSE(keyed.edges.empty()) << label;
          EXPECT_EQ(keyed.edges.front().at, 0xFFFF0000u) << label;
        } else {
          ASSERT_EQ(keyed.edges.size(), first.edges.size()) << label;
          for (std::size_t i = 0; i < keyed.edges.size(); ++i) EXPECT_EQ(keyed.edges[i].at, first.edges[i].at) << label;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, KeyerTable, ::testing::Values(15, 40),
                         [](const auto& info) { return std::to_string(info.param) + "wpm"; });

TEST(Keyer, StraightKeyFollowsEitherContactAtItsOwnTimes) {
  Keyer k;
  keyer_set_timing(k, keyer_timing(2, 6, 2, 35'795));
  keyer_paddles(k, 1'000, true, false);
  keyer_paddles(k, 1'500, true, true);  // the second contact changes nothing
  keyer_paddles(k, 2'000, false, true);
  keyer_paddles(k, 2'300, false, false);
  keyer_paddles(k, 9'000, false, true);
  keyer_paddles(k, 9'001, false, false);
  std::vector<std::pair<FineTime, bool>> got;
  for (KeyerEdge e; keyer_take_edge(k, 10'000, e);) {
    got.push_back({e.at, e.on});
    EXPECT_EQ(e.kind, KEYER_DAH);  // a keyed mark sounds the dah note
  }
  const std::vector<std::pair<FineTime, bool>> expected = {
      {1'000, true}, {2'300, false}, {9'000, true}, {9'001, false}};
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(keyer_busy(k));
}

TEST(Keyer, EdgesAreTakenOnlyWhenDue) {
  Keyer k;
  keyer_set_mode(k, KeyerMode::IambicA, 0);
  keyer_set_timing(k, {100, 300, 100});
  keyer_paddles(k, 50, true, false);
  KeyerEdge e;
  ASSERT_TRUE(keyer_take_edge(k, 50, e));
  EXPECT_TRUE(e.on);
  FineTime at = 0;
  ASSERT_TRUE(keyer_next_deadline(k, at));
  EXPECT_EQ(at, 150u);
  EXPECT_FALSE(keyer_take_edge(k, 149, e));
  ASSERT_TRUE(keyer_take_edge(k, 150, e));
  EXPECT_FALSE(e.on);
  // Held: the decision after the gap is the next deadline.
  ASSERT_TRUE(keyer_next_deadline(k, at));
  EXPECT_EQ(at, 250u);
}

TEST(Keyer, StopEndsTheMarkAtOnceAndForgetsTheMemory) {
  Keyer k;
  keyer_set_mode(k, KeyerMode::IambicB, 0);
  keyer_set_timing(k, {100, 300, 100});
  keyer_paddles(k, 0, false, true);
  keyer_paddles(k, 50, true, true);  // dit remembered during the dah
  keyer_paddles(k, 60, false, false);
  keyer_stop(k, 120);
  std::vector<std::pair<FineTime, bool>> got;
  for (KeyerEdge e; keyer_take_edge(k, 5'000, e);) got.push_back({e.at, e.on});
  const std::vector<std::pair<FineTime, bool>> expected = {{0, true}, {120, false}};
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(keyer_busy(k));

  // A paddle held across the stop keys again only when pressed anew.
  keyer_paddles(k, 6'000, true, false);
  keyer_stop(k, 6'010);
  for (KeyerEdge e; keyer_take_edge(k, 6'010, e);) {
  }
  keyer_paddles(k, 6'020, true, true);  // the dah is a new press
  KeyerEdge e;
  ASSERT_TRUE(keyer_take_edge(k, 6'020, e));
  EXPECT_EQ(e.kind, KEYER_DAH);
}

// A reset drops what was made and remembered, unsounded, and keeps the
// mode and timing; the paddles are as it was told, so one told held keys
// only when pressed anew, and one told released keys at once.
TEST(Keyer, ResetDropsEverythingAndTakesThePaddlesAsGiven) {
  Keyer k;
  keyer_set_mode(k, KeyerMode::IambicB, 0);
  keyer_set_timing(k, {100, 300, 100});
  keyer_paddles(k, 0, false, true);
  keyer_paddles(k, 50, true, true);  // a squeeze: the dit remembered
  keyer_reset(k, true, false);
  EXPECT_FALSE(keyer_busy(k));
  KeyerEdge e;
  EXPECT_FALSE(keyer_take_edge(k, 5'000, e));
  FineTime deadline = 0;
  EXPECT_FALSE(keyer_next_deadline(k, deadline));
  EXPECT_EQ(k.mode, KeyerMode::IambicB);

  keyer_paddles(k, 6'000, true, false);  // still held: no press
  EXPECT_FALSE(keyer_take_edge(k, 6'000, e));
  keyer_paddles(k, 6'010, true, true);  // the dah is new, at the kept timing
  std::vector<std::pair<FineTime, bool>> got;
  for (; keyer_take_edge(k, 6'400, e);) got.push_back({e.at, e.on});
  const std::vector<std::pair<FineTime, bool>> expected = {{6'010, true}, {6'310, false}};
  EXPECT_EQ(got, expected);
}

TEST(Keyer, NewTimingTakesEffectFromTheNextElement) {
  Keyer k;
  keyer_set_mode(k, KeyerMode::IambicA, 0);
  keyer_set_timing(k, {100, 300, 100});
  keyer_paddles(k, 0, true, false);
  keyer_set_timing(k, {50, 150, 50});   // during the first dit
  keyer_paddles(k, 240, false, false);  // in the gap after the second
  std::vector<FineTime> got;
  for (KeyerEdge e; keyer_take_edge(k, 1'000, e);) got.push_back(e.at);
  const std::vector<FineTime> expected = {0, 100, 150, 200};
  EXPECT_EQ(got, expected);
}

TEST(Keyer, TimingIsTheCountsTimesTheCountLength) {
  const KeyerTiming t = keyer_timing(2, 6, 3, 47'727);
  EXPECT_EQ(t.dit_units, 95'454u);
  EXPECT_EQ(t.dah_units, 286'362u);
  EXPECT_EQ(t.gap_units, 143'181u);
}

}  // namespace
}  // namespace kesmo
