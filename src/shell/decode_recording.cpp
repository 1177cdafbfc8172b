/*
 * Turns a WAV file into Morse text in one pass: the whole file is read into memory, parsed by
 * read_wav, decoded by copy_recording, then printed either as one line of text or as timed
 * characters. Failures before decoding return 2 with nothing written to out.
 */
#include "shell/decode_recording.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "hearing/air_copy.h"
#include "hearing/wav_file.h"

namespace kesmo {

int decode_recording(const std::string& path, bool times, std::FILE* out, std::FILE* errors, int pitch) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(errors, "kesmo: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return 2;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    std::fprintf(errors, "kesmo: cannot read %s\n", path.c_str());
    return 2;
  }
  const WavSound sound = read_wav(bytes);
  if (!sound.ok) {
    std::fprintf(errors, "kesmo: cannot decode %s: %s\n", path.c_str(), sound.error.c_str());
    return 2;
  }
  if (sound.cut_short) std::fprintf(errors, "kesmo: %s is %s; copying what there is\n", path.c_str(), sound.error.c_str());

  const std::vector<HeardCharacter> heard = copy_recording(sound.samples, sound.sample_rate, pitch);
  // The times wrap after about an hour of fine time: counted on in seconds.
  double seconds = 0;
  FineTime last = 0;
  std::string text;
  for (const HeardCharacter& c : heard) {
    // The cast back to FineTime keeps the step right across a wrap, as long as neighbouring
    // characters lie less than one wrap apart. Spaces are counted too, so skipping them in the
    // output loses no time.
    seconds += static_cast<FineTime>(c.at - last) / static_cast<double>(FINE_UNITS_PER_SECOND);
    last = c.at;
    if (times) {
      if (c.c != ' ') std::fprintf(out, "%9.3f %c\n", seconds, c.c);
    } else if (c.c != ' ' || (!text.empty() && text.back() != ' ')) {
      text += c.c;
    }
  }
  if (!times) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::fprintf(out, "%s\n", text.c_str());
  }
  if (heard.empty()) std::fprintf(errors, "kesmo: no Morse heard in %s\n", path.c_str());
  // Buffered output may fail only when flushed, so a full disk gives 1 here, not 0.
  if (std::fflush(out) != 0) return 1;
  return sound.cut_short ? 1 : 0;
}

}  // namespace kesmo
