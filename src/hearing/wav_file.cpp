/*
 * Turns the bytes of a WAV file into mono float samples. read_wav walks the chunks in file order,
 * keeps what the format chunk says and returns from the first data chunk it meets, so the format
 * has to come earlier. Failures leave through refused, whose result has ok false and no samples; a
 * recording whose bytes run out early still succeeds, with cut_short set.
 */
#include "hearing/wav_file.h"

#include <algorithm>
#include <cstring>

namespace kesmo {

namespace {

// Builds an n-byte little-endian number from its highest byte down: bytes 34 12 give 0x12, then
// 0x1234. Callers first make sure that at + n stays within b.
std::uint32_t le(std::span<const std::uint8_t> b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

WavSound refused(const std::string& why) {
  WavSound s;
  s.error = why;
  return s;
}

}  // namespace

WavSound read_wav(std::span<const std::uint8_t> b) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    return refused("not a WAV file");
  }
  int format = 0, channels = 0, bits = 0, rate = 0;
  bool have_format = false;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = le(b, at + 4, 4);
    const std::size_t body = at + 8;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
      if (size < 16 || body + 16 > b.size()) return refused("its format is cut short");
      format = static_cast<int>(le(b, body, 2));
      channels = static_cast<int>(le(b, body + 2, 2));
      rate = static_cast<int>(le(b, body + 4, 4));
      bits = static_cast<int>(le(b, body + 14, 2));
      // The extensible form names the real format in its first two bytes.
      if (format == 0xFFFE && size >= 26 && body + 26 <= b.size()) format = static_cast<int>(le(b, body + 24, 2));
      have_format = true;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      if (!have_format) return refused("its sound comes before its format");
      const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      const bool floats = format == 3 && bits == 32;
      if (!pcm && !floats) {
        return refused(format == 1 || format == 3 ? "its samples are " + std::to_string(bits) + "-bit, not 8, 16, 24 or 32"
                                                  : "not PCM sound (format " + std::to_string(format) + ")");
      }
      // A rate beyond the int range turns negative in the cast above, so the lower bound catches
      // it. Past this line the divisions by channels and rate cannot meet a zero.
      if (channels < 1 || rate < 1000 || rate > 384000) return refused("its channels or rate make no sense");
      WavSound s;
      s.sample_rate = rate;
      const std::size_t frame = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
      const std::size_t there = std::min<std::size_t>(size, b.size() - body);
      // Only whole frames count: 16-bit stereo has 4-byte frames, so a size of 10 holds 2.
      s.expected_seconds = static_cast<double>(size / frame) / rate;
      if (there < size) {
        s.cut_short = true;
        s.error = "cut short: " + std::to_string(there / frame / static_cast<std::size_t>(rate)) + " of " +
                  std::to_string(static_cast<long>(s.expected_seconds)) + " s are there";
      }
      const std::size_t frames = there / frame;
      s.samples.resize(frames);
      for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
          const std::size_t p = body + f * frame + static_cast<std::size_t>(c * (bits / 8));
          double v = 0;
          if (floats) {
            const std::uint32_t raw = le(b, p, 4);
            float x = 0;
            std::memcpy(&x, &raw, 4);
            v = x;
          } else if (bits == 8) {
            // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives
            // 127/128.
            v = (static_cast<int>(b[p]) - 128) / 128.0;
          } else {
            const std::uint32_t raw = le(b, p, bits / 8);
            const int shift = 32 - bits;
            // Shifting up puts the sample's sign bit at bit 31, and the signed shift down copies
            // it: 24-bit 0xFFFFFF becomes 0xFFFFFF00, then -1.
            const auto value = static_cast<std::int32_t>(raw << shift) >> shift;
            v = value / static_cast<double>(1u << (bits - 1));
          }
          sum += v;
        }
        // The channels are averaged; the clamp matters for floats, which may lie beyond 1.
        s.samples[f] = static_cast<float>(std::clamp(sum / channels, -1.0, 1.0));
      }
      if (frames == 0) return refused("it holds no sound");
      s.ok = true;
      return s;
    }
    // Chunk bodies are padded to an even length, so a size of 5 moves on by 6.
    at = body + size + (size & 1);
  }
  return refused(have_format ? "it holds no sound" : "its format is missing");
}

}  // namespace kesmo
