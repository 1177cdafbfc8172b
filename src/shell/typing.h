// Characters typed to be sent as Morse wait their turn: each starts once
// the one before has ended, so a quick typist hears every one of them.
#pragma once

#include <cstdint>

namespace kesmo {

// Up to this many wait; a key typed beyond them is not sent.
inline constexpr int TYPED_WAITING_MOST = 1000;

// Queues ch, and starts it at once when nothing is being sent.
void send_typed(std::uint8_t ch);
// With the sender idle, starts the next waiting character (one without
// Morse is passed over); true when one has started.
bool start_next_typed();
// Characters wait to be sent.
bool typed_waiting();
// What the sender sends now is a typed character.
bool sending_typed();
// Sending stops (a menu, help, a table): the waiting ones are forgotten.
void drop_typed();

// Back to the state at program start (for tests).
void typing_to_start();

}  // namespace kesmo
