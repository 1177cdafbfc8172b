#include "platform/posix/serial_lines.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/monotonic.h"
#include "platform/posix/precise_wait.h"
#include "platform/posix/restore.h"
#include "platform/posix/serial_names.h"
#include "platform/posix/signals.h"

namespace kesmo::posix {
namespace {

int sys_open(const char* path) {
  // O_NONBLOCK: a port without carrier would otherwise block the open.
  int fd;
  do {
    fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fd;
  // The kernel raised DTR and RTS as it opened the port; the caller takes
  // them down at once. Without HUPCL the last close leaves them down too,
  // instead of dropping and raising them on the next open.
  termios t{};
  if (tcgetattr(fd, &t) == 0 && (t.c_cflag & HUPCL)) {
    t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}
int sys_get(int fd, int* bits) { return ioctl(fd, TIOCMGET, bits); }
int sys_set(int fd, int bits) { return ioctl(fd, TIOCMBIS, &bits); }
int sys_clear(int fd, int bits) { return ioctl(fd, TIOCMBIC, &bits); }
void sys_close(int fd) { ::close(fd); }
int sys_wait_change(int fd, int mask) { return ioctl(fd, TIOCMIWAIT, mask); }

const LineOps SYSTEM_OPS = {sys_open, sys_get, sys_set, sys_clear, sys_close, sys_wait_change};

void lower_lines(void* context, bool) { static_cast<PosixSerialLines*>(context)->lower_all(); }

// A watcher blocked in the driver is woken by this signal, whose handler
// does nothing: the wait returns EINTR and the watcher sees it is to stop.
constexpr int WAKE_WATCHER_SIGNAL = SIGUSR2;

void on_wake_watcher(int) {}

void install_wake_watcher_handler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = on_wake_watcher;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the blocked ioctl must return
    return sigaction(WAKE_WATCHER_SIGNAL, &action, nullptr) == 0;
  }();
  (void)installed;
}

// The helper threads take no signal of the program's (its handlers run on
// the main thread); a watcher takes only its wake-up.
void block_signals(bool except_wake_up) {
  sigset_t all;
  sigfillset(&all);
  if (except_wake_up) sigdelset(&all, WAKE_WATCHER_SIGNAL);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
}


}  // namespace

const LineOps& system_line_ops() { return SYSTEM_OPS; }

void wake_program() { poke_wake_fd(); }

PosixSerialLines::PosixSerialLines(const LineOps& ops, void (*wake)()) : ops_(ops), wake_(wake) {}

PosixSerialLines::~PosixSerialLines() {
  lower_all();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (applier_.joinable()) applier_.join();
  for (Port& p : ports_) close_port(p);
}

void PosixSerialLines::open_ports() {
  static const char* const VARIABLES[PORTS] = {"KESMO_COM1", "KESMO_COM2"};
  static const char* const DEFAULTS[PORTS] = {"/dev/ttyS0", "/dev/ttyS1"};
  for (int i = 0; i < PORTS; ++i) {
    const char* named = std::getenv(VARIABLES[i]);
    start_devices_[static_cast<std::size_t>(i)] = named && *named ? named : DEFAULTS[i];
    open_port(i + 1, start_devices_[static_cast<std::size_t>(i)]);
  }
  if (!restore_registered_) restore_registered_ = add_restore(lower_lines, this);
}

void PosixSerialLines::close_port(Port& p) {
  if (p.watcher.joinable()) {
    p.stop_watching.store(true);
    // The signal may come just before the watcher enters the driver's
    // wait: it is sent again until the watcher has gone.
    while (p.watcher_running.load()) {
      pthread_kill(p.watcher.native_handle(), WAKE_WATCHER_SIGNAL);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    p.watcher.join();
  }
  if (p.fd >= 0) {
    ops_.clear(p.fd, TIOCM_DTR | TIOCM_RTS);
    ops_.close(p.fd);
  }
  p.fd = -1;
  p.device.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  p.edges.clear();
}

std::vector<platform::SerialAdapter> PosixSerialLines::adapters() { return serial_adapters(); }

bool PosixSerialLines::use_device(int port, const std::string& device) {
  if (port < 1 || port > PORTS) return false;
  const bool opened = open_port(port, device.empty() ? start_devices_[static_cast<std::size_t>(port - 1)] : device);
  if (!restore_registered_) restore_registered_ = add_restore(lower_lines, this);
  return opened;
}

bool PosixSerialLines::open_port(int port, const std::string& device) {
  Port* p = port_at(port);
  if (!p) return false;
  close_port(*p);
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
  if (ops_.wait_change) {
    install_wake_watcher_handler();
    p->stop_watching.store(false);
    p->watching.store(true);
    p->watcher_running.store(true);
    p->watcher = std::thread([this, p] { watch_carrier(*p); });
  }
  return true;
}

void PosixSerialLines::watch_carrier(Port& p) {
  block_signals(true);
  const auto carrier = [&] {
    int bits = 0;
    return ops_.get(p.fd, &bits) == 0 && (bits & TIOCM_CD) != 0;
  };
  const auto note_edge = [&](bool active, FineTime at) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (p.edges.size() < MAX_EDGES) p.edges.push_back({active, at});
    }
    wake_();
  };
  bool active = carrier();
  while (!p.stop_watching.load()) {
    // A change between two waits is not one the driver reports.
    if (carrier() != active) {
      active = !active;
      note_edge(active, platform::monotonic_fine_time());
    }
    // The paddle's contacts (DSR, CTS) wake the program too.
    if (ops_.wait_change(p.fd, TIOCM_CD | TIOCM_DSR | TIOCM_CTS) != 0) {
      if (errno == EINTR) continue;
      break;  // the driver cannot wait: the lines are sampled from now on
    }
    // The edge's time is when the driver woke us: as near to it as a
    // thread gets.
    const FineTime at = platform::monotonic_fine_time();
    if (carrier() == active) {  // another line, or gone and back before we looked
      wake_();
      continue;
    }
    active = !active;
    note_edge(active, at);
  }
  const bool stopped = p.stop_watching.load();
  p.watching.store(false);
  if (!stopped) wake_();  // the program's wait must begin to sample
  p.watcher_running.store(false);
}

