/*
 * Drives the band through its public calls and judges it by the simulator's signal log. A test
 * sends text with `send`, `marks_after` moves the simulated clock and pairs the BandOn and BandOff
 * events into marks, and the test compares their lengths and gaps with multiples of `DIT_20`.
 * Band, settings and simulator are shared state, so the fixture resets them before each test and
 * fixes the seed. The settings test at the end needs no keying and does its own resets.
 */
#include "band/band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "band/band_settings.h"
#include "morse/timing.h"
#include "support/sim.h"

namespace kesmo::band {
namespace {

using sim::SignalEvent;

// One mark from the log. `off` stays 0 until the station's BandOff turns up, so 0 means the mark
// was still sounding when the log was taken.
struct Keyed {
  FineTime on, off;
  int station;
  std::uint32_t pitch;
};

class Band : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    band_to_start();
    settings_to_start();
    // Comes after `settings_to_start`, so the reset cannot undo it. With a fixed seed the keying
    // can be repeated.
    set_value(Setting::Seed, 77);
  }
  void TearDown() override {
    close();
    band_to_start();
    settings_to_start();
  }
  // The band's marks logged once `seconds` have passed.
  std::vector<Keyed> marks_after(double seconds) {
    test::sim().advance(static_cast<std::uint32_t>(seconds * FINE_UNITS_PER_SECOND));
    std::vector<Keyed> out;
    for (const SignalEvent& e : test::sim().take_signals()) {
      if (e.kind == SignalEvent::Kind::BandOn) out.push_back({e.at, 0, e.port, e.value});
      if (e.kind == SignalEvent::Kind::BandOff) {
        // Stations can sound together, so a BandOff closes the latest mark of its own station, not
        // the latest of all. When the mark began in an earlier call there is nothing here to
        // close, and the event is passed over.
        for (auto it = out.rbegin(); it != out.rend(); ++it)
          if (it->station == e.port) {
            EXPECT_EQ(it->off, 0u);
            it->off = e.at;
            break;
          }
      }
    }
    return out;
  }
  // A dit lasts 1.2 / wpm seconds, so at 20 words a minute it is 0.06 s, given here in fine units.
  static constexpr double DIT_20 = 1.2 * FINE_UNITS_PER_SECOND / 20;
};

TEST_F(Band, AStationKeysItsTextAtItsSpeedAndPitchIntoTheSignals) {
  open();
  const FineTime start = test::sim().now() + 1000;
  Station st;
  st.pitch_offset_hz = 150;
  const StationId id = send(st, "PARIS", start);
  ASSERT_EQ(id, 1);
  // PARIS without its last word gap: 43 dits.
  EXPECT_NEAR(static_cast<double>(ends_at(id) - start), 43 * DIT_20, 2);
  EXPECT_NEAR(sending_length(st, "PARIS"), 43 * DIT_20, 2);
  // The station counts as sending from the moment it is accepted, although its first mark is still
  // 1000 units away.
  EXPECT_TRUE(sending(id, test::sim().now()));
  const std::vector<Keyed> marks = marks_after(3);
  ASSERT_EQ(marks.size(), 14u);  // .--. .- .-. .. ...
  EXPECT_EQ(marks[0].on, start);
  // The offset is added to the band's pitch: 600 + 150 = 750 Hz.
  EXPECT_EQ(marks[0].pitch, 750u);
  EXPECT_NEAR(static_cast<double>(marks[0].off - marks[0].on), DIT_20, 1);
  EXPECT_NEAR(static_cast<double>(marks[1].off - marks[1].on), 3 * DIT_20, 1);
  EXPECT_NEAR(static_cast<double>(marks[1].on - marks[0].off), DIT_20, 1);
  // The gap between P and A: three dits.
  EXPECT_NEAR(static_cast<double>(marks[4].on - marks[3].off), 3 * DIT_20, 1);
  EXPECT_FALSE(sending(id, test::sim().now()));
}

