/*
 * Sorts the decoder's measured marks and spaces into dits, dahs and three kinds of gap, scales
 * each kind by the operator's own mean dit, and turns the result into one line of advice and a
 * text table. make_keying_report does the sorting on the values it is given, and keying_report_now
 * feeds it from the decoder. Both ways out of make_keying_report go through advice_for, so a
 * report carries advice even when there is too little to measure. keying_report_lines shows the
 * table only when enough is set, else that advice and the standard timing.
 */
#include "learn/keying_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "morse/decoder.h"
#include "morse/two_clusters.h"

namespace kesmo {
namespace {

// What a ring holds before anything was measured there.
constexpr std::uint32_t PLACEHOLDER = 100'000'000;
// A dit at 1 wpm: 1.2 s in fine-time units.
constexpr std::uint64_t DIT_AT_ONE_WPM = 1'431'816;

// Count, sum and sum of squares are all that in_dits needs for mean and deviation, so no measured
// length is stored.
struct Sums {
  int count = 0;
  std::uint64_t sum = 0;
  std::uint64_t squares = 0;
  // Needs 64 bits: a length stays below PLACEHOLDER, yet its square can come near 10^16.
  void add(std::uint64_t v) {
    ++count;
    sum += v;
    squares += v * v;
  }
};

// Mean and standard deviation in hundredths of `dit` units.
KeyedLengths in_dits(const Sums& s, std::uint64_t dit) {
  KeyedLengths k;
  k.count = s.count;
  if (s.count == 0 || dit == 0) return k;
  const std::uint64_t n = static_cast<std::uint64_t>(s.count);
  const std::uint64_t mean = s.sum / n;
  // Cannot go below zero although both divisions round down: the rounded mean's square is a whole
  // number no greater than the mean of the squares.
  const std::uint64_t variance = s.squares / n - mean * mean;
  // Adding half a dit before dividing rounds to the nearest hundredth: a mean of 250,000 with a
  // dit of 80,000 is 312.5 and gives 313.
  k.mean = static_cast<int>((100 * mean + dit / 2) / dit);
  k.spread = static_cast<int>((100 * isqrt(variance) + dit / 2) / dit);
  return k;
}

struct Standard {
  const KeyedLengths* lengths;
  const char* name;
  int standard;   // hundredths
  int low, high;  // beyond these it stands out
};

std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* format, ...) {
  // vsnprintf cuts a longer line to 95 characters.
  char text[96];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string advice_for(const KeyingReport& r) {
  if (r.characters_needed > 0)
    return "Key " + std::to_string(r.characters_needed) +
           (r.characters_needed == 1 ? " more character" : " more characters") +
           " first: the report needs dits, dahs and gaps.";
  if (!r.enough) return "Key a few words first: the report needs dits, dahs and gaps.";
  // The rows point into r and live only as long as this call. Their order settles ties, as a later
  // row must be strictly worse to win.
  const Standard standards[] = {
      {&r.dah, "dahs", 300, 250, 360},
      {&r.element_gap, "gaps inside letters", 100, 70, 140},
      {&r.letter_gap, "letter gaps", 300, 240, 400},
      {&r.word_gap, "word gaps", 700, 550, 950},
  };
  const Standard* worst = nullptr;
  int worst_off = 0;  // per mille of the standard
  for (const Standard& s : standards) {
    // Letter and word gaps may be missing even when enough is set, as it asks only for dits, dahs
    // and gaps inside letters.
    if (s.lengths->count == 0) continue;
    const int mean = s.lengths->mean;
    if (mean >= s.low && mean <= s.high) continue;
    // Taken relative to the standard so that short and long kinds compare fairly: dahs at 372 are
    // off by 72 * 1000 / 300 = 240, letter gaps at 200 by 333, so the letter gaps are named.
    const int off = std::abs(mean - s.standard) * 1000 / s.standard;
    if (off > worst_off) {
      worst_off = off;
      worst = &s;
    }
  }
  if (worst)
    return std::string("your ") + worst->name +
           (worst->lengths->mean < worst->standard ? " are short: " : " are long: ") + tenths(worst->lengths->mean) +
           " dits";
  // Nothing off the standard: say where the rhythm wanders most.
  const Standard* loosest = nullptr;
  int loosest_spread = 0;
  const KeyedLengths* dit = &r.dit;
  // The limits of 0 are not used: the loop below reads only the count, spread and standard. Dits
  // have no row above because their mean is the unit itself.
  const Standard dits{dit, "dits", 100, 0, 0};
  for (const Standard* s : {&dits, &standards[0], &standards[1], &standards[2], &standards[3]}) {
    if (s->lengths->count < 2) continue;
    // Also per mille of the standard, so more than a quarter of it counts as varying: a dah spread
    // of 90 gives 300 and is named, one of 75 gives 250 and is not.
    const int spread = s->lengths->spread * 1000 / s->standard;
    if (spread > 250 && spread > loosest_spread) {
      loosest_spread = spread;
      loosest = s;
    }
  }
  if (loosest) return std::string("your ") + loosest->name + " vary: by " + tenths(loosest->lengths->spread) + " dits";
  return "your timing is close to standard";
}

std::string row(const char* name, const KeyedLengths& k, const char* standard) {
  // A count of 0 has no mean to show, and a single measurement has no spread, so that column stays
  // blank.
  if (k.count == 0) return line(" %-13s %-11s %-9s %s", name, "none", "", standard);
  return line(" %-13s %-11s %-9s %s", name, (tenths(k.mean) + " dits").c_str(),
              k.count > 1 ? ("\xF1" + tenths(k.spread)).c_str() : "", standard);
}

}  // namespace

std::string tenths(int hundredths) {
  // Rounds half up, for values from 0: 314 gives "3.1" and 315 gives "3.2".
  const int t = (hundredths + 5) / 10;
  return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

KeyingReport make_keying_report(std::span<const std::uint32_t> marks, std::span<const std::uint32_t> spaces,
                                std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                std::span<const std::uint8_t> mark_kinds, std::span<const std::uint8_t> space_kinds,
                                int characters_read) {
  KeyingReport r;
  // Only the operator's own entries: never the rings' start values.
  auto keyed = [](std::span<const std::uint8_t> kinds, std::size_t i) {
    // Without kinds each entry counts; with them, an entry past their end does not.
    return kinds.empty() || (i < kinds.size() && kinds[i] == RING_KEYED);
  };
  Sums dits, dahs, element, letter, word;
  // A mark far beyond a dah is a held key, a space far beyond a word gap a
  // pause: neither is part of the rhythm.
  const std::uint64_t longest_mark = 4ull * a;
  const std::uint64_t longest_space = 3ull * c;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const std::uint32_t m = marks[i];
    // With a at 200, a mark of 199 is a dit, 200 to 800 are dahs and 801 is left out.
    if (!keyed(mark_kinds, i) || m == 0 || m >= PLACEHOLDER || m > longest_mark) continue;
    (m < a ? dits : dahs).add(m);
  }
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    const std::uint32_t s = spaces[i];
    // Below b is a gap inside a letter, from b to below c a letter gap, and from c to three times
    // c a word gap.
    if (!keyed(space_kinds, i) || s == 0 || s >= PLACEHOLDER || s > longest_space) continue;
    (s < b ? element : s < c ? letter : word).add(s);
  }
  // A negative count means it is not known and asks for nothing; 5 characters read leave 3 needed.
  if (characters_read >= 0 && characters_read < REPORT_CHARACTERS)
    r.characters_needed = REPORT_CHARACTERS - characters_read;
  // Without dits there is no unit to measure by. The early return leaves enough false and the
  // lengths and speed at zero.
  if (dits.count == 0 || r.characters_needed > 0) {
    r.advice = advice_for(r);
    return r;
  }
  const std::uint64_t dit = dits.sum / static_cast<std::uint64_t>(dits.count);
  r.wpm = dit == 0 ? 0 : static_cast<int>((DIT_AT_ONE_WPM + dit / 2) / dit);
  // Comes out at a mean of 100 by construction; only the count and spread tell something.
  r.dit = in_dits(dits, dit);
  r.dah = in_dits(dahs, dit);
  r.element_gap = in_dits(element, dit);
  r.letter_gap = in_dits(letter, dit);
  r.word_gap = in_dits(word, dit);
  // A few of each before the rhythm is the operator's own.
  r.enough = dits.count >= 4 && dahs.count >= 2 && element.count >= 3;
  // Must come last, since advice_for reads enough and the lengths set above.
  r.advice = advice_for(r);
  return r;
}