std::string PosixSerialLines::device(int port) const {
  if (port < 1 || port > PORTS) return {};
  return ports_[port - 1].device;
}

void PosixSerialLines::lower_all() {
  // Changes already queued are dropped; one being applied is let finish,
  // then lowered with the rest. The applier takes no signals, so this
  // never waits for itself from a signal handler.
  generation_.fetch_add(1);
  while (in_flight_.load()) {
  }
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

bool PosixSerialLines::needs_polling(int port) {
  const Port* p = port_at(port);
  return p && p->fd >= 0 && !p->watching.load();
}

bool PosixSerialLines::take_carrier_edge(int port, bool& active, FineTime& at) {
  Port* p = port_at(port);
  if (!p) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (p->edges.empty()) return false;
  active = p->edges.front().active;
  at = p->edges.front().at;
  p->edges.pop_front();
  return true;
}

void PosixSerialLines::set_latency(std::uint32_t units) {
  if (units != 0) latency_ns_.store(platform::ns_from_fine_units(units));
}

std::uint32_t PosixSerialLines::lateness_allowed() {
  const std::uint64_t latency = latency_ns_.load();
  const std::uint64_t allowed = latency > LATE_MARGIN_NS ? latency - LATE_MARGIN_NS : 0;
  return static_cast<std::uint32_t>(allowed * FINE_UNITS_PER_SECOND / 1'000'000'000u);
}

void PosixSerialLines::set_dtr(FineTime at, int port, bool on) { queue_change(at, port, TIOCM_DTR, on); }

void PosixSerialLines::set_rts(FineTime at, int port, bool on) { queue_change(at, port, TIOCM_RTS, on); }

void PosixSerialLines::queue_change(FineTime at, int port, int bits, bool on) {
  const Port* p = port_at(port);
  if (!p || p->fd < 0) return;
  const std::uint64_t now = platform::monotonic_ns();
  const Change change{at, static_cast<std::uint64_t>(platform::monotonic_ns_of(at, now)) + latency_ns_.load(), port, bits, on, generation_.load()};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    changes_.push_back(change);
    if (!applier_.joinable()) applier_ = std::thread([this] { apply_changes(); });
  }
  changed_.notify_one();
}

void PosixSerialLines::apply_changes() {
  block_signals(false);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !changes_.empty(); });
    if (stopping_) return;
    const Change c = changes_.front();
    // Slept on the condition until shortly before the change is due (a
    // stop ends it), then to the exact moment.
    const std::uint64_t coarse = c.due_ns > PRECISE_SPIN_NS ? c.due_ns - PRECISE_SPIN_NS : 0;
    const auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(coarse));
    if (changed_.wait_until(lock, until, [&] { return stopping_; })) return;
    lock.unlock();
    sleep_until_ns(c.due_ns);
    // A mark stopped before it began (its end queued for no later than its
    // start) is not keyed at all: no pulse on the line.
    lock.lock();
    bool cancelled = false;
    if (c.on)
      for (std::size_t i = 1; i < changes_.size() && !cancelled; ++i)
        cancelled = changes_[i].port == c.port && changes_[i].bits == c.bits && !changes_[i].on &&
                    static_cast<std::int32_t>(changes_[i].at - c.at) <= 0;
    lock.unlock();
    in_flight_.store(true);
    if (c.generation == generation_.load() && !cancelled) {
      const Port& p = ports_[static_cast<std::size_t>(c.port - 1)];
      if (p.fd >= 0) {
        if (c.on)
          ops_.set(p.fd, c.bits);
        else
          ops_.clear(p.fd, c.bits);
      }
    }
    in_flight_.store(false);
    lock.lock();
    changes_.pop_front();
  }
}

}  // namespace kesmo::posix
