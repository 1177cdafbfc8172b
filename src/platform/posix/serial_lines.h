// COM1 and COM2 on serial devices: carrier detect in, DTR (and RTS) out.
//
// COM1 is /dev/ttyS0 and COM2 /dev/ttyS1, unless KESMO_COM1 / KESMO_COM2
// name another device (a USB adapter, /dev/ttyUSB0). A port is present when
// its device opens and answers TIOCMGET. Opening must never key a
// transmitter: DTR and RTS are cleared at once, and again at every exit.
//
// Output changes come stamped with the FineTime they belong to; a thread
// applies each one at its stamp plus a fixed latency (the speaker's), so
// that a keyed transmitter follows the sound exactly, whenever the pass
// that made the change ran. Carrier detect is watched by a thread of each
// port that waits in the driver (TIOCMIWAIT), takes the time of each edge
// and wakes the program's wait; only where the driver cannot wait must the
// line be sampled.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace kesmo::posix {

// The system calls the lines need, replaceable by a test.
struct LineOps {
  int (*open)(const char* path);  // an fd, or -1
  int (*get)(int fd, int* bits);  // TIOCMGET: 0, or -1
  int (*set)(int fd, int bits);   // TIOCMBIS
  int (*clear)(int fd, int bits); // TIOCMBIC
  void (*close)(int fd);
  // TIOCMIWAIT: blocks until a line of `mask` changes; 0, or -1 with errno:
  // EINTR when woken by a signal, anything else when the driver cannot
  // wait. Null: never supported.
  int (*wait_change)(int fd, int mask) = nullptr;
};

const LineOps& system_line_ops();

// Wakes the program's wait from any thread (the signal pipe).
void wake_program();

class PosixSerialLines final : public platform::SerialLines {
 public:
  // A change is applied this long after its stamp, as the sound is heard,
  // unless the back end gives the speaker's own latency (set_latency).
  static constexpr std::uint64_t LATENCY_NS = 10'000'000;
  // How much less than the latency a change may be late and still be
  // applied on time.
  static constexpr std::uint64_t LATE_MARGIN_NS = 2'000'000;

  explicit PosixSerialLines(const LineOps& ops = system_line_ops(), void (*wake)() = wake_program);
  ~PosixSerialLines() override;
  PosixSerialLines(const PosixSerialLines&) = delete;
  PosixSerialLines& operator=(const PosixSerialLines&) = delete;

  // Opens COM1 and COM2 from the environment as above and registers the
  // lowering of DTR and RTS with restore_all.
  void open_ports();
  // Opens one port (1 or 2) on the given device; false when it is absent.
  bool open_port(int port, const std::string& device);
  // The device a port was opened on ("" when absent).
  std::string device(int port) const;
  std::string device_of(int port) override { return device(port); }
  std::vector<platform::SerialAdapter> adapters() override;
  bool use_device(int port, const std::string& device) override;

  // The delay from a stamp to its change: the speaker's latency (fine-time
  // units), so that a keyed transmitter follows the tone. 0 keeps LATENCY_NS.
  void set_latency(std::uint32_t units);

  // DTR and RTS low on every open port now, and changes not yet applied
  // dropped; async-signal-safe.
  void lower_all();

  bool present(int port) override;
  bool carrier_detect(int port) override;
  bool data_set_ready(int port) override;
  bool clear_to_send(int port) override;
  void set_dtr(FineTime at, int port, bool on) override;
  void set_rts(FineTime at, int port, bool on) override;
  // Sampling is needed only where the driver cannot wait for a change.
  bool needs_polling(int port) override;
  std::uint32_t lateness_allowed() override;
  // Changes wait in the queue for their time: any lead is fine.
  std::uint32_t lead_allowed() override { return FINE_UNITS_PER_SECOND; }

  // The oldest carrier-detect edge not yet taken, timed when the driver
  // woke its watcher; false when there is none (or the port is sampled).
  bool take_carrier_edge(int port, bool& active, FineTime& at);

 private:
  struct Edge {
    bool active;
    FineTime at;
  };
  struct Port {
    int fd = -1;
    std::string device;
    std::thread watcher;
    std::atomic<bool> watching{false};  // the driver waits for changes
    std::atomic<bool> stop_watching{false};
    std::atomic<bool> watcher_running{false};
    std::deque<Edge> edges;             // guarded by mutex_
  };
  struct Change {
    FineTime at;  // its stamp
    std::uint64_t due_ns;
    int port;
    int bits;
    bool on;
    unsigned generation;
  };
  static constexpr int PORTS = 2;
  static constexpr std::size_t MAX_EDGES = 256;

  Port* port_at(int port);
  void close_port(Port& p);
  void queue_change(FineTime at, int port, int bits, bool on);
  void apply_changes();
  void watch_carrier(Port& p);
  // The modem-status bits of an open port, 0 for an absent one or a failed read.
  int status_bits(int port);

  const LineOps& ops_;
  void (*wake_)();
  std::array<Port, PORTS> ports_{};
  std::array<std::string, PORTS> start_devices_;  // from the environment or the defaults
  bool restore_registered_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Change> changes_;  // guarded by mutex_
  bool stopping_ = false;       // guarded by mutex_
  std::thread applier_;
  // Bumped by lower_all: changes queued before it are dropped. in_flight_
  // is set while the applier changes a line, so that lower_all can lower
  // after it.
  std::atomic<unsigned> generation_{0};
  std::atomic<bool> in_flight_{false};
  std::atomic<std::uint64_t> latency_ns_{LATENCY_NS};
};

}  // namespace kesmo::posix
