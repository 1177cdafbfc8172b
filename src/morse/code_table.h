// The Morse code itself: a pattern for every character of code page 437, the
// known characters, and the reverse index from a received pattern.
//
// A pattern text is a string over "." (dit), "-" (dah), " " (end of a
// character) and "_" (word gap): one to six elements and one blank for a
// character, "_ " for the space.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kesmo {

// The pattern sent for ch, or the empty text when it has none.
std::string_view pattern_of(std::uint8_t ch);

// The 52 characters the decoder prefers when several share a pattern, in
// display order (the last six are the code page 437 letters Å Ä É Ñ Ö Ü).
std::string_view known_characters();

struct ParsedPattern {
  bool valid = false;
  int elements = 0;        // 1 to 6 when valid
  std::uint32_t bits = 0;  // dot 0, dash 1, first element most significant
};

// A received or stored pattern: one to six elements ended by a blank.
ParsedPattern parse_pattern(std::string_view text);

inline constexpr int PATTERN_INDEX_SIZE = 126;

// The character for each pattern of 1 to 6 elements (0 for none): n elements
// start at entry 2^n - 2, then the pattern's bits. Built on first use.
const std::array<std::uint8_t, PATTERN_INDEX_SIZE>& pattern_index();

// The character for a complete received pattern, 0 when none has it. The
// brackets that share one pattern come out alternately as opener and closer.
std::uint8_t decode_pattern(std::string_view text);

}  // namespace kesmo
