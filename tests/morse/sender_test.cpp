#include "morse/sender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morse/timing.h"
#include "signal/tone.h"
#include "support/sim.h"

namespace kesmo {
namespace {

constexpr std::uint32_t SimMachineAllowance = sim::SimMachine::DEFAULT_LATENESS_ALLOWED;

struct HookCall {
  FineTime at;
  int kind;  // 1 dit, 0 dah, -1 off
};
std::vector<HookCall> calls;

void record_on(FineTime at, int kind, MarkSource) { calls.push_back({at, kind}); }
void record_off(FineTime at, MarkSource) { calls.push_back({at, -1}); }

// Steps the sender as a main loop whose every wake-up comes `late` units
// after the deadline; a due symbol is fetched at once, as the loop's second
// step does. Answers when the sender fell idle.
FineTime run_sender(std::uint32_t late) {
  for (;;) {
    FineTime at;
    if (!sender_next_deadline(at)) return test::sim().now();
    if (static_cast<std::int32_t>(at - test::sim().now()) > 0) test::sim().set_time(at + late);
    sender_step();
  }
}

class Sender : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    timing_to_start();
    sender_to_start();
    set_signal_hooks(record_on, record_off);
    set_speed(20);
    cl = count_length();
    calls.clear();
  }
  void TearDown() override { set_signal_hooks(nullptr, nullptr); }

  static FineTime run(std::uint32_t late = 0) { return run_sender(late); }

  // The switch-on calls: (time, kind).
  std::vector<std::pair<FineTime, int>> marks() const {
    std::vector<std::pair<FineTime, int>> out;
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].kind >= 0) out.push_back({calls[i].at, calls[i].kind});
    return out;
  }

  std::uint32_t cl = 0;
};

TEST_F(Sender, RefusesWhileBusyAndWithoutAPattern) {
  EXPECT_EQ(send_character(145), -1);
  EXPECT_EQ(sender_step(), 0);
  EXPECT_EQ(send_character('T'), 1);
  EXPECT_EQ(send_character('E'), 0);
  run();
  // Only the T was sent: one dah.
  ASSERT_EQ(marks().size(), 1u);
  EXPECT_EQ(marks()[0].second, 0);
}

TEST_F(Sender, LetterETiming) {
  const FineTime t0 = test::sim().now();
  ASSERT_EQ(send_character('E'), 1);
  EXPECT_EQ(sender_step(), 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, 1);
  EXPECT_EQ(calls[0].at, t0);

  // One unit before the end of the dit nothing changes.
  test::sim().set_time(t0 + 2 * cl - 1);
  EXPECT_EQ(sender_step(), 1);
  EXPECT_EQ(calls.size(), 1u);
  test::sim().set_time(t0 + 2 * cl);
  EXPECT_EQ(sender_step(), 1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].kind, -1);
  EXPECT_EQ(calls[1].at, t0 + 2 * cl);

  const FineTime end = run();
  EXPECT_EQ(end - t0, 8 * cl);  // 2 on, 2 + 2 + 2 off
  EXPECT_EQ(sender_step(), 0);
  // Nothing is switched on again; every symbol and gap ends switched off.
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i].kind, -1);
  EXPECT_EQ(calls.size(), 5u);
}

TEST_F(Sender, SpaceCharacterAddsEightCounts) {
  const FineTime t0 = test::sim().now();
  send_character(' ');
  EXPECT_EQ(run() - t0, 8 * cl);
  EXPECT_TRUE(marks().empty());
}

TEST_F(Sender, DahAndCharacterGapWithShortC) {
  set_timing_count('c', 3);
  set_timing_count('q', 2);
  const FineTime t0 = test::sim().now();
  send_character('T');
  const FineTime end = run();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1].at - t0, 6 * cl);  // the dah
  // The blank adds nothing: the gap after the character is 2q, not c.
  EXPECT_EQ(end - calls[1].at, 4 * cl);
}

