/*
 * Draws made-up stations and keying hands from fixed lists with one small random generator. Each
 * draw moves the shared state on, so the results depend on the seed and on the exact order of
 * calls; adding, removing or reordering a draw changes what an existing seed gives from there on.
 */
#include "qso/stations.h"

#include <array>

namespace kesmo {
namespace {

constexpr std::array PREFIXES{"W", "K", "N", "AA", "KB", "DL", "DK", "G", "M", "F", "EA", "I", "ON", "PA", "OH",
                              "SM", "OK", "SP", "HA", "YU", "VE", "JA", "VK", "ZL", "LU", "PY", "UA", "S5", "9A", "OE"};
constexpr std::array NAMES{"HANS", "JOHN", "BOB",  "ANNA", "PETE", "MIKE", "JOSE", "ERIK", "LUCA", "JAN",
                           "TOM",  "SUE",  "KARL", "IVAN", "MARK", "OLGA", "DAVE", "RON",  "BEA",  "YUKI"};
constexpr std::array QTHS{"MUNICH", "BOSTON", "PARIS", "MADRID", "OSLO",   "PRAGUE", "LYON",  "TURIN", "DENVER", "LEEDS",
                          "GRAZ",   "GENT",   "BERN",  "OULU",   "KRAKOW", "SEGED",  "TOKYO", "PERTH", "OTTAWA", "RIGA"};
constexpr std::array RIGS{"IC7300", "K3", "FT991", "TS590", "QCX", "FT817", "K2", "IC705"};
constexpr std::array ANTENNAS{"DIPOLE", "VERTICAL", "YAGI", "EFHW", "LOOP", "WIRE"};
constexpr std::array WEATHER{"SUNNY", "RAIN", "CLOUDY", "SNOW", "WARM", "COLD", "WINDY"};
constexpr std::array REPORTS{"599", "579", "589", "569", "559", "599"};

template <class A>
std::string pick(StationDraw& draw, const A& list) {
  return list[static_cast<std::size_t>(draw.below(static_cast<int>(list.size())))];
}

}  // namespace

int StationDraw::below(int n) {
  // Steps even when n is 1 or less and the answer is a plain 0, so the number of steps does not
  // depend on n.
  state_ = state_ * 1'103'515'245u + 12'345u;
  return n <= 1 ? 0 : static_cast<int>(((state_ >> 16) & 0x7FFF) % static_cast<std::uint32_t>(n));
}

std::string StationDraw::callsign() {
  // A prefix, a digit and one to three letters: "DL", 2 and "ABC" make DL2ABC.
  std::string call = pick(*this, PREFIXES);
  call += static_cast<char>('0' + below(10));
  const int letters = 1 + below(3);
  for (int i = 0; i < letters; ++i) call += static_cast<char>('A' + below(26));
  return call;
}

Station StationDraw::station() {
  Station s;
  s.call = callsign();
  s.name = pick(*this, NAMES);
  s.qth = pick(*this, QTHS);
  s.rig = pick(*this, RIGS);
  s.antenna = pick(*this, ANTENNAS);
  s.weather = pick(*this, WEATHER);
  s.report = pick(*this, REPORTS);
  return s;
}

Fist StationDraw::fist() {
  Fist f;
  // Kinds 0 to 4 jitter by at most 2 percent and 5 to 9 by 3 to 10. From 7 up the dahs last 3.3 to
  // 3.8 dits, and 9 alone also gets extra weight.
  const int kind = below(10);
  if (kind >= 7) f.dah_tenths = 33 + below(6);  // heavy dahs
  if (kind == 9) f.weight_percent = 10 + below(15);
  f.jitter_percent = kind >= 5 ? 3 + below(8) : below(3);
  f.seed = static_cast<std::uint32_t>(below(30'000) + 1);
  return f;
}

}  // namespace kesmo
