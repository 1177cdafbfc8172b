#include "text/text_decoding.h"

#include <array>

#include "morse/code_table.h"
#include "platform/cp437.h"
#include "screen/strings.h"

namespace kesmo {
namespace {

// As much of the start of a file as is looked at to tell text from binary
// (git looks at as much).
constexpr std::size_t SNIFF_BYTES = 8000;

// The plain letters of U+00C0 to U+017F, in order ("" for the signs among
// them). Upper case throughout: loading tries both cases anyway.
constexpr std::array<std::string_view, 192> LATIN_PLAIN = {
    // U+00C0: À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    // U+00D0: Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
    "D", "N", "O", "O", "O", "O", "O", "", "O", "U", "U", "U", "U", "Y", "TH", "SS",
    // U+00E0: à á â ã ä å æ ç è é ê ë ì í î ï
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    // U+00F0: ð ñ ò ó ô õ ö ÷ ø ù ú û ü ý þ ÿ
    "D", "N", "O", "O", "O", "O", "O", "", "O", "U", "U", "U", "U", "Y", "TH", "Y",
    // U+0100: Ā ā Ă ă Ą ą Ć ć Ĉ ĉ Ċ ċ Č č Ď ď
    "A", "A", "A", "A", "A", "A", "C", "C", "C", "C", "C", "C", "C", "C", "D", "D",
    // U+0110: Đ đ Ē ē Ĕ ĕ Ė ė Ę ę Ě ě Ĝ ĝ Ğ ğ
    "D", "D", "E", "E", "E", "E", "E", "E", "E", "E", "E", "E", "G", "G", "G", "G",
    // U+0120: Ġ ġ Ģ ģ Ĥ ĥ Ħ ħ Ĩ ĩ Ī ī Ĭ ĭ Į į
    "G", "G", "G", "G", "H", "H", "H", "H", "I", "I", "I", "I", "I", "I", "I", "I",
    // U+0130: İ ı Ĳ ĳ Ĵ ĵ Ķ ķ ĸ Ĺ ĺ Ļ ļ Ľ ľ Ŀ
    "I", "I", "IJ", "IJ", "J", "J", "K", "K", "K", "L", "L", "L", "L", "L", "L", "L",
    // U+0140: ŀ Ł ł Ń ń Ņ ņ Ň ň ŉ Ŋ ŋ Ō ō Ŏ ŏ
    "L", "L", "L", "N", "N", "N", "N", "N", "N", "N", "N", "N", "O", "O", "O", "O",
    // U+0150: Ő ő Œ œ Ŕ ŕ Ŗ ŗ Ř ř Ś ś Ŝ ŝ Ş ş
    "O", "O", "OE", "OE", "R", "R", "R", "R", "R", "R", "S", "S", "S", "S", "S", "S",
    // U+0160: Š š Ţ ţ Ť ť Ŧ ŧ Ũ ũ Ū ū Ŭ ŭ Ů ů
    "S", "S", "T", "T", "T", "T", "T", "T", "U", "U", "U", "U", "U", "U", "U", "U",
    // U+0170: Ű ű Ų ų Ŵ ŵ Ŷ ŷ Ÿ Ź ź Ż ż Ž ž ſ
    "U", "U", "U", "U", "W", "W", "Y", "Y", "Y", "Z", "Z", "Z", "Z", "Z", "Z", "S",
};

// Other characters with a plain form: Romanian letters, typographic quotes
// and dashes, the no-break space.
struct Plain {
  char32_t c;
  std::string_view plain;
};
constexpr Plain OTHER_PLAIN[] = {
    {0x00A0, " "},  {0x0218, "S"},  {0x0219, "S"}, {0x021A, "T"}, {0x021B, "T"},
    {0x2013, "-"},  {0x2014, "-"},  {0x2212, "-"}, {0x2018, "'"}, {0x2019, "'"},
    {0x201A, "'"},  {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x2026, "..."},
};

// Upper and lower case pairs of code page 437 letters beyond ASCII.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 8> CASE_PAIRS = {{
    {128, 135},  // Ç ç
    {154, 129},  // Ü ü
    {144, 130},  // É é
    {142, 132},  // Ä ä
    {143, 134},  // Å å
    {146, 145},  // Æ æ
    {153, 148},  // Ö ö
    {165, 164},  // Ñ ñ
}};

bool continuation(int b) { return b != EOF && (b & 0xC0) == 0x80; }

}  // namespace

char32_t read_text_character(std::FILE* in) {
  const int lead = std::getc(in);
  if (lead == EOF) return END_OF_TEXT;
  if (lead < 0x80) return static_cast<char32_t>(lead);
  int length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
  } else {
    return static_cast<char32_t>(lead);
  }
  int read = 1;
  for (; read < length; ++read) {
    const int b = std::getc(in);
    if (!continuation(b)) {
      if (b != EOF) std::ungetc(b, in);
      break;
    }
    c = (c << 6) | static_cast<char32_t>(b & 0x3F);
  }
  const bool complete = read == length;
  // Overlong forms, surrogates and what lies past Unicode are no characters.
  const bool valid = complete && !(length == 3 && c < 0x800) && !(length == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
                     !(c >= 0xD800 && c <= 0xDFFF);
  if (valid) return c;
  // Not UTF-8: the lead byte stands for itself, and what followed it is
  // read again on its own.
  if (read > 1) std::fseek(in, -(read - 1), SEEK_CUR);
  return static_cast<char32_t>(lead);
}

void skip_to_character_start(std::FILE* in) {
  for (int i = 0; i < 3; ++i) {
    const int b = std::getc(in);
    if (!continuation(b)) {
      if (b != EOF) std::ungetc(b, in);
      return;
    }
  }
}

CharacterForms forms_of(char32_t c) {
  CharacterForms forms;
  if (c < 0x80) {
    forms.own = static_cast<std::uint8_t>(c);
    return forms;
  }
  const std::uint8_t code = platform::unicode_to_cp437(c);
  if (code >= 0x80 && !pattern_of(code).empty()) forms.own = code;
  if (c >= 0xC0 && c < 0xC0 + LATIN_PLAIN.size()) {
    forms.plain = LATIN_PLAIN[c - 0xC0];
  } else {
    for (const Plain& p : OTHER_PLAIN)
      if (p.c == c) forms.plain = p.plain;
  }
  return forms;
}

std::uint8_t upper_case_437(std::uint8_t c) {
  for (const auto& [upper, lower] : CASE_PAIRS)
    if (c == lower) return upper;
  return static_cast<std::uint8_t>(to_upper(c));
}

std::uint8_t lower_case_437(std::uint8_t c) {
  for (const auto& [upper, lower] : CASE_PAIRS)
    if (c == upper) return lower;
  return static_cast<std::uint8_t>(to_lower(c));
}

bool looks_like_text(std::FILE* in) {
  bool text = true;
  for (std::size_t i = 0; i < SNIFF_BYTES; ++i) {
    const int b = std::getc(in);
    if (b == EOF) break;
    if (b == 0) {
      text = false;
      break;
    }
  }
  std::clearerr(in);
  std::rewind(in);
  return text;
}

}  // namespace kesmo
