#include "signal/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "morse/sender.h"
#include "morse/timing.h"
#include "platform/sim/sim_machine.h"
#include "base/settings_changed.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "signal/tone.h"
#include "support/sim.h"

namespace kesmo {
namespace {

using Kind = sim::SignalEvent::Kind;

class Lines : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init();
    lines_to_start();
    tone_to_start();
    while (read_key_if_ready() != 0) {
    }
    test::sim().take_signals();
    clear_settings_changed();
  }
  void TearDown() override { test::sim().reset(); }

  // Taking the events empties the log, so a second call gives only what happened since the first.
  static std::vector<sim::SignalEvent> signals() { return test::sim().take_signals(); }
  // Events of other kinds are lost as well, since the whole log is taken.
  static std::vector<sim::SignalEvent> signals(Kind kind) {
    std::vector<sim::SignalEvent> out;
    for (const auto& e : test::sim().take_signals())
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  // Flips bit 2 of the foreground and forces bit 1 on. For attribute 0x1F that is 15 ^ 4 = 11, and
  // 11 | 2 stays 11.
  static int flash_colour() { return (((current_attribute() & 15) ^ 4) | 2) & 15; }
  // The border at rest is the background of colour item 0, held in the high four bits.
  static int normal_border() { return colour_map_entry(0) >> 4; }
};

TEST_F(Lines, KeyingFromTheShiftKeys) {
  const struct {
    char source;
    std::uint16_t bit;
  } cases[] = {{'r', SHIFT_RIGHT}, {'l', SHIFT_LEFT}, {'c', SHIFT_CTRL}, {'a', SHIFT_ALT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    keying_source_setting(c.source);
    test::sim().release(0xFFFF);
    EXPECT_FALSE(keying_line_active());
    test::sim().hold(static_cast<std::uint16_t>(0x0F & ~c.bit));  // every other key
    EXPECT_FALSE(keying_line_active());
    test::sim().hold(c.bit);
    EXPECT_TRUE(keying_line_active());
  }
}

TEST_F(Lines, KeyingFromCarrierDetect) {
  keying_source_setting('1');
  EXPECT_FALSE(keying_line_active());
  test::sim().set_carrier(1, true);
  EXPECT_TRUE(keying_line_active());
  // Right Shift is the default source; held here, it must not stand in for the carrier once a port
  // is chosen.
  test::sim().hold(SHIFT_RIGHT);
  test::sim().set_carrier(1, false);
  EXPECT_FALSE(keying_line_active());
  EXPECT_FALSE(keying_line_needs_polling());  // the simulated port wakes waits

  keying_source_setting('2');
  test::sim().set_carrier(2, true);
  EXPECT_TRUE(keying_line_active());
  // Without the port the line is never active.
  test::sim().set_port_present(2, false);
  EXPECT_FALSE(keying_line_active());
  // The carrier of port 2 was left on, so it is the missing port that makes the answer false.
  EXPECT_FALSE(carrier_detect('2'));
}

TEST_F(Lines, NoCassetteHere) {
  keying_source_setting('p');
  EXPECT_FALSE(cassette_present());
  EXPECT_FALSE(cassette_data_in());
  EXPECT_FALSE(keying_line_active());
  cassette_motor_on();  // nothing to switch
  cassette_motor_off();
}

TEST_F(Lines, SerialPortBases) {
  EXPECT_EQ(com_port_base('1'), 0x3F8);
  EXPECT_EQ(com_port_base('2'), 0x2F8);
  EXPECT_EQ(com_port_base('3'), 0);  // absent on the simulated machine
  EXPECT_EQ(com_port_base('n'), 0);
  // Ports are named by their digit character; the number 1 is not '1' and gives 0, the answer for
  // no port.
  EXPECT_EQ(com_port_base(1), 0);
  test::sim().set_port_present(3, true);
  test::sim().set_port_present(1, false);
  // The answers follow the ports as they are now, so a base must not be kept from before a port
  // came or went.
  EXPECT_EQ(com_port_base('3'), 0x3E8);
  EXPECT_EQ(com_port_base('1'), 0);
}

TEST_F(Lines, LetterSettings) {
  EXPECT_EQ(keying_source_setting(-1), 'r');
  EXPECT_EQ(keying_source_setting('x'), 'r');
  EXPECT_EQ(keying_source_setting('y'), 'r');
  EXPECT_FALSE(settings_changed());
  EXPECT_EQ(keying_source_setting('L'), 'r');
  EXPECT_EQ(keying_source_setting(-1), 'l');
  EXPECT_TRUE(settings_changed());

  EXPECT_EQ(flashing_setting('n'), 'y');
  EXPECT_EQ(flashing_setting('2'), 'n');
  EXPECT_EQ(serial_sending_setting('3'), 'n');
  EXPECT_EQ(serial_sending_setting('2'), 'n');
  EXPECT_EQ(serial_sending_setting(-1), '2');
  EXPECT_EQ(cassette_motor_setting('Y'), 'n');
  EXPECT_EQ(cassette_motor_setting(-1), 'y');

  clear_settings_changed();
  EXPECT_EQ(flashing_setting('n'), 'n');  // the same value: no change
  EXPECT_FALSE(settings_changed());
}

// The effect hangs on the value found, not the one passed: a call that finds y turns the switch
// on, even a plain read with -1. That is why the switch is set to n only after tone_setting('n'),
// which itself still found y.
TEST_F(Lines, ToneSettingTurnsTheSoundSwitchOn) {
  sound_switch('n');
  EXPECT_EQ(tone_setting(-1), 'y');
  EXPECT_EQ(sound_switch(-1), 'y');
  tone_setting('n');
  sound_switch('n');
  EXPECT_EQ(tone_setting(-1), 'n');  // while it is n, the switch stays
  EXPECT_EQ(sound_switch(-1), 'n');
  tone_setting('y');
  EXPECT_EQ(sound_switch(-1), 'n');  // the previous value was n
  tone_setting(-1);
  EXPECT_EQ(sound_switch(-1), 'y');
}

TEST_F(Lines, Notes) {
  EXPECT_EQ(note_text(DAH_NOTE), "5A");
  EXPECT_EQ(stored_note_divisor(DIT_NOTE), 1'356);
  EXPECT_TRUE(set_note(DIT_NOTE, "4C#"));
  EXPECT_TRUE(settings_changed());
  EXPECT_EQ(note_text(DIT_NOTE), "4C#");
  EXPECT_EQ(stored_note_divisor(DIT_NOTE), note_divisor("4C#"));
  EXPECT_EQ(note_text(DAH_NOTE), "5A");
  EXPECT_FALSE(set_note(DAH_NOTE, ""));
  EXPECT_FALSE(set_note(DAH_NOTE, "5A#b"));
  EXPECT_FALSE(set_note(DAH_NOTE, "5 A"));
  EXPECT_EQ(note_text(DAH_NOTE), "5A");
}

TEST_F(Lines, MarkWithTheDefaultSettings) {
  test::sim().set_time(10'000);
  set_note(DIT_NOTE, "6A");
  element_on(test::sim().now(), 1);
  auto s = signals();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, Kind::ToneOn);
  EXPECT_EQ(s[0].value, note_divisor("6A"));  // a dit takes the dit note
  EXPECT_EQ(s[0].at, 10'000u);
  EXPECT_EQ(s[1].kind, Kind::Border);
  EXPECT_EQ(static_cast<int>(s[1].value), flash_colour());
  EXPECT_FALSE(test::sim().dtr(1));

  test::sim().set_time(20'000);
  element_off(test::sim().now());
  s = signals();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, Kind::ToneOff);
  EXPECT_EQ(s[0].at, 20'000u);
  EXPECT_EQ(s[1].kind, Kind::Border);
  EXPECT_EQ(static_cast<int>(s[1].value), normal_border());

  element_off(test::sim().now());  // nothing is on: nothing changes
  EXPECT_TRUE(signals().empty());
}

TEST_F(Lines, KeyedMarkSoundsTheDahNote) {
  set_note(DIT_NOTE, "6A");
  set_note(DAH_NOTE, "4E");
  element_on(test::sim().now(), 0);
  const auto s = signals();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].value, note_divisor("4E"));
}

// Kesmo's marks and the operator's share the outputs: they are on while
// either mark is, and the tone has the operator's pitch while the key is
// down. Keyed apart (while Kesmo sends), that pitch is a fifth below.
TEST_F(Lines, SentAndKeyedMarksShareTheOutputs) {
  serial_sending_setting('1');
  set_note(DIT_NOTE, "6A");
  const std::uint16_t dit = note_divisor("6A"), dah = note_divisor("5A");
  const auto sent_on = [](FineTime at, int kind) { element_on(at, kind); };
  const auto sent_off = [](FineTime at) { element_off(at); };
  const auto keyed = [](FineTime at, bool on, bool apart) {
    if (on)
      element_on(at, 0, apart ? MarkSource::KeyedApart : MarkSource::Keyed);
    else
      element_off(at, MarkSource::Keyed);
  };
  sent_on(1'000, 1);
  keyed(2'000, true, true);    // retuned; the border and DTR stay as they are
  sent_off(3'000);             // the key is still down: nothing changes
  sent_on(4'000, 0);           // nor here: the key's pitch holds
  keyed(5'000, false, false);  // Kesmo's dah comes back
  sent_off(6'000);
  keyed(7'000, true, false);  // keyed alone: the dah note
  keyed(8'000, false, false);
  const auto s = signals();
  // The border reaches the display at the refresh that ends each hook.
  const auto flash = static_cast<std::uint32_t>(flash_colour());
  const auto normal = static_cast<std::uint32_t>(normal_border());
  const std::vector<std::tuple<FineTime, Kind, std::uint32_t>> want = {
      {1'000, Kind::ToneOn, dit},   {1'000, Kind::Dtr, 0},
      {1'000, Kind::Border, flash}, {2'000, Kind::ToneOn, sidetone_apart_divisor()},
      {5'000, Kind::ToneOn, dah},   {6'000, Kind::ToneOff, 0},
      {6'000, Kind::Dtr, 0},        {6'000, Kind::Border, normal},
      {7'000, Kind::ToneOn, dah},   {7'000, Kind::Dtr, 0},
      {7'000, Kind::Border, flash}, {8'000, Kind::ToneOff, 0},
      {8'000, Kind::Dtr, 0},        {8'000, Kind::Border, normal},
  };
  ASSERT_EQ(s.size(), want.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].at, std::get<0>(want[i]));
    EXPECT_EQ(s[i].kind, std::get<1>(want[i]));
    if (s[i].kind != Kind::Dtr) EXPECT_EQ(s[i].value, std::get<2>(want[i]));
  }
  EXPECT_EQ(sidetone_apart_divisor(), 2'034);  // 5A, the lower note, a fifth down

  // A menu opening ends a keyed mark unheard; Kesmo's mark is not touched.
  keyed(9'000, true, false);
  signals();
  end_keyed_mark();
  EXPECT_EQ(signals(Kind::ToneOff).size(), 1u);
  EXPECT_FALSE(test::sim().dtr(1));
  end_keyed_mark();
  EXPECT_TRUE(signals().empty());
}

TEST_F(Lines, TheSidetonesOwnPitchStaysInTheTimersRange) {
  const struct {
    const char* dit;
    const char* dah;
    std::uint16_t apart;
  } cases[] = {
      {"5A", "5A", 2'034},           // 1356 a fifth down
      {"6A", "4A", 2'712 * 3 / 2},   // below the lower note
      {"0A", "0A", 43'388 * 3 / 2},  // still within 16 bits
      {"0Ab", "5A", 1'356 * 2 / 3},  // 45,968 would overflow: a fifth above the higher
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dit) + "/" + c.dah);
    set_note(DIT_NOTE, c.dit);
    set_note(DAH_NOTE, c.dah);
    EXPECT_EQ(sidetone_apart_divisor(), c.apart);
  }
}

TEST_F(Lines, OnlyWhatTheSettingsAskFor) {
  tone_setting('n');
  flashing_setting('n');
  element_on(test::sim().now(), 1);
  EXPECT_TRUE(signals().empty());
  // The border still goes back to the normal background.
  set_border_colour(5);
  refresh_screen();
  signals();
  element_off(test::sim().now());
  const auto s = signals();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, Kind::Border);
  EXPECT_EQ(static_cast<int>(s[0].value), normal_border());
}

// The border item is a saved setting (the colour editor's F5/F6): a mark
// flashes the border, and the end of the mark brings back that item's
// colour without replacing the item.
TEST_F(Lines, TheChosenBorderItemOutlastsTheMarks) {
  set_colour_map_entry(5, 0x10);
  set_border_item(5);
  refresh_screen();
  signals();
  element_on(test::sim().now(), 1);
  element_off(test::sim().now());
  EXPECT_EQ(set_border_item(-1), 5);
  const auto s = signals(Kind::Border);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(static_cast<int>(s[0].value), flash_colour());
  EXPECT_EQ(static_cast<int>(s[1].value), 1);
}

TEST_F(Lines, DtrOfTheChosenPort) {
  tone_setting('n');
  flashing_setting('n');
  serial_sending_setting('2');
  element_on(777, 0);
  EXPECT_TRUE(test::sim().dtr(2));
  EXPECT_FALSE(test::sim().dtr(1));
  auto s = signals(Kind::Dtr);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, Kind::Dtr);
  EXPECT_EQ(s[0].port, 2);
  EXPECT_TRUE(s[0].on);
  EXPECT_EQ(s[0].at, 777u);
  element_on(test::sim().now(), 0);  // already raised: the port is told once
  EXPECT_TRUE(signals(Kind::Dtr).empty());
  element_off(test::sim().now());
  EXPECT_FALSE(test::sim().dtr(2));
  s = signals(Kind::Dtr);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_FALSE(s[0].on);
  element_off(test::sim().now());
  EXPECT_TRUE(signals(Kind::Dtr).empty());
}

TEST_F(Lines, TheKeyedLinesAreTheChosenOnes) {
  tone_setting('n');
  flashing_setting('n');
  serial_sending_setting('1');
  struct Case {
    char lines;
    bool dtr, rts;
  };
  for (const Case c : {Case{'d', true, false}, Case{'r', false, true}, Case{'b', true, true}}) {
    SCOPED_TRACE(c.lines);
    keyed_lines_setting(c.lines);
    signals();
    element_on(555, 0);
    EXPECT_EQ(test::sim().dtr(1), c.dtr);
    EXPECT_EQ(test::sim().rts(1), c.rts);
    for (const auto& e : signals()) EXPECT_EQ(e.at, 555u);
    element_off(test::sim().now());
    EXPECT_FALSE(test::sim().dtr(1) || test::sim().rts(1));
  }
  // Choosing other lines in the middle of a mark lowers the ones left out.
  keyed_lines_setting('b');
  element_on(test::sim().now(), 0);
  keyed_lines_setting('r');
  EXPECT_FALSE(test::sim().dtr(1));
  EXPECT_FALSE(test::sim().rts(1));  // down until the next mark
  EXPECT_TRUE(keyed_lines_changed());
  EXPECT_EQ(keyed_lines_setting('x'), 'r');  // not a choice: nothing changes
}

TEST_F(Lines, ChangingThePortLowersTheOldOne) {
  serial_sending_setting('1');
  dtr_on('1');
  EXPECT_TRUE(test::sim().dtr(1));
  serial_sending_setting('n');
  EXPECT_FALSE(test::sim().dtr(1));
  dtr_on('n');  // the setting n does nothing
  dtr_on('3');  // nor does an absent port
  // One event for raising DTR and one for the lowering done by the change of setting; the two
  // calls in between add none.
  EXPECT_TRUE(signals().size() == 2u);
}

TEST_F(Lines, NoRefreshWhileAKeyWaits) {
  test::sim().queue_key('k');
  element_on(test::sim().now(), 1);
  const auto s = signals();
  // The tone sounds; the border waits for the next refresh.
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, Kind::ToneOn);
}

TEST_F(Lines, SenderMarksReachEveryOutputAtTheirDueTime) {
  timing_to_start();
  sender_to_start();
  set_speed(20);
  const std::uint32_t cl = count_length();
  // From here on the sender drives the outputs, with the same calls as the tests above make by
  // hand.
  set_signal_hooks(element_on, element_off);
  serial_sending_setting('1');
  const FineTime t0 = test::sim().now();
  send_character('A');
  // Every pass comes 500 units after the boundary it acts on; tone, border
  // and DTR all carry the time the boundary was due.
  for (;;) {
    FineTime at;
    if (!sender_next_deadline(at)) break;
    // A deadline already reached, like the first one at t0, needs no move of the clock; the others
    // are met 500 units late.
    if (static_cast<std::int32_t>(at - test::sim().now()) > 0) test::sim().set_time(at + 500);
    sender_step();
  }
  // The hooks stay in force after a test, so they are taken out again here.
  set_signal_hooks(nullptr, nullptr);
  std::vector<sim::SignalEvent> tones, dtrs, borders;
  // The log can be read only once, so the three kinds are sorted out in a single pass.
  for (const auto& e : signals()) {
    if (e.kind == Kind::Dtr) dtrs.push_back(e);
    if (e.kind == Kind::Border) borders.push_back(e);
    if (e.kind == Kind::ToneOn || e.kind == Kind::ToneOff) tones.push_back(e);
  }
  // A is a dit and a dah. The dit lasts 2 counts, the gap 2 and the dah 6, which puts the edges at
  // 0, 2, 4 and 10 counts.
  const FineTime due[] = {t0, t0 + 2 * cl, t0 + 4 * cl, t0 + 10 * cl};  // dit on, off, dah on, off
  ASSERT_EQ(tones.size(), 4u);
  ASSERT_EQ(dtrs.size(), 4u);
  ASSERT_EQ(borders.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tones[i].kind, i % 2 == 0 ? Kind::ToneOn : Kind::ToneOff);
    EXPECT_EQ(tones[i].at, due[i]);
    EXPECT_EQ(dtrs[i].at, due[i]);
    EXPECT_EQ(dtrs[i].on, i % 2 == 0);
    EXPECT_EQ(borders[i].at, due[i]);
  }
}

// A port that takes DTR changes at most 2,000 units late.
class TightSerial final : public platform::SerialLines {
 public:
  bool present(int) override { return true; }
  bool carrier_detect(int) override { return false; }
  void set_dtr(FineTime, int, bool) override {}
  bool needs_polling(int) override { return false; }
  std::uint32_t lateness_allowed() override { return 2'000; }
};

// The speaker allows 5,000 units and the port 2,000. The port's limit counts only while sending on
// it is switched on, and then the smaller of the two holds.
TEST_F(Lines, LatenessAllowedIsTheLeastOfTheOutputsInUse) {
  TightSerial serial;
  platform::Machine machine;
  machine.clock = &test::sim();
  machine.speaker = &test::sim();
  machine.serial = &serial;
  platform::install(machine);
  test::sim().set_lateness_allowed(5'000);
  EXPECT_EQ(signal_lateness_allowed(), 5'000u);  // no DTR sending: the speaker alone
  serial_sending_setting('1');
  EXPECT_EQ(signal_lateness_allowed(), 2'000u);
  serial_sending_setting('n');
  // The port object is local to this test, so the simulated machine must be back before it goes
  // away.
  test::sim().install();
}

}  // namespace
}  // namespace kesmo
