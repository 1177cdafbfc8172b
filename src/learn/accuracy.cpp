/*
 * Keeps one table of right and wrong answers per expected character. count_judgement fills it, and
 * the ranking, the confusion text and the weighted draw are worked out from the counts at each
 * call, so no derived figure can go stale. Counting and resetting raise the changed flag, while
 * set_accuracy_counts leaves it as it was.
 */
#include "learn/accuracy.h"

#include <algorithm>

#include "morse/code_table.h"

namespace kesmo {
namespace {

AccuracyCounts counts;
bool changed = false;

std::uint32_t judged(const CharacterCounts& c) { return c.right + c.wrong; }

std::string times(std::uint32_t n) {
  if (n == 1) return "once";
  if (n == 2) return "twice";
  return std::to_string(n) + " times";
}

}  // namespace

const AccuracyCounts& accuracy_counts() { return counts; }

void set_accuracy_counts(const AccuracyCounts& given) { counts = given; }

void reset_accuracy_counts() {
  counts.clear();
  changed = true;
}

// NO_CHARACTER and TOO_SLOW come in as `given` too: they differ from the expected character, so
// they count as wrong under their own key.
void count_judgement(char expected, char given) {
  CharacterCounts& c = counts[expected];
  if (given == expected) {
    ++c.right;
  } else {
    ++c.wrong;
    ++c.given[given];
  }
  changed = true;
}

int percent_right(const CharacterCounts& c) {
  const std::uint64_t n = judged(c);
  return n == 0 ? 100 : static_cast<int>(100u * c.right / n);
}

std::vector<char> characters_worst_first() {
  std::vector<char> out;
  for (const auto& [c, n] : counts)
    if (judged(n) != 0) out.push_back(c);
  // 3 right of 4 against 5 of 8 compares 3 * 8 = 24 with 5 * 4 = 20, so the second is worse and
  // goes first.
  std::stable_sort(out.begin(), out.end(), [](char a, char b) {
    const CharacterCounts& x = counts.at(a);
    const CharacterCounts& y = counts.at(b);
    // x.right / judged(x) < y.right / judged(y), without rounding.
    const std::uint64_t left = static_cast<std::uint64_t>(x.right) * judged(y);
    const std::uint64_t right = static_cast<std::uint64_t>(y.right) * judged(x);
    if (left != right) return left < right;
    return judged(x) > judged(y);
  });
  return out;
}

std::string confusions_text(const CharacterCounts& c) {
  std::vector<std::pair<char, std::uint32_t>> list(c.given.begin(), c.given.end());
  // Equal counts stay in the character order of the map.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text;
  bool read_as = false;  // "read as" said once, then "as"
  for (std::size_t i = 0; i < list.size() && i < 2; ++i) {
    if (i != 0) text += ", ";
    if (list[i].first == NO_CHARACTER) {
      text += "unreadable ";
    } else if (list[i].first == TOO_SLOW) {
      text += "too slow ";
    } else {
      text += read_as ? "as " : "read as ";
      read_as = true;
      text += written_form(static_cast<std::uint8_t>(list[i].first == ' ' ? '_' : list[i].first));
      text += ' ';
    }
    text += times(list[i].second);
  }
  return text;
}

int miss_weight(char c) {
  const auto found = counts.find(c);
  const std::uint64_t right = found == counts.end() ? 0 : found->second.right;
  const std::uint64_t wrong = found == counts.end() ? 0 : found->second.wrong;
  // The added 1 and 2 keep a short record from the extremes: never judged gives 10 + 90 * 1 / 2 =
  // 55, 3 right and 1 wrong gives 10 + 90 * 2 / 6 = 40.
  return 10 + static_cast<int>(90 * (wrong + 1) / (right + wrong + 2));
}

char weighted_pick(const std::string& set, std::uint32_t (*below)(std::uint32_t n)) {
  if (set.empty()) return 0;
  std::uint32_t total = 0;
  for (char c : set) total += static_cast<std::uint32_t>(miss_weight(c));
  std::uint32_t at = below(total);
  // Walks the weights laid end to end: with 40 and 55, numbers 0 to 39 pick the first character
  // and 40 to 94 the second.
  for (char c : set) {
    const auto w = static_cast<std::uint32_t>(miss_weight(c));
    if (at < w) return c;
    at -= w;
  }
  return set.back();
}

bool accuracy_changed() { return changed; }
void set_accuracy_changed(bool value) { changed = value; }

}  // namespace kesmo
