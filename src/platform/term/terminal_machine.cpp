#include "platform/term/terminal_machine.h"

#include <curses.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/posix/devices.h"
#include "platform/posix/process.h"
#include "platform/posix/restore.h"
#include "platform/posix/signals.h"
#include "platform/audio/audio_speaker.h"
#include "platform/audio/pulse_sound_in.h"
#include "platform/term/console_shift.h"
#include "platform/term/key_decoder.h"
#include "platform/term/term_input.h"
#include "platform/term/term_screen.h"
#include "platform/term/term_signals.h"
#include "platform/term/terminfo.h"
#include "platform/term/tty_state.h"

namespace kesmo {
namespace {

using term::TermInput;
using term::TermScreen;

constexpr int IN_FD = STDIN_FILENO;
constexpr int OUT_FD = STDOUT_FILENO;
// Every terminal answers the device attributes at once; over a slow link
// the answer may take a while, and one that never comes costs no more.
constexpr std::uint64_t TERMINAL_ANSWER_NS = 500'000'000;

// The keys the terminal description names, for terminals the decoder's own
// rules do not cover.
std::vector<term::ExtraKey> described_keys() {
  std::vector<term::ExtraKey> keys;
  for (const term::DescribedKey& n : term::described_key_names()) {
    std::string bytes = term::terminfo_string(n.capability);
    if (!bytes.empty() && bytes[0] == '\x1b') keys.push_back({std::move(bytes), n.code});
  }
  return keys;
}

class TermProcess final : public posix::PosixProcess {
 public:
  explicit TermProcess(TermScreen& screen) : screen_(screen) {}

  void console_write(std::string_view text) override {
    // Before the screen layers run: on the terminal as it was, which the
    // next refresh takes over again.
    screen_.suspend();
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(OUT_FD, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }

  [[noreturn]] void exit(int code) override {
    posix::restore_all(false);
    posix::write_all(STDERR_FILENO, exit_text_);
    std::exit(code);
  }
  void exit_message(std::string_view text) override { exit_text_.append(text); }

 private:
  TermScreen& screen_;
  std::string exit_text_;
};

struct TerminalMachine {
  TermScreen screen{OUT_FD};
  TermInput input;
  TermProcess process{screen};
  posix::PosixDevices devices;
  audio::AudioSpeaker speaker;
  audio::PulseSoundIn sound_in;

  TerminalMachine(term::KeyDialect dialect, std::vector<term::ExtraKey> extra, posix::PosixShell::Hooks hooks)
      : input(IN_FD, dialect, std::move(extra)), devices(std::move(hooks)) {}
};

TerminalMachine* machine = nullptr;

// The terminal's piece of every way out: ncurses' own farewell on an
// ordinary exit, the saved bytes and settings from a signal handler.
void put_back_terminal(void*, bool from_signal) {
  if (from_signal)
    term::restore_tty();
  else if (machine)
    machine->screen.shutdown();
}

// Before the terminal is given back on a stop: nothing may stay keyed.
void quiet_for_stop() {
  if (machine) machine->devices.serial.lower_all();
}

void put_back_at_exit() { posix::restore_all(false); }

[[noreturn]] void terminal_lost() {
  // Nobody is left to see a screen: end as a hangup ends a program.
  posix::restore_all(true);
  std::signal(SIGHUP, SIG_DFL);
  std::raise(SIGHUP);
  std::_Exit(129);
}

// Both kinds of signal news in one.
term::SignalNews take_news() {
  posix::drain_wake_fd();
  term::SignalNews news = term::take_signal_news();
  news.interrupt = posix::take_interrupt();
  news.leave = posix::take_leave_request();
  return news;
}

posix::PosixShell::Hooks shell_hooks() {
  posix::PosixShell::Hooks hooks;
  hooks.before = [] {
    term::set_child_running(true);
    machine->screen.suspend();
    // What the screen says (the way back) stays in sight above the shell's
    // prompt: the terminal has just left the screen that showed it.
    posix::write_all(OUT_FD, platform::screen_text_lines(machine->screen.cells(), term::SCREEN_COLUMNS));
  };
  hooks.after = [] {
    machine->screen.resume();
    term::set_child_running(false);
  };
  return hooks;
}

}  // namespace

bool start_terminal_machine() {
  if (machine) return true;
  if (!isatty(IN_FD) || !isatty(OUT_FD)) return false;
  if (!term::terminal_can_show_screen(OUT_FD)) return false;
  std::setlocale(LC_CTYPE, "");
  if (!term::save_tty(IN_FD, OUT_FD)) return false;
  // Ours before ncurses starts, so that it leaves these signals to us.
  if (!term::install_signal_handlers()) return false;
  use_tioctl(TRUE);
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    term::remove_signal_handlers();
    term::restore_tty_settings();
    return false;
  }
  // The shared handlers cannot be taken back: only once the terminal is ours.
  posix::install_signal_handlers();
  // Waits end close to their deadlines: the kernel's default slack of 50 us
  // would be half the tolerance of a keying sample.
  prctl(PR_SET_TIMERSLACK, 1000UL);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);  // terminals send the keys their description names
  typeahead(-1);         // draw even while keys wait
  term::enter_raw_mode();
  def_prog_mode();

  const char* term_name = std::getenv("TERM");
  machine = new TerminalMachine(term::dialect_for_term(term_name ? term_name : ""), described_keys(),
                                shell_hooks());
  if (term::read_console_shift(IN_FD) >= 0) {
    machine->input.watch_console_shift(IN_FD);
  } else {
    // The kitty keyboard protocol: press and release of every key, so that
    // the modifier keys key as in the window. Asked on the program's own
    // screen (each screen keeps its own modes).
    refresh();
    if (machine->input.ask_for_kitty_keys(OUT_FD, TERMINAL_ANSWER_NS)) {
      machine->screen.set_key_modes(std::string(term::KITTY_PUSH), std::string(term::KITTY_POP));
      posix::write_all(OUT_FD, term::KITTY_PUSH);
      machine->input.use_kitty_keys();
    }
  }
  machine->input.set_signal_source(take_news, term::signal_fd(), posix::wake_fd());
  machine->input.set_wake_device([] { return machine->devices.midi.wake_fd(); }, [] { machine->devices.midi.pump(); });
  machine->input.set_events({[] { machine->screen.resize(); },
                             [] { machine->screen.resume_after_stop(); }, [] { terminal_lost(); }});
  term::set_screen_restore_bytes(machine->screen.restore_bytes());
  posix::add_restore(put_back_terminal, nullptr);
  term::set_quiet_hook(quiet_for_stop);
  std::atexit(put_back_at_exit);
  // Silent when no sound device opens: the program runs the same.
  machine->speaker.open();
  machine->speaker.restore_on_exit();
  machine->devices.serial.set_latency(machine->speaker.latency());
  machine->devices.open();

  platform::Machine m;
  m.clock = &machine->input;
  m.display = &machine->screen;
  m.keyboard = &machine->input;
  m.speaker = &machine->speaker;
  m.sound_in = &machine->sound_in;
  machine->devices.fill(m);
  m.process = &machine->process;
  platform::install(m);
  return true;
}

}  // namespace kesmo
