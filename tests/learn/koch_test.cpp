#include "learn/koch.h"

#include <gtest/gtest.h>

#include <string>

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
  const struct {
    char order;
    const char* characters;  // every character, as the trainer publishes it
    int lessons;
    std::string lesson_5;
  } orders[] = {
      {KOCH_LCWO, "K M U R E S N A P T L W I . J Z = F O Y , V G 5 / Q 9 2 H 3 8 B ? 4 7 C 1 D 6 0 X", 40, "KMURES"},
      {KOCH_G4FON, "K M R S U A P T L O W I . N J E F 0 Y , V G 5 / Q 9 Z H 3 8 B ? 4 2 7 C 1 D 6 X", 39, "KMRSUA"},
  };
  EXPECT_EQ(koch_order(), KOCH_LCWO);  // the order at the start
  for (const auto& o : orders) {
    SCOPED_TRACE(o.order);
    set_koch_order(o.order);
    std::string all;
    for (const char* p = o.characters; *p; ++p)
      if (*p != ' ') all += *p;
    EXPECT_EQ(koch_order_characters(), all);
    EXPECT_EQ(koch_lessons(), o.lessons);
    EXPECT_EQ(koch_characters(1), "KM");
    EXPECT_EQ(koch_characters(5), o.lesson_5);
    EXPECT_EQ(koch_characters(o.lessons), all);
    EXPECT_EQ(koch_characters(0), "");
    EXPECT_EQ(koch_characters(o.lessons + 1), "");
    // Every character is sent and read back as itself: no two share a
    // pattern, "=" included.
    for (char c : all) {
      EXPECT_FALSE(pattern_of(static_cast<std::uint8_t>(c)).empty()) << c;
      EXPECT_EQ(decode_pattern(pattern_of(static_cast<std::uint8_t>(c))), static_cast<std::uint8_t>(c)) << c;
    }
  }
  // LCWO's lesson 16 is the first with "=".
  set_koch_order(KOCH_LCWO);
  EXPECT_EQ(koch_characters(15).find('='), std::string::npos);
  EXPECT_EQ(koch_characters(16).back(), '=');
}

TEST_F(Koch, ALessonBeyondTheOrdersLastIsItsLast) {
  set_koch_lesson(40);
  set_koch_results({true, true});
  set_koch_order(KOCH_G4FON);  // 39 lessons
  EXPECT_EQ(koch_lesson(), 39);
  EXPECT_TRUE(koch_results().empty());  // other characters: a fresh count
  set_koch_lesson(45);
  EXPECT_EQ(koch_lesson(), 39);
  set_koch_order('x');  // no such order
  EXPECT_EQ(koch_order(), KOCH_G4FON);
  // The first lessons are the same characters in both: the count goes on.
  set_koch_lesson(1);
  set_koch_results({true});
  set_koch_order(KOCH_LCWO);
  EXPECT_EQ(koch_lesson(), 1);
  EXPECT_EQ(koch_results().size(), 1u);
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
