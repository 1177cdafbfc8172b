#include "platform/posix/serial_lines.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/restore.h"

namespace kesmo::posix {
namespace {

int sys_open(const char* path) {
  // O_NONBLOCK: a port without carrier would otherwise block the open.
  int fd;
  do {
    fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
int sys_get(int fd, int* bits) { return ioctl(fd, TIOCMGET, bits); }
int sys_set(int fd, int bits) { return ioctl(fd, TIOCMBIS, &bits); }
int sys_clear(int fd, int bits) { return ioctl(fd, TIOCMBIC, &bits); }
void sys_close(int fd) { ::close(fd); }

const LineOps SYSTEM_OPS = {sys_open, sys_get, sys_set, sys_clear, sys_close};

void lower_lines(void* context, bool) { static_cast<PosixSerialLines*>(context)->lower_all(); }

}  // namespace

const LineOps& system_line_ops() { return SYSTEM_OPS; }

PosixSerialLines::PosixSerialLines(const LineOps& ops) : ops_(ops) {}

PosixSerialLines::~PosixSerialLines() {
  lower_all();
  for (Port& p : ports_) {
    if (p.fd >= 0) ops_.close(p.fd);
    p.fd = -1;
  }
}

void PosixSerialLines::open_ports() {
  static const char* const VARIABLES[PORTS] = {"KESMO_COM1", "KESMO_COM2"};
  static const char* const DEFAULTS[PORTS] = {"/dev/ttyS0", "/dev/ttyS1"};
  for (int i = 0; i < PORTS; ++i) {
    const char* named = std::getenv(VARIABLES[i]);
    open_port(i + 1, named && *named ? named : DEFAULTS[i]);
  }
  if (!restore_registered_) restore_registered_ = add_restore(lower_lines, this);
}

bool PosixSerialLines::open_port(int port, const std::string& device) {
  Port* p = port_at(port);
  if (!p) return false;
  if (p->fd >= 0) {
    ops_.clear(p->fd, TIOCM_DTR | TIOCM_RTS);
    ops_.close(p->fd);
    *p = {};
  }
  const int fd = ops_.open(device.c_str());
  if (fd < 0) return false;
  // The driver raises DTR and RTS on open: take them down before anything else.
  ops_.clear(fd, TIOCM_DTR | TIOCM_RTS);
  int bits = 0;
  if (ops_.get(fd, &bits) != 0) {  // not a serial port (a pty, a file)
    ops_.close(fd);
    return false;
  }
  p->fd = fd;
  p->device = device;
  return true;
}

std::string PosixSerialLines::device(int port) const {
  if (port < 1 || port > PORTS) return {};
  return ports_[port - 1].device;
}

void PosixSerialLines::lower_all() {
  for (const Port& p : ports_)
    if (p.fd >= 0) ops_.clear(p.fd, TIOCM_DTR | TIOCM_RTS);
}

PosixSerialLines::Port* PosixSerialLines::port_at(int port) {
  if (port < 1 || port > PORTS) return nullptr;
  return &ports_[port - 1];
}

bool PosixSerialLines::present(int port) {
  const Port* p = port_at(port);
  return p && p->fd >= 0;
}

int PosixSerialLines::status_bits(int port) {
  const Port* p = port_at(port);
  if (!p || p->fd < 0) return 0;
  int bits = 0;
  return ops_.get(p->fd, &bits) == 0 ? bits : 0;  // an unplugged adapter reads inactive
}

bool PosixSerialLines::carrier_detect(int port) { return (status_bits(port) & TIOCM_CD) != 0; }
bool PosixSerialLines::data_set_ready(int port) { return (status_bits(port) & TIOCM_DSR) != 0; }
bool PosixSerialLines::clear_to_send(int port) { return (status_bits(port) & TIOCM_CTS) != 0; }

void PosixSerialLines::set_dtr(FineTime, int port, bool on) {
  const Port* p = port_at(port);
  if (!p || p->fd < 0) return;
  if (on)
    ops_.set(p->fd, TIOCM_DTR);
  else
    ops_.clear(p->fd, TIOCM_DTR);
}

}  // namespace kesmo::posix
