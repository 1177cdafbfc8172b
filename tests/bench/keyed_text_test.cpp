/*
 * Checks how text becomes Morse marks and gaps, with and without jitter, and the text helpers
 * beside it: random groups, edit distance and dropping leading words. Timing is compared in dot
 * units or as a sum of seconds that scales with the speed. The random generators start from fixed
 * seeds, so a failing run can be repeated exactly.
 */
#include "bench/keyed_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace kesmo::bench {
namespace {

// The element lengths in units of 1.2 / wpm s, marks positive, gaps negative.
std::vector<double> in_units(const std::vector<Element>& elements, int wpm) {
  std::vector<double> out;
  // At 20 wpm a unit is 0.06 s: a mark of 0.18 s becomes 3, a gap of 0.42 s becomes -7.
  for (const Element& e : elements) out.push_back((e.mark ? 1 : -1) * e.seconds * wpm / 1.2);
  return out;
}

TEST(KeyedText, StandardTimingOfTwoWords) {
  std::mt19937 random(1);
  // E (.), T (-), then N (-.) in a second word; the last gap is the long pause.
  const auto units = in_units(key_text("ET N", 20, 0, random), 20);
  const std::vector<double> expected = {1, -3, 3, -7, 3, -1, 1, -10};
  ASSERT_EQ(units.size(), expected.size());
  for (std::size_t i = 0; i < units.size(); ++i) EXPECT_NEAR(units[i], expected[i], 1e-9) << i;
}

TEST(KeyedText, ParisIsFiftyUnitsAtEverySpeed) {
  std::mt19937 random(1);
  for (int wpm : {10, 20, 30}) {
    double seconds = 0;
    for (const Element& e : key_text("PARIS PARIS", wpm, 0, random)) seconds += e.seconds;
    // PARIS with its word gap is 50 units; the second one ends with the
    // closing pause of 10 instead of the word gap of 7.
    EXPECT_NEAR(seconds, (50 + 43 + 10) * 1.2 / wpm, 1e-9) << wpm;
  }
}

TEST(KeyedText, JitterStaysWithinItsBoundsAndAveragesOut) {
  std::mt19937 random(7);
  const std::string text = random_groups(2000, random);
  const auto plain = key_text(text, 20, 0, random);
  const auto jittered = key_text(text, 20, 0.2, random);
  ASSERT_EQ(plain.size(), jittered.size());
  // The two start values lie outside the allowed 0.8 to 1.2, so the first ratio replaces both.
  double ratio_sum = 0, lowest = 2, highest = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(plain[i].mark, jittered[i].mark);
    const double ratio = jittered[i].seconds / plain[i].seconds;
    ratio_sum += ratio;
    lowest = std::min(lowest, ratio);
    highest = std::max(highest, ratio);
  }
  EXPECT_GE(lowest, 0.8);
  EXPECT_LE(highest, 1.2);
  EXPECT_LT(lowest, 0.81);  // the whole range is used
  EXPECT_GT(highest, 1.19);
  EXPECT_NEAR(ratio_sum / static_cast<double>(plain.size()), 1.0, 0.01);
}

TEST(KeyedText, UnknownCharactersAreSkipped) {
  std::mt19937 random(1);
  EXPECT_EQ(key_text("a,?", 20, 0, random).size(), 0u);
  // A skipped character must not leave a gap of its own behind, so the element counts agree.
  EXPECT_EQ(key_text("E,E", 20, 0, random).size(), key_text("EE", 20, 0, random).size());
}

TEST(KeyedText, RandomGroupsAreFiveKeyableCharactersBetweenBlanks) {
  std::mt19937 random(3);
  const std::string text = random_groups(3000, random);
  EXPECT_GE(text.size(), 3000u);
  // Six characters make a group with its blank. A length of 3000 would end on the blank at index
  // 2999, and 3006 on the one at 3005; the check of back() below excludes both.
  EXPECT_LT(text.size(), 3006u);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % 6 == 5) {
      EXPECT_EQ(text[i], ' ') << i;
    } else {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      EXPECT_TRUE(std::isupper(c) || std::isdigit(c)) << i;
    }
  }
  EXPECT_NE(text.back(), ' ');
  std::mt19937 again(3);
  EXPECT_EQ(random_groups(3000, again), text);  // reproducible from the seed
}

TEST(KeyedText, EditDistance) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  // KITTEN to SITTING takes three edits: K to S, E to I, and a G added. The last pair shows that a
  // lost blank counts as one edit.
  for (const Case& c : {Case{"", "", 0}, Case{"ABC", "", 3}, Case{"", "AB", 2}, Case{"ABC", "ABC", 0},
                        Case{"ABC", "AXC", 1}, Case{"ABC", "AC", 1}, Case{"AC", "ABC", 1},
                        Case{"KITTEN", "SITTING", 3}, Case{"AB CD", "ABCD", 1}})
    EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(KeyedText, AfterWords) {
  EXPECT_EQ(after_words("AB CD EF GH", 2), "EF GH");
  EXPECT_EQ(after_words("AB CD EF GH", 0), "AB CD EF GH");
  // Dropping as many words as there are, or more, leaves an empty string.
  EXPECT_EQ(after_words("AB CD", 2), "");
  EXPECT_EQ(after_words("AB", 5), "");
}

}  // namespace
}  // namespace kesmo::bench
