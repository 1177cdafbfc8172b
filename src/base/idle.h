// One turn of every waiting loop: background work, then a real wait.
//
// The program polls, but it never spins: `idle` blocks in the platform until
// input arrives or the nearest deadline noted with `wake_at` comes, so a
// loop of `idle` calls costs close to no CPU.
#pragma once

#include "platform/platform.h"

namespace kesmo {

// Ask that the next `idle` return no later than `at`. Deadlines are
// forgotten after each wait; loops note theirs on every turn.
void wake_at(FineTime at);

// Ask that the next `idle` not block at all.
void wake_now();

// Work done on every turn before the wait (the help reader's background
// indexing while a menu is open). Null for none.
void set_idle_work(void (*work)());

// Input the program holds itself (the key queue): while it answers true,
// `idle` does not block. The keyboard installs it when it queues a key.
void set_input_held(bool (*held)());

void idle();

}  // namespace kesmo
