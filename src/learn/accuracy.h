// Accuracy per character: for every character judged in Practice copying,
// Keying test and Copy test (any mode whose descriptor judges), how often
// it was right and wrong, and what was given instead.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kesmo {

// Given instead: a keyed pattern that is no character ("unreadable").
inline constexpr char NO_CHARACTER = '\0';
// Given instead: the right character, but later than the time limit.
inline constexpr char TOO_SLOW = '\x01';

struct CharacterCounts {
  std::uint32_t right = 0;
  std::uint32_t wrong = 0;
  std::map<char, std::uint32_t> given;  // what came instead, and how often
};

using AccuracyCounts = std::map<char, CharacterCounts>;

const AccuracyCounts& accuracy_counts();
void set_accuracy_counts(const AccuracyCounts& counts);
// Forgets every count (the sessions too).
void reset_accuracy_counts();

// One judged character: expected and given upper-cased by the caller.
void count_judgement(char expected, char given);

// Characters worst first: by share right, then by more judged, then in
// character order.
std::vector<char> characters_worst_first();
// Share right in percent, rounded down; 100 for a character never judged.
int percent_right(const CharacterCounts& counts);
// "read as S 4 times, as 5 once": the two commonest confusions, or "";
// a pattern that is no character shows as "unreadable twice".
std::string confusions_text(const CharacterCounts& counts);

// The weight of a character in code groups that favour the ones most
// missed: 10 for one always right, up to 100 for one always wrong; one
// never judged sits in the middle.
int miss_weight(char c);
// A character of `set`, drawn with those weights from a number below the
// total of the weights.
char weighted_pick(const std::string& set, std::uint32_t (*below)(std::uint32_t n));

// Whether the counts or the sessions changed since they were last loaded
// or saved.
bool accuracy_changed();
void set_accuracy_changed(bool changed);

}  // namespace kesmo
