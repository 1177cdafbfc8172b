// The 8x16 glyphs of code page 437, read from GNU Unifont's .hex file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kesmo::sdl {

inline constexpr const char* UNIFONT_HEX = "/usr/share/unifont/unifont.hex";

// glyphs[c][row]: the 8 pixels of one row of character c, bit 7 leftmost.
struct Font {
  std::array<std::array<std::uint8_t, 16>, 256> glyphs{};
};

// Loads the glyph of every code page 437 character (through its Unicode
// form). False, with a reason in `error`, when the file cannot be read or
// lacks one of them. A double-width glyph is narrowed by joining pixel pairs.
bool load_cp437_font(const std::string& path, Font& font, std::string& error);

}  // namespace kesmo::sdl
