#include "morse/code_table.h"

#include <algorithm>

#include "screen/strings.h"

namespace kesmo {
namespace {

using Table = std::array<const char*, 256>;

// Letters, figures and the space: the same in both tables.
constexpr void put_letters_and_figures(Table& t) {
  const char* letters[26] = {".- ",   "-... ", "-.-. ", "-.. ",  ". ",    "..-. ", "--. ",
                             ".... ", ".. ",   ".--- ", "-.- ",  ".-.. ", "-- ",   "-. ",
                             "--- ",  ".--. ", "--.- ", ".-. ",  "... ",  "- ",    "..- ",
                             "...- ", ".-- ",  "-..- ", "-.-- ", "--.. "};
  for (int i = 0; i < 26; ++i) t['A' + i] = t['a' + i] = letters[i];
  const char* digits[10] = {"----- ", ".---- ", "..--- ", "...-- ", "....- ",
                            "..... ", "-.... ", "--... ", "---.. ", "----. "};
  for (int i = 0; i < 10; ++i) t['0' + i] = digits[i];
  t[' '] = "_ ";
}

constexpr Table make_classic_table() {
  Table t{};
  put_letters_and_figures(t);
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

// ITU-R M.1677-1, and beside it the signs in common use that it lacks.
// Other accented letters have no pattern here, so loaded text gives their
// plain letters rather than keeping a letter that sounds like another.
constexpr Table make_itu_table() {
  Table t{};
  put_letters_and_figures(t);
  t['.'] = ".-.-.- ";
  t[','] = "--..-- ";
  t[':'] = "---... ";
  t['?'] = "..--.. ";
  t['\''] = ".----. ";
  t['-'] = "-....- ";
  t['/'] = "-..-. ";
  t['('] = "-.--. ";
  t[')'] = "-.--.- ";
  t['"'] = ".-..-. ";
  t['='] = "-...- ";
  t['+'] = ".-.-. ";
  t['@'] = ".--.-. ";
  // Common use: & is AS, ! is KW.
  t['!'] = "-.-.-- ";
  t['&'] = ".-... ";
  t[';'] = "-.-.-. ";
  t['_'] = "..--.- ";
  t[128] = "-.-.. ";  // Ç
  t[135] = "-.-.. ";  // ç
  t[129] = "..-- ";   // ü
  t[154] = "..-- ";   // Ü
  t[130] = "..-.. ";  // é
  t[144] = "..-.. ";  // É
  t[132] = ".-.- ";   // ä
  t[142] = ".-.- ";   // Ä
  t[134] = ".--.- ";  // å
  t[143] = ".--.- ";  // Å
  t[148] = "---. ";   // ö
  t[153] = "---. ";   // Ö
  t[164] = "--.-- ";  // ñ
  t[165] = "--.-- ";  // Ñ
  return t;
}

constexpr Table CLASSIC_TABLE = make_classic_table();
constexpr Table ITU_TABLE = make_itu_table();

constexpr char CLASSIC_KNOWN[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890',.?;:_-/(\x8F\x8E\x90\xA5\x99\x9A";
constexpr char ITU_KNOWN[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890.,:?'-/()\"=+@!&;_\x8F\x8E\x90\xA5\x99\x9A\x80";

// Internal codes of the prosigns without a character: below the blank, so
// no typed key and no loaded text holds them.
constexpr std::uint8_t SK_CODE = 0x10;
constexpr std::uint8_t AS_CODE = 0x11;
constexpr std::uint8_t SN_CODE = 0x12;

constexpr Prosign PROSIGNS[] = {
    {'+', "<AR>", ".-.-. "}, {AS_CODE, "<AS>", ".-... "},  {'=', "<BT>", "-...- "},
    {'(', "<KN>", "-.--. "}, {SK_CODE, "<SK>", "...-.- "}, {SN_CODE, "<SN>", "...-. "},
};

char choice = CODE_TABLE_ITU;

const Table& table() { return choice == CODE_TABLE_CLASSIC ? CLASSIC_TABLE : ITU_TABLE; }

const Prosign* own_prosign(std::uint8_t code) {
  if (code >= ' ') return nullptr;
  for (const Prosign& p : PROSIGNS)
    if (p.code == code) return &p;
  return nullptr;
}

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
    if (p.valid) index_entries[entry_of(p)] = static_cast<std::uint8_t>(code);
  }
  for (char c : known_characters()) {
    const auto code = static_cast<std::uint8_t>(c);
    const ParsedPattern p = parse_pattern(pattern_of(code));
    if (p.valid) index_entries[entry_of(p)] = code;
  }
  // A prosign without a character is read as itself (AS, not "&").
  for (const Prosign& prosign : prosigns())
    if (own_prosign(prosign.code)) index_entries[entry_of(parse_pattern(prosign.pattern))] = prosign.code;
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

char code_table_choice() { return choice; }

void set_code_table_choice(char letter) {
  if (letter != CODE_TABLE_ITU && letter != CODE_TABLE_CLASSIC) return;
  choice = letter;
  index_built = false;
  std::copy_n("(<[{", 4, openers);
  std::copy_n(")>]}", 4, closers);
}

std::span<const Prosign> prosigns() {
  if (choice == CODE_TABLE_CLASSIC) return {};
  return PROSIGNS;
}

std::string_view prosign_name(std::uint8_t code) {
  const Prosign* p = own_prosign(code);
  return p ? std::string_view(p->name) : std::string_view();
}

std::string written_form(std::uint8_t code) {
  const std::string_view name = prosign_name(code);
  return name.empty() ? std::string(1, static_cast<char>(code)) : std::string(name);
}

std::string_view sound_of(std::uint8_t code) {
  const Prosign* p = own_prosign(code);
  return p ? std::string_view(p->pattern) : pattern_of(code);
}

bool same_answer(int expected, int given) {
  if (to_upper(static_cast<std::uint16_t>(expected)) == to_upper(static_cast<std::uint16_t>(given))) return true;
  if (expected <= 0 || expected > 255 || given <= 0 || given > 255) return false;
  const std::string_view a = sound_of(static_cast<std::uint8_t>(expected));
  return !a.empty() && a == sound_of(static_cast<std::uint8_t>(given));
}

std::string_view pattern_of(std::uint8_t ch) {
  const char* p = table()[ch];
  return p ? std::string_view(p) : std::string_view();
}

std::string_view known_characters() {
  if (choice == CODE_TABLE_CLASSIC) return std::string_view(CLASSIC_KNOWN, sizeof CLASSIC_KNOWN - 1);
  return std::string_view(ITU_KNOWN, sizeof ITU_KNOWN - 1);
}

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