// E is a single dit, so "EE E" holds one letter gap and one word gap and no gaps inside a letter.
// Those two keep their full 3 and 7 dits even though the marks grow to 1.2 dits.
TEST_F(Band, WeightFarnsworthAndWordGaps) {
  Station st;
  st.weight = 60;  // marks a fifth of a dit longer, gaps as much shorter
  std::vector<platform::BandMark> got;
  send(st, "EE E", test::sim().now());
  std::vector<Keyed> marks = marks_after(2);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_NEAR(static_cast<double>(marks[0].off - marks[0].on), 1.2 * DIT_20, 1);
  EXPECT_NEAR(static_cast<double>(marks[1].on - marks[0].off), 3 * DIT_20, 1);
  EXPECT_NEAR(static_cast<double>(marks[2].on - marks[1].off), 7 * DIT_20, 1);

  Station slow;
  slow.wpm = 20;
  slow.effective_wpm = 10;
  send(slow, "EE E", test::sim().now(), 1);
  marks = marks_after(4);
  ASSERT_EQ(marks.size(), 3u);
  // With an effective speed below the keying speed, the expected gaps come from `farnsworth_gaps`
  // instead of being 3 and 7 dits.
  const GapLengths gaps = farnsworth_gaps(20, 10);
  EXPECT_NEAR(static_cast<double>(marks[1].on - marks[0].off), gaps.character, 1);
  EXPECT_NEAR(static_cast<double>(marks[2].on - marks[1].off), gaps.word, 1);
}

TEST_F(Band, AFistStraysWithinItsBoundsAndTheSameSeedKeysTheSame) {
  Station st;
  st.fist.jitter = 20;
  st.fist.swing = 50;
  const std::string text = "THE QUICK BROWN FOX";
  // Each run starts the band afresh, which also restarts its random sequence. The clock has moved
  // on between the runs, so they are compared by offsets from their first mark.
  auto keyed = [&] {
    band_to_start();
    send(st, text, test::sim().now());
    return marks_after(20);
  };
  const std::vector<Keyed> a = keyed();
  const std::vector<Keyed> b = keyed();
  ASSERT_EQ(a.size(), b.size());
  // Without this the test would also pass if the jitter did nothing and every mark were plain.
  bool differs_from_plain = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].on - a[0].on, b[i].on - b[0].on);
    const double length = a[i].off - a[i].on;
    // A dit or a dah, each within a fifth of a dit of its own length.
    const bool dit = std::abs(length - DIT_20) <= 0.2 * DIT_20 + 1;
    const bool dah = std::abs(length - 3 * DIT_20) <= 0.2 * DIT_20 + 1;
    EXPECT_TRUE(dit || dah) << i << " " << length / DIT_20;
    if (std::abs(length - DIT_20) > 2 && std::abs(length - 3 * DIT_20) > 2) differs_from_plain = true;
    if (i > 0) {
      const double gap = a[i].on - a[i - 1].off;
      // An element gap within its jitter, a letter gap within its swing, or
      // a word gap within its swing.
      const bool element = std::abs(gap - DIT_20) <= 0.2 * DIT_20 + 1;
      // A swing of 50 lets a gap run from half to one and a half times its length: 3 dits become
      // 1.5 to 4.5, and 7 become 3.5 to 10.5.
      const bool letter = gap >= 1.5 * DIT_20 - 1 && gap <= 4.5 * DIT_20 + 1;
      const bool word = gap >= 3.5 * DIT_20 - 1 && gap <= 10.5 * DIT_20 + 1;
      EXPECT_TRUE(element || letter || word) << i << " " << gap / DIT_20;
    }
  }
  EXPECT_TRUE(differs_from_plain);
}

// Even with jitter set, dits and the gaps between them must stay exact, because on a bug only the
// dahs are made by hand. The loop skips the gap before the first dit.
TEST_F(Band, ABugKeysExactDitsAndLongDahs) {
  Station st;
  st.fist.bug = true;
  st.fist.jitter = 10;
  send(st, "5 0", test::sim().now());  // five dits, five dahs
  const std::vector<Keyed> marks = marks_after(5);
  ASSERT_EQ(marks.size(), 10u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(static_cast<double>(marks[i].off - marks[i].on), DIT_20, 1);
    if (i > 0) EXPECT_NEAR(static_cast<double>(marks[i].on - marks[i - 1].off), DIT_20, 1);
  }
  for (int i = 5; i < 10; ++i) EXPECT_GT(static_cast<double>(marks[i].off - marks[i].on), 3.5 * DIT_20);
}

