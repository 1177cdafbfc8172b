#include "platform/term/term_input.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/key_codes.h"
#include "platform/monotonic.h"
#include "platform/term/console_shift.h"

namespace kesmo::term {
namespace {

// Without a wait for this long, the terminal and the signal pipe are looked
// at again by every read, for callers busy with work between waits.
constexpr std::uint64_t LOOK_AGAIN_NS = 2'000'000;
constexpr std::uint64_t SHIFT_LOOK_NS = 1'000'000;
// A paste can bring thousands of keys; beyond this they are dropped, as the
// PC's keyboard buffer drops keys when full.
constexpr std::size_t MAX_KEYS = 4096;

timespec timespec_of(std::uint64_t ns) {
  return {static_cast<time_t>(ns / 1'000'000'000u), static_cast<long>(ns % 1'000'000'000u)};
}

}  // namespace

TermInput::TermInput(int in_fd, KeyDialect dialect, std::vector<ExtraKey> extra)
    : in_fd_(in_fd), dialect_(dialect), extra_(std::move(extra)) {}

FineTime TermInput::now() { return platform::monotonic_fine_time(); }

void TermInput::note_break() {
  break_ = true;
  attention_ = true;
}

void TermInput::hang_up() {
  hung_up_ = true;
  // Nobody is left to see the screen, but the settings are still saved.
  start_leaving();
}

void TermInput::start_leaving() {
  attention_ = true;
  if (leaving_) return;
  leaving_ = true;
  platform::note_leaving_unattended();
  leave_escapes_ = LEAVE_ESCAPES;
  keys_.clear();
  keys_.push_back(KEY_ESCAPE_ALL);
  keys_.push_back(KEY_ALT_X);
}

void TermInput::read_terminal() {
  // Bounded, so that a flood of input cannot keep the program from running.
  for (int round = 0; round < 64 && !hung_up_ && !leaving_; ++round) {
    pollfd p{in_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hang_up();
      return;
    }
    std::uint8_t buffer[256];
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      hang_up();
      return;
    }
    pending_.insert(pending_.end(), buffer, buffer + n);
    last_byte_ns_ = platform::monotonic_ns();
  }
}

namespace {
constexpr std::uint16_t CTRL_BACKSLASH = 28;
}  // namespace

void TermInput::decode() {
  while (!pending_.empty()) {
    const std::uint64_t quiet_ns = platform::monotonic_ns() - last_byte_ns_;
    const std::uint32_t since = quiet_ns >= 1'000'000'000u ? ESC_DELAY : platform::fine_time_from_ns(quiet_ns);
    const KeyParse p = decode_key(pending_, since, dialect_, extra_);
    if (p.used == 0) return;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(p.used));
    if (p.reply == TermReply::KeyboardFlags) kitty_answered_ = true;
    if (p.reply == TermReply::DeviceAttributes) attributes_seen_ = true;
    // Keys held as the window lost the keyboard come up now.
    if (p.reply == TermReply::FocusLost && kitty_held_ != 0) {
      kitty_held_ = 0;
      edges_.set_level(0, platform::monotonic_fine_time());
      attention_ = true;
    }
    if (kitty_ && p.held_key != HeldKey::None) {
      const std::uint32_t bit = 1u << static_cast<int>(p.held_key);
      const std::uint32_t held = p.held ? kitty_held_ | bit : kitty_held_ & ~bit;
      if (held != kitty_held_) {
        kitty_held_ = held;
        edges_.set_level(lines_of_held_keys(held), platform::monotonic_fine_time());
        attention_ = true;
      }
    }
    if (p.code == 0) continue;
    const std::uint16_t held = console_fd_ >= 0 ? sample_shift() : 0;
    const std::uint16_t code = console_fd_ >= 0 ? with_held_keys(p.code, held) : p.code;
    // The modifiers held for this key were pressed to type it, not to key.
    if (console_fd_ >= 0 || kitty_) edges_.typed(platform::monotonic_fine_time());
    // A terminal has no Ctrl-Break key: Ctrl-\ (the quit character, which
    // the program has no use for) stands in for it. Ctrl-C stays a key only,
    // as in the window: also reporting it as a break would hand the program
    // 515 before the 3, leaving every menu and then quitting without saving.
    if (code == CTRL_BACKSLASH) {
      note_break();
      continue;
    }
    if (keys_.size() < MAX_KEYS) keys_.push_back(code);
    attention_ = true;
  }
}

void TermInput::pump() {
  // Only what the last wait found readable is read: a wait every
  // millisecond must not cost a handful of empty reads each time.
  if (platform::monotonic_ns() - looked_ns_ > LOOK_AGAIN_NS) tty_ready_ = signals_ready_ = true;
  if (take_news_ && signals_ready_) {
    signals_ready_ = false;
    const SignalNews news = take_news_();
    if (news.interrupt) note_break();
    if (news.leave) start_leaving();
    if (news.resize && events_.resized) events_.resized();
    if (news.resumed && events_.resumed) events_.resumed();
    if (news.resize || news.resumed) attention_ = true;
  }
  if (tty_ready_) {
    tty_ready_ = false;
    read_terminal();
  }
  decode();
}

