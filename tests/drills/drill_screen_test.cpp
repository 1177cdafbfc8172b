#include "drills/drill_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "band/band.h"
#include "band/band_settings.h"
#include "drills/drill_files.h"
#include "learn/response_times.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "signal/lines.h"
#include "support/fresh_start.h"
#include "support/sim.h"
#include "text/scratch_dir.h"

namespace kesmo {
namespace {

using sim::SignalEvent;

// Drives a drill from the wait hook: each step's keys go in once the
// screen shows its text; every signal is kept.
class DrillScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    test::fresh_start_screen();
    drill_files_to_start();
    timing_to_start();
    sender_to_start();
    band::band_to_start();
    band::settings_to_start();
    reset_response_times();
    set_signal_hooks(element_on, element_off);
    test::sim().set_pass(5'000);
  }
  void TearDown() override {
    test::sim().set_pass(100);
    test::sim().set_wait_hook(nullptr);
    drill_files_to_start();
    timing_to_start();
    band::close();
    band::band_to_start();
    band::settings_to_start();
  }
  bool on_screen(const std::string& text) {
    for (int row = 0; row < 25; ++row)
      if (test::sim().row_text(row).find(text) != std::string::npos) return true;
    return false;
  }
  // The keys of a step go in a while after its text shows: a call is
  // heard whole before it is answered.
  void drive(void (*drill)(), std::vector<std::pair<std::string, std::string>> steps) {
    std::size_t next = 0;
    bool seen = false;
    FineTime seen_at = 0;
    test::sim().set_wait_hook([&] {
      for (const SignalEvent& e : test::sim().take_signals()) signals.push_back(e);
      if (next >= steps.size() || !on_screen(steps[next].first)) return;
      if (!seen) seen_at = test::sim().now();
      seen = true;
      if (test::sim().now() - seen_at < 4 * FINE_UNITS_PER_SECOND) return;
      for (const char c : steps[next].second) test::sim().queue_key(static_cast<unsigned char>(c));
      ++next;
      seen = false;
    });
    drill();
    test::sim().set_wait_hook(nullptr);
    EXPECT_EQ(next, steps.size()) << "the drill ended before the screen showed " << steps[next].first;
  }
  // The length of the first mark after each of the times, in fine time.
  std::vector<std::uint32_t> first_marks(SignalEvent::Kind on, SignalEvent::Kind off) const {
    std::vector<std::uint32_t> lengths;
    for (std::size_t i = 0; i < signals.size(); ++i) {
      if (signals[i].kind != on) continue;
      for (std::size_t j = i + 1; j < signals.size(); ++j)
        if (signals[j].kind == off) {
          lengths.push_back(signals[j].at - signals[i].at);
          break;
        }
    }
    return lengths;
  }
  std::vector<SignalEvent> signals;
};

const std::vector<std::pair<std::string, std::string>> RUN_OF_TEN = {
    {"Enter  start the run", "\r"},          {"Call 1 of 10     Speed 20 wpm", "K1A\r"},
    {"Call 2 of 10     Speed 22 wpm", "K1A\r"}, {"Call 3 of 10     Speed 24 wpm", "K1A\r"},
    {"Call 4 of 10     Speed 26 wpm", "K1A\r"}, {"Call 5 of 10     Speed 28 wpm", "K1A\r"},
    {"Call 6 of 10", "K1A\r"},                {"Call 7 of 10", "K1A\r"},
    {"Call 8 of 10", "K1A\r"},                {"Call 9 of 10", "K1A\r"},
    {"Call 10 of 10", "K1A\r"},               {"Place 1 in the top list.", "\x1b"},
    {"Enter  start the run", "\x1b"}};

// The station list holds one call, K1A (-.- .---- .-): its first mark is a
// dah, three dits long at the speed the call went at.
void one_call_list() {
  test::write_file("calls.txt", "K1A\n");
  set_station_list_name("calls.txt");
  set_drill_number(DrillNumber::CallRunLength, 10);
}

TEST_F(DrillScreen, TheCallsGoThroughTheSenderWhileTheBandIsOff) {
  test::ScratchDir dir;
  one_call_list();
  set_speed(15);
  drive(run_callsign_drill, RUN_OF_TEN);
  const std::vector<std::uint32_t> tones = first_marks(SignalEvent::Kind::ToneOn, SignalEvent::Kind::ToneOff);
  ASSERT_EQ(tones.size(), 10u * 10u);
  // The first mark of each call (ten marks a call): a dah at 20, 22, 24 wpm.
  EXPECT_NEAR(tones[0], 3 * 71'590, 3);
  EXPECT_NEAR(tones[10], 3 * 65'082, 3);
  EXPECT_NEAR(tones[20], 3 * 59'659, 3);
  for (const SignalEvent& e : signals) EXPECT_NE(e.kind, SignalEvent::Kind::BandOn);
  // The learner's speed is back.
  EXPECT_EQ(current_speed(), 15);
  ASSERT_EQ(call_top_list().size(), 1u);
  EXPECT_EQ(call_top_list()[0].right, 10);
  EXPECT_EQ(call_top_list()[0].top_wpm, 38);
  // Each call was answered 4 s after it began: K had ended 0.5 s (at 20
  // wpm) to 0.3 s (at 38) into it, the A 2.2 s to 1.2 s.
  const ResponseFigures k = response_figures('K');
  EXPECT_EQ(k.answers, 10u);
  EXPECT_GT(k.median_ms, 3'400u);
  EXPECT_LT(k.median_ms, 3'800u);
  const ResponseFigures a = response_figures('A');
  EXPECT_EQ(a.answers, 10u);
  EXPECT_GT(a.median_ms, 1'700u);
  EXPECT_LT(a.median_ms, 2'900u);
}

TEST_F(DrillScreen, OnTheBandTheCallsGoAsAStation) {
  test::ScratchDir dir;
  one_call_list();
  band::set_value(band::Setting::OnTheBand, 1);
  band::set_value(band::Setting::Seed, 77);
  drive(run_callsign_drill, RUN_OF_TEN);
  const std::vector<std::uint32_t> marks = first_marks(SignalEvent::Kind::BandOn, SignalEvent::Kind::BandOff);
  ASSERT_EQ(marks.size(), 10u * 10u);
  EXPECT_NEAR(marks[0], 3 * 1.2 * FINE_UNITS_PER_SECOND / 20, 2);
  EXPECT_NEAR(marks[10], 3 * 1.2 * FINE_UNITS_PER_SECOND / 22, 2);
  for (const SignalEvent& e : signals) EXPECT_NE(e.kind, SignalEvent::Kind::ToneOn);
  EXPECT_FALSE(band::is_open());  // closed with the drill's window
}

int speed_at_leaving = 0;
void note_speed_at_leaving(KeyCode) { speed_at_leaving = current_speed(); }

// Alt+X in the middle of a run: the learner's speed is back before the
// program's own leaving (which saves KESMO.CFG) runs.
TEST_F(DrillScreen, LeavingFromARunPutsTheLearnersSpeedBackFirst) {
  test::ScratchDir dir;
  one_call_list();
  set_speed(15);
  set_leave_action(note_speed_at_leaving);
  speed_at_leaving = 0;
  drive(run_callsign_drill, {{"Enter  start the run", "\r"},
                             {"Call 1 of 10     Speed 20 wpm", "K1A\r"},
                             {"Call 2 of 10     Speed 22 wpm", std::string(1, static_cast<char>(KEY_ALT_X))},
                             {"Call 2 of 10     Speed 22 wpm", "\x1b"},
                             {"Run stopped", "\x1b"},
                             {"Enter  start the run", "\x1b"}});
  EXPECT_EQ(speed_at_leaving, 15);
  EXPECT_EQ(current_leave_action(), &note_speed_at_leaving);
  set_leave_action(nullptr);
}

}  // namespace
}  // namespace kesmo
