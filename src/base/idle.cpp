/*
 * Keeps one nearest deadline between waits; idle turns it into a timeout and forgets it.
 */
#include "base/idle.h"

#include <cstdint>

#include "base/fine_time.h"

namespace kesmo {
namespace {

bool has_deadline = false;
FineTime deadline = 0;
void (*idle_work)() = nullptr;
bool (*input_held)() = nullptr;

}  // namespace

void wake_at(FineTime at) {
  const FineTime now = fine_time_now();
  // Compared as signed distances from now, so a moment 5 units past (-5) comes before one 20
  // ahead.
  if (!has_deadline || static_cast<std::int32_t>(at - now) < static_cast<std::int32_t>(deadline - now))
    deadline = at;
  has_deadline = true;
}

void wake_now() { wake_at(fine_time_now()); }

void set_idle_work(void (*work)()) { idle_work = work; }

void set_input_held(bool (*held)()) { input_held = held; }

void idle() {
  if (idle_work) idle_work();
  std::uint32_t timeout = platform::WAIT_FOREVER;
  if (has_deadline) {
    // Measured after the idle work, so the time that took is already off the wait.
    const std::int32_t left = static_cast<std::int32_t>(deadline - fine_time_now());
    timeout = left > 0 ? static_cast<std::uint32_t>(left) : 0;
  }
  has_deadline = false;
  // A key the program queued itself is input too: the wait must not hide it.
  if (input_held && input_held()) timeout = 0;
  platform::clock().wait(timeout);
}

}  // namespace kesmo
