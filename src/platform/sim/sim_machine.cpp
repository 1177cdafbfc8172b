#include "platform/sim/sim_machine.h"

#include <cstdlib>
#include <tuple>

#include "platform/cp437.h"

namespace kesmo::sim {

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
  }
  return t;
}

SimMachine::SimMachine() { reset(); }

void SimMachine::install() {
  platform::Machine m;
  m.clock = this;
  m.display = this;
  m.keyboard = this;
  m.speaker = this;
  m.serial = this;
  m.cassette = this;
  m.printer = this;
  m.sound_in = &sound_in_;
  m.shell = this;
  m.memory = this;
  m.process = this;
  platform::install(m);
}

void SimMachine::reset() {
  now_ = DEFAULT_START;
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
  ports_[2].present = ports_[3].present = false;  // COM1 and COM2, as on most PCs
  free_memory_ = 600'000;
  printer_ready_ = true;
  sound_in_.reset();
  printer_problem_.clear();
  shell_status_ = 0;
  cells_.fill(0x0720);
  cursor_column_ = cursor_row_ = 0;
  cursor_shape_ = platform::CURSOR_UNDERLINE;
  border_ = 0;
  blinking_ = true;
  tone_on_ = false;
  flushes_ = 0;
  signals_.clear();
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
  ++waits_;
  if (wait_hook_) wait_hook_();
}

std::string SimMachine::row_text(int row) const {
  std::string out;
  for (int column = 0; column < 80; ++column) out += platform::cp437_to_utf8(char_at(column, row));
  return out;
}

std::vector<SignalEvent> SimMachine::take_signals() {
  std::vector<SignalEvent> out;
  out.swap(signals_);
  return out;
}

std::vector<DisplayCall> SimMachine::take_display_calls() {
  std::vector<DisplayCall> out;
  out.swap(display_calls_);
  return out;
}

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
  border_ = colour;
  note({DisplayCall::Kind::Border, 0, colour});
  signals_.push_back({at, SignalEvent::Kind::Border, colour, 0, false});
}

void SimMachine::set_blink(bool blinking) {
  blinking_ = blinking;
  note({DisplayCall::Kind::Blink, 0, static_cast<std::uint16_t>(blinking)});
}

void SimMachine::reset_mode() {
  cells_.fill(0x0720);
  note({DisplayCall::Kind::ResetMode, 0, 0});
}

void SimMachine::flush() {
  ++flushes_;
  note({DisplayCall::Kind::Flush, 0, 0});
}

std::uint16_t SimMachine::read_key() {
  if (console_.empty()) return 0;
  std::uint16_t code = console_.front();
  console_.pop_front();
  return code;
}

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
  signals_.push_back({at, SignalEvent::Kind::Sweep, static_cast<std::uint32_t>(half_cycles.size()), 0, false});
}

bool SimMachine::present(int port) { return port >= 1 && port <= 4 && ports_[port - 1].present; }

bool SimMachine::carrier_detect(int port) { return present(port) && ports_[port - 1].carrier; }

bool SimMachine::take_carrier_edge(int port, bool& active, FineTime& at) {
  if (!present(port) || ports_[port - 1].carrier_edges.empty()) return false;
  std::tie(active, at) = ports_[port - 1].carrier_edges.front();
  ports_[port - 1].carrier_edges.pop_front();
  return true;
}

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

bool SimMachine::write(std::span<const std::uint8_t> bytes) {
  if (!printer_ready_) return false;
  printed_.insert(printed_.end(), bytes.begin(), bytes.end());
  return true;
}

int SimMachine::run(const std::string& program, const std::string& command) {
  shell_runs_.push_back({program, command});
  return shell_status_;
}

void SimMachine::exit(int code) {
  if (exit_hook_) exit_hook_(code);
  std::exit(code);
}

}  // namespace kesmo::sim
