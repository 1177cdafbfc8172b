// The band conditions' file "band.cfg" in Kesmo's settings folder. Text
// lines "name=value" (whole numbers) after a first line "version=1"; blank
// lines and lines starting with ";" are comments. A setting the file leaves
// out keeps its value; a file with anything else wrong (an unknown name, a
// value out of its range or off its step, a name twice) is refused whole,
// reported and set aside, and nothing of it is applied.
#pragma once

#include <cstdio>
#include <string>

namespace kesmo::band {

inline constexpr const char* BAND_FILE = "band.cfg";

std::string band_file_path();

// At start: reads and applies the file when it is there. False only for a
// damaged or unreadable one.
bool load_band_settings();
// Through the safe save, when a setting changed since the last load or
// save. True when nothing needed writing or the new file is in place.
bool save_band_settings();

// The records alone, on open streams: read applies nothing unless the whole
// file is right (then answers true).
void write_band_settings(std::FILE* out);
bool read_band_settings(std::FILE* in);

}  // namespace kesmo::band
