#include "screen/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kesmo {
namespace {

TEST(CaseFolding, OnlyAsciiLettersFold) {
  EXPECT_EQ(to_upper('a'), 'A');
  EXPECT_EQ(to_upper('z'), 'Z');
  EXPECT_EQ(to_lower('A'), 'a');
  EXPECT_EQ(to_lower('Z'), 'z');
  // Neighbours of the letter ranges and code page 437 letters stay.
  for (uint16_t ch : {'@', '[', '`', '{', '1', ' '}) {
    EXPECT_EQ(to_upper(ch), ch) << ch;
    EXPECT_EQ(to_lower(ch), ch) << ch;
  }
  EXPECT_EQ(to_lower(142), 142);  // Ä
  EXPECT_EQ(to_upper(132), 132);  // ä
  EXPECT_EQ(to_upper(0x161), 0x161);  // not a letter once the high byte is set
}

TEST(CharacterTests, DigitsAndRanges) {
  EXPECT_TRUE(is_digit('0'));
  EXPECT_TRUE(is_digit('9'));
  EXPECT_FALSE(is_digit('/'));
  EXPECT_FALSE(is_digit(':'));
  EXPECT_FALSE(is_digit('0' + 256));

  EXPECT_FALSE(in_range(-1, 0, 50));
  EXPECT_TRUE(in_range(0, 0, 50));
  EXPECT_TRUE(in_range(50, 0, 50));
  EXPECT_FALSE(in_range(51, 0, 50));
  EXPECT_TRUE(in_range(-5, -10, -1));
  EXPECT_FALSE(in_range(3, 5, 1));  // empty range

  EXPECT_EQ(max_of(-3, 2), 2);
  EXPECT_EQ(min_of(-3, 2), -3);
  EXPECT_EQ(max_of(-32768, 32767), 32767);
}

TEST(IndexOf, FindsFirstOccurrenceByLowByte) {
  EXPECT_EQ(index_of("slqcw", 'q'), 2);
  EXPECT_EQ(index_of("slqcw", 's'), 0);
  EXPECT_EQ(index_of("slqcw", 'x'), -1);
  EXPECT_EQ(index_of("abab", 'b'), 1);
  EXPECT_EQ(index_of("slqcw", 0), -1);
  EXPECT_EQ(index_of("slqcw", 0x100 + 'c'), 3);
  EXPECT_EQ(index_of("\x8E!", 0x8E), 0);  // high codes match as bytes
  EXPECT_EQ(index_of("", 'a'), -1);
  EXPECT_EQ(index_of(nullptr, 'a'), -1);
}

TEST(CompareNocase, FoldsAsciiOnly) {
  EXPECT_EQ(compare_nocase("Hello", "hELLO"), 0);
  EXPECT_EQ(compare_nocase("", ""), 0);
  EXPECT_LT(compare_nocase("abc", "abd"), 0);
  EXPECT_EQ(compare_nocase("abd", "ABC"), 'd' - 'c');
  EXPECT_EQ(compare_nocase("ab", "abc"), -'c');   // a ends first
  EXPECT_EQ(compare_nocase("abc", "ab"), 'c');    // b ends first
  // Bytes are unsigned: a high code sorts after every ASCII letter.
  EXPECT_EQ(compare_nocase("\x8E", "a"), 142 - 'a');
  EXPECT_NE(compare_nocase("\x8E", "\x84"), 0);  // Ä and ä are not folded
}

TEST(PrefixNocase, PrefixOrDifference) {
  for (const char* text : {"cm", "CM", "cmd", "Cmx file", "CMYK"})
    EXPECT_EQ(prefix_nocase("cm", text), 0) << text;
  EXPECT_EQ(prefix_nocase("", "anything"), 0);
  EXPECT_EQ(prefix_nocase("", ""), 0);
  EXPECT_NE(prefix_nocase("cmd", "cm"), 0);  // longer than the text
  EXPECT_EQ(prefix_nocase("cmd", "cm"), 'd');
  EXPECT_EQ(prefix_nocase("cx", "cmd"), 'x' - 'm');
  EXPECT_NE(prefix_nocase("cm", ""), 0);
}

TEST(Trim, StripsBothEndsInPlace) {
  struct Case {
    const char* input;
    const char* output;
    bool kept;
  };
  const Case cases[] = {
      {"  word  ", "word", true},
      {"a b  c", "a b  c", true},  // inner blanks stay
      {"\t\r\nx\r\n", "x", true},
      {"     ", "", false},
      {"", "", false},
      {"~!", "~!", true},  // both ends of the kept range
      {"\x7F" "a" "\x7F", "a", true},
      // Codes of 128 and above are white space here: a trailing Ü goes.
      {"Gr\x9A\x9A", "Gr", true},
      {"\x9A" "abc", "abc", true},
      {"\xFF\x80 ", "", false},
      {"\x9A" "a\x81" "b\x9A", "a\x81" "b", true},  // inside, high codes stay
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::strcpy(buffer, c.input);
    EXPECT_EQ(trim(buffer), c.kept) << c.input;
    EXPECT_STREQ(buffer, c.output) << c.input;
  }
  EXPECT_FALSE(trim(nullptr));
}

TEST(BitValue, PowersOfTwoModulo32) {
  EXPECT_EQ(bit_value(0), 1u);
  EXPECT_EQ(bit_value(1), 2u);
  EXPECT_EQ(bit_value(15), 0x8000u);
  EXPECT_EQ(bit_value(16), 0x10000u);
  EXPECT_EQ(bit_value(31), 0x80000000u);
  EXPECT_EQ(bit_value(32), 1u);
  EXPECT_EQ(bit_value(37), 32u);
  EXPECT_EQ(bit_value(0xFFFF), 0x80000000u);
}

}  // namespace
}  // namespace kesmo
