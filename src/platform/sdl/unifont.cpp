/*
 * Fills a 256-character font from a text file of hex glyph lines. It first inverts the code page
 * into a map from code point to characters, then reads the file once, parsing only the glyphs that
 * map asks for, and finally checks that every character got one. Lines it cannot use are skipped,
 * so a bad one shows up only as a missing glyph at the end.
 */
#include "platform/sdl/unifont.h"

#include <cstdio>
#include <map>
#include <vector>

#include "platform/cp437.h"

namespace kesmo::sdl {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two hex digits make a byte, so 32 digits are 16 rows of 8 pixels and 64 are 16 rows of 16.
// Another length or a non-hex digit fails before rows is touched.
bool parse_glyph(const std::string& hex, std::array<std::uint8_t, 16>& rows) {
  const bool wide = hex.size() == 64;
  if (hex.size() != 32 && !wide) return false;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  for (int row = 0; row < 16; ++row) {
    if (!wide) {
      rows[row] = bytes[row];
      continue;
    }
    const unsigned pixels = (bytes[2 * row] << 8) | bytes[2 * row + 1];
    std::uint8_t narrow = 0;
    // A pair counts as set if either pixel is: 0x4000 sets bit 7, 0x3000 sets bit 6.
    for (int x = 0; x < 8; ++x)
      if (pixels & (0xC000u >> (2 * x))) narrow |= static_cast<std::uint8_t>(0x80 >> x);
    rows[row] = narrow;
  }
  return true;
}

}  // namespace

bool load_cp437_font(const std::string& path, Font& font, std::string& error) {
  std::map<char32_t, std::vector<int>> wanted;  // code point -> characters showing it
  for (int c = 0; c < 256; ++c) wanted[platform::cp437_to_unicode(static_cast<std::uint8_t>(c))].push_back(c);

  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    error = "cannot read " + path;
    return false;
  }
  std::array<bool, 256> found{};
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t colon = text.find(':');
    // At most six hex digits keep u within 24 bits.
    if (colon == std::string::npos || colon == 0 || colon > 6) continue;
    char32_t u = 0;
    bool ok = true;
    for (std::size_t i = 0; i < colon && ok; ++i) {
      const int d = hex_digit(text[i]);
      ok = d >= 0;
      u = u * 16 + static_cast<char32_t>(d);
    }
    const auto it = ok ? wanted.find(u) : wanted.end();
    if (it == wanted.end()) continue;
    std::array<std::uint8_t, 16> rows{};
    if (!parse_glyph(text.substr(colon + 1), rows)) continue;
    for (int c : it->second) {
      font.glyphs[c] = rows;
      found[c] = true;
    }
  }
  std::fclose(f);
  // Names only the first missing character; the glyphs found stay in font even on failure.
  for (int c = 0; c < 256; ++c) {
    if (!found[c]) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "%s has no glyph for U+%04X", path.c_str(),
                    static_cast<unsigned>(platform::cp437_to_unicode(static_cast<std::uint8_t>(c))));
      error = buffer;
      return false;
    }
  }
  return true;
}

}  // namespace kesmo::sdl