TEST_F(Sender, WordOfTwoCharacters) {
  // "AN": dit, gap, dah, character gap, dah, gap, dit, character gap. Passes
  // that come late (within what the outputs allow) change no stamp, also
  // across the hand-over from one character to the next.
  for (std::uint32_t late : {0u, 500u, SimMachineAllowance}) {
    SCOPED_TRACE(late);
    SetUp();
    const FineTime t0 = test::sim().now();
    send_character('A');
    run(late);
    send_character('N');
    run(late);
    const auto m = marks();
    ASSERT_EQ(m.size(), 4u);
    const std::uint32_t starts[] = {0, 4, 16, 24};  // in counts
    const int kinds[] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(m[i].first - t0, starts[i] * cl) << i;
      EXPECT_EQ(m[i].second, kinds[i]) << i;
    }
    EXPECT_EQ(calls.back().at - t0, 32 * cl);  // the last gap's end
  }
}

TEST_F(Sender, MarksAheadUntilTheLastMarkOfTheCharacterEnds) {
  // A: dit 0-2, gap, dah 4-10 counts, then its closing gap until 16.
  const FineTime t0 = test::sim().now();
  EXPECT_FALSE(sender_marks_ahead());
  send_character('A');
  EXPECT_TRUE(sender_marks_ahead());
  for (FineTime at; sender_next_deadline(at);) {
    if (static_cast<std::int32_t>(at - test::sim().now()) > 0) test::sim().set_time(at);
    sender_step();
    const std::uint32_t elapsed = test::sim().now() - t0;
    EXPECT_EQ(sender_marks_ahead(), sender_busy() && elapsed < 10 * cl) << elapsed / cl;
  }
  EXPECT_EQ(test::sim().now() - t0, 16 * cl);
}

TEST_F(Sender, APassLaterThanTheOutputsAllowStartsFromNow) {
  const std::uint32_t allowed = SimMachineAllowance;
  const FineTime t0 = test::sim().now();
  send_character('A');
  sender_step();
  // The dit's end is seen just late enough to keep the schedule ...
  test::sim().set_time(t0 + 2 * cl + allowed);
  sender_step();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].at, t0 + 2 * cl);
  // ... the gap's end one unit too late: the dah starts when it is seen.
  const FineTime seen = t0 + 4 * cl + allowed + 1;
  test::sim().set_time(seen);
  sender_step();
  sender_step();
  ASSERT_EQ(marks().size(), 2u);
  EXPECT_EQ(marks()[1].first, seen);
  FineTime at;
  ASSERT_TRUE(sender_next_deadline(at));
  EXPECT_EQ(at, seen + 6 * cl);  // and the schedule goes on from there
}

// Outputs that keep changes until their time take transitions early: a
// wake-up comes half the lead before the next one and makes every one
// within the lead, each stamped with its due time; one as late as the other
// half plus the lateness allowed is still in time.
TEST_F(Sender, TransitionsAreHandedOverAheadOfTheirTimeSeveralAtAWakeUp) {
  const std::uint32_t lead = 4 * cl;
  test::sim().set_lead_allowed(lead);
  for (std::uint32_t late : {0u, lead / 2 + SimMachineAllowance}) {
    SCOPED_TRACE(late);
    calls.clear();
    const FineTime t0 = test::sim().now();
    send_character('A');
    // The first wake-up: the dit, its end and the dah all lie within the lead.
    FineTime at;
    while (sender_next_deadline(at) && static_cast<std::int32_t>(at - t0) <= 0) sender_step();
    ASSERT_EQ(marks().size(), 2u);
    EXPECT_EQ(calls[1].at, t0 + 2 * cl);
    EXPECT_EQ(marks()[1].first, t0 + 4 * cl);
    EXPECT_EQ(at, t0 + 10 * cl - lead / 2);  // the next: half the lead before the dah's end
    run(late);
    ASSERT_EQ(marks().size(), 2u);
    const FineTime dah_end = t0 + 10 * cl;
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const auto& c) { return c.kind < 0 && c.at == dah_end; }));
    EXPECT_EQ(calls.back().at, t0 + 16 * cl);
    test::sim().set_time(t0 + 16 * cl + 100'000);
  }
}

