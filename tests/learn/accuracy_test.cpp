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

// A keyed pattern that is no character is given as NO_CHARACTER and named,
// never shown as a control character.
TEST_F(Accuracy, AnUnreadablePatternIsNamed) {
  const struct {
    const char* given;
    const char* text;
  } cases[] = {
      {"\1\1", "unreadable twice"},
      {"\1\1S", "unreadable twice, read as S once"},
      {"SSS\1", "read as S 3 times, unreadable once"},
      {"SST", "read as S twice, as T once"},
  };
  for (const auto& c : cases) {
    reset_accuracy_counts();
    for (const char* g = c.given; *g; ++g) count_judgement('R', *g == '\1' ? NO_CHARACTER : *g);
    EXPECT_EQ(confusions_text(accuracy_counts().at('R')), c.text) << c.text;
    EXPECT_EQ(accuracy_counts().at('R').right, 0u);
  }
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
  // 20 characters: every fourth one first missed once.
  for (int i = 0; i < 25; ++i) count_session_judgement(static_cast<char>('A' + i - (i + 4) / 5), i % 5 != 0);
  ASSERT_TRUE(end_session(15, ended));
  EXPECT_EQ(ended.characters, 20u);
  EXPECT_EQ(session_summary(ended), "Practice copying: 20 characters, 5 wrong tries, 80% right, 15 wpm");
  EXPECT_EQ(ended.when, 1'800'000'000);
  ASSERT_EQ(session_records().size(), 1u);
  EXPECT_EQ(session_judged(), 0u);  // a new session has begun
  for (std::size_t i = 0; i < SESSIONS_KEPT + 3; ++i) {
    count_session_judgement('E', true);
    end_session(static_cast<int>(i), ended);
  }
  EXPECT_EQ(session_records().size(), SESSIONS_KEPT);
  EXPECT_EQ(session_records().back().wpm, static_cast<int>(SESSIONS_KEPT + 2));
  set_session_clock(nullptr);
}

// A wrong try asks the same character again: tries and characters are
// told apart, however the tries fall.
TEST_F(Accuracy, SessionsCountCharactersAndWrongTriesApart) {
  const struct {
    const char* tries;  // the character asked, lower case for a wrong try
    const char* summary;
  } cases[] = {
      {"K", "Keying test: 1 character, no wrong tries, 100% right, 15 wpm"},
      {"kkK", "Keying test: 1 character, 2 wrong tries, 33% right, 15 wpm"},
      {"kKkM", "Keying test: 3 characters, 2 wrong tries, 50% right, 15 wpm"},
      {"KKmmMk", "Keying test: 4 characters, 3 wrong tries, 50% right, 15 wpm"},
      {"kmK", "Keying test: 3 characters, 2 wrong tries, 33% right, 15 wpm"},  // moved on unanswered
  };
  for (const auto& c : cases) {
    begin_session('k');
    for (const char* t = c.tries; *t; ++t) {
      const bool right = *t >= 'A' && *t <= 'Z';
      count_session_judgement(static_cast<char>(right ? *t : *t - 'a' + 'A'), right);
    }
    SessionRecord ended;
    ASSERT_TRUE(end_session(15, ended));
    EXPECT_EQ(session_summary(ended), c.summary) << c.tries;
  }
  // A record kept before characters were counted says what it knows.
  SessionRecord old{'p', 16, 14, 0, 15, 0};
  EXPECT_EQ(session_summary(old), "Practice copying: 16 tries, 87% right, 15 wpm");
}

}  // namespace
}  // namespace kesmo
