// The band: stations that key texts at once, each at its own pitch, speed,
// weight, level and fist, sounded by the speaker as sine tones in the band
// conditions (noise, static, fading, other stations) beneath the learner's
// own tone, which stays clean and on top. A mode that plays on the band
// opens it, sends its text as a station, polls whether the station is still
// sending, and closes the band when done.
//
// The simulated machine logs each station's marks in its signals ("band 1 on
// 600", "band 1 off"), so a scenario sees what a station sent.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace kesmo::band {

// How an operator's hand keys.
struct Fist {
  int jitter = 0;    // each mark and element gap strays by up to this % of a dit (0-50)
  bool bug = false;  // a bug: dits at the bug's own fixed speed, dahs long
  int swing = 0;     // each letter gap swings by up to this % of itself (0-100)
};

struct Station {
  int pitch_offset_hz = 0;  // from the receiver's pitch (-1000 to 1000)
  int wpm = 20;             // the characters' speed (5-60)
  int effective_wpm = 0;    // Farnsworth: the text's speed, below wpm; 0 none
  int weight = 50;          // % of a dit's period that it keys (25-75; 50 standard)
  int level_db = 0;         // to the reference the noise's SNR is given against (-40 to 10)
  int chirp_hz = 0;         // the pitch at key down lies this much higher, settling (0-200)
  Fist fist;
};

// A station's number, 1 up; 0 is none.
using StationId = int;
inline constexpr int MAX_STATIONS = 8;

// The band sounds in the conditions of band.cfg (its noise, static and
// fading, and the QRM stations it asks for). Opening an open band takes
// the conditions again.
void open();
// Every station stops and the band falls silent.
void close();
bool is_open();

// Keys `text` from `at` on as a station (a blank is a word gap; "<SK>"
// keys its letters as one sign; characters without code are left out).
// Answers the station, 0 when MAX_STATIONS are sending; `replace` (when
// not 0) is a station of the caller's whose sending this replaces. Works
// while the band is closed too: then nothing is heard, but the station's
// times are kept.
StationId send(const Station& station, std::string_view text, FineTime at, StationId replace = 0);
// Whether the station still has marks to come at `now`, and when its last
// mark ends.
bool sending(StationId id, FineTime now);
FineTime ends_at(StationId id);
// The station's marks from `at` on are cut; 0 stops every station of the
// callers' (the band's own QRM goes on).
void stop(StationId id, FineTime at);

// The whole keying time of `text` as `station` sends it, without fist
// (for a caller that plans ahead).
std::uint32_t sending_length(const Station& station, std::string_view text);

// Back to the state at program start (for tests).
void band_to_start();

}  // namespace kesmo::band
