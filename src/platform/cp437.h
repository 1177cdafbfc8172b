// Code page 437 as the PC screen shows it, in Unicode.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kesmo::platform {

// The glyph of a screen character; control codes are the PC's symbols and
// 0 is a blank.
char32_t cp437_to_unicode(std::uint8_t c);
std::string cp437_to_utf8(std::uint8_t c);
// The code page 437 character for a Unicode code point, or 0 when there is none.
std::uint8_t unicode_to_cp437(char32_t u);
std::string utf8_encode(char32_t u);

// The text of a screen of cells (character in the low byte), `columns` to
// a row, as UTF-8 lines: trailing blanks dropped, and no rows after the
// last that holds something.
std::string screen_text_lines(std::span<const std::uint16_t> cells, int columns);

}  // namespace kesmo::platform
