// Whether a serial port is there the way the program looks for one: it
// opens and answers TIOCMGET. DTR and RTS are cleared at once after opening,
// so that the probe never keys a transmitter.
//
// Usage: bench_serial_probe DEVICE   (exit 0 when the port is there)
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_serial_probe DEVICE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 1;
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &lines);
  int status = 0;
  const bool answers = ioctl(fd, TIOCMGET, &status) == 0;
  close(fd);
  return answers ? 0 : 1;
}
