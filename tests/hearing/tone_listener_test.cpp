// The listener on generated sound: speeds, jitter, noise, fading, drift,
// soft and hard edges, a change of station, noise alone.
#include "hearing/tone_listener.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bench/air_sound.h"
#include "hearing/air_copy.h"

namespace kesmo {
namespace {

using bench::AirConditions;

// Joins the characters copied from a whole recording into one text. The samples must have been
// made at the rate given, or the pitch and speed heard would be wrong.
std::string copied(const std::vector<float>& samples, int rate = 8000) {
  std::string out;
  for (const HeardCharacter& c : copy_recording(samples, rate)) out += c.c;
  return out;
}

// The cases below fill these fields by position, so their order matters. The case named drift
// reads as 20 wpm, 0 dB, no jitter, no fading, 30 Hz of drift a minute, 5 ms edges, a 700 Hz pitch
// and at most 2% errors.
struct Case {
  const char* name;
  int wpm;
  double snr_db, jitter, fading_hz, drift, rise;
  double pitch;
  double most_errors;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HeardCase : public ::testing::TestWithParam<Case> {};

TEST_P(HeardCase, CopiesTheGroups) {
  const Case& c = GetParam();
  // The seed is fixed, so a case meets the same text and noise on each run and its error limit can
  // be set close to what is reached.
  std::mt19937 random(7);
  AirConditions air;
  air.snr_db = c.snr_db;
  air.fading_hz = c.fading_hz;
  air.drift_hz_per_minute = c.drift;
  air.rise_seconds = c.rise;
  air.pitch = c.pitch;
  // The amount of text grows with the speed, which keeps the slow and fast cases about equally
  // long in time.
  const std::string text = bench::random_groups(static_cast<std::size_t>(c.wpm * 2), random);
  const bench::AirSound sound = bench::render_air(bench::key_text(text, c.wpm, c.jitter, random), air, random);
  const std::string heard = copied(sound.samples);
  const double errors = bench::character_error_rate(text, heard);
  // A limit of 0, as in the clean cases, demands a perfect copy. The message shows both texts,
  // since the rate alone does not tell where the copy went wrong.
  EXPECT_LE(errors, c.most_errors) << errors << "\nsent  " << text << "\nheard " << heard;
}

// The lambda at the end turns each name into part of the test's name, so the names must be unique
// and hold only letters, digits and underscores. The limits are fractions of the text: 0.02 allows
// 2% of the characters to be wrong.
INSTANTIATE_TEST_SUITE_P(
    Sound, HeardCase,
    ::testing::Values(Case{"clean12", 12, 100, 0, 0, 0, 0.005, 700, 0}, Case{"clean40", 40, 100, 0, 0, 0, 0.005, 700, 0},
                      Case{"hard_edges", 20, 100, 0, 0, 0, 0.0005, 700, 0},
                      Case{"slow_edges", 25, 20, 0, 0, 0, 0.012, 700, 0},
                      Case{"low_pitch", 20, 10, 0.1, 0, 0, 0.005, 350, 0.01},
                      Case{"high_pitch", 20, 10, 0.1, 0, 0, 0.005, 1400, 0.01},
                      Case{"noisy12_jitter", 12, 0, 0.1, 0, 0, 0.005, 700, 0.02},
                      Case{"noisy30_jitter", 30, 0, 0.1, 0, 0, 0.005, 700, 0.02},
                      Case{"noisy40_jitter", 40, 0, 0.1, 0, 0, 0.005, 700, 0.03},
                      Case{"jitter20", 20, 10, 0.2, 0, 0, 0.005, 700, 0.1},
                      Case{"drift", 20, 0, 0, 0, 30, 0.005, 700, 0.02},
                      // Weak signals: the sum over a dit still slices them.
                      Case{"weak12_jitter", 12, -8, 0.1, 0, 0, 0.005, 700, 0.02},
                      Case{"weak20", 20, -6, 0, 0, 0, 0.005, 700, 0.1},
                      Case{"weak30_jitter", 30, -3, 0.1, 0, 0, 0.005, 700, 0.02},
                      // Noisy marks that would pull the decoder's gaps down
                      // until elements read as characters (without the floors
                      // from the measured speed: 26% and 40%).
                      Case{"guarded20_jitter", 20, -8, 0.1, 0, 0, 0.005, 700, 0.1},
                      Case{"guarded30_jitter", 30, -4, 0.1, 0, 0, 0.005, 700, 0.2},
                      // Too weak to slice at first: the sum grows while the speed
                      // stays the marks' own (77% when the speed was slowed instead).
                      Case{"recovered40_jitter", 40, -8, 0.1, 0, 0, 0.005, 700, 0.65},
                      // Rayleigh fading at 0.2 Hz: the marks' own level is followed;
                      // what a deep fade takes is lost.
                      Case{"fading", 20, 0, 0, 0.2, 0, 0.005, 700, 0.4},
                      Case{"fading_strong", 20, 10, 0, 0.2, 0, 0.005, 700, 0.25},
                      Case{"fading_drift", 20, 6, 0.1, 0.2, 30, 0.005, 700, 0.25}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// No station is present, so whatever is copied is invented. The noise is tried at four levels,
// since a threshold that fits one could let another through.
TEST(ToneListener, NoiseAloneGivesNoCharacters) {
  for (const double snr : {20.0, 0.0, -10.0, -20.0}) {
    std::mt19937 random(3);
    AirConditions air;
    air.snr_db = snr;
    EXPECT_EQ(copied(bench::render_noise(60, air, random)), "") << snr << " dB";
  }
  // Ten seconds of pure zeros check the case with no noise level to measure at all.
  EXPECT_EQ(copied(std::vector<float>(8000 * 10, 0.0f)), "");
}

TEST(ToneListener, EdgesLandWhereTheKeyMoved) {
  for (const int wpm : {15, 30}) {
    std::mt19937 random(5);
    AirConditions air;
    air.snr_db = 10;
    const bench::AirSound sound =
        bench::render_air(bench::key_text(bench::random_groups(40, random), wpm, 0, random), air, random);
    std::vector<double> heard;
    // The callback gets times in fine units, turned into seconds here to compare with the edges
    // the generator recorded. The vector is declared before the listener because the callback
    // holds a reference to it.
    ToneListener listener(air.rate, [&](bool, FineTime at) { heard.push_back(at / double(FINE_UNITS_PER_SECOND)); });
    listener.start_at_pitch(700);
    // The first four seconds are used for learning and then heard again from the start by hear(),
    // so the earliest edges are already judged with a known signal.
    listener.learn_from(std::span<const float>(sound.samples).first(air.rate * 4));
    listener.hear(sound.samples, 0);
    // This has to stop the test: the loop pairs edges by index, and one extra or lost edge would
    // shift each later pair and run past the shorter list.
    ASSERT_EQ(heard.size(), sound.edges.size()) << wpm << " wpm";
    // On average within a millisecond; the noise moves single edges a little more.
    double worst = 0, sum = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
      worst = std::max(worst, std::fabs(heard[i] - sound.edges[i]));
      sum += std::fabs(heard[i] - sound.edges[i]);
    }
    EXPECT_LT(sum / heard.size(), 0.001) << wpm << " wpm";
    // 4 ms is a tenth of a dit at 30 wpm, where a dit lasts 1.2 / 30 = 40 ms.
    EXPECT_LT(worst, 0.004) << wpm << " wpm";
    EXPECT_NEAR(listener.state().pitch_hz, 700, 5);
    // The speed may be off by 15%: 2.25 wpm at 15 wpm and 4.5 at 30.
    EXPECT_NEAR(listener.state().wpm, wpm, wpm * 0.15);
  }
}

// The second station follows straight on the first, 500 Hz higher. Only the last part of each text
// is required, which leaves room for characters lost while the listener finds the tone and moves
// from 600 to 1100 Hz.
TEST(ToneListener, FollowsAnotherStation) {
  std::mt19937 random(11);
  AirConditions first, second;
  first.pitch = 600;
  second.pitch = 1100;
  second.snr_db = first.snr_db = 10;
  const std::string a = "CQ CQ DE DL1ABC DL1ABC K", b = "DL1ABC DE G4XYZ UR 599 K";
  std::vector<float> sound = bench::render_air(bench::key_text(a, 20, 0.05, random), first, random).samples;
  const std::vector<float> then = bench::render_air(bench::key_text(b, 20, 0.05, random), second, random).samples;
  // Appending keeps one continuous time line, so the change of pitch happens inside a single
  // recording.
  sound.insert(sound.end(), then.begin(), then.end());
  const std::string heard = copied(sound);
  EXPECT_NE(heard.find("DL1ABC K"), std::string::npos) << heard;
  EXPECT_NE(heard.find("G4XYZ UR 599 K"), std::string::npos) << heard;
}

TEST(ToneListener, KeepsToAPitchTheUserSets) {
  std::mt19937 random(13);
  AirConditions air;
  air.pitch = 900;
  air.snr_db = 10;
  const bench::AirSound sound = bench::render_air(bench::key_text("TEST DE KESMO", 20, 0, random), air, random);
  std::string heard;
  AirCopy copy(air.rate);
  // The pitch is set 5 Hz off on purpose. The last check allows 4 Hz around 900, so the listener
  // must have moved towards the real tone and not merely held the 905 it was given.
  copy.set_pitch(905);
  copy.hear(sound.samples, 0);
  // The end of the sound in fine units: 40000 samples at 8000 a second make five seconds' worth.
  // The 8000 has to agree with the rate of the generated sound.
  copy.finish(static_cast<FineTime>(sound.samples.size() * (FINE_UNITS_PER_SECOND / 8000.0)));
  for (const HeardCharacter& c : copy.take()) heard += c.c;
  EXPECT_NE(heard.find("DE KESMO"), std::string::npos) << heard;
  EXPECT_NEAR(copy.listener().state().pitch_hz, 900, 4);
}

// Both stations send at the same time, 400 Hz apart. Left to itself the listener must choose the
// strong one; given a pitch it must copy the weak one beside it.
TEST(ToneListener, TwoStationsAtOnceTheStrongestOrTheOneAsked) {
  std::mt19937 random(17);
  AirConditions strong, weak;
  strong.pitch = 550;
  weak.pitch = 950;
  weak.level = 0.1;
  strong.snr_db = 20;
  // At 100 dB the weak station brings practically no noise of its own, so the noise in the mix is
  // that of the strong one.
  weak.snr_db = 100;
  const std::string a = "VVV DE DK0WCY DK0WCY", b = "CQ CQ DE F5ABC F5ABC K";
  std::vector<float> sound = bench::render_air(bench::key_text(a, 18, 0, random), strong, random).samples;
  const std::vector<float> other = bench::render_air(bench::key_text(b, 22, 0, random), weak, random).samples;
  // The sound is made as long as the longer of the two first, so that adding the other cannot
  // write past its end.
  sound.resize(std::max(sound.size(), other.size()), 0.0f);
  for (std::size_t i = 0; i < other.size(); ++i) sound[i] += other[i];
  std::string heard;
  for (const HeardCharacter& c : copy_recording(sound, 8000)) heard += c.c;
  EXPECT_NE(heard.find("DE DK0WCY DK0WCY"), std::string::npos) << heard;
  heard.clear();
  for (const HeardCharacter& c : copy_recording(sound, 8000, 950)) heard += c.c;
  EXPECT_NE(heard.find("DE F5ABC F5ABC K"), std::string::npos) << heard;
}

TEST(ToneListener, SaysWhenTheSoundClips) {
  ToneListener listener(8000, {});
  std::vector<float> loud(8000);
  // A square wave at full scale: 0.55 radians a sample is about 700 Hz at 8000 samples a second,
  // and each sample sits at a limit.
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = std::sin(i * 0.55) > 0 ? 1.0f : -1.0f;
  listener.hear(loud, 0);
  EXPECT_TRUE(listener.state().clipping);
  // Two seconds at a tenth of full scale must clear the flag, so it tells of recent sound and does
  // not stick.
  listener.hear(std::vector<float>(16000, 0.1f), 0);
  EXPECT_FALSE(listener.state().clipping);
}

}  // namespace
}  // namespace kesmo
