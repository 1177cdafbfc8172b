/*
 * Turns text into a list of timed key-down marks, then hands out their edges as the clock reaches
 * them. key_text does all the timing at once, in units from the start of the over, and StationOver
 * adds the start time and counts the edges taken. The random swing comes from the fist's seed
 * alone, so the same text, speed and fist give the same marks.
 */
#include "qso/station_keying.h"

#include <algorithm>
#include <utility>

#include "morse/code_table.h"

namespace kesmo {
namespace {

// A small generator of its own: the practice text's random numbers stay
// as they are.
std::uint32_t next_random(std::uint32_t& state) {
  state = state * 1'103'515'245u + 12'345u;
  return (state >> 16) & 0x7FFF;
}

std::uint32_t jittered(std::uint32_t units, int percent, std::uint32_t& random) {
  if (percent <= 0) return units;
  // Spreads evenly over -percent to +percent: with 10 the remainder is 0 to 20 and the swing -10
  // to 10, so 200 units become 180 to 220.
  const int swing = static_cast<int>(next_random(random) % static_cast<std::uint32_t>(2 * percent + 1)) - percent;
  const std::int64_t out = static_cast<std::int64_t>(units) * (100 + swing) / 100;
  return static_cast<std::uint32_t>(std::max<std::int64_t>(out, 1));
}

std::string prosign_pattern(std::string_view word) {
  if (word == "SK") return "...-.-";
  if (word == "KN") return "-.--.";
  if (word == "AR") return ".-.-.";
  if (word == "BT") return "-...-";
  return {};
}

std::string pattern_elements(char c) {
  std::string out;
  for (const char e : pattern_of(static_cast<std::uint8_t>(c)))
    if (e == '.' || e == '-') out += e;
  return out;
}

}  // namespace

std::uint32_t dit_units_at(int wpm) {
  const int w = std::clamp(wpm, 1, 99);
  // A dit lasts 6 / (5 * wpm) seconds, 60 ms at 20 wpm. Half the divisor is added first to round
  // to the nearest unit, and the clamp above keeps the divisor from being zero.
  return static_cast<std::uint32_t>((6ull * FINE_UNITS_PER_SECOND + 5ull * static_cast<unsigned>(w) / 2) /
                                    (5ull * static_cast<unsigned>(w)));
}

KeyedOver key_text(std::string_view text, int wpm, const Fist& fist) {
  KeyedOver over;
  const std::uint32_t dit = dit_units_at(wpm);
  // At most half a dit, so the gap inside a character cannot be used up by the weight.
  const std::uint32_t weight = dit * static_cast<std::uint32_t>(std::clamp(fist.weight_percent, 0, 50)) / 100;
  std::uint32_t random = fist.seed;
  std::uint32_t at = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      // A word gap is seven dits; the letter gap before it is three of them.
      if (at != 0) at += 4 * dit;
      over.character_ends.push_back(at);
      ++i;
      continue;
    }
    std::size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    // Only a whole word counts: "SK" is keyed as one character with no letter gap inside, "SKY" as
    // three letters.
    const std::string prosign = prosign_pattern(text.substr(i, end - i));
    std::vector<std::string> characters;
    if (!prosign.empty()) {
      characters.push_back(prosign);
    } else {
      for (std::size_t k = i; k < end; ++k) characters.push_back(pattern_elements(text[k]));
    }
    for (std::size_t k = 0; k < characters.size(); ++k) {
      for (std::size_t e = 0; e < characters[k].size(); ++e) {
        const bool is_dit = characters[k][e] == '.';
        const std::uint32_t base = is_dit ? dit : dit * static_cast<std::uint32_t>(fist.dah_tenths) / 10;
        const std::uint32_t length = jittered(base + weight, fist.jitter_percent, random);
        over.marks.push_back({at, at + length, is_dit});
        at += length;
        const bool last = e + 1 == characters[k].size();
        // What the weight adds to a mark is taken from its gap, which keeps the speed: with a dit
        // of 100 and a weight of 10, mark and gap are 110 + 90, still 200 before jitter.
        const std::uint32_t gap = last ? 3 * dit : dit;
        at += jittered(gap > weight ? gap - weight : 1, fist.jitter_percent, random);
      }
      // A character with no pattern adds no marks but still gets an end, so the ends stay in step
      // with the text.
      over.character_ends.push_back(at);
    }
    // A prosign stands for all the letters of its word.
    if (!prosign.empty())
      for (std::size_t k = i + 1; k < end; ++k) over.character_ends.push_back(at);
    i = end;
  }
  // The over ends with its last mark.
  over.length_units = over.marks.empty() ? 0 : over.marks.back().off_units;
  return over;
}

// The keying reads text_, since the parameter has been moved from; text_ must stay declared before
// over_.
StationOver::StationOver(std::string text, int wpm, const Fist& fist, FineTime start)
    : text_(std::move(text)), wpm_(wpm), start_(start), over_(key_text(text_, wpm, fist)) {}

bool StationOver::finished(FineTime now) const {
  // The signed difference keeps the comparison right when a 32-bit time wraps past zero. Passing
  // the end is not enough: the edges must all have been taken too.
  return !active() || (next_ >= 2 * over_.marks.size() && static_cast<std::int32_t>(now - end()) >= 0);
}

bool StationOver::next_edge(FineTime& at) const {
  if (next_ >= 2 * over_.marks.size()) return false;
  const StationMark& m = over_.marks[next_ / 2];
  // Even counts are key-down and odd ones key-up: with 5 edges taken, the next is the end of mark
  // 2.
  at = start_ + (next_ % 2 == 0 ? m.on_units : m.off_units);
  return true;
}

// Gives one edge per call, with its due time rather than `now`, so a late caller repeats the call
// until it answers false.
bool StationOver::take_edge(FineTime now, FineTime& at, bool& on, bool& dit) {
  if (!next_edge(at) || static_cast<std::int32_t>(now - at) < 0) return false;
  on = next_ % 2 == 0;
  dit = over_.marks[next_ / 2].dit;
  ++next_;
  return true;
}

std::string StationOver::sounded(FineTime now) const {
  std::size_t n = 0;
  while (n < over_.character_ends.size() && n < text_.size() &&
         static_cast<std::int32_t>(now - (start_ + over_.character_ends[n])) >= 0)
    ++n;
  return text_.substr(0, n);
}

}  // namespace kesmo
