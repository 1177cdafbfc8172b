/*
 * Checks the scoring and speed rules of two Morse drills by feeding them fixed answers and
 * comparing points, speeds and word order. The call drill is tested through its two plain
 * functions, the score and the edit distance it rests on, and then through a run object that
 * adapts the speed after each answer. The word drill holds its own position: current() gives the
 * word to copy, and answer() judges it and moves on, so a test must read the word before it
 * answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drills/call_run.h"
#include "drills/word_run.h"

namespace kesmo {
namespace {

// The table fits one rule: the length less two characters per edit, times the speed, halved after
// a replay and never below zero. DL1ABC answered DK1ABD has two edits, so (6 - 4) * 20 = 40. K1A
// answered W2B has three, so 3 - 6 is negative and gives 0.
TEST(CallRun, ScoreWeighsLengthSpeedAndErrors) {
  const struct {
    const char* call;
    const char* answer;
    int wpm;
    bool replayed;
    int points;
  } cases[] = {
      {"DL1ABC", "DL1ABC", 20, false, 120},     // 6 characters at 20 wpm
      {"DL1ABC", "dl1abc", 20, false, 120},     // case does not matter
      {"DL1ABC", "DL1ABC", 30, false, 180},     // faster earns more
      {"EA8/DL1ABC", "EA8/DL1ABC", 20, false, 200},  // longer earns more
      {"DL1ABC", "DL1AB", 20, false, 80},       // one wrong costs two characters
      {"DL1ABC", "DL1ABD", 20, false, 80},
      {"DL1ABC", "DK1ABD", 20, false, 40},
      {"DL1ABC", "DL1ABC", 20, true, 60},       // heard twice: half
      {"DL1ABC", "", 20, false, 0},             // nothing below nothing
      {"K1A", "W2B", 40, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(call_points(c.call, c.answer, c.wpm, c.replayed), c.points) << c.call << " " << c.answer;
}

TEST(CallRun, EditDistanceCountsChangesAddsAndDrops) {
  EXPECT_EQ(edit_distance("", ""), 0);
  EXPECT_EQ(edit_distance("DL1ABC", ""), 6);
  EXPECT_EQ(edit_distance("DL1ABC", "DL1ABC"), 0);
  EXPECT_EQ(edit_distance("DL1ABC", "DL1AC"), 1);
  EXPECT_EQ(edit_distance("DL1ABC", "DL1ABCD"), 1);
  // Two swapped letters cost 2, because a swap is not an edit of its own but two changes.
  EXPECT_EQ(edit_distance("DL1ABC", "LD1ABC"), 2);
}

// The run starts at 20 wpm, lasts 6 calls and moves by 2 wpm a call.
TEST(CallRun, TheSpeedStepsUpAfterARightCopyAndDownAfterAWrongOne) {
  CallRun run(20, 6, 2);
  const struct {
    const char* answer;
    int wpm_after;
  } steps[] = {{"DL1ABC", 22}, {"DL1ABC", 24}, {"DL1AB", 22}, {"", 20}, {"DL1ABC", 22}};
  int score = 0;
  for (const auto& s : steps) {
    const int before = run.wpm();
    const CallResult r = run.answer("DL1ABC", s.answer, false);
    // The result carries the speed the call was sent at, not the one it leads to, and the points
    // are reckoned from that earlier speed.
    EXPECT_EQ(r.wpm, before);
    EXPECT_EQ(run.wpm(), s.wpm_after) << s.answer;
    score += r.points;
  }
  EXPECT_EQ(run.score(), score);
  // Speeds of 20, 22, 24, 22 and 20 give 6*20, 6*22, (6-2)*24, nothing for the empty answer, and
  // 6*20 again.
  EXPECT_EQ(run.score(), 120 + 132 + 96 + 0 + 120);
  EXPECT_EQ(run.right(), 3);
  // 24 wpm was reached but the call sent there was missed, so the top speed is the fastest one
  // copied right.
  EXPECT_EQ(run.top_wpm(), 22);
  EXPECT_EQ(run.done(), 5);
  EXPECT_FALSE(run.finished());
  run.answer("DL1ABC", "X", false);
  EXPECT_TRUE(run.finished());
}

TEST(CallRun, TheSpeedStaysWithinItsLimits) {
  CallRun fast(49, 10, 5);
  fast.answer("K1A", "K1A", false);
  EXPECT_EQ(fast.wpm(), CALL_DRILL_MAX_WPM);
  CallRun slow(6, 10, 5);
  slow.answer("K1A", "", false);
  EXPECT_EQ(slow.wpm(), CALL_DRILL_MIN_WPM);
  // The starting speed is held to the limits too, not just the steps.
  EXPECT_EQ(CallRun(99, 10, 1).wpm(), CALL_DRILL_MAX_WPM);
}

// Where each word comes, answering every word right except the ones named.
std::vector<std::string> run_words(WordRun& run, int answers, const std::string& miss_once) {
  std::vector<std::string> sent;
  bool missed = false;
  for (int i = 0; i < answers; ++i) {
    const std::string word = run.current();
    sent.push_back(word);
    // Only the first showing is missed. When the word returns it is answered right, so it is not
    // scheduled for another early return.
    const bool miss = word == miss_once && !missed;
    if (miss) missed = true;
    run.answer(miss ? "" : word);
  }
  return sent;
}

TEST(WordRun, AMissedWordComesAgainSoonAndARightOneLater) {
  std::vector<std::string> words;
  for (int i = 0; i < 40; ++i) words.push_back("W" + std::to_string(i));
  WordRun run(words, 100, 15, 5, 50, 3);
  const std::string first = run.current();
  // Places 1 to 40 of the result hold the 39 other words and the one early return, which is why
  // the loops below stop at 41 and skip that single place.
  const std::vector<std::string> sent = run_words(run, 45, first);
  // Missed at 0: back after three other words.
  EXPECT_EQ(sent[WORD_MISS_AGAIN_AFTER + 1], first);
  // Every other word, copied right, not again until the list has gone round.
  for (std::size_t i = 1; i < 41; ++i)
    for (std::size_t j = i + 1; j < 41; ++j)
      if (i != WORD_MISS_AGAIN_AFTER + 1 && j != WORD_MISS_AGAIN_AFTER + 1) {
        EXPECT_NE(sent[i], sent[j]) << i << " " << j;
      }
}

TEST(WordRun, AWordMissedAgainComesAgainAgain) {
  WordRun run({"QTH", "QRM", "TEST", "RIG", "ANT", "CQ"}, 20, 15, 5, 50, 1);
  const std::string word = run.current();
  run.answer("");
  for (int i = 0; i < WORD_MISS_AGAIN_AFTER; ++i) run.answer(run.current());
  ASSERT_EQ(run.current(), word);
  // A wrong text counts as a miss just as the empty answer does, and the wait starts anew from
  // here.
  run.answer("wrong");
  for (int i = 0; i < WORD_MISS_AGAIN_AFTER; ++i) {
    EXPECT_NE(run.current(), word);
    run.answer(run.current());
  }
  EXPECT_EQ(run.current(), word);
  EXPECT_TRUE(run.answer(word));
}

TEST(WordRun, TheSpeedFollowsTheShareRight) {
  std::vector<std::string> words;
  for (int i = 0; i < 30; ++i) words.push_back("W" + std::to_string(i));
  WordRun run(words, 60, 15, 5, 50, 9);
  for (int i = 0; i < 5; ++i) run.answer(run.current());
  EXPECT_EQ(run.wpm(), 20);  // all right: a wpm each
  EXPECT_EQ(run.share_right_percent(), 100);
  run.answer("");            // 5 of 6 right, 83%: stays
  EXPECT_EQ(run.wpm(), 20);
  run.answer("");            // 5 of 7, 71%: stays
  EXPECT_EQ(run.wpm(), 20);
  run.answer("");            // 5 of 8, 62%: down
  EXPECT_EQ(run.wpm(), 19);
  // From 19 wpm, 14 misses reach the floor of 5 and the other six must not go below it. The share
  // ends at 0 although 5 of all 28 answers were right, so it is taken over recent answers and not
  // the whole run.
  for (int i = 0; i < 20; ++i) run.answer("");
  EXPECT_EQ(run.wpm(), 5);   // not below the lowest
  EXPECT_EQ(run.share_right_percent(), 0);
  EXPECT_EQ(run.answered(), 28);
  EXPECT_EQ(run.right(), 5);
}

}  // namespace
}  // namespace kesmo
