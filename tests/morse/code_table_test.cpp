/*
 * Checks the Morse table in both directions: from a character to its pattern of dots and dashes,
 * and from a pattern back to a character. A pattern is text that ends with a blank, and
 * parse_pattern turns it into a length and bits that give its place in the index. Several
 * characters share a pattern, so the tests also fix which one wins. The bracket pair is the
 * exception, as decoding it alternates and depends on earlier calls.
 */
#include "morse/code_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kesmo {
namespace {

TEST(CodeTable, PatternsOfCharacters) {
  EXPECT_EQ(pattern_of('A'), ".- ");
  EXPECT_EQ(pattern_of('a'), ".- ");
  EXPECT_EQ(pattern_of('Q'), "--.- ");
  EXPECT_EQ(pattern_of('0'), "----- ");
  EXPECT_EQ(pattern_of(' '), "_ ");
  EXPECT_EQ(pattern_of(','), "--..-- ");
  EXPECT_EQ(pattern_of(20), "---- ");
  EXPECT_EQ(pattern_of(143), ".--.- ");  // Å
  EXPECT_EQ(pattern_of(253), "..--- ");  // ²
  EXPECT_EQ(pattern_of(145), "");        // æ has none
  EXPECT_EQ(pattern_of('+'), "");
  EXPECT_EQ(pattern_of(0), "");
}

TEST(CodeTable, EveryPatternIsWellFormed) {
  // An int, because an 8-bit counter would wrap from 255 to 0 and never end the loop.
  for (int code = 0; code < 256; ++code) {
    const std::string_view p = pattern_of(static_cast<std::uint8_t>(code));
    // The blank has the pattern "_ ", which parse_pattern refuses, so it is left out along with
    // characters that have none.
    if (p.empty() || code == ' ') continue;
    SCOPED_TRACE(code);
    EXPECT_TRUE(parse_pattern(p).valid);
    EXPECT_EQ(p.back(), ' ');
  }
}

TEST(CodeTable, KnownCharacters) {
  const std::string_view known = known_characters();
  // 26 letters, 10 digits and 10 signs make 46, followed by six accented capitals.
  ASSERT_EQ(known.size(), 52u);
  EXPECT_EQ(known.substr(0, 46), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890',.?;:_-/(");
  EXPECT_EQ(known.substr(46), "\x8F\x8E\x90\xA5\x99\x9A");
}

TEST(CodeTable, ParsePattern) {
  struct Case {
    const char* text;
    bool valid;
    int elements;
    // The first element is the highest bit and a dash is 1, so "-.-. " gives 1010. One to six
    // elements must be followed by a blank; text after that blank is ignored.
    std::uint32_t bits;
  };
  const Case cases[] = {
      {".- ", true, 2, 0b01},     {"-.-. ", true, 4, 0b1010}, {"...... ", true, 6, 0},
      {".-", false, 0, 0},        {"", false, 0, 0},          {" ", false, 0, 0},
      {" .-", false, 0, 0},       {"....... ", false, 0, 0},  {".x ", false, 0, 0},
      {"_ ", false, 0, 0},        {"- trailing", true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedPattern p = parse_pattern(c.text);
    EXPECT_EQ(p.valid, c.valid);
    if (c.valid) {
      EXPECT_EQ(p.elements, c.elements);
      EXPECT_EQ(p.bits, c.bits);
    }
  }
}

TEST(CodeTable, IndexLayoutAndPrecedence) {
  // Patterns of n elements start at 2^n - 2, giving 0, 2, 6, 14, 30 and 62, and the bits are
  // added: "---" is 6 + 7 = 13. The last place is 62 + 63 = 125.
  const auto& index = pattern_index();
  EXPECT_EQ(index[0], 'E');
  EXPECT_EQ(index[1], 'T');
  EXPECT_EQ(index[2], 'I');       // ".." beats ï î ì í
  EXPECT_EQ(index[5], 'M');
  EXPECT_EQ(index[6], 'S');
  EXPECT_EQ(index[13], 'O');
  EXPECT_EQ(index[14 + 0b1010], 'C');   // beats c Ç ç ¢
  EXPECT_EQ(index[14 + 0b1111], 20);    // "----"
  EXPECT_EQ(index[30 + 0b00100], 144);  // "..-.." is É
  EXPECT_EQ(index[62 + 0], 0);          // six dots: nothing
  EXPECT_EQ(index[62 + 0b000001], 1);
  EXPECT_EQ(index[62 + 0b111110], 2);
  EXPECT_EQ(index[125], 0);
}

TEST(CodeTable, DecodeSharedPatterns) {
  struct Case {
    const char* pattern;
    std::uint8_t expected;
  };
  // Zero stands both for a malformed pattern, such as one without its blank, and for a valid one
  // that has no character.
  const Case cases[] = {
      {".- ", 'A'},      {".----. ", '\''}, {"-..-. ", '/'},  {"-....- ", '-'}, {"..--.. ", '?'},
      {".-.-.- ", '.'},  {"..-.. ", 144},   {".-.- ", 142},   {".--.- ", 143},  {"---. ", 153},
      {"..-- ", 154},    {"--.-- ", 165},   {"-.-. ", 'C'},   {"-.-- ", 'Y'},   {".. ", 'I'},
      {"---- ", 20},     {".....- ", 1},    {"-----. ", 2},   {"...... ", 0},   {"-.-.-- ", 0},
      {".-", 0},         {"....... ", 0},   {" ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(decode_pattern(c.pattern), c.expected);
  }
}

TEST(CodeTable, BracketsAlternate) {
  // Whatever came before, the shared pattern alternates between the pair.
  const std::uint8_t first = decode_pattern("-.--.- ");
  ASSERT_TRUE(first == '(' || first == ')');
  const std::uint8_t other = first == '(' ? ')' : '(';
  EXPECT_EQ(decode_pattern("-.--.- "), other);
  EXPECT_EQ(decode_pattern("-.--.- "), first);
  EXPECT_EQ(decode_pattern("-.--.- "), other);
  // The pair never gives way to the other characters of the pattern.
  for (int i = 0; i < 6; ++i) {
    // Kept in a variable because a second call would already return the other bracket.
    const std::uint8_t c = decode_pattern("-.--.- ");
    EXPECT_TRUE(c == '(' || c == ')') << int(c);
  }
}

}  // namespace
}  // namespace kesmo
