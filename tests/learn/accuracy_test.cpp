/*
 * Checks the per-character tallies of right and wrong answers, the ranking and weighted drawing
 * built on them, and the session records. The tallies and sessions outlive a single test, so the
 * fixture clears the tallies before each test and both afterwards. Tests feed in judgements first
 * and then read the results back.
 */
#include "learn/accuracy.h"

#include <gtest/gtest.h>

#include <map>

#include "learn/sessions.h"

namespace kesmo {
namespace {

class Accuracy : public ::testing::Test {
 protected:
  void SetUp() override { reset_accuracy_counts(); }
  void TearDown() override {
    reset_accuracy_counts();
    sessions_to_start();
  }
  // Each character of `given` counts as one separate answer to `expected`, so "KR" for K is one
  // right and one wrong.
  static void judge(char expected, const char* given) {
    for (const char* g = given; *g; ++g) count_judgement(expected, *g);
  }
};

TEST_F(Accuracy, CountsRightWrongAndWhatCameInstead) {
  judge('H', "HHSSSS5H");
  judge('E', "EEEE");
  judge('K', "KR");
  const CharacterCounts& h = accuracy_counts().at('H');
  EXPECT_EQ(h.right, 3u);
  EXPECT_EQ(h.wrong, 5u);
  EXPECT_EQ(h.given.at('S'), 4u);
  // 3 right of 8 is 37.5%, and the fraction is dropped.
  EXPECT_EQ(percent_right(h), 37);
  EXPECT_EQ(confusions_text(h), "read as S 4 times, as 5 once");
  EXPECT_EQ(confusions_text(accuracy_counts().at('K')), "read as R once");
  EXPECT_EQ(confusions_text(accuracy_counts().at('E')), "");
  EXPECT_TRUE(accuracy_changed());
}

TEST_F(Accuracy, WorstFirstThenMoreJudgedFirst) {
  judge('A', "AAAB");      // 75%
  judge('B', "BX");        // 50%
  judge('C', "CCCCCCCD");  // 87%
  judge('D', "DDDDDDXY");  // 75%, more judged than A
  const std::vector<char> want = {'B', 'D', 'A', 'C'};
  EXPECT_EQ(characters_worst_first(), want);
}

TEST_F(Accuracy, MissedCharactersWeighMore) {
  judge('A', std::string(20, 'A').c_str());
  judge('B', "XXXXXXXXXXXXXXXXXXXX");
  EXPECT_EQ(miss_weight('A'), 14);
  EXPECT_EQ(miss_weight('B'), 95);
  EXPECT_EQ(miss_weight('Z'), 55);  // never judged: in between
  // Drawn over the whole range of numbers, each character comes as often
  // as its weight says.
  std::map<char, int> drawn;
  // Static, so the lambda can use it without a capture; set to 0 separately because a static keeps
  // its value if the test runs again in the same process.
  static std::uint32_t next = 0;
  next = 0;
  const auto counting = [](std::uint32_t n) { return next++ % n; };
  // 14 + 95 + 55 = 164 draws, one for each unit of weight.
  for (int i = 0; i < 14 + 95 + 55; ++i) ++drawn[weighted_pick("ABZ", counting)];
  EXPECT_EQ(drawn['A'], 14);
  EXPECT_EQ(drawn['B'], 95);
  EXPECT_EQ(drawn['Z'], 55);
}

TEST_F(Accuracy, SessionsSummariseAndAreKept) {
  set_session_clock([] { return std::time_t{1'800'000'000}; });
  begin_session('p');
  SessionRecord ended;
  EXPECT_FALSE(end_session(15, ended));  // nothing judged: nothing kept
  // Wrong at 0, 5, 10, 15 and 20: 20 of 25 right, the 80% below.
  for (int i = 0; i < 25; ++i) count_session_judgement(i % 5 != 0);
  ASSERT_TRUE(end_session(15, ended));
  EXPECT_EQ(session_summary(ended), "Practice copying: 25 characters, 80% right, 15 wpm");
  EXPECT_EQ(ended.when, 1'800'000'000);
  ASSERT_EQ(session_records().size(), 1u);
  EXPECT_EQ(session_judged(), 0u);  // a new session has begun
  // With the session already kept, this makes four more than the limit, so the oldest four drop
  // out and the last one, with `i` at SESSIONS_KEPT + 2, stays at the back.
  for (std::size_t i = 0; i < SESSIONS_KEPT + 3; ++i) {
    count_session_judgement(true);
    end_session(static_cast<int>(i), ended);
  }
  EXPECT_EQ(session_records().size(), SESSIONS_KEPT);
  EXPECT_EQ(session_records().back().wpm, static_cast<int>(SESSIONS_KEPT + 2));
  set_session_clock(nullptr);
}

}  // namespace
}  // namespace kesmo
