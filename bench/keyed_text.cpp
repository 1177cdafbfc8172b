/*
 * Makes random text, turns it into timed marks and spaces, and scores a decoded text against the
 * expected one. key_text looks each character up in the pattern table and scales its dits by speed
 * and jitter. All randomness comes from the caller's generator, which each draw advances, so the
 * order of calls affects the result. after_words and edit_distance work on plain strings and need
 * none of this.
 */
#include "bench/keyed_text.h"

#include <algorithm>
#include <map>

namespace kesmo::bench {
namespace {

const std::map<char, std::string>& patterns() {
  static const std::map<char, std::string> table = {
      {'A', ".-"},    {'B', "-..."},  {'C', "-.-."},  {'D', "-.."},   {'E', "."},     {'F', "..-."},
      {'G', "--."},   {'H', "...."},  {'I', ".."},    {'J', ".---"},  {'K', "-.-"},   {'L', ".-.."},
      {'M', "--"},    {'N', "-."},    {'O', "---"},   {'P', ".--."},  {'Q', "--.-"},  {'R', ".-."},
      {'S', "..."},   {'T', "-"},     {'U', "..-"},   {'V', "...-"},  {'W', ".--"},   {'X', "-..-"},
      {'Y', "-.--"},  {'Z', "--.."},  {'0', "-----"}, {'1', ".----"}, {'2', "..---"}, {'3', "...--"},
      {'4', "....-"}, {'5', "....."}, {'6', "-...."}, {'7', "--..."}, {'8', "---.."}, {'9', "----."},
  };
  return table;
}

}  // namespace

std::string random_groups(std::size_t characters, std::mt19937& random) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text;
  // Only whole groups are added, so the text can run past the request: 11 gives two groups
  // exactly, 100 gives 101 characters.
  while (text.size() < characters) {
    if (!text.empty()) text += ' ';
    for (int i = 0; i < 5; ++i) text += alphabet[pick(random)];
  }
  return text;
}

std::vector<Element> key_text(const std::string& text, const KeyingStyle& style, std::mt19937& random) {
  std::uniform_real_distribution<double> spread(-style.jitter, style.jitter);
  auto drawn = [&](double low, double high) {
    return high > low ? std::uniform_real_distribution<double>(low, high)(random) : low;
  };
  std::vector<Element> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The halfway point counts characters of the text, blanks included, not time keyed.
    const int wpm = style.later_wpm != 0 && i >= text.size() / 2 ? style.later_wpm : style.wpm;
    // Seconds in one dit: 0.06 at 20 wpm.
    const double unit = 1.2 / wpm;
    auto add = [&](bool mark, double units) { out.push_back({mark, units * unit * (1 + spread(random))}); };
    // A high end not above the low one, such as the default 0, means a fixed gap, which is then
    // jittered like a mark.
    auto add_drawn = [&](double low, double high) {
      if (high > low)
        out.push_back({false, drawn(low, high) * unit});  // the range is its unevenness
      else
        add(false, low);
    };
    const char c = text[i];
    const auto found = patterns().find(c);
    if (found == patterns().end()) continue;  // blanks, and nothing else is keyed
    const std::string& p = found->second;
    // Spaces go only between the marks of a character, and one gap follows the last, so marks and
    // spaces alternate throughout: A gives mark 1, space 1, mark 3, then the gap.
    for (std::size_t k = 0; k < p.size(); ++k) {
      add(true, p[k] == '.' ? 1 : style.dah);
      if (k + 1 < p.size()) add(false, style.element_gap);
    }
    const bool word_end = i + 1 < text.size() && text[i + 1] == ' ';
    // The last character ends with a long pause, so that it and the word
    // space after it come out.
    if (i + 1 == text.size())
      add(false, 10);
    else if (word_end)
      add_drawn(style.word_gap, style.word_gap_max);
    else
      add_drawn(style.character_gap, style.character_gap_max);
  }
  return out;
}

std::vector<Element> key_text(const std::string& text, int wpm, double jitter, std::mt19937& random) {
  KeyingStyle style;
  style.wpm = wpm;
  style.jitter = jitter;
  return key_text(text, style, random);
}

std::size_t edit_distance(const std::string& a, const std::string& b) {
  // One row of the distance table is enough: row[j] is the distance from the part of a read so far
  // to the first j characters of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is saved before it is overwritten, as the next column needs it as its
      // diagonal.
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string after_words(const std::string& text, int words) {
  std::size_t at = 0;
  // Each blank ends a word, so "AB CD" after one word is "CD"; a text with too few blanks gives an
  // empty string.
  for (int w = 0; w < words && at != std::string::npos; ++w) {
    at = text.find(' ', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? std::string() : text.substr(at);
}

}  // namespace kesmo::bench
