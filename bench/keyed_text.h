// Synthetic hand keying for the decoding benchmark: a text turned into mark
// and space durations at a speed, with random jitter on every element.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kesmo::bench {

struct Element {
  bool mark = false;
  double seconds = 0;
};

// Random five-character groups of letters and digits, separated by blanks.
std::string random_groups(std::size_t characters, std::mt19937& random);

// How a hand keys, in dits of 1.2 / wpm s. Gaps given as a range are drawn
// uniformly from it for each gap (and not jittered further: the range is
// their unevenness).
struct KeyingStyle {
  int wpm = 20;
  int later_wpm = 0;  // when not 0, the speed from the middle of the text on
  double dah = 3;
  double element_gap = 1;
  double character_gap = 3, character_gap_max = 0;  // max 0: always the first
  double word_gap = 7, word_gap_max = 0;
  double jitter = 0;  // every element scaled by 1 + u, u uniform in [-jitter, +jitter]
};

// The text keyed in that style; the last character ends with a pause of 10
// dits. Upper-case letters and digits are keyed; anything else is skipped
// (a blank only makes the gap before it a word gap).
std::vector<Element> key_text(const std::string& text, const KeyingStyle& style, std::mt19937& random);

// Standard timing (dit 1, dah 3, element gap 1, character gap 3, word gap 7).
std::vector<Element> key_text(const std::string& text, int wpm, double jitter, std::mt19937& random);

// Levenshtein distance over characters.
std::size_t edit_distance(const std::string& a, const std::string& b);

// The text after its first `words` words (the warm-up).
std::string after_words(const std::string& text, int words);

}  // namespace kesmo::bench
