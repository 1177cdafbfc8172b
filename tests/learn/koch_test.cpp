#include "learn/koch.h"

#include <gtest/gtest.h>

#include "morse/code_table.h"
#include "text/text_sources.h"

namespace kesmo {
namespace {

class Koch : public ::testing::Test {
 protected:
  void SetUp() override {
    koch_to_start();
    set_text_source_defaults();
  }
  void TearDown() override {
    koch_to_start();
    set_text_source_defaults();
  }
  void start_lesson(int n) {
    set_koch_lesson(n);
    LoadableCharacters = koch_characters(n);
  }
};

TEST_F(Koch, LessonsAddOneCharacterOfTheOrder) {
  EXPECT_EQ(koch_characters(1), "KM");
  EXPECT_EQ(koch_characters(5), "KMURES");
  EXPECT_EQ(koch_characters(KOCH_LESSONS), KOCH_ORDER);
  EXPECT_EQ(koch_characters(0), "");
  EXPECT_EQ(koch_characters(KOCH_LESSONS + 1), "");
  // Every character of the order can be sent.
  for (char c : std::string(KOCH_ORDER)) EXPECT_NE(known_characters().find(c), std::string_view::npos) << c;
}

TEST_F(Koch, PassesAtNinetyOfTheLastHundred) {
  start_lesson(3);
  for (int i = 0; i < 11; ++i) EXPECT_FALSE(note_koch_result(false));
  for (int i = 0; i < 89; ++i) EXPECT_FALSE(note_koch_result(true));
  // 100 judged, 89 right.
  EXPECT_EQ(koch_results().size(), KOCH_WINDOW);
  // The oldest wrong one drops out: 90 right.
  EXPECT_TRUE(note_koch_result(true));
  // The count starts afresh, so the offer comes once.
  EXPECT_TRUE(koch_results().empty());
  EXPECT_FALSE(note_koch_result(true));
}

TEST_F(Koch, CountsOnlyWhileTheLessonIsInForce) {
  start_lesson(2);
  EXPECT_EQ(koch_lesson_in_force(), 2);
  LoadableCharacters = "ABC";  // the learner chose other characters
  EXPECT_EQ(koch_lesson_in_force(), 0);
  EXPECT_EQ(koch_lesson(), 2);
  note_koch_result(true);
  EXPECT_TRUE(koch_results().empty());
}

}  // namespace
}  // namespace kesmo
