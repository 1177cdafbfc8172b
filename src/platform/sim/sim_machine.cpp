/*
 * Plays the devices of a PC from plain memory. Calls from the program change the state that a test
 * reads and append to logs, while keys, breaks and line changes queued by a test are handed back
 * when the program asks. Band marks are given ahead of time, so they wait in band_due_ and move
 * into signals_ only when the clock has reached them; taking the signals, stopping a station or
 * changing the conditions brings them up to date first. Everything is timed by now_, which wraps,
 * so times are compared by their signed distance and not by size.
 */
#include "platform/sim/sim_machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "platform/cp437.h"

namespace kesmo::sim {

// Each line starts with the time in clock units. For the band's marks `port` is the station and
// `value` the pitch, so station 2 at 600 Hz gives "band 2 on 600" after the time.
std::string format_signal(const SignalEvent& e) {
  std::string t = std::to_string(e.at) + " ";
  switch (e.kind) {
    case SignalEvent::Kind::ToneOn: return t + "tone on " + std::to_string(e.value);
    case SignalEvent::Kind::ToneOff: return t + "tone off";
    case SignalEvent::Kind::Sweep: return t + "sweep " + std::to_string(e.value);
    case SignalEvent::Kind::Dtr:
      return t + "dtr " + std::to_string(e.port) + (e.on ? " on" : " off");
    case SignalEvent::Kind::Rts:
      return t + "rts " + std::to_string(e.port) + (e.on ? " on" : " off");
    case SignalEvent::Kind::Border: return t + "border " + std::to_string(e.value);
    case SignalEvent::Kind::BandOn: return t + "band " + std::to_string(e.port) + " on " + std::to_string(e.value);
    case SignalEvent::Kind::BandOff: return t + "band " + std::to_string(e.port) + " off";
    case SignalEvent::Kind::Band: return t + "band " + e.detail;
  }
  return t;
}

SimMachine::SimMachine() { reset(); }

// What is installed points into this object, so the machine has to stay alive and in place while
// the program uses it.
void SimMachine::install() {
  platform::Machine m;
  m.clock = this;
  m.display = this;
  m.keyboard = this;
  m.speaker = this;
  m.serial = this;
  m.midi = &midi_;
  m.cassette = this;
  m.printer = this;
  m.sound_in = &sound_in_;
  m.shell = this;
  m.memory = this;
  m.process = this;
  platform::install(m);
}

// Sets the fields one by one, so a new field needs a line here as well as its initialiser. Both
// hooks are dropped too, and whoever set them has to set them again.
void SimMachine::reset() {
  adapters_.clear();
  midi_.reset();
  now_ = DEFAULT_START;
  elapsed_ = 0;
  calendar_base_ = 1'799'064'000;
  calendar_from_ = 0;
  pass_ = DEFAULT_PASS;
  lateness_allowed_ = DEFAULT_LATENESS_ALLOWED;
  lead_allowed_ = 0;
  waits_ = 0;
  wait_hook_ = nullptr;
  exit_hook_ = nullptr;
  console_.clear();
  edges_.clear();
  held_ = 0;
  break_ = false;
  ports_ = {};
  // Port n is ports_[n - 1], so these are ports 3 and 4. The line above has just made all four
  // present.
  ports_[2].present = ports_[3].present = false;  // COM1 and COM2, as on most PCs
  free_memory_ = 600'000;
  printer_ready_ = true;
  sound_in_.reset();
  printer_problem_.clear();
  shell_status_ = 0;
  // The low byte is the character, 0x20 for a blank, and the high byte the attribute, 0x07.
  cells_.fill(0x0720);
  cursor_column_ = cursor_row_ = 0;
  cursor_shape_ = platform::CURSOR_UNDERLINE;
  border_ = 0;
  blinking_ = true;
  tone_on_ = false;
  flushes_ = 0;
  signals_.clear();
  band_due_.clear();
  band_sounding_.clear();
  band_ = {};
  display_calls_.clear();
  recording_display_ = true;
  printed_.clear();
  print_jobs_ = 0;
  shell_runs_.clear();
  console_text_.clear();
  data_directories_.clear();
  user_home_ = {};
  config_directory_.clear();
}

void SimMachine::wait(std::uint32_t) {
  // Every wait lets one pass interval go by, whatever the program asked for:
  // scripts then see the same times on every run.
  now_ += pass_;
  // This counter has 64 bits and does not wrap with now_, which keeps the calendar right on long
  // runs. At 1,193,180 units a second, a pass of 100 is about 84 microseconds.
  elapsed_ += pass_;
  ++waits_;
  if (wait_hook_) wait_hook_();
}

// The result has 80 characters but may have more bytes, as those outside ASCII take two or three
// in UTF-8.
std::string SimMachine::row_text(int row) const {
  std::string out;
  for (int column = 0; column < 80; ++column) out += platform::cp437_to_utf8(char_at(column, row));
  return out;
}

// Marks whose time has come are merged in first, or they would be missing from this take and turn
// up in a later one.
std::vector<SignalEvent> SimMachine::take_signals() {
  take_band_marks();
  std::vector<SignalEvent> out;
  out.swap(signals_);
  return out;
}

void SimMachine::take_band_marks() {
  const FineTime now = now_;
  const auto before = [now](const SignalEvent& a, const SignalEvent& b) {
    // Signed distance from now keeps the order across a wrap: with now at 0x10, 0xFFFFFFF0 is -32
    // and so comes before 0x08, which is -8.
    return static_cast<std::int32_t>(a.at - now) < static_cast<std::int32_t>(b.at - now);
  };
  std::vector<SignalEvent> due;
  // One pass both collects the due marks and removes them; a mark exactly at now counts as due.
  std::erase_if(band_due_, [&](const SignalEvent& e) {
    if (static_cast<std::int32_t>(e.at - now) > 0) return false;
    due.push_back(e);
    return true;
  });
  if (due.empty()) return;
  // The sort has to be stable: when one mark ends at the moment the next begins, off must stay
  // before on, or the station would count as silent.
  std::stable_sort(due.begin(), due.end(), before);
  for (const SignalEvent& e : due) {
    // Removing the station before adding it keeps it in the list at most once, and leaves it out
    // when its latest mark is off.
    std::erase(band_sounding_, e.port);
    if (e.kind == SignalEvent::Kind::BandOn) band_sounding_.push_back(e.port);
  }
  std::vector<SignalEvent> merged;
  merged.reserve(signals_.size() + due.size());
  // std::merge needs both lists in time order. On equal times it puts what is already in signals_
  // first.
  std::merge(signals_.begin(), signals_.end(), due.begin(), due.end(), std::back_inserter(merged), before);
  signals_.swap(merged);
}

void SimMachine::band_conditions(const platform::BandConditions& c) {
  // Giving the same conditions again logs nothing, so a program may repeat them freely.
  if (c == band_) return;
  band_ = c;
  char text[200];
  if (!c.on)
    std::snprintf(text, sizeof text, "off");
  else
    std::snprintf(text, sizeof text, "on noise %s snr %g qrn %g qsb %g/%g flutter %g filter %g-%g rit %g level %g seed %u",
                  c.noise ? "y" : "n", c.snr_db, c.qrn_per_minute, c.qsb_rate_hz, c.qsb_depth, c.flutter_hz,
                  c.filter_low_hz, c.filter_high_hz, c.rit_hz, c.level, static_cast<unsigned>(c.seed));
  SignalEvent e{now_, SignalEvent::Kind::Band, 0, 0, false};
  e.detail = text;
  // Marks due by now go into the log first, so the new conditions stand after them.
  take_band_marks();
  signals_.push_back(std::move(e));
}

void SimMachine::band_key(const platform::BandKeying& keying) {
  // New keying replaces what the station still had to send, cutting a mark that is sounding; with
  // `append` the marks simply follow the earlier ones.
  if (!keying.append) band_stop(now_, keying.station);
  // The log carries whole hertz, so 599.6 becomes 600.
  const auto pitch = static_cast<std::uint32_t>(std::lround(keying.pitch_hz));
  for (const platform::BandMark& m : keying.marks) {
    band_due_.push_back({m.on, SignalEvent::Kind::BandOn, pitch, keying.station, true});
    band_due_.push_back({m.off, SignalEvent::Kind::BandOff, 0, keying.station, false});
  }
}

// Station 0 stands for all stations. For a mark from 1000 to 1300 stopped at 1200, the off at 1300
// is removed and one at 1200 takes its place.
void SimMachine::band_stop(FineTime at, int station) {
  take_band_marks();
  // What was still to come from `at` on goes; a mark begun before is cut there.
  std::vector<int> stations;
  // The stations are gathered before anything changes, because the loop below removes from and
  // adds to band_due_. One may be both waiting and sounding, hence the check for doubles.
  for (const SignalEvent& e : band_due_)
    if ((station == 0 || e.port == station) && std::find(stations.begin(), stations.end(), e.port) == stations.end())
      stations.push_back(e.port);
  for (int id : band_sounding_)
    if ((station == 0 || id == station) && std::find(stations.begin(), stations.end(), id) == stations.end())
      stations.push_back(id);
  for (int id : stations) {
    std::erase_if(band_due_, [&](const SignalEvent& e) {
      return e.port == id && static_cast<std::int32_t>(e.at - at) >= 0;
    });
    // The last of its marks left, given or still to come, is on: cut it.
    bool on = std::find(band_sounding_.begin(), band_sounding_.end(), id) != band_sounding_.end();
    // A station's marks wait in order, so the last one left decides whether it is on at `at`.
    for (const SignalEvent& e : band_due_)
      if (e.port == id) on = e.kind == SignalEvent::Kind::BandOn;
    if (on) band_due_.push_back({at, SignalEvent::Kind::BandOff, 0, id, false});
  }
  // When `at` is now, this puts the cut into the log at once; a later one stays in band_due_ until
  // its time.
  take_band_marks();
}

std::vector<DisplayCall> SimMachine::take_display_calls() {
  std::vector<DisplayCall> out;
  out.swap(display_calls_);
  return out;
}

// Cells past the end of the 2048 are dropped, but the note keeps the count asked for: 20 cells
// from 2040 store 8 and note 20.
void SimMachine::write_cells(std::uint16_t first, std::span<const std::uint16_t> cells) {
  for (std::size_t i = 0; i < cells.size() && first + i < cells_.size(); ++i) cells_[first + i] = cells[i];
  note({DisplayCall::Kind::Cells, first, static_cast<std::uint16_t>(cells.size())});
}

void SimMachine::set_cursor_position(std::uint8_t column, std::uint8_t row) {
  cursor_column_ = column;
  cursor_row_ = row;
  note({DisplayCall::Kind::CursorPosition, column, row});
}

void SimMachine::set_cursor_shape(std::uint16_t shape) {
  cursor_shape_ = shape;
  note({DisplayCall::Kind::CursorShape, 0, shape});
}

void SimMachine::set_border(FineTime at, std::uint8_t colour) {
  // The border changes at once, while the signal carries the time the caller gave, which may
  // differ from now.
  border_ = colour;
  note({DisplayCall::Kind::Border, 0, colour});
  signals_.push_back({at, SignalEvent::Kind::Border, colour, 0, false});
}

void SimMachine::set_blink(bool blinking) {
  blinking_ = blinking;
  note({DisplayCall::Kind::Blink, 0, static_cast<std::uint16_t>(blinking)});
}

// Only the cells are cleared; cursor, border and blinking keep their values.
void SimMachine::reset_mode() {
  cells_.fill(0x0720);
  note({DisplayCall::Kind::ResetMode, 0, 0});
}

void SimMachine::flush() {
  ++flushes_;
  note({DisplayCall::Kind::Flush, 0, 0});
}

// Answers 0 when no key is waiting, so 0 is not usable as a key code.
std::uint16_t SimMachine::read_key() {
  if (console_.empty()) return 0;
  std::uint16_t code = console_.front();
  console_.pop_front();
  return code;
}

// Reading clears the flag, so several presses between two reads count as one.
bool SimMachine::take_break() {
  bool was = break_;
  break_ = false;
  return was;
}

void SimMachine::tone_on(FineTime at, std::uint16_t divisor) {
  tone_on_ = true;
  signals_.push_back({at, SignalEvent::Kind::ToneOn, divisor, 0, false});
}

void SimMachine::tone_off(FineTime at) {
  tone_on_ = false;
  signals_.push_back({at, SignalEvent::Kind::ToneOff, 0, 0, false});
}

void SimMachine::sweep(FineTime at, std::span<const std::uint32_t> half_cycles) {
  // Only the number of half cycles is logged, not their lengths.
  signals_.push_back({at, SignalEvent::Kind::Sweep, static_cast<std::uint32_t>(half_cycles.size()), 0, false});
}

// The range is tested before the index is used. The other serial calls go through here first, so a
// port outside 1 to 4 reads as absent.
bool SimMachine::present(int port) { return port >= 1 && port <= 4 && ports_[port - 1].present; }

bool SimMachine::carrier_detect(int port) { return present(port) && ports_[port - 1].carrier; }

// Hands out the oldest edge first. When it answers false, `active` and `at` are left as they were.
bool SimMachine::take_carrier_edge(int port, bool& active, FineTime& at) {
  if (!present(port) || ports_[port - 1].carrier_edges.empty()) return false;
  std::tie(active, at) = ports_[port - 1].carrier_edges.front();
  ports_[port - 1].carrier_edges.pop_front();
  return true;
}

// On an absent port nothing changes and nothing is logged. On a present one each call is logged,
// even when the level stays the same.
void SimMachine::set_dtr(FineTime at, int port, bool on) {
  if (!present(port)) return;
  ports_[port - 1].dtr = on;
  signals_.push_back({at, SignalEvent::Kind::Dtr, 0, port, on});
}

void SimMachine::set_rts(FineTime at, int port, bool on) {
  if (!present(port)) return;
  ports_[port - 1].rts = on;
  signals_.push_back({at, SignalEvent::Kind::Rts, 0, port, on});
}

// While the printer is not ready it takes none of the bytes, so a caller can offer the same ones
// again.
bool SimMachine::write(std::span<const std::uint8_t> bytes) {
  if (!printer_ready_) return false;
  printed_.insert(printed_.end(), bytes.begin(), bytes.end());
  return true;
}

// Nothing is started: the call is recorded and answered with the status the test chose.
int SimMachine::run(const std::string& program, const std::string& command) {
  shell_runs_.push_back({program, command});
  return shell_status_;
}

void SimMachine::exit(int code) {
  // This function must not return, so a hook that returns is followed by the end of the process. A
  // test that wants to go on has to leave its hook another way, such as by throwing.
  if (exit_hook_) exit_hook_(code);
  std::exit(code);
}

}  // namespace kesmo::sim
