#include "shell/typing.h"

#include <deque>

#include "morse/sender.h"
#include "morse/timing.h"

namespace kesmo {
namespace {

std::deque<std::uint8_t> waiting;
bool typed_started = false;  // the sender's last character came from here

}  // namespace

void send_typed(std::uint8_t ch) {
  if (waiting.size() >= static_cast<std::size_t>(TYPED_WAITING_MOST)) return;
  waiting.push_back(ch);
  start_next_typed();
}

bool start_next_typed() {
  if (sender_busy()) return false;
  // A character typed after a pause starts the speed correction afresh, as
  // a stop does: the pause is no part of the speed it measures.
  const bool follows_at_once = typed_started;
  typed_started = false;
  while (!waiting.empty()) {
    const std::uint8_t ch = waiting.front();
    waiting.pop_front();
    if (send_character(ch) == 1) {
      if (!follows_at_once) set_correction_restart(true);
      typed_started = true;
      return true;
    }
  }
  return false;
}

bool typed_waiting() { return !waiting.empty(); }

bool sending_typed() { return typed_started && sender_busy(); }

void drop_typed() { waiting.clear(); }

void typing_to_start() {
  waiting.clear();
  typed_started = false;
}

}  // namespace kesmo
