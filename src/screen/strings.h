// Small character and text helpers shared by the whole program. They know
// 7-bit ASCII only: the accented letters of code page 437 are never folded,
// and trimming treats everything outside "!" to "~" as white space.
// Texts are NUL-terminated; a null text counts as an empty one.
#pragma once

#include <cstdint>

namespace kesmo {

// low <= value <= high, as signed 16-bit numbers.
bool in_range(int16_t value, int16_t low, int16_t high);

// Characters are 8-bit codes passed as 16-bit values.
bool is_digit(uint16_t ch);
uint16_t to_upper(uint16_t ch);  // only "a" to "z" change
uint16_t to_lower(uint16_t ch);  // only "A" to "Z" change

// Position of the first character equal to the low byte of ch, or -1.
// The terminator is never found.
int index_of(const char* text, uint16_t ch);

// Folded character of a minus folded character of b where they first
// differ or b ends; 0 means equal apart from case.
int compare_nocase(const char* a, const char* b);

// 0 when prefix begins text (or equals it), ignoring case; otherwise the
// difference of the first differing folded characters.
int prefix_nocase(const char* prefix, const char* text);

// In place: strips leading and trailing characters outside 33..126, taken
// as signed bytes (so every code of 128 or more goes too). True when
// something is left.
bool trim(char* text);

int16_t max_of(int16_t a, int16_t b);
int16_t min_of(int16_t a, int16_t b);

// 2^(n mod 32).
uint32_t bit_value(uint16_t n);

}  // namespace kesmo