KeyingReport keying_report_now() {
  return make_keying_report(mark_ring(), space_ring(), dah_threshold(), character_gap_threshold(), word_gap_threshold(),
                            mark_ring_entries(), space_ring_entries(), characters_read());
}

std::vector<std::string> keying_report_lines(const KeyingReport& r) {
  std::vector<std::string> out;
  if (!r.enough) {
    out.push_back(" " + r.advice);
    out.push_back("");
    out.push_back(" Standard timing: a dah of 3 dits; gaps of 1 dit inside a letter,");
    out.push_back(" 3 between letters and 7 between words.");
    return out;
  }
  out.push_back(line(" %-13s %-11s %-9s %s", "", "yours", "spread", "standard"));
  // The speed rounds to 0 when the mean dit is longer than two dits at 1 wpm.
  out.push_back(r.wpm != 0 ? line(" %-13s %d wpm", "speed", r.wpm) : line(" %-13s %s", "speed", "none"));
  out.push_back(row("dit", r.dit, "1"));
  out.push_back(row("dah", r.dah, "3"));
  out.push_back(row("inside letter", r.element_gap, "1"));
  out.push_back(row("letter gap", r.letter_gap, "3"));
  out.push_back(row("word gap", r.word_gap, "7"));
  out.push_back("");
  out.push_back(" " + r.advice);
  return out;
}

}  // namespace kesmo