std::uint16_t TermInput::read_key() {
  pump();
  if (leaving_ && keys_.empty()) {
    if (leave_escapes_ > 0) {
      --leave_escapes_;
      return KEY_ESC;
    }
    if (events_.hung_up) events_.hung_up();
  }
  if (keys_.empty()) return 0;
  const std::uint16_t code = keys_.front();
  keys_.pop_front();
  if (!keys_.empty()) attention_ = true;
  return code;
}

bool TermInput::take_break() {
  pump();
  const bool was = break_;
  break_ = false;
  return was;
}

std::uint16_t TermInput::sample_shift() {
  const int s = read_console_shift(console_fd_);
  edges_.set_level(s < 0 ? 0 : pc_shift_state(static_cast<std::uint8_t>(s)), platform::monotonic_fine_time());
  return edges_.level();
}

std::uint16_t TermInput::shift_state() {
  if (console_fd_ >= 0) return sample_shift();
  if (!kitty_) return 0;
  pump();
  return edges_.level();
}

bool TermInput::take_line_edge(platform::LineEdge& edge) {
  if (console_fd_ >= 0) {
    sample_shift();
  } else if (kitty_) {
    pump();
  } else {
    return false;
  }
  return edges_.take(edge);
}

bool TermInput::ask_for_kitty_keys(int out_fd, std::uint64_t max_ns) {
  kitty_answered_ = attributes_seen_ = false;
  std::string_view query = KITTY_QUERY;
  while (!query.empty()) {
    const ssize_t n = write(out_fd, query.data(), query.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    query.remove_prefix(static_cast<std::size_t>(n));
  }
  const std::uint64_t deadline = platform::monotonic_ns() + max_ns;
  while (!attributes_seen_ && !hung_up_) {
    const std::uint64_t now = platform::monotonic_ns();
    if (now >= deadline) break;
    pollfd p{in_fd_, POLLIN, 0};
    const timespec ts = timespec_of(deadline - now);
    if (ppoll(&p, 1, &ts, nullptr) < 0 && errno != EINTR) break;
    read_terminal();
    decode();
  }
  return kitty_answered_;
}

void TermInput::wait(std::uint32_t max_units) {
  pump();
  if (attention_ || (leaving_ && leave_escapes_ > 0)) {
    attention_ = false;
    return;
  }
  const std::uint64_t start = platform::monotonic_ns();
  std::uint64_t deadline = max_units == platform::WAIT_FOREVER
                               ? UINT64_MAX
                               : start + platform::ns_from_fine_units(max_units);
  // A lone Esc becomes the Esc key once its delay is over.
  if (!pending_.empty())
    deadline = std::min(deadline, last_byte_ns_ + platform::ns_from_fine_units(ESC_DELAY));
  const bool watch_shift = console_fd_ >= 0;
  const std::uint16_t shift_before = watch_shift ? sample_shift() : 0;

  // A wait ends a little after its deadline, by the kernel's lateness:
  // the sender stamps its changes with the time they were due, so nothing
  // heard depends on it, and watching the clock would only cost CPU.
  pollfd fds[4];
  nfds_t count = 0;
  const bool watch_tty = !hung_up_;
  if (watch_tty) fds[count++] = {in_fd_, POLLIN, 0};
  const int device_fd = device_fd_ ? device_fd_() : -1;
  // The device's events are taken here, so that a wait with them ready
  // never returns at once again for what nobody read.
  if (device_fd >= 0) fds[count++] = {device_fd, POLLIN, 0};
  for (int fd : signal_fds_)
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};

  for (;;) {
    const std::uint64_t now = platform::monotonic_ns();
    if (now >= deadline) return;
    const std::uint64_t remaining = deadline - now;
    int ready;
    if (deadline == UINT64_MAX && !watch_shift) {
      ready = ppoll(fds, count, nullptr, nullptr);
    } else {
      std::uint64_t poll_ns = remaining;
      if (watch_shift) poll_ns = std::min(poll_ns, SHIFT_LOOK_NS);
      const timespec ts = timespec_of(poll_ns);
      ready = ppoll(fds, count, &ts, nullptr);
    }
    looked_ns_ = platform::monotonic_ns();
    if (ready != 0) {  // input, a signal, or an error worth a look by the caller
      if (ready < 0) {
        tty_ready_ = signals_ready_ = true;
      } else {
        nfds_t i = 0;
        if (watch_tty && fds[i++].revents != 0) tty_ready_ = true;
        if (device_fd >= 0 && fds[i++].revents != 0 && device_pump_) device_pump_();
        for (; i < count; ++i)
          if (fds[i].revents != 0) signals_ready_ = true;
      }
      pump();
      attention_ = false;
      return;
    }
    if (watch_shift && sample_shift() != shift_before) return;
  }
}

}  // namespace kesmo::term
