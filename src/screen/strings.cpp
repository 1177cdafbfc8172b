/*
 * Small text helpers that work on ASCII letters and digits without regard to locale. The searching
 * and comparing functions read a null text as empty, and both comparisons fold case through
 * to_lower. Only trim changes its text, in place.
 */
#include "screen/strings.h"

#include <array>
#include <cstring>

namespace kesmo {

namespace {

constexpr std::array<uint32_t, 32> kPowersOfTwo = [] {
  std::array<uint32_t, 32> table{};
  for (unsigned i = 0; i < table.size(); ++i) table[i] = uint32_t{1} << i;
  return table;
}();

// Signed on purpose: codes of 128 and up are negative and so never kept.
bool is_visible(char c) {
  const auto code = static_cast<signed char>(c);
  return code >= 33 && code <= 126;
}

int folded(const char* p) { return to_lower(static_cast<unsigned char>(*p)); }

const char* or_empty(const char* text) { return text ? text : ""; }

}  // namespace

bool in_range(int16_t value, int16_t low, int16_t high) {
  return low <= value && value <= high;
}

bool is_digit(uint16_t ch) { return ch >= '0' && ch <= '9'; }

uint16_t to_upper(uint16_t ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<uint16_t>(ch - 32) : ch;
}

uint16_t to_lower(uint16_t ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<uint16_t>(ch + 32) : ch;
}

int index_of(const char* text, uint16_t ch) {
  // Only the low byte is compared. A search for 0 answers -1, since the loop stops at the
  // terminator.
  const char wanted = static_cast<char>(ch & 0xFF);
  text = or_empty(text);
  for (int i = 0; text[i] != '\0'; ++i)
    if (text[i] == wanted) return i;
  return -1;
}

int compare_nocase(const char* a, const char* b) {
  a = or_empty(a);
  b = or_empty(b);
  // Testing b alone is enough: if a ends first, its 0 differs from b's character and stops the
  // loop.
  while (*b != '\0' && folded(a) == folded(b)) {
    ++a;
    ++b;
  }
  return folded(a) - folded(b);
}

int prefix_nocase(const char* prefix, const char* text) {
  prefix = or_empty(prefix);
  text = or_empty(text);
  while (*text != '\0' && folded(prefix) == folded(text)) {
    ++prefix;
    ++text;
  }
  // The whole prefix was matched, so an empty one fits any text.
  if (*prefix == '\0') return 0;
  return folded(prefix) - folded(text);
}

bool trim(char* text) {
  if (!text) return false;
  std::size_t start = 0;
  while (text[start] != '\0' && !is_visible(text[start])) ++start;
  const std::size_t length = std::strlen(text + start);
  // The ranges overlap, hence memmove; the extra byte carries the terminator along.
  std::memmove(text, text + start, length + 1);
  std::size_t end = length;
  while (end > 0 && !is_visible(text[end - 1])) --end;
  text[end] = '\0';
  return end > 0;
}

int16_t max_of(int16_t a, int16_t b) { return a > b ? a : b; }
int16_t min_of(int16_t a, int16_t b) { return a < b ? a : b; }

// The mask keeps the index inside the table, so 33 answers the same as 1.
uint32_t bit_value(uint16_t n) { return kPowersOfTwo[n & 31]; }

}  // namespace kesmo
