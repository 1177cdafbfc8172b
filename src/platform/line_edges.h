// The modifier keys as keying lines, for a back end: their level (the
// shift-state word) and the timed edges between, kept until the program
// takes them, whatever it is doing meanwhile.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/platform.h"

namespace kesmo::platform {

class LineEdgeQueue {
 public:
  // The program takes edges at least every few seconds; a flood beyond
  // this drops the oldest.
  static constexpr std::size_t CAPACITY = 1024;

  // The lines now held (LINE_* bits), seen at `at`: one edge per line that
  // changed.
  void set_level(std::uint16_t held, FineTime at);
  // A key was typed at `at`: every line held now was pressed to type it.
  // Each gets a release marked `typed` now; its real release brings none.
  void typed(FineTime at);

  std::uint16_t level() const { return level_; }
  bool take(LineEdge& edge);
  bool empty() const { return edges_.empty(); }
  // Forgets everything: no line held, no edges.
  void clear();

 private:
  void push(const LineEdge& edge);

  std::uint16_t level_ = 0;
  std::uint16_t typed_ = 0;  // held lines whose press typed a key
  std::deque<LineEdge> edges_;
};

}  // namespace kesmo::platform
