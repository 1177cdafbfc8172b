#include "qso/heard_text.h"

#include <gtest/gtest.h>

namespace kesmo {
namespace {

TEST(HeardText, CallsignShapesAreTold) {
  const struct {
    const char* text;
    bool call;
  } cases[] = {
      {"W1AW", true},    {"DL2ABC", true}, {"9A1A", true},   {"2E0ABC", true}, {"VK2/DL2ABC", true},
      {"W1AW/P", true},  {"A71AB", true},  {"K1A", true},    {"5NN", false},   {"599", false},
      {"TU", false},     {"73", false},    {"W1", false},    {"ABCDEF", false}, {"W1AW/", false},
      {"W1A*W", false},  {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(callsign_shape(c.text), c.call) << c.text;
}

// How a station reads its own call in what the learner keyed.
TEST(HeardText, TheToleranceTableForAStationsCall) {
  const struct {
    const char* word;
    CallCopy copy;
  } cases[] = {
      {"DL2ABC", CallCopy::Right},
      {"DL2A*C", CallCopy::Garbled},   // one unreadable character: good enough
      {"D*2A*C", CallCopy::Wrong},     // two are too many to be sure, but close
      {"DL2ABD", CallCopy::Wrong},     // a wrong character: corrected
      {"DL2AB", CallCopy::Wrong},      // one left out
      {"DL2?", CallCopy::Asked},       // a part and a question
      {"ABC?", CallCopy::Asked},
      {"XY?", CallCopy::Missing},      // a part that is not its call
      {"W1AW", CallCopy::Missing},
      {"DL", CallCopy::Missing},
  };
  for (const auto& c : cases) EXPECT_EQ(read_call_word(c.word, "DL2ABC"), c.copy) << c.word;
  // A short call takes one slip, not two.
  EXPECT_EQ(read_call_word("W1AX", "W1AW"), CallCopy::Wrong);
  EXPECT_EQ(read_call_word("W2AX", "W1AW"), CallCopy::Missing);
  // The best copy among the words counts.
  EXPECT_EQ(read_call(words_of("dl2abd de w1aw dl2abc"), "DL2ABC"), CallCopy::Right);
}

TEST(HeardText, FieldsAreReadAfterTheirKeywords) {
  const auto words = words_of("DL2ABC DE W1AW UR RST IS 5NN 5NN NAME HR JOHN QTH BOSTON K");
  const HeardField report = heard_report(words);
  EXPECT_TRUE(report.readable);
  EXPECT_EQ(report.value, "599");
  EXPECT_EQ(heard_after(words, "NAME").value, "JOHN");
  EXPECT_EQ(heard_after(words, "QTH").value, "BOSTON");
  // A garbled value is keyed but not readable; a garbled keyword still counts.
  const HeardField name = heard_after(words_of("N*ME J*HN"), "NAME");
  EXPECT_TRUE(name.keyed);
  EXPECT_FALSE(name.readable);
  EXPECT_FALSE(heard_report(words_of("RST 5*9")).readable);
  EXPECT_TRUE(heard_report(words_of("RST 5*9")).keyed);
  // A bare report without its keyword.
  EXPECT_EQ(heard_report(words_of("TNX 579 579")).value, "579");
  EXPECT_FALSE(heard_report(words_of("TNX 73")).readable);
}

// A learner's short word gaps run words together; an operator still
// hears the call, the keyword and the report apart.
TEST(HeardText, WordsRunTogetherArePartedAsAnOperatorHearsThem) {
  const struct {
    const char* keyed;
    const char* heard;
  } cases[] = {
      {"DL2ABCDE W1AW", "DL2ABC DE W1AW"},
      {"DEW1AW RST579 NAMEJOHN", "DE W1AW RST 579 NAME JOHN"},
      {"G6U5NN112", "G6U 5NN 112"},
      {"I0A5NN 104", "I0A 5NN 104"},
      {"DE1ABC", "DE1ABC"},  // a German call, not DE and a word
      {"QTHBOSTONK", "QTH BOSTONK"},
      // Letters far apart, as Farnsworth gaps read without the setting.
      {"C Q C Q D E W1 AW W1AW K", "CQ CQ DE W1AW W1AW K"},
      {"D L 2 A B C D E W 1 A W K", "DL2ABC DE W1AW K"},
      {"TU E E", "TU EE"},
  };
  for (const auto& c : cases) {
    std::string heard;
    for (const std::string& w : parted_words(c.keyed, {"DL2ABC", "W1AW", "G6U", "I0A"})) heard += (heard.empty() ? "" : " ") + w;
    EXPECT_EQ(heard, c.heard) << c.keyed;
  }
}

TEST(HeardText, CutNumbersReadAsDigits) {
  EXPECT_EQ(report_digits("5NN"), "599");
  EXPECT_EQ(report_digits("ENN"), "599");
  EXPECT_EQ(report_digits("609"), "");
  EXPECT_EQ(serial_number("T1"), 1);
  EXPECT_EQ(serial_number("0A3"), 13);
  EXPECT_EQ(serial_number("1O4"), 104);
  EXPECT_EQ(serial_number("12X"), -1);
}

TEST(HeardText, TheCallAfterDeIsTheCallers) {
  EXPECT_EQ(heard_call(words_of("CQ CQ DE W1AW W1AW K")), "W1AW");
  EXPECT_EQ(heard_call(words_of("DL2ABC DE W1AW K"), "DL2ABC"), "W1AW");
  EXPECT_EQ(heard_call(words_of("DL2ABC W1AW"), "DL2ABC"), "W1AW");
  EXPECT_EQ(heard_call(words_of("CQ CQ DE W1*W K")), "");
}

}  // namespace
}  // namespace kesmo
