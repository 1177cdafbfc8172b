/*
 * Translates between characters and Morse patterns. One table, computed at compile time, gives the
 * pattern for a character; the reverse index is filled from it on the first decode or index
 * request, so the two directions cannot drift apart. Decoding parses the pattern, looks up its
 * entry and passes the result through the bracket rule, which keeps state between calls: the same
 * bracket pattern gives a different answer each time.
 */
#include "morse/code_table.h"

namespace kesmo {
namespace {

using Table = std::array<const char*, 256>;

constexpr Table make_table() {
  Table t{};
  const char* letters[26] = {".- ",   "-... ", "-.-. ", "-.. ",  ". ",    "..-. ", "--. ",
                             ".... ", ".. ",   ".--- ", "-.- ",  ".-.. ", "-- ",   "-. ",
                             "--- ",  ".--. ", "--.- ", ".-. ",  "... ",  "- ",    "..- ",
                             "...- ", ".-- ",  "-..- ", "-.-- ", "--.. "};
  // Both cases share a pattern, so case is lost in decoding; the known characters hold the
  // capitals, which therefore win in the index.
  for (int i = 0; i < 26; ++i) t['A' + i] = t['a' + i] = letters[i];
  const char* digits[10] = {"----- ", ".---- ", "..--- ", "...-- ", "....- ",
                            "..... ", "-.... ", "--... ", "---.. ", "----. "};
  for (int i = 0; i < 10; ++i) t['0' + i] = digits[i];
  // `parse_pattern` rejects the underscore, so the space never enters the reverse index.
  t[' '] = "_ ";

  t['!'] = ".-... ";
  t['"'] = ".----. ";
  t['#'] = "-.--. ";
  t['$'] = "...-.- ";
  t['\''] = ".----. ";
  t['('] = "-.--.- ";
  t[')'] = "-.--.- ";
  t[','] = "--..-- ";
  t['-'] = "-....- ";
  t['.'] = ".-.-.- ";
  t['/'] = "-..-. ";
  t[':'] = "---... ";
  t[';'] = "-.-.-. ";
  t['<'] = "-.--.- ";
  t['='] = "-...- ";
  t['>'] = "-.--.- ";
  t['?'] = "..--.. ";
  t['@'] = ".-.-. ";
  t['['] = "-.--.- ";
  t['\\'] = "-..-. ";
  t[']'] = "-.--.- ";
  t['_'] = "..--.- ";
  t['`'] = ".----. ";
  t['{'] = "-.--.- ";
  t['|'] = "-.--.- ";
  t['}'] = "-.--.- ";
  t['~'] = "-....- ";

  t[1] = ".....- ";
  t[2] = "-----. ";
  t[20] = "---- ";

  // Code page 437 letters and signs.
  t[128] = "-.-. ";    // Ç
  t[129] = "..-- ";    // ü
  t[130] = "..-.. ";   // é
  t[131] = ".--.- ";   // â
  t[132] = ".-.- ";    // ä
  t[133] = ".--.- ";   // à
  t[134] = ".--.- ";   // å
  t[135] = "-.-. ";    // ç
  t[136] = "..-.. ";   // ê
  t[137] = "..-.. ";   // ë
  t[138] = "..-.. ";   // è
  t[139] = ".. ";      // ï
  t[140] = ".. ";      // î
  t[141] = ".. ";      // ì
  t[142] = ".-.- ";    // Ä
  t[143] = ".--.- ";   // Å
  t[144] = "..-.. ";   // É
  t[147] = "---. ";    // ô
  t[148] = "---. ";    // ö
  t[149] = "---. ";    // ò
  t[150] = "..-- ";    // û
  t[151] = "..-- ";    // ù
  t[152] = "-.-- ";    // ÿ
  t[153] = "---. ";    // Ö
  t[154] = "..-- ";    // Ü
  t[155] = "-.-. ";    // ¢
  t[156] = ".-.. ";    // £
  t[157] = "-.-- ";    // ¥
  t[158] = ".--. ";    // ₧
  t[159] = "..-. ";    // ƒ
  t[160] = ".--.- ";   // á
  t[161] = ".. ";      // í
  t[162] = "---. ";    // ó
  t[163] = "..-- ";    // ú
  t[164] = "--.-- ";   // ñ
  t[165] = "--.-- ";   // Ñ
  t[166] = ".- ";      // ª
  t[167] = "--- ";     // º
  t[168] = "..--.. ";  // ¿
  t[171] = "..--.. ";  // ½
  t[173] = ".-.-.- ";  // ¡
  t[174] = "-.--.- ";  // «
  t[175] = "-.--.- ";  // »
  t[252] = "-. ";      // ⁿ
  t[253] = "..--- ";   // ²
  return t;
}

constexpr Table CODE_TABLE = make_table();

// Of the brackets only the opening parenthesis stands here; its partner comes from
// `apply_bracket_rule`.
constexpr char KNOWN[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890',.?;:_-/(\x8F\x8E\x90\xA5\x99\x9A";

std::array<std::uint8_t, PATTERN_INDEX_SIZE> index_entries{};
bool index_built = false;

// Position i of both strings is a pair; decoding a shared pattern swaps them.
char openers[] = "(<[{";
char closers[] = ")>]}";

// Needs a valid pattern, since zero elements would give -1. For "-.-. " the bits are 1010, or 10,
// so the entry is 16 - 2 + 10 = 24; six dashes give 64 - 2 + 63 = 125, the last entry.
int entry_of(const ParsedPattern& p) { return (1 << p.elements) - 2 + static_cast<int>(p.bits); }

void build_index() {
  index_entries.fill(0);
  for (int code = 0; code < 256; ++code) {
    const ParsedPattern p = parse_pattern(pattern_of(static_cast<std::uint8_t>(code)));
    // Where characters share a pattern the highest code stays, for instance 'e' over 'E'.
    if (p.valid) index_entries[entry_of(p)] = static_cast<std::uint8_t>(code);
  }
  // This pass must come second, so that known characters replace whatever the first pass left. No
  // two of them share a pattern, so their own order does not matter.
  for (char c : known_characters()) {
    const auto code = static_cast<std::uint8_t>(c);
    const ParsedPattern p = parse_pattern(pattern_of(code));
    if (p.valid) index_entries[entry_of(p)] = code;
  }
  index_built = true;
}

// Answers the current opener of the pair and then swaps the pair, whichever of the two came in.
// The index gives '(' each time: the first call answers '(' and leaves ')' as the opener, the
// second answers ')' and swaps back. Nothing resets this, so an opener without a partner makes the
// next such bracket a closer.
std::uint8_t apply_bracket_rule(std::uint8_t c) {
  std::string_view open(openers), close(closers);
  std::size_t i = open.find(static_cast<char>(c));
  if (i == std::string_view::npos) i = close.find(static_cast<char>(c));
  if (i == std::string_view::npos) return c;
  const std::string_view po = pattern_of(static_cast<std::uint8_t>(openers[i]));
  const std::string_view pc = pattern_of(static_cast<std::uint8_t>(closers[i]));
  if (po.empty() || pc.empty() || po != pc) return c;
  const char result = openers[i];
  openers[i] = closers[i];
  closers[i] = result;
  return static_cast<std::uint8_t>(result);
}

}  // namespace

std::string_view pattern_of(std::uint8_t ch) {
  const char* p = CODE_TABLE[ch];
  return p ? std::string_view(p) : std::string_view();
}

std::string_view known_characters() { return std::string_view(KNOWN, sizeof KNOWN - 1); }

ParsedPattern parse_pattern(std::string_view text) {
  ParsedPattern p;
  // Seven places are six elements and the blank; a seventh element runs out of the loop and is
  // invalid. Text after the first blank is ignored.
  for (std::size_t i = 0; i < text.size() && i < 7; ++i) {
    switch (text[i]) {
      case '.': p.bits = p.bits * 2; break;
      case '-': p.bits = p.bits * 2 + 1; break;
      case ' ': p.valid = p.elements >= 1; return p;
      default: return ParsedPattern{};
    }
    ++p.elements;
  }
  return ParsedPattern{};  // empty, ended without a blank, or seven elements
}

const std::array<std::uint8_t, PATTERN_INDEX_SIZE>& pattern_index() {
  if (!index_built) build_index();
  return index_entries;
}

std::uint8_t decode_pattern(std::string_view text) {
  const auto& index = pattern_index();
  const ParsedPattern p = parse_pattern(text);
  if (!p.valid) return 0;
  const std::uint8_t c = index[entry_of(p)];
  // A valid pattern may still belong to no character: "..-.- " leads to entry 35, which holds 0.
  return c ? apply_bracket_rule(c) : 0;
}

}  // namespace kesmo