TEST_F(Sender, AStopComesAfterAChangeAlreadyHandedOver) {
  test::sim().set_lead_allowed(20'000);
  const FineTime t0 = test::sim().now();
  send_character('A');
  sender_step();
  test::sim().set_time(t0 + 2 * cl);
  sender_step();  // the dit's end
  test::sim().set_time(t0 + 4 * cl - 10'000);
  sender_step();  // the gap's end ...
  sender_step();  // ... and the dah, due in 10,000 units
  ASSERT_EQ(marks().size(), 2u);
  EXPECT_EQ(marks()[1].first, t0 + 4 * cl);
  sender_stop();
  // Stamped at the dah's start, not before it: the outputs never see an end
  // before its beginning.
  EXPECT_EQ(calls.back().kind, -1);
  EXPECT_EQ(calls.back().at, t0 + 4 * cl);
}

TEST_F(Sender, AfterAStopTheNextCharacterStartsNow) {
  const FineTime t0 = test::sim().now();
  send_character('E');
  sender_step();
  // The dit was due to end a moment ago; the stop comes before a step saw it.
  test::sim().set_time(t0 + 2 * cl + 100);
  sender_stop();
  send_character('E');
  sender_step();
  ASSERT_EQ(marks().size(), 2u);
  EXPECT_EQ(marks()[1].first, t0 + 2 * cl + 100);
}

TEST_F(Sender, StopDuringADah) {
  send_character('T');
  sender_step();
  test::sim().advance(cl);
  calls.clear();
  sender_stop();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, -1);
  EXPECT_EQ(calls[0].at, test::sim().now());
  EXPECT_TRUE(correction_restart_pending());
  EXPECT_EQ(sender_step(), 0);
  FineTime at;
  EXPECT_FALSE(sender_next_deadline(at));
}

TEST_F(Sender, NextDeadline) {
  FineTime at;
  EXPECT_FALSE(sender_next_deadline(at));
  send_character('E');
  ASSERT_TRUE(sender_next_deadline(at));
  EXPECT_EQ(at, test::sim().now());  // due now
  const FineTime t0 = test::sim().now();
  sender_step();
  ASSERT_TRUE(sender_next_deadline(at));
  EXPECT_EQ(at, t0 + 2 * cl);
}

// Sends text repeatedly, answering the start times of each element_on.
std::vector<FineTime> send_text(const std::string& text, int times, std::uint32_t late) {
  std::vector<FineTime> word_starts;
  for (int n = 0; n < times; ++n) {
    for (char ch : text) {
      const std::size_t before = calls.size();
      send_character(static_cast<std::uint8_t>(ch));
      run_sender(late);
      if (ch == text[0] && calls.size() > before) word_starts.push_back(calls[before].at);
    }
  }
  return word_starts;
}

TEST_F(Sender, NoCorrectionBeforeElevenTimesSpeedCounts) {
  test::sim().set_lateness_allowed(0);  // every late pass lengthens an element
  // "PARIS " is 100 counts; 11 x 20 = 220 counts come during the third word.
  send_text("PARIS ", 2, 3'000);
  EXPECT_EQ(count_length(), cl);
  EXPECT_EQ(sender_statistics().counts, 0u);
  send_text("PARIS ", 1, 3'000);
  EXPECT_NE(count_length(), cl);
  const SenderStatistics s = sender_statistics();
  EXPECT_GE(s.counts, 220u);
  EXPECT_LT(s.counts, 220u + 14u);  // ended at the first gap end past the mark
  EXPECT_GT(s.elapsed, s.counts * cl);
}

TEST_F(Sender, StoppingBeginsANewInterval) {
  test::sim().set_lateness_allowed(0);
  send_text("PARIS ", 2, 3'000);
  sender_stop();  // as the main loop does between characters it waits for
  test::sim().advance(50'000'000);  // the idle time never counts
  send_text("PARI", 1, 3'000);
  EXPECT_EQ(count_length(), cl);
  EXPECT_EQ(sender_statistics().counts, 0u);
}

TEST_F(Sender, OnTimeSendingKeepsTheLength) {
  // On time: passes on the deadline, or late within what the outputs allow.
  for (std::uint32_t late : {0u, 3'000u}) {
    SCOPED_TRACE(late);
    SetUp();
    const auto starts = send_text("PARIS ", 10, late);
    const SenderStatistics s = sender_statistics();
    ASSERT_GT(s.counts, 0u);
    EXPECT_EQ(s.elapsed, s.counts * cl);
    const std::uint32_t nominal = count_length_at_one_wpm() / 20;
    EXPECT_LE(nominal - count_length(), 1u);  // rounding only
    for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 100 * cl) << i;
  }
}

TEST_F(Sender, CorrectionBringsInANewTimingCount) {
  set_timing_count('w', 21);  // K becomes 71,590,800 / 107
  send_text("PARIS ", 4, 0);
  EXPECT_EQ(count_length_at_one_wpm(), 669'072u);
  const std::uint32_t nominal = 669'072u / 20;
  const std::uint32_t now = count_length();
  EXPECT_LE(now > nominal ? now - nominal : nominal - now, 1u);
}

TEST_F(Sender, LatePassesAreCorrectedToTheChosenSpeed) {
  for (std::int16_t wpm : {5, 20, 50}) {
    SCOPED_TRACE(wpm);
    SetUp();
    set_speed(wpm);
    // Every wake-up 3,000 units (2.5 ms) late, and outputs that take each
    // change as it is given: uncorrected, 50 wpm would be about 8% slow.
    test::sim().set_lateness_allowed(0);
    const auto starts = send_text("PARIS ", 16, 3'000);
    ASSERT_EQ(starts.size(), 16u);
    // Words 5 to 15, after the first interval.
    const double elapsed = static_cast<double>(starts[15] - starts[5]);
    const double real_wpm = 10 * 71'590'800.0 / elapsed;
    EXPECT_NEAR(real_wpm, wpm, wpm * 0.01);
  }
}

TEST_F(Sender, SpeedMemoryKeepsTheCorrectedLength) {
  test::sim().set_lateness_allowed(0);
  send_text("PARIS ", 6, 3'000);
  const std::uint32_t corrected = count_length();
  ASSERT_NE(corrected, cl);
  set_speed(25);
  EXPECT_EQ(count_length(), count_length_at_one_wpm() / 25);
  set_speed(20);
  EXPECT_EQ(count_length(), corrected);
}

TEST_F(Sender, FarnsworthGapsAreExactAndLeaveTheCountsAlone) {
  // 18/10: the characters at 18 wpm, the gaps of the standard split. On
  // time or late within what the outputs allow, every gap is exact, and
  // the correction, which runs over many words, measures the counts alone.
  for (std::uint32_t late : {0u, 3'000u}) {
    SCOPED_TRACE(late);
    SetUp();
    set_speed(18);
    set_effective_speed(10);
    cl = count_length();
    const GapLengths gaps = farnsworth_gaps(18, 10);
    const auto starts = send_text("PARIS ", 12, late);
    ASSERT_EQ(starts.size(), 12u);
    // Each word lasts its 62 counts of elements and its five gaps.
    for (std::size_t i = 1; i < starts.size(); ++i)
      EXPECT_EQ(starts[i] - starts[i - 1], 62 * cl + 4 * gaps.character + gaps.word) << i;
    EXPECT_GT(sender_statistics().counts, 0u);
    EXPECT_EQ(sender_statistics().elapsed, sender_statistics().counts * cl);
    EXPECT_EQ(count_length(), cl);
    // The marks as (start, end); the silence before the sixth word's P is
    // the word gap, before its A (after P's four marks) the character gap.
    std::vector<std::pair<FineTime, FineTime>> m;
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].kind >= 0 && i + 1 < calls.size()) m.push_back({calls[i].at, calls[i + 1].at});
    std::size_t p = 0;
    while (p < m.size() && m[p].first != starts[5]) ++p;
    ASSERT_TRUE(p > 0 && p + 4 < m.size());
    EXPECT_EQ(m[p].first - m[p - 1].second, gaps.word);
    EXPECT_EQ(m[p + 4].first - m[p + 3].second, gaps.character);
  }
}

}  // namespace
}  // namespace kesmo
