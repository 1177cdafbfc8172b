/*
 * Checks a printf-like formatter with rules of its own, first through tables of format, arguments
 * and expected text, then through each place it can write to: a string, a bounded buffer, a C
 * stream and the screen. The tables pass ready-made argument lists, and one test confirms that the
 * variadic calls agree with them. Several results differ from the C library on purpose of the
 * rules tested here, above all for precision on numbers, negative widths and missing arguments.
 * The screen tests run on the simulated display and read the written cells back.
 */
#include "screen/format.h"

#include "screen/video.h"
#include "support/sim.h"
#include "support/screen_rows.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kesmo {
namespace {

struct FormatCase {
  const char* format;
  std::vector<FormatArg> args;
  const char* expected;  // "." stands for a blank
};

// Makes padding visible in the expected texts. A real dot in the output looks the same, so a case
// should not rely on telling the two apart.
std::string with_dots(std::string text) {
  for (char& c : text)
    if (c == ' ') c = '.';
  return text;
}

void expect_cases(const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    // The earlier contents show that a call replaces the string and does not append to it.
    std::string out = "old contents";
    string_printf(out, c.format, FormatArgs(c.args));
    EXPECT_EQ(with_dots(out), c.expected) << "format \"" << c.format << "\"";
  }
}

TEST(FormatEngine, DocumentedExamples) {
  expect_cases({
      {"%d", {int16_t{-5}}, "-5"},
      {"%5u", {42}, "...42"},
      {"%-5d", {42}, "42..."},
      {"%02d", {7}, "07"},
      {"%05d", {-42}, "-0042"},
      {"%6d", {-42}, "...-42"},
      {"%4.4d", {12345}, "1234"},
      {"%x, %X", {255, 255}, "ff,.FF"},
      {"%lu", {uint32_t{100000}}, "100000"},
      {"%lx", {uint32_t{74565}}, "12345"},
      {"%5.2s", {"ABCDE"}, "...AB"},
      {"%-*.*s", {7, 7, "ABCDEFGHIJ"}, "ABCDEFG"},
      {"%c", {65}, "A"},
  });
}

// Precision is a maximum length, for numbers as well as texts: 65535 with .3 becomes 655. The sign
// counts too, so -42 with .2 becomes -4. Padding to the width comes after the cut.
TEST(FormatEngine, PrecisionOnlyEverCuts) {
  expect_cases({
      {"%.2d", {12345}, "12"},
      {"%-8.3u", {65535}, "655....."},
      {"%8.3u", {65535}, ".....655"},
      {"%.5d", {42}, "42"},  // never a minimum number of digits
      {"%6.2d", {-42}, "....-4"},
      {"%11.11lu", {uint32_t{4294967295u}}, ".4294967295"},
      {"%11.11lu", {uint32_t{7}}, "..........7"},
      {"%.0s|", {"abc"}, "|"},
      {"%5.s", {"abc"}, "..abc"},  // a dot alone gives no precision
      {"%.3s", {"abcdef"}, "abc"},
  });
}

// The $ and the minus come before the digits, and a forced minus is not doubled on a negative
// number. Under zero fill they use up precision and width first. For %$05.3d with -42, the two
// marks leave one digit of the precision, 4, and three places of the width, 004, which gives
// $-004.
TEST(FormatEngine, DollarAndForcedMinus) {
  expect_cases({
      {"%$d", {-42}, "$-42"},
      {"%$6d", {42}, "...$42"},
      {"%$-6d|", {-42}, "$-42..|"},
      {"%_d", {5}, "-5"},
      {"%_d", {-5}, "-5"},
      {"%_u", {5}, "-5"},
      {"%$_x", {255}, "$-ff"},
      // Zero fill: the marks go first and take their share of the width.
      {"%$05d", {42}, "$0042"},
      {"%$05d", {-42}, "$-042"},
      {"%_05d", {42}, "-0042"},
      {"%$02d", {-1234}, "$-1234"},
      // ...and of the precision; a mark with no room left is dropped.
      {"%05.1d", {-42}, "-0000"},
      {"%05.0d", {-42}, "00000"},
      {"%$05.1d", {-42}, "$0000"},
      {"%$05.3d", {-42}, "$-004"},
      // Left-justified, the marks join the digits and the fill trails.
      {"%-06d|", {-42}, "-42000|"},
  });
}

