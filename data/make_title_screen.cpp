// Builds the title screen image KESMO.SCR from its readable source.
//
//   make_title_screen SOURCE OUTPUT
//
// The image is a 7-byte header (a BSAVE header for 4096 bytes at B800:0000,
// which the program skips), then 25 rows of 80 character and attribute
// pairs, then zeros up to 4096 bytes.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;
constexpr std::size_t IMAGE_BYTES = 4096;

// Once read_source has succeeded, both blocks hold exactly ROWS rows, and main indexes them by row
// without a check.
struct Source {
  std::vector<std::string> screen;   // UTF-8 rows
  std::vector<std::string> colours;  // one letter a cell
  std::map<char, std::uint8_t> attributes;
  // Colours the cells past the end of a short colour row; 0 until a default line sets it.
  char fallback = 0;
};

// Returns false so that a caller can report and give up in one statement.
bool fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  return false;
}

// Decodes one UTF-8 row into code page 437 characters.
bool decode_row(const std::string& row, const std::string& where, std::vector<std::uint8_t>& out) {
  // Each pass takes one whole character: the lead byte tells how many bytes follow, or -1 for a
  // byte that cannot start one. The bounds test comes before those bytes are read, so a character
  // cut off by the end of the row is refused.
  out.clear();
  for (std::size_t i = 0; i < row.size();) {
    const auto lead = static_cast<unsigned char>(row[i]);
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + extra >= row.size())
      return fail(where, "malformed UTF-8");
    // The mask keeps the lead byte's payload bits, and each following byte adds six. For C3 A9,
    // extra is 1: C3 & 1F gives 3, then 3 << 6 | 29 gives E9, which is é.
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(row[i + k]);
      if ((next & 0xC0) != 0x80) return fail(where, "malformed UTF-8");
      code = (code << 6) | (next & 0x3F);
    }
    i += extra + 1;
    const std::uint8_t c = code == U' ' ? 0x20 : kesmo::platform::unicode_to_cp437(code);
    // Zero stands for "no such character" here, so it can never be a cell of the image.
    if (c == 0) return fail(where, "a character that code page 437 does not have");
    out.push_back(c);
  }
  // Counts decoded cells, not bytes: a row of 80 box-drawing characters takes 240 bytes and still
  // fits.
  if (out.size() > COLUMNS) return fail(where, "longer than 80 columns");
  return true;
}

bool read_source(const char* name, Source& source) {
  std::ifstream in(name);
  if (!in) return fail(name, "cannot be read");
  std::string line;
  int number = 0;
  std::vector<std::string>* block = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = std::string(name) + ":" + std::to_string(number);
    // Inside a block the next 25 lines are taken as they are, so empty rows and rows starting with
    // # are kept. Once the block is full, lines are read as directives again.
    if (block != nullptr && block->size() < ROWS) {
      block->push_back(line);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (line == "screen") {
      block = &source.screen;
    } else if (line == "colours") {
      block = &source.colours;
    } else if (line.rfind("colour ", 0) == 0 && line.size() >= 11 && line[8] == ' ') {
      // For "colour a 1F" the letter is at index 7 and the digits at 9 and 10, so attributes['a']
      // becomes 0x1F. The digit check keeps std::stoi from throwing.
      const std::string hex = line.substr(9, 2);
      if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return fail(where, "the attribute must be two hex digits");
      source.attributes[line[7]] = static_cast<std::uint8_t>(std::stoi(hex, nullptr, 16));
    } else if (line.rfind("default ", 0) == 0 && line.size() == 9) {
      source.fallback = line[8];
    } else {
      return fail(where, "not understood: " + line);
    }
  }
  if (source.screen.size() != ROWS) return fail(name, "the screen block needs 25 rows");
  if (source.colours.size() != ROWS) return fail(name, "the colours block needs 25 rows");
  // Also catches a source with no default line, whose fallback is still 0.
  if (source.attributes.count(source.fallback) == 0)
    return fail(name, "the default colour letter has no attribute");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_title_screen SOURCE OUTPUT\n";
    return 2;
  }
  Source source;
  if (!read_source(argv[1], source)) return 1;

  // The words are stored low byte first: 00 B8 is the segment B800, and the last two bytes, 00 10,
  // are the length 0x1000, or 4096.
  std::vector<std::uint8_t> image = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x10};
  std::vector<std::uint8_t> characters;
  for (int row = 0; row < ROWS; ++row) {
    const std::string where = std::string(argv[1]) + ": row " + std::to_string(row);
    if (!decode_row(source.screen[row], where, characters)) return 1;
    const std::string& letters = source.colours[row];
    if (letters.size() > COLUMNS) {
      fail(where, "colour row longer than 80 columns");
      return 1;
    }
    for (int column = 0; column < COLUMNS; ++column) {
      // Short rows are legal: missing letters take the fallback and missing characters become
      // spaces, so each row adds exactly 160 bytes.
      const char letter = column < static_cast<int>(letters.size()) ? letters[column] : source.fallback;
      const auto found = source.attributes.find(letter);
      if (found == source.attributes.end()) {
        fail(where, std::string("colour letter '") + letter + "' has no attribute");
        return 1;
      }
      image.push_back(column < static_cast<int>(characters.size()) ? characters[column] : 0x20);
      image.push_back(found->second);
    }
  }
  // The cells fill 25 * 80 * 2 = 4000 bytes, so this adds 96 zeros, for 4103 bytes with the
  // header.
  image.resize(7 + IMAGE_BYTES, 0);

  // Opened only after the whole source has been checked, so a faulty source leaves an existing
  // output as it was.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Closing flushes the stream, so the test below also sees a write that fails only then.
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
