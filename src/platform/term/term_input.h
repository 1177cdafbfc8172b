// Keys and waiting on a text terminal: bytes read from the terminal, turned
// into KeyCodes by the key decoder, and a wait that blocks on the terminal
// and the signal pipe until input comes or the time is up.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/line_edges.h"
#include "platform/platform.h"
#include "platform/term/key_decoder.h"
#include "platform/term/term_signals.h"

namespace kesmo::term {

class TermInput final : public platform::Keyboard, public platform::Clock {
 public:
  struct Events {
    std::function<void()> resized;   // SIGWINCH
    std::function<void()> resumed;   // continued after a stop
    // Asked to leave (the terminal gone, SIGTERM, SIGHUP), the program has
    // not left after the keys for it and LEAVE_ESCAPES Escs: end now.
    std::function<void()> hung_up;
  };

  static constexpr int LEAVE_ESCAPES = 100;

  TermInput(int in_fd, KeyDialect dialect, std::vector<ExtraKey> extra = {});

  void set_events(Events events) { events_ = std::move(events); }
  // Signal news is taken with `take`; the fds become readable when there is
  // some (up to two: the terminal's own signals and the shared ones).
  void set_signal_source(SignalNews (*take)(), int fd, int other_fd = -1) {
    take_news_ = take, signal_fds_[0] = fd, signal_fds_[1] = other_fd;
  }
  // Another device whose descriptor wakes a wait (the MIDI sequencer):
  // `fd` answers it (-1 none yet), `pump` takes what it has.
  void set_wake_device(int (*fd)(), void (*pump)()) { device_fd_ = fd, device_pump_ = pump; }
  // The Linux console: Shift, Ctrl and Alt are read from it, and a wait
  // looks at them every millisecond, since holding one sends no byte.
  void watch_console_shift(int console_fd) { console_fd_ = console_fd; }

  // Asks the terminal on `out_fd` whether it speaks the kitty keyboard
  // protocol, and waits for the answer: the device attributes every
  // terminal sends after it, or `max_ns`. Keys typed meanwhile are kept.
  bool ask_for_kitty_keys(int out_fd, std::uint64_t max_ns);
  // The terminal reports keys through the kitty protocol (pushed by the
  // caller): the modifier and bracket keys come as edges.
  void use_kitty_keys() { kitty_ = true; }
  bool kitty_keys() const { return kitty_; }

  FineTime now() override;
  void wait(std::uint32_t max_units) override;

  std::uint16_t read_key() override;
  std::uint16_t shift_state() override;
  bool take_break() override;
  // On the Linux console the modifier keys come as edges, stamped with the
  // time of the sample that saw them change.
  bool has_line_edges() override { return console_fd_ >= 0 || kitty_; }
  bool take_line_edge(platform::LineEdge& edge) override;

 private:
  void pump();
  void read_terminal();
  void decode();
  void note_break();
  void hang_up();
  // SIGTERM, SIGHUP or a lost terminal: the program is handed the keys
  // that leave every menu and dialog and then save and leave (Alt+X).
  // Then every key it asks for is Esc (LEAVE_ESCAPES of them), so that no
  // message waits for a user who is gone, and no wait blocks.
  void start_leaving();
  // Reads the console's modifier keys now, noting an edge for each change.
  std::uint16_t sample_shift();

  int in_fd_;
  KeyDialect dialect_;
  std::vector<ExtraKey> extra_;
  Events events_;
  int signal_fds_[2] = {-1, -1};
  int (*device_fd_)() = nullptr;
  void (*device_pump_)() = nullptr;
  SignalNews (*take_news_)() = nullptr;
  int console_fd_ = -1;
  platform::LineEdgeQueue edges_;
  bool kitty_ = false;
  std::uint32_t kitty_held_ = 0;  // a bit (1 << HeldKey) for each key down
  bool kitty_answered_ = false;   // the terminal answered the protocol's question
  bool attributes_seen_ = false;  // ... and then the device attributes question

  std::vector<std::uint8_t> pending_;  // bytes not yet a whole key
  std::uint64_t last_byte_ns_ = 0;
  std::deque<std::uint16_t> keys_;
  bool break_ = false;
  // Something the program has not had a chance to see since the last wait.
  bool attention_ = false;
  bool hung_up_ = false;
  bool leaving_ = false;
  int leave_escapes_ = 0;
  // What the last wait's poll found readable, and when it looked; before
  // any wait, or long after one, everything counts as possibly readable.
  bool tty_ready_ = true;
  bool signals_ready_ = true;
  std::uint64_t looked_ns_ = 0;
};

}  // namespace kesmo::term