// Without l only the low 16 bits count: 40000 - 65536 = -25536. With l the low 32 bits count, and
// a narrower argument is widened by its own type, so int16_t -1 stays -1 and uint16_t 65535 stays
// 65535.
TEST(FormatEngine, WidthsOfSixteenAndThirtyTwoBits) {
  expect_cases({
      {"%d", {0}, "0"},
      {"%d", {40000}, "-25536"},  // a 16-bit conversion sees the low half
      {"%d", {int16_t{-32768}}, "-32768"},
      {"%u", {-1}, "65535"},
      {"%x", {-1}, "ffff"},
      {"%o", {8}, "10"},
      {"%X", {0xABCD}, "ABCD"},
      {"%lx", {-1}, "ffffffff"},
      {"%ld", {int16_t{-1}}, "-1"},
      {"%lu", {uint16_t{65535}}, "65535"},
      {"%ld", {INT32_MIN}, "-2147483648"},
      {"%lo", {uint32_t{0xFFFFFFFF}}, "37777777777"},
      {"%lX", {uint32_t{0xDEADBEEF}}, "DEADBEEF"},
      {"%ld", {int64_t{0x100000005}}, "5"},
      // l before anything else works as ld and the letter is plain text.
      {"%ls", {70000}, "70000s"},
      {"%l%|", {-3}, "-3%|"},
      {"%l", {7}, "7"},
  });
}

// A zero character writes nothing but is still padded to its width, and a null text counts as
// empty. A negative width from an argument is ignored, whereas C would left-justify.
TEST(FormatEngine, CharactersAndTexts) {
  expect_cases({
      {"%c%c", {'o', 'k'}, "ok"},
      {"[%c]", {0}, "[]"},
      {"[%3c]", {0}, "[...]"},
      {"%c", {0x141}, "A"},
      {"%-3c|", {'x'}, "x..|"},
      {"%03c", {'x'}, "00x"},
      {"%c", {static_cast<char>(0x8E)}, "\x8E"},
      {"[%s]", {nullptr}, "[]"},
      {"[%4s]", {static_cast<const char*>(nullptr)}, "[....]"},
      {"%s-%s", {std::string("one"), std::string_view("twothree", 3)}, "one-two"},
      {"%*s|", {4, "ab"}, "..ab|"},
      {"%*d|", {-3, 5}, "5|"},              // a negative width is none
      {"%.*s|", {-1, "abc"}, "abc|"},       // a negative precision no limit
      {"%*.*s|", {5, 2, "abc"}, "...ab|"},
  });
}

// An unknown letter is written as itself, and a format that ends inside a conversion adds nothing
// more.
TEST(FormatEngine, PercentAndUnknownLetters) {
  expect_cases({
      {"100%%", {}, "100%"},
      {"%%d", {5}, "%d"},
      {"%q%!", {}, "q!"},
      {"%5%", {}, "%"},
      {"abc%", {}, "abc"},
      {"abc%-5", {}, "abc"},
      {"plain text", {}, "plain.text"},
      {"", {}, ""},
  });
}

// Output ends at the first conversion that cannot be served, and even plain text or %% after it is
// dropped. The letter z uses up one argument without writing: with the single argument 1, %z%d has
// nothing left for %d.
TEST(FormatEngine, StopsAtFirstConversionWithoutArgument) {
  expect_cases({
      {"a=%d b=%d c", {1}, "a=1.b="},
      {"%s and more", {}, ""},
      {"x%*d", {}, "x"},
      {"x%*dy", {5}, "x"},  // the width was there, the number not
      {"%z%d", {1}, ""},
      {"%z[%d]", {1, 2}, "[2]"},
      {"%d %%", {}, ""},
      // The wrong kind of argument counts as none.
      {"n=%d!", {"text"}, "n="},
      {"s=%s!", {5}, "s="},
      {"%c!", {"t"}, ""},
      {"w=%*s!", {"x", "y"}, "w="},
  });
  std::string out = "old";
  // A null format still empties the string.
  string_printf(out, nullptr);
  EXPECT_EQ(out, "");
}

TEST(FormatEngine, VariadicCallsMatchTheArgumentList) {
  std::string out;
  string_printf(out, "%s %d wpm, %lu units", "speed", 20, uint32_t{123456});
  EXPECT_EQ(out, "speed 20 wpm, 123456 units");
  string_printf(out, "no arguments: %d");
  EXPECT_EQ(out, "no arguments: ");
  enum class Colour : uint8_t { red = 4 };
  string_printf(out, "%d", Colour::red);
  EXPECT_EQ(out, "4");
  // The buffer may be an argument of its own call.
  out = "abc";
  string_printf(out, "%s%s", out, out);
  EXPECT_EQ(out, "abcabc");
}

