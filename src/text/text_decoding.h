// How the bytes of a practice-text file become characters for the screen.
//
// Files are read as UTF-8; a byte that is no part of a valid sequence
// stands for itself, as in Latin-1, the older 8-bit text of Linux. A
// character then takes a code page 437 form: itself when the Morse code
// table sends it (É, Ü, Å, Ñ, Ö, Ä, Ç ...), else the plain letters it is
// made from (ï is I, ß is SS), else it is left out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kesmo {

inline constexpr char32_t END_OF_TEXT = 0xFFFFFFFF;

// The next character of the stream, or END_OF_TEXT.
char32_t read_text_character(std::FILE* in);

// After a seek to any byte: past the rest of a character cut by it.
void skip_to_character_start(std::FILE* in);

// The forms a character may take on the screen, best first: `own`, its
// code page 437 code (0: none), then `plain`, the ASCII letters it is made
// of ("" when none).
struct CharacterForms {
  std::uint8_t own = 0;
  std::string_view plain;
};
CharacterForms forms_of(char32_t c);

// The upper and lower case of a code page 437 character, as far as the
// code table has both (ASCII letters, Ç, Ü, É, Ä, Å, Ö, Ñ).
std::uint8_t upper_case_437(std::uint8_t c);
std::uint8_t lower_case_437(std::uint8_t c);

// Whether the first bytes of the stream look like text: no byte 0 among
// them (every executable and most other binary files have some). The
// stream is back at its start afterwards.
bool looks_like_text(std::FILE* in);

}  // namespace kesmo
