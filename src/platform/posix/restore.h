// What must be put back however the process ends: the tone off, DTR and RTS
// low, the terminal or the window given back. Both real back ends register
// their pieces here; the exit of Process and the fatal-signal handlers run
// them.
#pragma once

namespace kesmo::posix {

// `from_signal` is true when called from a signal handler: then only
// async-signal-safe calls are allowed (ioctl, write, tcsetattr, atomics).
using RestoreFn = void (*)(void* context, bool from_signal);

// Registers a piece; pieces run last registered first. False when the
// table (16 entries) is full.
bool add_restore(RestoreFn fn, void* context);

// Runs every registered piece, once per process: later calls do nothing.
void restore_all(bool from_signal);

}  // namespace kesmo::posix
