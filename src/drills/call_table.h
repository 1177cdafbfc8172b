// The facts callsigns are made of: the ITU allocation of international call
// sign series (who may issue calls beginning with which characters) and how
// each country's amateurs form their calls from a prefix, a digit and a
// suffix. Both are plain text, read here; the built-in ones come from
// data/drills/.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kesmo {

// One line of the allocation: the series from `first` to `last` (three
// characters each, letters and digits, in the table's order: A-Z, then 0-9).
struct CallSeries {
  std::string first;
  std::string last;
  std::string administration;
};

// One line of the shapes: prefixes in use, what may follow a prefix ('#' a
// digit, 'L' a letter, a digit written out is that digit), how often the
// country comes, and its administration as the allocation names it.
struct CallShape {
  std::vector<std::string> prefixes;
  std::vector<std::string> shapes;
  int weight = 1;
  std::string administration;
};

struct CallTable {
  std::vector<CallSeries> series;
  std::vector<CallShape> shapes;
};

// Blank lines and lines beginning with ';' are skipped. False on the first
// malformed line, whose number (from 1) goes to `bad_line`.
bool parse_call_series(std::string_view text, std::vector<CallSeries>& out, int& bad_line);
bool parse_call_shapes(std::string_view text, std::vector<CallShape>& out, int& bad_line);

// The table built from data/drills/ (read once).
const CallTable& built_in_call_table();

// The order of call sign characters in the allocation: A to Z, then 0 to 9;
// -1 for anything else.
int series_rank(char c);

// The administration that may issue calls with this prefix, "" for none: a
// prefix of one letter needs the whole letter, one of two characters every
// series that begins with them, one of three a series that holds it, all
// allocated to one administration.
std::string administration_of_prefix(const std::vector<CallSeries>& series, std::string_view prefix);

}  // namespace kesmo
