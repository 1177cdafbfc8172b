/*
 * Turns requests for a sustained tone, a swept effect or a buzz into calls on the platform's
 * speaker. One state record holds the sound switch, whether a tone counts as on, its divisor and
 * what the speaker was last told, so a tone can be on yet silent. error_buzz goes through tone_on
 * and tone_off, while sweep ends a sustained tone first, then hands the speaker a list of
 * half-cycles and blocks until they have run out.
 */
#include "signal/tone.h"

#include <array>
#include <vector>

#include "base/fine_time.h"
#include "base/idle.h"
#include "screen/keyboard.h"

namespace kesmo {
namespace {

// Lowest octave, index 1 is A = 27.5 Hz; 0 and 13 reach one semitone past.
constexpr std::array<std::uint16_t, 14> NOTE_TABLE = {45'968, 43'388, 40'953, 38'655, 36'485,
                                                      34'437, 32'505, 30'680, 28'958, 27'333,
                                                      25'799, 24'351, 22'984, 21'694};
// Semitones above A of the letters a to g.
constexpr std::array<int, 7> LETTER_OFFSETS = {0, 2, 3, 5, 7, 8, 10};

struct State {
  char switch_value = 'y';
  bool tone_on = false;
  bool sounding = false;  // what the speaker was last told
  std::uint16_t current_divisor = 0;
};
State state;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void tone_to_start() { state = {}; }

// Answers through unsigned char, so the result is 0..255 and cannot be mistaken for -1. A tone
// already sounding is not stopped here; tone_on looks at the switch when it next starts or
// retunes.
int sound_switch(int value) {
  const int previous = static_cast<unsigned char>(state.switch_value);
  if (value != -1) state.switch_value = static_cast<char>(value);
  return previous;
}

int current_sound_switch() { return static_cast<unsigned char>(state.switch_value); }

void tone_on(FineTime at, std::uint16_t divisor) {
  if (divisor == 0) divisor = DEFAULT_DIVISOR;
  if (state.tone_on && divisor == state.current_divisor) return;
  state.tone_on = true;
  state.current_divisor = divisor;
  if (state.switch_value == 'y') {
    platform::speaker().tone_on(at, divisor);
    state.sounding = true;
  } else if (state.sounding) {
    // The switch went to 'n' while the speaker sounded: the retune becomes a stop.
    platform::speaker().tone_off(at);
    state.sounding = false;
  }
}

void tone_off(FineTime at) {
  if (!state.tone_on) return;
  // Goes by what the speaker was told, not by the switch, so a tone begun under 'y' still ends
  // after a change to 'n'.
  if (state.sounding) platform::speaker().tone_off(at);
  state.sounding = false;
  state.tone_on = false;
  state.current_divisor = DEFAULT_DIVISOR;
}

void tone_on(std::uint16_t divisor) { tone_on(fine_time_now(), divisor); }

void tone_off() { tone_off(fine_time_now()); }

bool tone_is_on() { return state.tone_on; }

// "5A" takes entry 1, 43388; shifted by 5 that is 1355, and the bit below the cut is 1, giving
// 1356. Empty text has no letter, counts as value 0 and gives the same note.
std::uint16_t note_divisor(std::string_view text) {
  std::size_t at = 0;
  int octave = 5;
  if (!text.empty()) {
    if (text[0] == 'm' || text[0] == 'M') {
      at = 1;
    } else if (text[0] >= '0' && text[0] <= '9') {
      octave = text[0] - '0';
      at = 1;
    }
  }
  const bool has_letter = at < text.size();
  const char letter = has_letter ? lower(text[at]) : '\0';
  const char modifier = (has_letter && at + 1 < text.size()) ? lower(text[at + 1]) : '\0';
  octave %= 10;

  const int value = (letter >= 'a' && letter <= 'g') ? LETTER_OFFSETS[static_cast<std::size_t>(letter - 'a')]
                                                     : static_cast<unsigned char>(letter);
  // The remainder gives 1..12 and a modifier moves it by one at most, so the index stays within
  // the table's 0..13.
  int index = value % 12 + 1;
  switch (modifier) {
    case 'b': case '!': case 'f': --index; break;
    case '\0': case ' ': case 'n': break;
    case '#': case 's': ++index; break;
    default: index += static_cast<unsigned char>(modifier) < 128 ? 1 : -1; break;
  }

  const std::uint16_t d = NOTE_TABLE[static_cast<std::size_t>(index)];
  // Octave 0 has to leave before the rounding below, which would shift by -1.
  if (octave == 0) return d;
  if (octave == 1) return static_cast<std::uint16_t>(d / 2);
  // Rounded to the nearest: the bit just below the cut is added.
  return static_cast<std::uint16_t>((d >> octave) + ((d >> (octave - 1)) & 1));
}

void sweep(std::int16_t count, std::int16_t period, std::int16_t step, std::int16_t rate) {
  if (state.switch_value != 'y') return;
  tone_off();
  std::vector<std::uint32_t> half_cycles;
  std::uint32_t total = 0;
  std::int16_t accumulator = 0;
  for (int i = 0; i < count; ++i) {
    const auto length = static_cast<std::uint16_t>(period * period);
    half_cycles.push_back(length);
    total += length;
    // With rate 3449 the sum runs 3449, 6898, 10347: the third half-cycle changes the period and
    // 347 carries over.
    accumulator = static_cast<std::int16_t>(accumulator + rate);
    if (accumulator >= 10'000) {
      period = static_cast<std::int16_t>(period + step);
      accumulator = static_cast<std::int16_t>(accumulator - 10'000);
    }
  }
  if (half_cycles.empty()) return;
  const FineTime start = fine_time_now();
  platform::speaker().sweep(start, half_cycles);
  // The PC did nothing else while it timed the half-cycles: wait them out.
  for (;;) {
    const std::uint32_t elapsed = fine_time_now() - start;
    if (elapsed >= total) break;
    // Time is measured again after each wait, so one that ends early is followed by another for
    // the rest.
    platform::clock().wait(total - elapsed);
  }
}

void tweet_up() {
  if (peek_key() != 0) return;
  // The period falls from 44 to 14, so half-cycles shrink from 1936 units to 196 and the pitch
  // rises.
  sweep(88, 44, -1, 3'449);
}

void tweet_down() {
  if (peek_key() != 0) return;
  // The period grows from 1 to 48, nearly one step per half-cycle, so the pitch falls.
  sweep(49, 1, 1, 9'997);
}

void tweet_down_up() {
  tweet_down();
  tweet_up();
}

void error_buzz() {
  const FineTime start = fine_time_now();
  tone_on(BUZZ_DIVISOR);
  while (static_cast<FineTime>(fine_time_now() - start) < BUZZ_LENGTH) {
    wake_at(start + BUZZ_LENGTH);
    idle();
  }
  tone_off();
}

}  // namespace kesmo