// Each T is a dah of 3 dits followed by a gap of 3, so the second dah runs from dit 6 to dit 9. A
// stop at 7 leaves station two with one whole mark and one shortened mark, while station one sends
// all four.
TEST_F(Band, StationsSendAtOnceAndAStopCutsOneOfThem) {
  open();
  const FineTime now = test::sim().now();
  Station st;
  const StationId one = send(st, "TTTT", now);
  st.pitch_offset_hz = -200;
  const StationId two = send(st, "TTTT", now);
  EXPECT_NE(one, two);
  // Cut inside its second dah.
  stop(two, now + static_cast<FineTime>(7 * DIT_20));
  EXPECT_EQ(ends_at(two), now + static_cast<FineTime>(7 * DIT_20));
  const std::vector<Keyed> marks = marks_after(3);
  int of_one = 0, of_two = 0;
  for (const Keyed& k : marks) (k.station == one ? of_one : of_two)++;
  EXPECT_EQ(of_one, 4);
  EXPECT_EQ(of_two, 2);
  EXPECT_EQ(marks.back().station, one);
  for (const Keyed& k : marks)
    if (k.station == two) EXPECT_LE(k.off, now + static_cast<FineTime>(7 * DIT_20));
  // Eight at most.
  band_to_start();
  for (int i = 0; i < MAX_STATIONS; ++i) EXPECT_NE(send(st, "T", test::sim().now()), 0);
  // Id 0 is the refusal: no slot is free once `MAX_STATIONS` are sending.
  EXPECT_EQ(send(st, "T", test::sim().now()), 0);
}

TEST_F(Band, OpeningSetsTheConditionsAndTheQrmCallsOnItsOwn) {
  set_value(Setting::Qrm, 2);
  set_value(Setting::Qsb, 30);
  open();
  const std::vector<SignalEvent> first = test::sim().take_signals();
  ASSERT_FALSE(first.empty());
  // The cut at the first space drops the leading field of the line. The filter is 500 Hz wide
  // around the pitch: 600 - 250 = 350 and 600 + 250 = 850.
  EXPECT_EQ(sim::format_signal(first[0]).substr(sim::format_signal(first[0]).find(' ') + 1),
            "band on noise y snr 10 qrn 0 qsb 0.384615/0.8 flutter 0 filter 350-850 rit 0 level 0.5 seed 77");
  // Over a minute both QRM stations call, and call again.
  std::vector<int> calls(20, 0);
  for (int i = 0; i < 60; ++i) {
    sending(1, test::sim().now());  // a caller's poll keeps them going
    // The QRM stations use ids just above `MAX_STATIONS`. A mark that crosses a second's end is
    // counted once, in the call that saw it begin.
    for (const Keyed& k : marks_after(1)) ++calls[static_cast<std::size_t>(k.station)];
  }
  EXPECT_GT(calls[MAX_STATIONS + 1], 40);
  EXPECT_GT(calls[MAX_STATIONS + 2], 40);
  close();
  const std::vector<SignalEvent> after = test::sim().take_signals();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(sim::format_signal(after.back()).substr(sim::format_signal(after.back()).find(' ') + 1), "band off");
}

TEST(BandSettings, ValuesOutsideTheirRangeOrStepAreRefused) {
  settings_to_start();
  struct Case {
    Setting s;
    int v;
    bool taken;
  } cases[] = {
      {Setting::Bandwidth, 100, true},  {Setting::Bandwidth, 2700, true}, {Setting::Bandwidth, 2750, false},
      {Setting::Bandwidth, 125, false}, {Setting::Rit, -500, true},       {Setting::Rit, 510, false},
      {Setting::Flutter, 0, true},      {Setting::Flutter, 5, false},     {Setting::Flutter, 20, true},
      {Setting::Snr, -11, false},       {Setting::Qrm, 8, false},         {Setting::Pitch, 290, false},
  };
  for (const Case& c : cases) {
    const int before = value(c.s);
    EXPECT_EQ(set_value(c.s, c.v), c.taken) << info(c.s).name << " " << c.v;
    // A refused value must leave the old one standing, neither clamped nor rounded to a step.
    EXPECT_EQ(value(c.s), c.taken ? c.v : before);
  }
  settings_to_start();
  // A filter too wide to centre on the pitch begins at 100 Hz.
  set_value(Setting::Bandwidth, 2700);
  // Centred on 600 Hz, a width of 2700 would begin at -750. The low edge is held at 100 and the
  // whole width kept, so the high edge is 100 + 2700 = 2800.
  EXPECT_EQ(conditions(1).filter_low_hz, 100);
  EXPECT_EQ(conditions(1).filter_high_hz, 2800);
  settings_to_start();
}

}  // namespace
}  // namespace kesmo::band
