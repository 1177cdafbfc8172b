#include "learn/keying_report.h"

#include <gtest/gtest.h>

#include <vector>

#include "morse/decoder.h"

namespace kesmo {
namespace {

// 20 wpm: a dit of 71,591 fine-time units.
constexpr std::uint32_t DIT = 71'591;

struct Rings {
  std::vector<std::uint32_t> marks, spaces;
};

// The marks and spaces of a text of patterns (" " between letters, "/"
// between words), with the gaps between letters and words given in dits
// x 100, the rest standard.
Rings keyed(const char* text, std::uint32_t letter_gap = 300, std::uint32_t word_gap = 700, std::uint32_t dah = 300) {
  Rings r;
  for (const char* p = text; *p; ++p) {
    if (*p == '.' || *p == '-') {
      r.marks.push_back(*p == '.' ? DIT : DIT * dah / 100);
      const char next = p[1];
      if (next == '.' || next == '-')
        r.spaces.push_back(DIT);
      else if (next == ' ')
        r.spaces.push_back(DIT * letter_gap / 100);
      else if (next == '/')
        r.spaces.push_back(DIT * word_gap / 100);
    }
  }
  return r;
}

KeyingReport report_of(const Rings& r, std::uint32_t a = 2 * DIT, std::uint32_t b = 2 * DIT,
                       std::uint32_t c = 13 * DIT / 2) {
  return make_keying_report(r.marks, r.spaces, a, b, c);
}

constexpr const char* PARIS_PARIS = ".--. .- .-. .. .../.--. .- .-. .. ...";

TEST(KeyingReport, StandardTimingIsReportedAsSuch) {
  const KeyingReport r = report_of(keyed(PARIS_PARIS));
  ASSERT_TRUE(r.enough);
  EXPECT_EQ(r.wpm, 20);
  EXPECT_EQ(r.dit.mean, 100);
  EXPECT_EQ(r.dah.mean, 300);
  EXPECT_EQ(r.element_gap.mean, 100);
  EXPECT_EQ(r.letter_gap.mean, 300);
  EXPECT_EQ(r.word_gap.mean, 700);
  EXPECT_EQ(r.letter_gap.spread, 0);
  EXPECT_EQ(r.advice, "your timing is close to standard");
}

TEST(KeyingReport, TheGapThatStandsOutMostIsNamed) {
  const struct {
    std::uint32_t letter, word, dah;
    const char* advice;
  } cases[] = {
      {210, 700, 300, "your letter gaps are short: 2.1 dits"},
      {300, 1200, 300, "your word gaps are long: 12.0 dits"},
      {300, 700, 220, "your dahs are short: 2.2 dits"},
      // Both off: the letter gaps, 30% short, before the word gaps, 21%.
      {210, 550, 300, "your letter gaps are short: 2.1 dits"},
  };
  for (const auto& c : cases) {
    // Thresholds between the lengths, as the decoder's follow the rhythm.
    const KeyingReport r = report_of(keyed(PARIS_PARIS, c.letter, c.word, c.dah), DIT * (100 + c.dah) / 200,
                                     DIT * (100 + c.letter) / 200, DIT * (c.letter + c.word) / 200);
    EXPECT_EQ(r.advice, c.advice) << c.letter << " " << c.word << " " << c.dah;
  }
}

TEST(KeyingReport, PlaceholdersHeldKeysAndPausesAreLeftOut) {
  Rings r = keyed(PARIS_PARIS);
  r.marks.push_back(100'000'000);  // never measured
  r.marks.push_back(40 * DIT);     // the key held down
  r.spaces.push_back(100'000'000);
  r.spaces.push_back(60 * DIT);  // a pause, not a word gap
  const KeyingReport k = report_of(r);
  EXPECT_EQ(k.dah.count, 8);
  EXPECT_EQ(k.dah.mean, 300);
  EXPECT_EQ(k.word_gap.count, 1);
  EXPECT_EQ(k.advice, "your timing is close to standard");
}

TEST(KeyingReport, TooLittleKeyingSaysSo) {
  // Only the decoder's start values: two marks and two spaces.
  const std::vector<std::uint32_t> marks = {120'000, 120'000}, spaces = {60'000, 60'000};
  const KeyingReport r = make_keying_report(marks, spaces, 120'000, 100'000, 260'000);
  EXPECT_FALSE(r.enough);
  const auto lines = keying_report_lines(r);
  EXPECT_EQ(lines.front(), " Key a few words first: the report needs dits, dahs and gaps.");
}

// Only what the decoder marks as keyed counts, and too few characters
// give no report but the number still to key.
TEST(KeyingReport, OnlyKeyedEntriesCountAndTooFewCharactersSaySo) {
  Rings r = keyed(PARIS_PARIS);
  std::vector<std::uint8_t> mark_kinds(r.marks.size(), RING_KEYED), space_kinds(r.spaces.size(), RING_KEYED);
  // Start values and a held key the decoder did not learn from, with
  // lengths that would otherwise count as perfect dahs and word gaps.
  for (int i = 0; i < 4; ++i) {
    r.marks.push_back(3 * DIT);
    mark_kinds.push_back(i == 0 ? RING_HELD : RING_UNKEYED);
    r.spaces.push_back(7 * DIT);
    space_kinds.push_back(RING_UNKEYED);
  }
  const KeyingReport k =
      make_keying_report(r.marks, r.spaces, 2 * DIT, 2 * DIT, 13 * DIT / 2, mark_kinds, space_kinds, 10);
  ASSERT_TRUE(k.enough);
  EXPECT_EQ(k.dah.count, 8);
  EXPECT_EQ(k.word_gap.count, 1);
  struct Case {
    int characters;
    const char* first_line;
  };
  for (const Case& c : {Case{0, " Key 8 more characters first: the report needs dits, dahs and gaps."},
                        Case{7, " Key 1 more character first: the report needs dits, dahs and gaps."}}) {
    const KeyingReport few =
        make_keying_report(r.marks, r.spaces, 2 * DIT, 2 * DIT, 13 * DIT / 2, mark_kinds, space_kinds, c.characters);
    EXPECT_FALSE(few.enough);
    EXPECT_EQ(keying_report_lines(few).front(), c.first_line);
  }
  // Nothing keyed at all: the rings as the decoder starts them.
  const std::vector<std::uint32_t> unkeyed(30, 3 * DIT);
  const std::vector<std::uint8_t> none(30, RING_UNKEYED);
  EXPECT_FALSE(make_keying_report(unkeyed, unkeyed, 2 * DIT, 2 * DIT, 13 * DIT / 2, none, none, 0).enough);
}

TEST(KeyingReport, LinesShowYoursBesideStandard) {
  const auto lines = keying_report_lines(report_of(keyed(PARIS_PARIS, 210)));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], " speed         20 wpm");
  EXPECT_EQ(lines[5],
            " letter gap    2.1 dits    \xF1"
            "0.0      3");
  EXPECT_EQ(lines[8], " your letter gaps are short: 2.1 dits");
}

}  // namespace
}  // namespace kesmo
