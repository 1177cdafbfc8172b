/*
 * Checks the call table, the call generator built on it and the test for plausible calls. The
 * table comes in two halves, series of prefixes held by administrations and shapes of calls for
 * the prefixes in use, and the tests hold one against the other. Generated calls are then taken
 * apart again: the portable ending or front comes off first, and what remains must fit a shape of
 * the table. The tests read one shared built-in table, while each generator is made afresh from a
 * fixed seed, so a failure repeats.
 */
#include "drills/callsigns.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "drills/call_table.h"

namespace kesmo {
namespace {

const CallTable& table() { return built_in_call_table(); }

// The entry of the shapes whose prefix begins the home call and is followed
// by what one of its shapes makes; null when none fits.
const CallShape* shape_of(const std::string& call, std::string& prefix) {
  // The first fit in table order wins, and a prefix that matches without a fitting shape does not
  // end the search. With prefix DL and shape #LLL, DL1ABC leaves 1ABC, which fits. The result
  // points into the built-in table, and `prefix` is left untouched when nothing fits.
  for (const CallShape& s : table().shapes)
    for (const std::string& p : s.prefixes) {
      if (call.compare(0, p.size(), p) != 0) continue;
      const std::string rest = call.substr(p.size());
      for (const std::string& shape : s.shapes) {
        // Equal lengths are required before the characters are compared, since the loop reads
        // `rest` at each index of the shape.
        if (shape.size() != rest.size()) continue;
        bool fits = true;
        for (std::size_t i = 0; i < shape.size(); ++i) {
          const char c = rest[i];
          // # takes one digit, L one capital letter, and another character only itself.
          if (shape[i] == '#')
            fits = fits && c >= '0' && c <= '9';
          else if (shape[i] == 'L')
            fits = fits && c >= 'A' && c <= 'Z';
          else
            fits = fits && c == shape[i];
        }
        if (fits) {
          prefix = p;
          return &s;
        }
      }
    }
  return nullptr;
}

TEST(CallTable, TheBuiltInTablesReadWhole) {
  // The series count is exact, so a row added to or dropped from the series must change it here
  // too; the shapes only have a lower bound.
  EXPECT_EQ(table().series.size(), 308u);
  EXPECT_GE(table().shapes.size(), 100u);
  // A few rows of the allocation, as the Radio Regulations have them.
  const struct {
    const char* prefix;
    const char* administration;
  } cases[] = {{"K", "United States of America"}, {"DL", "Germany"},  {"Y2", "Germany"},   {"2E", "United Kingdom"},
               {"EA", "Spain"},                   {"9A", "Croatia"},  {"4X", "Israel"},    {"3DA", "Eswatini"},
               {"3DN", "Fiji"},                   {"SSM", "Egypt"},   {"SSN", "Sudan"},    {"VR", "China, Hong Kong"},
               {"JA", "Japan"},                   {"7K", "Japan"},    {"ZS", "South Africa"}};
  for (const auto& c : cases)
    EXPECT_EQ(administration_of_prefix(table().series, c.prefix), c.administration) << c.prefix;
  // A letter held by several administrations, and two characters split
  // between two of them, belong to none.
  for (const char* prefix : {"A", "D", "3D", "SS", "", "QQQQ", "d"})
    EXPECT_EQ(administration_of_prefix(table().series, prefix), "") << prefix;
}

// The names are compared as text, so an administration must be spelled alike in both halves of the
// table.
TEST(CallTable, EveryPrefixOfTheShapesLiesInItsAdministrationsSeries) {
  for (const CallShape& s : table().shapes)
    for (const std::string& p : s.prefixes)
      EXPECT_EQ(administration_of_prefix(table().series, p), s.administration) << p;
}

TEST(CallTable, MalformedLinesAreRefusedWithTheirNumber) {
  const struct {
    const char* text;
    int line;
  } series_cases[] = {{"; only a comment\n", 1}, {"AAA ALZ\n", 1}, {"AAA ALZ USA\nALZ AAA backwards\n", 2},
                      {"AAA AL USA\n", 1},       {"A-A ALZ USA\n", 1}};
  for (const auto& c : series_cases) {
    std::vector<CallSeries> out;
    int bad = 0;
    EXPECT_FALSE(parse_call_series(c.text, out, bad)) << c.text;
    EXPECT_EQ(bad, c.line) << c.text;
  }
  const struct {
    const char* text;
    int line;
  } shape_cases[] = {{"DL | #LL | 3\n", 1},          {"DL | #LL | x | Germany\n", 1}, {"DL | LL | 3 | Germany\n", 1},
                     {"D-L | #LL | 3 | Germany\n", 1}, {"DL | #LL | 0 | Germany\n", 1}, {"\nDL | #L | 1 | G\n | | |\n", 3}};
  for (const auto& c : shape_cases) {
    std::vector<CallShape> out;
    int bad = 0;
    EXPECT_FALSE(parse_call_shapes(c.text, out, bad)) << c.text;
    EXPECT_EQ(bad, c.line) << c.text;
  }
}

// Thousands of calls: each home call is a prefix of the table and one of
// its country's shapes, each portable form is one of the four, and the
// forms and many countries all come up.
TEST(CallGenerator, CallsHaveTheShapesOfTheirCountries) {
  CallGenerator generator(table(), 12345);
  std::map<std::string, int> forms;
  std::set<std::string> administrations;
  for (int i = 0; i < 5000; ++i) {
    std::string call = generator.next();
    ASSERT_TRUE(plausible_call(call)) << call;
    std::string form = "plain";
    // At most one ending matches: /QRP ends in RP, so the check for /P passes it by. The size
    // check keeps the subtraction from going below zero.
    for (const char* suffix : {"/P", "/M", "/QRP"}) {
      const std::string s = suffix;
      if (call.size() > s.size() && call.compare(call.size() - s.size(), s.size(), s) == 0) {
        form = s;
        call.resize(call.size() - s.size());
      }
    }
    // A slash still there after the ending is gone sets off a front. EA8/DL1ABC gives the front
    // EA8; without its digit, EA must belong to an administration, and DL1ABC goes on to the shape
    // check.
    if (const std::size_t slash = call.find('/'); slash != std::string::npos) {
      const std::string front = call.substr(0, slash);
      ASSERT_GE(front.size(), 2u) << front;
      ASSERT_TRUE(front.back() >= '0' && front.back() <= '9') << front;
      EXPECT_NE(administration_of_prefix(table().series, front.substr(0, front.size() - 1)), "") << front;
      call = call.substr(slash + 1);
      form = "abroad";
    }
    std::string prefix;
    const CallShape* shape = shape_of(call, prefix);
    ASSERT_NE(shape, nullptr) << call;
    administrations.insert(administration_of_prefix(table().series, prefix));
    ++forms[form];
  }
  // The size is checked before the lookups below, because looking up a missing form in the map
  // would add it.
  EXPECT_EQ(forms.size(), 5u);
  EXPECT_GT(forms["plain"], 4000);
  EXPECT_GT(forms["/P"], 150);
  EXPECT_GT(forms["/QRP"], 40);
  EXPECT_GT(forms["abroad"], 150);
  EXPECT_GT(administrations.size(), 80u);
}

TEST(CallGenerator, OneSeedMakesOneRun) {
  CallGenerator a(table(), 7), b(table(), 7), c(table(), 8);
  std::string run_a, run_b, run_c;
  // The generators take turns, so equal runs from `a` and `b` also show that neither disturbs the
  // other.
  for (int i = 0; i < 50; ++i) {
    run_a += a.next() + " ";
    run_b += b.next() + " ";
    run_c += c.next() + " ";
  }
  EXPECT_EQ(run_a, run_b);
  EXPECT_NE(run_a, run_c);
}

TEST(CallGenerator, PlausibleCallsOfAStationList) {
  for (const char* call : {"DL1ABC", "EA8/DL1ABC", "K1A", "W1AW/QRP", "3DA0AB", "VP2E/K1ABC/P"})
    EXPECT_TRUE(plausible_call(call)) << call;
  // Three characters are enough for K1A, but ABC lacks a digit and 123 a letter. Lower case is
  // refused here, so callers must raise the case first.
  for (const char* call : {"", "AB", "ABC", "123", "/DL1ABC", "DL1ABC/", "DL//1A", "dl1abc", "DL1 ABC",
                           "DL1ABCDEFGHIJKL"})
    EXPECT_FALSE(plausible_call(call)) << call;
}

}  // namespace
}  // namespace kesmo
