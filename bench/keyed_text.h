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

// Standard timing (dit 1, dah 3, element gap 1, character gap 3, word gap 7
// units of 1.2 / wpm s; 10 after the last character), each element scaled by
// 1 + u, u uniform in [-jitter, +jitter]. Upper-case letters and digits are
// keyed; anything else is skipped (a blank only widens the gap before it).
std::vector<Element> key_text(const std::string& text, int wpm, double jitter, std::mt19937& random);

// Levenshtein distance over characters.
std::size_t edit_distance(const std::string& a, const std::string& b);

// The text after its first `words` words (the warm-up).
std::string after_words(const std::string& text, int words);

}  // namespace kesmo::bench
