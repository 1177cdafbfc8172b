// COM1 and COM2 on serial devices: carrier detect in, DTR out.
//
// COM1 is /dev/ttyS0 and COM2 /dev/ttyS1, unless KESMO_COM1 / KESMO_COM2
// name another device (a USB adapter, /dev/ttyUSB0). A port is present when
// its device opens and answers TIOCMGET. Opening must never key a
// transmitter: DTR and RTS are cleared at once, and again at every exit.
#pragma once

#include <array>
#include <string>

#include "platform/platform.h"

namespace kesmo::posix {

// The system calls the lines need, replaceable by a test.
struct LineOps {
  int (*open)(const char* path);            // an fd, or -1
  int (*get)(int fd, int* bits);            // TIOCMGET: 0, or -1
  int (*set)(int fd, int bits);             // TIOCMBIS
  int (*clear)(int fd, int bits);           // TIOCMBIC
  void (*close)(int fd);
};

const LineOps& system_line_ops();

class PosixSerialLines final : public platform::SerialLines {
 public:
  explicit PosixSerialLines(const LineOps& ops = system_line_ops());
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

  // DTR and RTS low on every open port; async-signal-safe.
  void lower_all();

  bool present(int port) override;
  bool carrier_detect(int port) override;
  bool data_set_ready(int port) override;
  bool clear_to_send(int port) override;
  void set_dtr(FineTime at, int port, bool on) override;
  // Carrier changes cannot wake a wait: a present port must be sampled.
  bool needs_polling(int port) override { return present(port); }

 private:
  struct Port {
    int fd = -1;
    std::string device;
  };
  static constexpr int PORTS = 2;

  Port* port_at(int port);
  // The modem-status bits of an open port, 0 for an absent one or a failed read.
  int status_bits(int port);

  const LineOps& ops_;
  std::array<Port, PORTS> ports_{};
  bool restore_registered_ = false;
};

}  // namespace kesmo::posix
