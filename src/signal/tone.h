// The speaker: the sustained tone of a mark, note texts turned into timer
// divisors, and the sound effects of the interface. One switch silences all.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace kesmo {

inline constexpr std::uint16_t DEFAULT_DIVISOR = 1'331;  // about 896.5 Hz
inline constexpr std::uint16_t BUZZ_DIVISOR = 10'648;    // about 112.1 Hz
inline constexpr std::uint32_t BUZZ_LENGTH = 200'000;    // fine-time units, about 0.168 s

// 'y' sounds are made, 'n' silent. The setter answers the previous value
// (-1 leaves it); current_sound_switch reads.
int sound_switch(int value);
int current_sound_switch();

// Starts, or retunes without a gap, the tone at `at` (the time the change
// belongs to; now without it); divisor 0 is the default. With the switch
// at 'n' the tone counts as on but stays silent.
void tone_on(FineTime at, std::uint16_t divisor);
void tone_off(FineTime at);
void tone_on(std::uint16_t divisor);
void tone_off();
bool tone_is_on();

// The timer divisor for a note text "[octave] letter [modifier]" such as
// "5A" (880 Hz) or "4C#"; octaves step up at A.
std::uint16_t note_divisor(std::string_view text);

// count half-cycles of a directly driven speaker, each period^2 units long;
// step is added to period each time the accumulator, raised by rate every
// half-cycle, reaches 10,000. Nothing else runs until it has played.
void sweep(std::int16_t count, std::int16_t period, std::int16_t step, std::int16_t rate);

// A window opens / closes; both are skipped while a key waits.
void tweet_up();
void tweet_down();
// Calls attention: tweet_down, then tweet_up.
void tweet_down_up();

// The wrong-character buzz: BUZZ_LENGTH units of a low tone, idling meanwhile.
void error_buzz();

// Back to the state at program start (for tests).
void tone_to_start();

}  // namespace kesmo
