// WAV recordings read, and the ones refused; kesmo --decode on files.
#include "hearing/wav_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench/air_sound.h"
#include "shell/decode_recording.h"

namespace kesmo {
namespace {

// Builds a WAV file in memory with a 44-byte header before the data. A nonzero data_size_said
// replaces only the size in the data chunk, which lets a test promise more sound than there is;
// zero means the true size.
std::vector<std::uint8_t> wav(int format, int channels, int bits, int rate, const std::vector<std::uint8_t>& data,
                              std::uint32_t data_size_said = 0) {
  std::vector<std::uint8_t> b;
  // Writes the lowest n bytes, low byte first, as WAV requires: 16000 in four bytes becomes 80 3E
  // 00 00.
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Copies exactly four characters, leaving out the string's closing zero.
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  tag("RIFF");
  // 36 is what follows this field before the samples: 4 for WAVE, 8 + 16 for the format chunk and
  // 8 for the data chunk's header.
  put(36 + static_cast<std::uint32_t>(data.size()), 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(static_cast<std::uint32_t>(format), 2);
  put(static_cast<std::uint32_t>(channels), 2);
  put(static_cast<std::uint32_t>(rate), 4);
  put(static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
  put(static_cast<std::uint32_t>(channels * bits / 8), 2);
  put(static_cast<std::uint32_t>(bits), 2);
  tag("data");
  put(data_size_said ? data_size_said : static_cast<std::uint32_t>(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Each row encodes a half of full scale. In 16 bits 00 40 is 16384 of 32768, or 0.5; 8-bit samples
// are unsigned around 128, so C0 is (192 - 128) / 128 = 0.5. The stereo row averages 0.5 and 0 to
// 0.25.
TEST(WavFile, ReadsEachSampleFormatAsOneChannel) {
  struct Case {
    int format, channels, bits;
    std::vector<std::uint8_t> data;
    std::vector<float> expected;
  };
  float half = 0.5f;
  std::uint8_t f[4];
  // Takes the float's bytes as they lie in memory, which matches the file's order on a
  // little-endian machine.
  std::memcpy(f, &half, 4);
  const Case cases[] = {
      {1, 1, 16, {0x00, 0x40, 0x00, 0xC0}, {0.5f, -0.5f}},
      {1, 1, 8, {0xC0, 0x40}, {0.5f, -0.5f}},
      {1, 1, 24, {0x00, 0x00, 0x40}, {0.5f}},
      {1, 1, 32, {0x00, 0x00, 0x00, 0xC0}, {-0.5f}},
      {3, 1, 32, {f[0], f[1], f[2], f[3]}, {0.5f}},
      {1, 2, 16, {0x00, 0x40, 0x00, 0x00}, {0.25f}},  // the channels mixed
  };
  for (const Case& c : cases) {
    const WavSound s = read_wav(wav(c.format, c.channels, c.bits, 8000, c.data));
    ASSERT_TRUE(s.ok) << c.bits << " bits: " << s.error;
    EXPECT_EQ(s.sample_rate, 8000);
    // Stops before the loop below could index past the samples.
    ASSERT_EQ(s.samples.size(), c.expected.size()) << c.bits;
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(s.samples[i], c.expected[i], 1e-4) << c.bits;
  }
}

TEST(WavFile, RefusesWhatIsNotPcmAndSaysWhy) {
  EXPECT_EQ(read_wav(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}).error, "not a WAV file");
  EXPECT_EQ(read_wav(wav(7, 1, 8, 8000, {1, 2})).error, "not PCM sound (format 7)");
  EXPECT_EQ(read_wav(wav(1, 1, 12, 8000, {1, 2})).error, "its samples are 12-bit, not 8, 16, 24 or 32");
  EXPECT_EQ(read_wav(wav(1, 1, 16, 8000, {})).error, "it holds no sound");
  std::vector<std::uint8_t> no_data = wav(1, 1, 16, 8000, {});
  // With no samples the file is 44 bytes, and dropping the last 8 removes the data chunk's header
  // altogether. A missing chunk must read the same as an empty one.
  no_data.resize(no_data.size() - 8);
  EXPECT_EQ(read_wav(no_data).error, "it holds no sound");
  EXPECT_FALSE(read_wav(no_data).ok);
}

// 16000 bytes of 16-bit sound are 8000 samples, one second, while the header promises 160000
// bytes, ten seconds. The result is still ok, and error then carries a remark and not a refusal.
TEST(WavFile, ACutShortRecordingKeepsWhatThereIs) {
  const WavSound s = read_wav(wav(1, 1, 16, 8000, std::vector<std::uint8_t>(16000, 0), 160000));
  EXPECT_TRUE(s.ok);
  EXPECT_TRUE(s.cut_short);
  EXPECT_EQ(s.samples.size(), 8000u);
  EXPECT_EQ(s.error, "cut short: 1 of 10 s are there");
}

class DecodeCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folders. Tests
    // within one process reuse the name in turn, after TearDown has removed it.
    folder_ = std::filesystem::temp_directory_path() / ("kesmo_decode_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // Runs decode_recording; `out` and `err` get what it printed.
  int run(const std::string& path, bool times, std::string& out, std::string& err) {
    std::FILE* o = std::tmpfile();
    std::FILE* e = std::tmpfile();
    const int status = decode_recording(path, times, o, e);
    // The stream stands at its end after the writing, so it is rewound first. The character is
    // kept in an int so that EOF differs from a byte of 0xFF, and closing a tmpfile also deletes
    // it.
    auto read = [](std::FILE* f) {
      std::string s;
      std::rewind(f);
      for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
      std::fclose(f);
      return s;
    };
    out = read(o);
    err = read(e);
    return status;
  }
  std::filesystem::path folder_;
};

TEST_F(DecodeCommand, PrintsTheTextAndItsTimes) {
  std::mt19937 random(1);
  bench::AirConditions air;
  air.snr_db = 10;
  const std::string path = folder_ / "cq.wav";
  ASSERT_TRUE(bench::write_wav(path, bench::render_air(bench::key_text("CQ DE KESMO", 20, 0, random), air, random).samples, 8000));
  std::string out, err;
  EXPECT_EQ(run(path, false, out, err), 0);
  EXPECT_EQ(out, "CQ DE KESMO\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(run(path, true, out, err), 0);
  // C ends 1 s of lead and its 11 dits after: 1.66 s, the decoder reads it
  // at the gap after it.
  ASSERT_GE(out.size(), 12u) << out;
  // With times on, each line is nine columns of seconds, a space and the character.
  EXPECT_EQ(out.substr(9, 3), " C\n") << out;
  // The 0.12 is two dits of gap at 20 wpm, where a dit lasts 60 ms, so the time may lie between
  // 1.68 and 1.88 s.
  EXPECT_NEAR(std::stod(out.substr(0, 9)), 1.66 + 0.12, 0.1) << out;
  EXPECT_NE(out.find(" O\n"), std::string::npos);
}

// A file that cannot be read or decoded gives status 2 and prints nothing on out. Sound without
// Morse is no failure: status 0, an empty line on out and a remark on err.
TEST_F(DecodeCommand, SaysWhatIsWrongWithTheFile) {
  std::string out, err;
  EXPECT_EQ(run(folder_ / "missing.wav", false, out, err), 2);
  EXPECT_EQ(err, "kesmo: cannot read " + (folder_ / "missing.wav").string() + ": No such file or directory\n");
  const std::string text = folder_ / "text.wav";
  std::FILE* f = std::fopen(text.c_str(), "w");
  std::fputs("not sound\n", f);
  std::fclose(f);
  EXPECT_EQ(run(text, false, out, err), 2);
  EXPECT_EQ(err, "kesmo: cannot decode " + text + ": not a WAV file\n");
  EXPECT_EQ(out, "");

  std::mt19937 random(2);
  bench::AirConditions air;
  const std::string noise = folder_ / "noise.wav";
  ASSERT_TRUE(bench::write_wav(noise, bench::render_noise(5, air, random), 8000));
  EXPECT_EQ(run(noise, false, out, err), 0);
  EXPECT_EQ(out, "\n");
  EXPECT_EQ(err, "kesmo: no Morse heard in " + noise + "\n");
}

TEST_F(DecodeCommand, ACutShortFileIsCopiedAsFarAsItGoes) {
  std::mt19937 random(3);
  bench::AirConditions air;
  const std::string path = folder_ / "cut.wav";
  ASSERT_TRUE(bench::write_wav(path, bench::render_air(bench::key_text("TEST TEST TEST", 20, 0, random), air, random).samples, 8000));
  // 44 bytes of header plus four seconds of 8000 two-byte samples, 64044 bytes in all. The header
  // is left as it was, so it still promises the full length.
  std::filesystem::resize_file(path, 44 + 2 * 8000 * 4);  // the first four seconds
  std::string out, err;
  // Status 1 stands between the two others: text was copied, but not all of the recording was
  // there.
  EXPECT_EQ(run(path, false, out, err), 1);
  EXPECT_EQ(out.substr(0, 4), "TEST") << out;
  EXPECT_NE(err.find("is cut short: 4 of"), std::string::npos) << err;
}

}  // namespace
}  // namespace kesmo
