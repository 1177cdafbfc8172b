/*
 * Keeps one bit mask of held lines; hold_edge returns the mask from before the edge, so callers
 * can tell a change from a repeat.
 */
#include "shell/held_lines.h"

namespace kesmo {
namespace {

std::uint16_t held = 0;

}  // namespace

std::uint16_t held_lines() { return held; }

std::uint16_t hold_edge(const platform::LineEdge& edge) {
  const std::uint16_t before = held;
  held = static_cast<std::uint16_t>(edge.active ? held | edge.line : held & ~edge.line);
  return before;
}

void hold_lines(std::uint16_t lines) { held = lines; }

void held_lines_to_start() { held = 0; }

}  // namespace kesmo
