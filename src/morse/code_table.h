// The Morse code itself: a pattern for every character of code page 437, the
// known characters, and the reverse index from a received pattern. Two
// tables: ITU-R M.1677-1 with the prosigns (the default), and the classic
// table Kesmo always had.
//
// A pattern text is a string over "." (dit), "-" (dah), " " (end of a
// character) and "_" (word gap): one to six elements and one blank for a
// character, "_ " for the space.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kesmo {

inline constexpr char CODE_TABLE_ITU = 'i';
inline constexpr char CODE_TABLE_CLASSIC = 'c';

// 'i' or 'c'. Choosing the other table rebuilds the pattern index.
char code_table_choice();
void set_code_table_choice(char letter);

// A prosign of the ITU table. One that a character shares (AR is "+") is
// written as that character; one with none of its own has an internal code
// below the blank, which is written by its name ("<SK>").
struct Prosign {
  std::uint8_t code;
  const char* name;
  const char* pattern;
};
// The ITU table's prosigns in alphabetical order; none with the classic.
std::span<const Prosign> prosigns();
// "<SK>" for a prosign's internal code (with either table), else "".
std::string_view prosign_name(std::uint8_t code);
// How a decoded character reads: its prosign name, or itself.
std::string written_form(std::uint8_t code);

// What a character or a prosign's internal code sounds like: its pattern,
// or "" when it has none.
std::string_view sound_of(std::uint8_t code);
// Whether `given` answers `expected`: the same letter in either case, or
// two characters with one pattern ("=" and a keyed BT, "'" and '"' in the
// classic table), which no listener can tell apart.
bool same_answer(int expected, int given);

// The pattern sent for ch, or the empty text when it has none.
std::string_view pattern_of(std::uint8_t ch);

// The characters the decoder prefers when several share a pattern, in
// display order: with the classic table 52 (the last six are the code page
// 437 letters Å Ä É Ñ Ö Ü), with ITU the ITU characters, ! & ; _ and the
// letters Å Ä É Ñ Ö Ü Ç.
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
// brackets that share one classic pattern come out alternately as opener
// and closer.
std::uint8_t decode_pattern(std::string_view text);

}  // namespace kesmo
