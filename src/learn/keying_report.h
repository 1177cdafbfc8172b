// A report on the operator's keying, from what the decoder measured: the
// last marks and spaces and the thresholds that sort them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kesmo {

// One kind of element or gap, in hundredths of the operator's mean dit.
struct KeyedLengths {
  int count = 0;
  int mean = 0;    // hundredths of a dit
  int spread = 0;  // standard deviation, hundredths of a dit
};

struct KeyingReport {
  bool enough = false;        // enough dits, dahs and gaps inside letters to go by
  int characters_needed = 0;  // more characters to key before there is a report
  int wpm = 0;                // the speed of the dits
  KeyedLengths dit, dah, element_gap, letter_gap, word_gap;
  std::string advice;
};

// thresholds: dah (A), end of character (B) and word space (C), in
// fine-time units, as the decoder sorts its rings. With `mark_kinds` and
// `space_kinds` (RING_KEYED and the rest, entry by entry) only what was
// keyed counts; with `characters_read` at least 0, fewer characters than
// a report needs give none.
KeyingReport make_keying_report(std::span<const std::uint32_t> marks, std::span<const std::uint32_t> spaces,
                                std::uint32_t dah_threshold, std::uint32_t character_threshold,
                                std::uint32_t word_threshold, std::span<const std::uint8_t> mark_kinds = {},
                                std::span<const std::uint8_t> space_kinds = {}, int characters_read = -1);
// Characters a report needs at least.
inline constexpr int REPORT_CHARACTERS = 8;
// From the decoder's rings and thresholds now.
KeyingReport keying_report_now();

// The report as lines of text, the same on the screen and on paper.
std::vector<std::string> keying_report_lines(const KeyingReport& report);

// "2.1": hundredths shown to one decimal, rounded.
std::string tenths(int hundredths);

}  // namespace kesmo
