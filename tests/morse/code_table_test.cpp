#include "morse/code_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kesmo {
namespace {

// The classic table, exactly as Kesmo always had it.
class CodeTable : public ::testing::Test {
 protected:
  void SetUp() override { set_code_table_choice(CODE_TABLE_CLASSIC); }
  void TearDown() override { set_code_table_choice(CODE_TABLE_ITU); }
};

TEST_F(CodeTable, PatternsOfCharacters) {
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

TEST_F(CodeTable, EveryPatternIsWellFormed) {
  for (int code = 0; code < 256; ++code) {
    const std::string_view p = pattern_of(static_cast<std::uint8_t>(code));
    if (p.empty() || code == ' ') continue;
    SCOPED_TRACE(code);
    EXPECT_TRUE(parse_pattern(p).valid);
    EXPECT_EQ(p.back(), ' ');
  }
}

TEST_F(CodeTable, KnownCharacters) {
  const std::string_view known = known_characters();
  ASSERT_EQ(known.size(), 52u);
  EXPECT_EQ(known.substr(0, 46), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890',.?;:_-/(");
  EXPECT_EQ(known.substr(46), "\x8F\x8E\x90\xA5\x99\x9A");
}

TEST_F(CodeTable, ParsePattern) {
  struct Case {
    const char* text;
    bool valid;
    int elements;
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

TEST_F(CodeTable, IndexLayoutAndPrecedence) {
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

TEST_F(CodeTable, DecodeSharedPatterns) {
  struct Case {
    const char* pattern;
    std::uint8_t expected;
  };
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

TEST_F(CodeTable, BracketsAlternate) {
  // Whatever came before, the shared pattern alternates between the pair.
  const std::uint8_t first = decode_pattern("-.--.- ");
  ASSERT_TRUE(first == '(' || first == ')');
  const std::uint8_t other = first == '(' ? ')' : '(';
  EXPECT_EQ(decode_pattern("-.--.- "), other);
  EXPECT_EQ(decode_pattern("-.--.- "), first);
  EXPECT_EQ(decode_pattern("-.--.- "), other);
  // The pair never gives way to the other characters of the pattern.
  for (int i = 0; i < 6; ++i) {
    const std::uint8_t c = decode_pattern("-.--.- ");
    EXPECT_TRUE(c == '(' || c == ')') << int(c);
  }
}

// Every character with a pattern reads back as a character of that
// pattern (itself, or the one preferred), and every entry of the index
// sounds as its place says, in both tables.
TEST(CodeTables, EveryPatternRoundTrips) {
  for (const char table : {CODE_TABLE_ITU, CODE_TABLE_CLASSIC}) {
    set_code_table_choice(table);
    SCOPED_TRACE(table);
    for (int code = 0; code < 256; ++code) {
      const std::string_view p = pattern_of(static_cast<std::uint8_t>(code));
      if (p.empty() || code == ' ') continue;
      SCOPED_TRACE(code);
      ASSERT_TRUE(parse_pattern(p).valid);
      const std::uint8_t read = decode_pattern(p);
      ASSERT_NE(read, 0);
      EXPECT_EQ(sound_of(read), p);
    }
    for (const char c : known_characters()) {
      const auto code = static_cast<std::uint8_t>(c);
      const std::uint8_t read = decode_pattern(pattern_of(code));
      // A known character reads as itself unless a prosign or the other
      // bracket of its pair has the pattern.
      if (read != code) EXPECT_TRUE(!prosign_name(read).empty() || c == '(' || c == ')') << c;
    }
    const auto& index = pattern_index();
    for (int n = 1; n <= 6; ++n)
      for (int bits = 0; bits < (1 << n); ++bits) {
        const std::uint8_t c = index[(1 << n) - 2 + bits];
        if (c == 0) continue;
        const ParsedPattern p = parse_pattern(sound_of(c));
        EXPECT_TRUE(p.valid && p.elements == n && static_cast<int>(p.bits) == bits) << int(c);
      }
  }
  set_code_table_choice(CODE_TABLE_ITU);
}

TEST(CodeTables, ItuIsTheDefault) {
  EXPECT_EQ(code_table_choice(), CODE_TABLE_ITU);
  set_code_table_choice('x');  // no table: nothing changes
  EXPECT_EQ(code_table_choice(), CODE_TABLE_ITU);
}

// What the ITU table sends, and what the classic sent instead.
TEST(CodeTables, ItuPatternsAndTheClassicOnes) {
  struct Case {
    std::uint8_t c;
    const char* itu;
    const char* classic;
  };
  const Case cases[] = {
      {'@', ".--.-. ", ".-.-. "},
      {'+', ".-.-. ", ""},
      {'=', "-...- ", "-...- "},
      {'(', "-.--. ", "-.--.- "},
      {')', "-.--.- ", "-.--.- "},
      {'"', ".-..-. ", ".----. "},
      {'\'', ".----. ", ".----. "},
      {'/', "-..-. ", "-..-. "},
      {':', "---... ", "---... "},
      {'-', "-....- ", "-....- "},
      {'&', ".-... ", ""},
      {'!', "-.-.-- ", ".-... "},
      {';', "-.-.-. ", "-.-.-. "},
      {'_', "..--.- ", "..--.- "},
      {'$', "", "...-.- "},
      {'#', "", "-.--. "},
      {'<', "", "-.--.- "},
      {'[', "", "-.--.- "},
      {'\\', "", "-..-. "},
      {'`', "", ".----. "},
      {'~', "", "-....- "},
      {128, "-.-.. ", "-.-. "},
      {135, "-.-.. ", "-.-. "},
      {144, "..-.. ", "..-.. "},
      {154, "..-- ", "..-- "},
      {139, "", ".. "},
      {20, "", "---- "},
      {1, "", ".....- "},
      {168, "", "..--.. "},
      {'x', "-..- ", "-..- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.c));
    set_code_table_choice(CODE_TABLE_ITU);
    EXPECT_EQ(pattern_of(c.c), c.itu);
    set_code_table_choice(CODE_TABLE_CLASSIC);
    EXPECT_EQ(pattern_of(c.c), c.classic);
  }
  set_code_table_choice(CODE_TABLE_ITU);
}

// A prosign that a character shares reads as that character; one with no
// character of its own as its internal code, written by name.
TEST(CodeTables, ItuProsignsReadAndAreNamed) {
  struct Case {
    const char* pattern;
    const char* written;
  };
  const Case cases[] = {
      {".-.-. ", "+"},     {"-...- ", "="},    {"-.--. ", "("},    {"-.--.- ", ")"},
      {"...-.- ", "<SK>"}, {".-... ", "<AS>"}, {"...-. ", "<SN>"}, {".--.-. ", "@"},
      {".-..-. ", "\""},   {"-.-.. ", "\x80"}, {"-.-.-- ", "!"},   {"---- ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::uint8_t read = decode_pattern(c.pattern);
    EXPECT_EQ(read == 0 ? std::string() : written_form(read), c.written);
  }
  // Brackets no longer alternate: each has its own pattern.
  EXPECT_EQ(decode_pattern("-.--.- "), ')');
  EXPECT_EQ(decode_pattern("-.--.- "), ')');
  ASSERT_EQ(prosigns().size(), 6u);
  for (const Prosign& p : prosigns()) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(sound_of(p.code), p.pattern);
    EXPECT_EQ(decode_pattern(p.pattern), p.code);
  }
  set_code_table_choice(CODE_TABLE_CLASSIC);
  EXPECT_TRUE(prosigns().empty());
  EXPECT_EQ(decode_pattern("...-.- "), '$');
  EXPECT_EQ(prosign_name(0x10), "<SK>");  // counts kept under ITU still read by name
  set_code_table_choice(CODE_TABLE_ITU);
}

TEST(CodeTables, KnownCharactersOfItu) {
  EXPECT_EQ(known_characters(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890.,:?'-/()\"=+@!&;_\x8F\x8E\x90\xA5\x99\x9A\x80");
}

// Answers of the same pattern are the same answer; the blank and keys
// without a pattern only match themselves.
TEST(CodeTables, SameAnswer) {
  struct Case {
    char table;
    int expected, given;
    bool same;
  };
  const Case cases[] = {
      {CODE_TABLE_ITU, 'a', 'A', true},      {CODE_TABLE_ITU, '=', '=', true},
      {CODE_TABLE_ITU, '&', 0x11, true},     {CODE_TABLE_ITU, '+', '@', false},
      {CODE_TABLE_ITU, '(', ')', false},     {CODE_TABLE_ITU, 128, 135, true},
      {CODE_TABLE_ITU, 'C', 128, false},     {CODE_TABLE_ITU, 'E', 0x10, false},
      {CODE_TABLE_ITU, '#', '$', false},     {CODE_TABLE_ITU, ' ', ' ', true},
      {CODE_TABLE_ITU, ' ', 'E', false},     {CODE_TABLE_ITU, 'A', 0x1041, false},
      {CODE_TABLE_CLASSIC, '"', '\'', true}, {CODE_TABLE_CLASSIC, '(', ')', true},
      {CODE_TABLE_CLASSIC, 128, 'C', true},  {CODE_TABLE_CLASSIC, '@', '+', false},
      {CODE_TABLE_CLASSIC, 144, 130, true},  {CODE_TABLE_CLASSIC, 'E', 'I', false},
  };
  for (const Case& c : cases) {
    set_code_table_choice(c.table);
    EXPECT_EQ(same_answer(c.expected, c.given), c.same) << c.table << " " << c.expected << " " << c.given;
  }
  set_code_table_choice(CODE_TABLE_ITU);
}

}  // namespace
}  // namespace kesmo