TEST(StringSink, BoundedBufferStaysTerminated) {
  char line[6];
  // Filling with Z first means that the terminator must come from the call itself.
  std::memset(line, 'Z', sizeof line);
  string_printf(line, "%s", "abcdefgh");
  EXPECT_STREQ(line, "abcde");
  string_printf(line, "%d", 7);
  EXPECT_STREQ(line, "7");
  string_printf(line, "");
  EXPECT_STREQ(line, "");

  char big[8];
  std::memset(big, 'X', sizeof big);
  // Only four of the eight bytes are offered. The full text is three blanks and 12, so the blanks
  // and the terminator use up the space and the last four bytes must stay X.
  string_printf(std::span<char>(big, 4), "%5d", 12);
  EXPECT_STREQ(big, "   ") << "cut to fit";
  EXPECT_EQ(std::string(big + 4, 4), "XXXX");

  char untouched = 'U';
  // With no room at all, not even a terminator may be written.
  string_printf(std::span<char>(&untouched, 0), "%d", 1);
  EXPECT_EQ(untouched, 'U');
}

TEST(StringSink, UnterminatedTextReadOnlyToPrecision) {
  // Has no terminating zero, so a precision of 4 must stop the reading at the end of the array.
  const char raw[4] = {'a', 'b', 'c', 'd'};
  std::string out;
  string_printf(out, "%.4s|%-6.2s|", raw, raw);
  EXPECT_EQ(with_dots(out), "abcd|ab....|");
}

TEST(StreamSink, WritesToTheStream) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  stream_printf(file, "%05d|%s|%c\r\n", -42, "ok", 0x1A);
  // The text argument is missing, so the call writes the 1 and stops.
  stream_printf(file, "%d%s", 1);
  // C requires a repositioning between writing to a stream and reading from it.
  std::rewind(file);
  char read[32] = {};
  const std::size_t n = std::fread(read, 1, sizeof read - 1, file);
  std::fclose(file);
  EXPECT_EQ(std::string(read, n), "-0042|ok|\x1A\r\n1");
}

class ScreenSink : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init();
    clear_screen();
  }
  void TearDown() override { test::sim().reset(); }

  // The characters of one row from a column, as written into the buffer.
  static std::string row_text(int column, int row, int length) {
    // The helper takes an inclusive last column, hence the - 1.
    return test::buffer_row(row, column, column + length - 1);
  }
};

TEST_F(ScreenSink, WritesAtTheWritePositionInTheCurrentItem) {
  set_colour_item(5);
  // Four columns are left in the row, so "wpm=" fills 76 to 79 and "025!" continues in columns 0
  // to 3 of the next one.
  set_position(76, 3);
  screen_printf("%s=%03d!", "wpm", 25);  // runs on into the next row
  int column, row;
  get_position(column, row);
  EXPECT_EQ(column, 4);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(row_text(76, 3, 4), "wpm=");
  EXPECT_EQ(row_text(0, 4, 5), "025! ");
  set_position(0, 4);
  EXPECT_EQ(read_item_cell(), 0x0500 | '0');
}

TEST_F(ScreenSink, HighCodesAndAMissingArgument) {
  set_position(0, 0);
  // Codes above 0x7F arrive once as an int and once as a char, which may be negative; both must
  // end up as the same single byte in the cell.
  screen_printf("%c%c|%d|", 0x8E, static_cast<char>(0xDB), 1);
  screen_printf("x%sy", 1);  // the wrong kind: only the x
  EXPECT_EQ(row_text(0, 0, 8), "\x8E\xDB|1|x  ");
}

TEST_F(ScreenSink, NullStreamAndScreenStreamMeanTheScreen) {
  set_position(10, 7);
  stream_printf(nullptr, "%-4s|", "ab");
  stream_printf(SCREEN_STREAM, "%X", 0xBEEF);
  EXPECT_EQ(row_text(10, 7, 10), "ab  |BEEF ");
  // Printing fills the screen buffer; the display is checked after this copies it over. The first
  // text takes columns 10 to 14, so the B stands in 15.
  refresh_screen();
  EXPECT_EQ(test::sim().char_at(15, 7), 'B');
}

}  // namespace
}  // namespace kesmo
