#include "platform/term/tty_state.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kesmo::term {
namespace {

// Plain storage only: a signal handler reads it.
int tty_fd = -1;     // whose settings were saved and are changed
int screen_fd = -1;  // where the screen bytes go
termios saved{};
char restore_bytes[512];
volatile std::size_t restore_length = 0;

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t done = write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    p += done;
    n -= static_cast<std::size_t>(done);
  }
}

}  // namespace

bool save_tty(int in_fd, int out_fd) {
  if (tcgetattr(in_fd, &saved) != 0) return false;
  tty_fd = in_fd;
  screen_fd = out_fd;
  return true;
}

bool enter_raw_mode() {
  if (tty_fd < 0) return false;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return tcsetattr(tty_fd, TCSANOW, &raw) == 0;
}

void set_screen_restore_bytes(std::string_view bytes) {
  // Stored while no handler can read half of it: length last.
  restore_length = 0;
  const std::size_t n = bytes.size() < sizeof restore_bytes ? bytes.size() : sizeof restore_bytes;
  std::memcpy(restore_bytes, bytes.data(), n);
  restore_length = n;
}

void restore_tty() {
  if (tty_fd < 0) return;
  const int saved_errno = errno;
  write_all(screen_fd, restore_bytes, restore_length);
  tcsetattr(tty_fd, TCSANOW, &saved);
  errno = saved_errno;
}

void restore_tty_settings() {
  if (tty_fd < 0) return;
  tcsetattr(tty_fd, TCSANOW, &saved);
}

}  // namespace kesmo::term
