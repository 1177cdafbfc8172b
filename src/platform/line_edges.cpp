/*
 * Turns snapshots of the held lines into a bounded queue of timed edges by comparing each with the
 * level before. A typed key ends the held lines' presses early, and typed_ remembers those lines
 * until their real release.
 */
#include "platform/line_edges.h"

namespace kesmo::platform {

void LineEdgeQueue::push(const LineEdge& edge) {
  if (edges_.size() == CAPACITY) edges_.pop_front();
  edges_.push_back(edge);
}

void LineEdgeQueue::set_level(std::uint16_t held, FineTime at) {
  // Lines that change together share one stamp and go out lowest bit first: from 0 to 0x104 gives
  // LINE_CTRL, then LINE_LEFT_CTRL.
  for (std::uint16_t bit = 1; bit != 0 && bit <= LINE_MIDI_DAH; bit = static_cast<std::uint16_t>(bit << 1)) {
    const bool was = level_ & bit, is = held & bit;
    if (was == is) continue;
    if (!is && (typed_ & bit))
      typed_ = static_cast<std::uint16_t>(typed_ & ~bit);  // its release was given when it typed
    else
      push({bit, is, at, false});
  }
  level_ = held;
}

void LineEdgeQueue::typed(FineTime at) {
  for (std::uint16_t bit = 1; bit <= LINE_RIGHT_CTRL; bit = static_cast<std::uint16_t>(bit << 1)) {
    // A bracket key types its own character: its press keys all the same.
    if (!(level_ & bit) || (typed_ & bit) || (bit & LINE_BRACKETS)) continue;
    typed_ = static_cast<std::uint16_t>(typed_ | bit);
    push({bit, false, at, true});
  }
}

bool LineEdgeQueue::take(LineEdge& edge) {
  if (edges_.empty()) return false;
  edge = edges_.front();
  edges_.pop_front();
  return true;
}

void LineEdgeQueue::clear() {
  level_ = typed_ = 0;
  edges_.clear();
}

}  // namespace kesmo::platform
