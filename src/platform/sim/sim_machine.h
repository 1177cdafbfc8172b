// The simulated machine: every device of platform.h on a virtual clock, for
// tests and for the kesmo-sim script driver. Nothing here is real: time moves
// only when the program waits (by the pass interval) or the test advances it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/line_edges.h"
#include "platform/platform.h"
#include "platform/sim/sim_midi.h"
#include "platform/sim/sim_sound_in.h"
#include "platform/user_folders.h"

namespace kesmo::sim {

// One output change, as the script driver's `signals` command prints it.
struct SignalEvent {
  enum class Kind { ToneOn, ToneOff, Sweep, Dtr, Border, Rts, BandOn, BandOff, Band };
  SignalEvent() = default;
  SignalEvent(FineTime at_, Kind kind_, std::uint32_t value_ = 0, int port_ = 0, bool on_ = false, std::string detail_ = {})
      : at(at_), kind(kind_), value(value_), port(port_), on(on_), detail(std::move(detail_)) {}
  FineTime at = 0;
  Kind kind = Kind::ToneOff;
  std::uint32_t value = 0;  // divisor, half-cycle count, colour
  int port = 0;             // Dtr and Rts only; BandOn and BandOff: the station
  bool on = false;          // Dtr and Rts only
  std::string detail;       // Band: the conditions
};

std::string format_signal(const SignalEvent& event);

// What one refresh told the display, for tests of the video layer.
struct DisplayCall {
  enum class Kind { Cells, CursorPosition, CursorShape, Border, Blink, ResetMode, Flush };
  Kind kind = Kind::Flush;
  std::uint16_t first = 0;  // Cells: first cell; CursorPosition: column
  std::uint16_t count = 0;  // Cells: how many; CursorPosition: row; others: value
};

class SimMachine final : public platform::Clock,
                         public platform::Display,
                         public platform::Keyboard,
                         public platform::Speaker,
                         public platform::SerialLines,
                         public platform::Cassette,
                         public platform::Printer,
                         public platform::Shell,
                         public platform::Memory,
                         public platform::Process {
 public:
  static constexpr FineTime DEFAULT_START = 1'073'741'824u;
  static constexpr std::uint32_t DEFAULT_PASS = 100;
  // As the real speaker and serial lines: a change may come 10 ms late.
  static constexpr std::uint32_t DEFAULT_LATENESS_ALLOWED = 11'932;

  SimMachine();

  // Makes this machine the installed one.
  void install();
  // Back to the state of a new machine (time, keys, screen, logs, ports).
  void reset();

  // --- driven by the test ---
  void set_time(FineTime t) { now_ = t; }
  void advance(std::uint32_t units) {
    now_ += units;
    elapsed_ += units;
  }
  // The date and time of day the machine's calendar clock shows (seconds
  // since 1970): set by the test, then running with the fine clock.
  void set_calendar(std::int64_t seconds) {
    calendar_base_ = seconds;
    calendar_from_ = elapsed_;
  }
  std::int64_t calendar() const {
    return calendar_base_ + static_cast<std::int64_t>((elapsed_ - calendar_from_) / 1'193'180u);
  }
  void set_pass(std::uint32_t units) { pass_ = units; }
  std::uint32_t pass() const { return pass_; }
  void set_lateness_allowed(std::uint32_t units) { lateness_allowed_ = units; }
  // How early changes may be handed over (0, as given, unless a test says).
  void set_lead_allowed(std::uint32_t units) { lead_allowed_ = units; }
  // Called at the end of every wait of the program (after the clock moved):
  // the script driver and tests act on the program from here.
  void set_wait_hook(std::function<void()> hook) { wait_hook_ = std::move(hook); }
  std::uint64_t waits() const { return waits_; }

  // A key typed while a modifier is held was typed with it (Shift+A): that
  // press is not keying.
  void queue_key(std::uint16_t code) {
    console_.push_back(code);
    edges_.typed(now_);
  }
  std::size_t keys_waiting() const { return console_.size(); }
  // Modifier keys, with an edge at the time they change. Left and Right
  // Ctrl (LINE_LEFT_CTRL, LINE_RIGHT_CTRL) also hold the Ctrl bit, as the
  // PC's keyboard does.
  void hold(std::uint16_t shift_bits) { set_held(held_ | shift_bits); }
  void release(std::uint16_t shift_bits) { set_held(held_ & static_cast<std::uint16_t>(~shift_bits)); }
  void press_break() { break_ = true; }
  // The microphone or line in.
  SimSoundIn& sound_in() { return sound_in_; }
  // Carrier detect, with an edge at the time it changes (as a driver that
  // waits for changes gives it).
  void set_carrier(int port, bool on) {
    Port& p = ports_.at(port - 1);
    if (p.carrier != on) p.carrier_edges.push_back({on, now_});
    p.carrier = on;
  }
  void set_dsr(int port, bool on) { ports_.at(port - 1).dsr = on; }
  void set_cts(int port, bool on) { ports_.at(port - 1).cts = on; }
  void set_port_present(int port, bool present) { ports_.at(port - 1).present = present; }
  // A USB serial adapter the machine lists, as udev names it in /dev/serial/by-id.
  void add_adapter(const std::string& name) { adapters_.push_back({name, "/dev/serial/by-id/" + name}); }
  // MIDI keyers: ports plugged in and unplugged, notes played.
  SimMidi& midi() { return midi_; }
  bool dtr(int port) const { return ports_.at(port - 1).dtr; }
  bool rts(int port) const { return ports_.at(port - 1).rts; }
  void set_free_memory(std::uint32_t bytes) { free_memory_ = bytes; }
  void set_printer_ready(bool ready) { printer_ready_ = ready; }
  // What the printer answers for its problem ("" by default).
  void set_printer_problem(std::string problem) { printer_problem_ = std::move(problem); }
  void set_shell_status(int status) { shell_status_ = status; }
  // The simulated machine has no installed files unless a test gives some.
  void set_data_directories(std::vector<std::string> directories) { data_directories_ = std::move(directories); }
  // Nor a home: its own folders are the current one until a test or a
  // script gives it HOME or the XDG folders (never the real ones).
  void set_user_home(platform::UserHome home) { user_home_ = std::move(home); }
  platform::UserHome& user_home() { return user_home_; }
  // Or the settings folder named straight; it wins over the home's.
  void set_config_directory(std::string folder) { config_directory_ = std::move(folder); }

  // --- read by the test ---
  // The screen as the display shows it.
  const std::array<std::uint16_t, 2048>& cells() const { return cells_; }
  std::uint8_t char_at(int column, int row) const { return cells_[row * 80 + column] & 0xFF; }
  std::uint8_t attr_at(int column, int row) const { return cells_[row * 80 + column] >> 8; }
  std::string row_text(int row) const;  // the 80 characters as UTF-8
  int cursor_column() const { return cursor_column_; }
  int cursor_row() const { return cursor_row_; }
  std::uint16_t cursor_shape() const { return cursor_shape_; }
  int border() const { return border_; }
  bool blinking() const { return blinking_; }
  bool tone_sounding() const { return tone_on_; }

  // Output changes since the last take.
  std::vector<SignalEvent> take_signals();
  // Display calls since the last take, kept while recording (on at the
  // start and after reset). The script driver turns it off: a long run
  // would otherwise hold them all.
  void record_display_calls(bool on) { recording_display_ = on; }
  std::vector<DisplayCall> take_display_calls();
  std::size_t flushes() const { return flushes_; }

  const std::vector<std::uint8_t>& printed() const { return printed_; }
  std::size_t print_jobs() const { return print_jobs_; }
  struct ShellRun {
    std::string program, command;
  };
  const std::vector<ShellRun>& shell_runs() const { return shell_runs_; }
  const std::string& console_text() const { return console_text_; }

  // The exit code once the program called Process::exit, else -1. Exit
  // itself is handed to the exit hook (default: std::exit).
  void set_exit_hook(std::function<void(int)> hook) { exit_hook_ = std::move(hook); }

  // --- platform interfaces ---
  FineTime now() override { return now_; }
  void wait(std::uint32_t max_units) override;

  platform::AdapterInfo adapter() override { return {}; }
  void write_cells(std::uint16_t first, std::span<const std::uint16_t> cells) override;
  void set_cursor_position(std::uint8_t column, std::uint8_t row) override;
  void set_cursor_shape(std::uint16_t shape) override;
  void set_border(FineTime at, std::uint8_t colour) override;
  void set_blink(bool blinking) override;
  void reset_mode() override;
  void flush() override;

  std::uint16_t read_key() override;
  std::uint16_t shift_state() override { return edges_.level(); }
  bool take_break() override;
  bool has_line_edges() override { return true; }
  bool take_line_edge(platform::LineEdge& edge) override { return edges_.take(edge); }

  void tone_on(FineTime at, std::uint16_t divisor) override;
  void tone_off(FineTime at) override;
  void sweep(FineTime at, std::span<const std::uint32_t> half_cycles) override;
  // The speaker's and the serial lines' alike.
  std::uint32_t lateness_allowed() override { return lateness_allowed_; }
  std::uint32_t lead_allowed() override { return lead_allowed_; }
  // The band's stations' marks come into the signals as their times pass
  // (one cut by a stop never does); new conditions at once.
  void band_conditions(const platform::BandConditions& conditions) override;
  void band_key(const platform::BandKeying& keying) override;
  void band_stop(FineTime at, int station) override;

  bool present(int port) override;
  std::vector<platform::SerialAdapter> adapters() override { return adapters_; }
  std::string device_of(int port) override { return port >= 1 && port <= 4 ? ports_[port - 1].device : std::string(); }
  bool use_device(int port, const std::string& device) override {
    if (port < 1 || port > 4) return false;
    ports_[port - 1].device = device;
    return ports_[port - 1].present;
  }
  bool carrier_detect(int port) override;
  bool take_carrier_edge(int port, bool& active, FineTime& at) override;
  void set_dtr(FineTime at, int port, bool on) override;
  void set_rts(FineTime at, int port, bool on) override;
  bool needs_polling(int) override { return false; }
  bool data_set_ready(int port) override { return present(port) && ports_[port - 1].dsr; }
  bool clear_to_send(int port) override { return present(port) && ports_[port - 1].cts; }

  bool available() override { return false; }  // no cassette
  void motor(bool) override {}
  bool data_in() override { return false; }

  bool ready() override { return printer_ready_; }
  std::string problem() override { return printer_problem_; }
  bool write(std::span<const std::uint8_t> bytes) override;
  void end_job() override { ++print_jobs_; }

  int run(const std::string& program, const std::string& command) override;

  std::uint32_t free_bytes() override { return free_memory_; }

  void console_write(std::string_view text) override { console_text_.append(text); }
  [[noreturn]] void exit(int code) override;
  // Kept with the console text, where a test reads it.
  void exit_message(std::string_view text) override { console_text_.append(text); }
  std::vector<std::string> data_directories() override { return data_directories_; }
  std::string config_directory() override {
    return config_directory_.empty() ? platform::kesmo_config_folder(user_home_) : config_directory_;
  }
  std::string state_directory() override { return platform::kesmo_state_folder(user_home_); }

 private:
  SimSoundIn sound_in_{now_};
  struct Port {
    bool present = true;
    std::string device;  // as given by use_device
    bool carrier = false;
    std::deque<std::pair<bool, FineTime>> carrier_edges;
    bool dsr = false;
    bool cts = false;
    bool dtr = false;
    bool rts = false;
  };

  FineTime now_ = DEFAULT_START;
  std::uint64_t elapsed_ = 0;  // fine time passed, unwrapped
  // Monday 4 January 2027, 12:00 UTC, until a test sets another.
  std::int64_t calendar_base_ = 1'799'064'000;
  std::uint64_t calendar_from_ = 0;
  std::uint32_t pass_ = DEFAULT_PASS;
  std::uint32_t lateness_allowed_ = DEFAULT_LATENESS_ALLOWED;
  std::uint32_t lead_allowed_ = 0;
  std::uint64_t waits_ = 0;
  std::function<void()> wait_hook_;
  std::function<void(int)> exit_hook_;

  std::deque<std::uint16_t> console_;
  platform::LineEdgeQueue edges_;
  std::uint16_t held_ = 0;  // as held by the script; the level adds the Ctrl bit
  void set_held(std::uint16_t held) {
    held_ = held;
    const bool either_ctrl = held & (platform::LINE_LEFT_CTRL | platform::LINE_RIGHT_CTRL);
    edges_.set_level(either_ctrl ? held | platform::LINE_CTRL : held, now_);
  }
  bool break_ = false;
  std::array<Port, 4> ports_{};
  std::vector<platform::SerialAdapter> adapters_;
  SimMidi midi_{now_};
  std::uint32_t free_memory_ = 600'000;
  bool printer_ready_ = true;
  std::string printer_problem_;
  int shell_status_ = 0;

  std::array<std::uint16_t, 2048> cells_{};
  int cursor_column_ = 0, cursor_row_ = 0;
  std::uint16_t cursor_shape_ = platform::CURSOR_UNDERLINE;
  int border_ = 0;
  bool blinking_ = true;
  bool tone_on_ = false;
  std::size_t flushes_ = 0;

  std::vector<SignalEvent> signals_;
  std::vector<SignalEvent> band_due_;  // marks yet to come, each station's in order
  std::vector<int> band_sounding_;      // stations whose last mark given is still on
  platform::BandConditions band_;
  void take_band_marks();
  std::vector<DisplayCall> display_calls_;
  bool recording_display_ = true;
  void note(const DisplayCall& call) {
    if (recording_display_) display_calls_.push_back(call);
  }
  std::vector<std::uint8_t> printed_;
  std::size_t print_jobs_ = 0;
  std::vector<ShellRun> shell_runs_;
  std::string console_text_;
  std::vector<std::string> data_directories_;
  platform::UserHome user_home_;
  std::string config_directory_;
};



}  // namespace kesmo::sim
