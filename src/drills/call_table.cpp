/*
 * Turns two line-based texts into tables of call series and call shapes, and finds which
 * administration a prefix belongs to. Both parsers split the text into lines, skip blank ones and
 * those starting with ';', and stop at the first malformed line, reporting its number counted from
 * 1. The lookup expands a prefix into three-character codes and searches the parsed series for
 * each. Parsing and lookup share one character order, in which letters come before digits.
 */
#include "drills/call_table.h"

#include <cctype>

#include "drills/drill_data.h"

namespace kesmo {
namespace {

// The views point into `text`, which must outlive them. A final newline adds no empty line after
// it, and empty text gives no lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::vector<std::string> words_of(std::string_view s) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool skipped(std::string_view line) {
  line = trimmed(line);
  return line.empty() || line.front() == ';';
}

bool series_code(std::string_view s) {
  if (s.size() != 3) return false;
  for (const char c : s)
    if (series_rank(c) < 0) return false;
  return true;
}

// Compares two codes of equal length in the allocation's order.
int compare_codes(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int d = series_rank(a[i]) - series_rank(b[i]);
    if (d != 0) return d;
  }
  return 0;
}

bool prefix_text(std::string_view s) {
  if (s.empty() || s.size() > 3) return false;
  for (const char c : s)
    if (series_rank(c) < 0) return false;
  return true;
}

// A digit or '#', then one to four 'L': "#LLL" passes, while "#" alone and "LL" do not.
bool shape_text(std::string_view s) {
  if (s.size() < 2 || s.size() > 5) return false;
  if (s[0] != '#' && !std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] != 'L') return false;
  return true;
}

// The administration of the series holding `code` (three characters), or null.
const CallSeries* series_holding(const std::vector<CallSeries>& series, std::string_view code) {
  // Both ends of a series belong to it; should two series overlap, the earlier one in the table
  // wins.
  for (const CallSeries& s : series)
    if (compare_codes(s.first, code) <= 0 && compare_codes(code, s.last) <= 0) return &s;
  return nullptr;
}

constexpr char SERIES_CHARACTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}  // namespace

// A is 0, Z is 25, 0 is 26 and 9 is 35, so digits sort after letters, unlike in ASCII. Lower case
// gives -1, which is how the validators above reject it.
int series_rank(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '0' && c <= '9') return 26 + (c - '0');
  return -1;
}

bool parse_call_series(std::string_view text, std::vector<CallSeries>& out, int& bad_line) {
  out.clear();
  int number = 0;
  for (const std::string_view line : lines_of(text)) {
    ++number;
    if (skipped(line)) continue;
    const std::vector<std::string> words = words_of(line);
    if (words.size() < 3 || !series_code(words[0]) || !series_code(words[1]) || compare_codes(words[0], words[1]) > 0) {
      bad_line = number;
      return false;
    }
    // The search for the second code starts past the first, because a series of one code has the
    // same text twice. Each code is three characters, hence both + 3; what remains is the name,
    // with its inner spaces kept.
    const std::size_t start = line.find(words[1], line.find(words[0]) + 3) + 3;
    out.push_back({words[0], words[1], std::string(trimmed(line.substr(start)))});
  }
  // With no entries at all, the last line's number is reported, or 0 for empty text.
  if (out.empty()) bad_line = number;
  return !out.empty();
}

bool parse_call_shapes(std::string_view text, std::vector<CallShape>& out, int& bad_line) {
  out.clear();
  int number = 0;
  for (const std::string_view line : lines_of(text)) {
    ++number;
    if (skipped(line)) continue;
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    // Takes a field at each bar; the text after the last bar is added below, so a valid line has
    // exactly three bars.
    for (std::size_t bar; (bar = rest.find('|')) != std::string_view::npos; rest.remove_prefix(bar + 1))
      fields.push_back(trimmed(rest.substr(0, bar)));
    fields.push_back(trimmed(rest));
    CallShape shape;
    bool ok = fields.size() == 4;
    if (ok) {
      shape.prefixes = words_of(fields[0]);
      shape.shapes = words_of(fields[1]);
      shape.administration = std::string(fields[3]);
      const std::vector<std::string> weight = words_of(fields[2]);
      // At most three characters keeps the weight within int for stoi, and the digit check that
      // follows must precede stoi, which throws on text without a number.
      ok = weight.size() == 1 && weight[0].size() <= 3 && !shape.prefixes.empty() && !shape.shapes.empty() &&
           !shape.administration.empty();
      for (const char c : ok ? weight[0] : std::string())
        if (!std::isdigit(static_cast<unsigned char>(c))) ok = false;
      if (ok) shape.weight = std::stoi(weight[0]);
      ok = ok && shape.weight > 0;
      for (const std::string& p : shape.prefixes) ok = ok && prefix_text(p);
      for (const std::string& s : shape.shapes) ok = ok && shape_text(s);
    }
    if (!ok) {
      bad_line = number;
      return false;
    }
    out.push_back(shape);
  }
  if (out.empty()) bad_line = number;
  return !out.empty();
}

const CallTable& built_in_call_table() {
  // Built on the first call and then shared, so the returned reference stays valid until the
  // program ends.
  static const CallTable table = [] {
    CallTable t;
    int bad = 0;
    parse_call_series(built_in_call_series_text(), t.series, bad);
    parse_call_shapes(built_in_call_shapes_text(), t.shapes, bad);
    return t;
  }();
  return table;
}

// Empty when the prefix is malformed, when one of its codes lies in no series, or when its codes
// belong to different administrations.
std::string administration_of_prefix(const std::vector<CallSeries>& series, std::string_view prefix) {
  if (!prefix_text(prefix)) return {};
  // Every code the prefix begins must lie in one administration's series.
  std::vector<std::string> codes;
  if (prefix.size() == 3) {
    codes.emplace_back(prefix);
  } else if (prefix.size() == 2) {
    // Two characters give 26 codes, the third being a letter; a single one gives 26 * 26 = 676.
    for (const char c : std::string_view(SERIES_CHARACTERS, 26)) codes.push_back(std::string(prefix) + c);
  } else {
    // One letter: the whole letter, its series of letters (the digit follows).
    for (const char b : std::string_view(SERIES_CHARACTERS, 26))
      for (const char c : std::string_view(SERIES_CHARACTERS, 26)) codes.push_back(std::string(prefix) + b + c);
  }
  std::string administration;
  for (const std::string& code : codes) {
    const CallSeries* s = series_holding(series, code);
    // Names are compared, not entries, so a prefix may span several series as long as they carry
    // the same administration.
    if (!s || (!administration.empty() && s->administration != administration)) return {};
    administration = s->administration;
  }
  return administration;
}

}  // namespace kesmo
