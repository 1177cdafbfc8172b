// Who is on the band: made-up stations with calls of real shapes, names,
// QTHs and rigs, and the pitch, speed, level and fist each keys with.
// Drawn from a generator of their own, so a seed gives the same band.
#pragma once

#include <cstdint>
#include <string>

#include "qso/contact.h"
#include "qso/station_keying.h"

namespace kesmo {

class StationDraw {
 public:
  explicit StationDraw(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
  // 0 .. n - 1.
  int below(int n);
  std::string callsign();
  Station station();
  // A hand of its own: mostly clean, some heavy, some ragged.
  Fist fist();

 private:
  std::uint32_t state_;
};

}  // namespace kesmo
