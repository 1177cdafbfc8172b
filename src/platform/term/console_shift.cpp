#include "platform/term/console_shift.h"

#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>

#include "platform/platform.h"

namespace kesmo::term {

std::uint16_t pc_shift_state(std::uint8_t s) {
  auto held = [s](int bit) { return (s >> bit) & 1; };
  std::uint16_t word = 0;
  if (held(KG_SHIFTR)) word |= 1;
  if (held(KG_SHIFTL)) word |= 2;
  if (held(KG_SHIFT) && !(word & 3)) word |= 3;
  if (held(KG_CTRL) || held(KG_CTRLL) || held(KG_CTRLR)) word |= 4;
  if (held(KG_ALT) || held(KG_ALTGR)) word |= 8;  // AltGr is the right Alt key
  // The Ctrl keys apart, for a paddle on them.
  if (held(KG_CTRLL)) word |= platform::LINE_LEFT_CTRL;
  if (held(KG_CTRLR)) word |= platform::LINE_RIGHT_CTRL;
  return word;
}

int read_console_shift(int fd) {
  char arg = TIOCL_GETSHIFTSTATE;
  if (ioctl(fd, TIOCLINUX, &arg) != 0) return -1;
  return static_cast<std::uint8_t>(arg);
}

}  // namespace kesmo::term
