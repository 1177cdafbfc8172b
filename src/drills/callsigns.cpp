/*
 * Makes random callsigns from a weighted table of countries and tests whether a string could be a
 * callsign at all. next() draws a country, lets home_call() fill in one of its shapes, and may
 * then add a suffix or draw a second country for a prefix in front. Every draw goes through
 * below() to the one random engine, so the same seed and table give the same calls in the same
 * order. The table is held by reference and must outlive the generator.
 */
#include "drills/callsigns.h"

#include <cctype>

namespace kesmo {

CallGenerator::CallGenerator(const CallTable& table, std::uint32_t seed) : table_(table), random_(seed) {
  for (const CallShape& s : table_.shapes) total_weight_ += s.weight;
}

int CallGenerator::below(int n) {
  if (n <= 1) return 0;
  return static_cast<int>(random_() % static_cast<std::uint32_t>(n));
}

const CallShape& CallGenerator::pick_country() {
  // With weights 3 and 1 the pick is 0 to 3: a 3 fails the first test, becomes 0 and lands on the
  // second country.
  int pick = below(total_weight_);
  for (const CallShape& s : table_.shapes) {
    if (pick < s.weight) return s;
    pick -= s.weight;
  }
  return table_.shapes.back();
}

std::string CallGenerator::home_call(const CallShape& country) {
  std::string call = country.prefixes[static_cast<std::size_t>(below(static_cast<int>(country.prefixes.size())))];
  const std::string& shape = country.shapes[static_cast<std::size_t>(below(static_cast<int>(country.shapes.size())))];
  for (const char c : shape) {
    if (c == '#')
      call += static_cast<char>('0' + below(10));
    else if (c == 'L')
      call += static_cast<char>('A' + below(26));
    else
      call += c;
  }
  return call;
}

std::string CallGenerator::next() {
  if (table_.shapes.empty()) return {};
  std::string call = home_call(pick_country());
  // One draw settles the form: 0 to 5 gives /P, 6 to 8 /M, 9 and 10 /QRP, 11 to 16 a prefix in
  // front, 17 to 99 the plain call.
  const int form = below(100);
  if (form < PORTABLE_P_PER_100) return call + "/P";
  if (form < PORTABLE_P_PER_100 + MOBILE_PER_100) return call + "/M";
  if (form < PORTABLE_P_PER_100 + MOBILE_PER_100 + QRP_PER_100) return call + "/QRP";
  if (form < PORTABLE_P_PER_100 + MOBILE_PER_100 + QRP_PER_100 + ABROAD_PER_100) {
    // Operating from another country: its prefix and a digit of its shapes.
    const CallShape& abroad = pick_country();
    std::string front = abroad.prefixes[static_cast<std::size_t>(below(static_cast<int>(abroad.prefixes.size())))];
    const char digit = abroad.shapes.front()[0];
    front += digit == '#' ? static_cast<char>('0' + below(10)) : digit;
    return front + "/" + call;
  }
  return call;
}

bool plausible_call(std::string_view call) {
  if (call.size() < 3 || call.size() > 14 || call.front() == '/' || call.back() == '/') return false;
  bool digit = false, letter = false;
  char before = 0;
  for (const char c : call) {
    if (c == '/' && before == '/') return false;
    if (std::isdigit(static_cast<unsigned char>(c)))
      digit = true;
    else if (c >= 'A' && c <= 'Z')
      letter = true;
    else if (c != '/')
      return false;
    before = c;
  }
  return digit && letter;
}

}  // namespace kesmo
