#include "platform/posix/serial_lines.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kesmo::posix {
namespace {

// A few pretend devices: serial ones answer TIOCMGET, others do not.
struct FakeDevice {
  bool serial = true;
  int bits = TIOCM_DTR | TIOCM_RTS;  // as a driver leaves them after open
  bool open = false;
};

std::map<std::string, FakeDevice> devices;
std::map<int, std::string> by_fd;
std::vector<std::string> calls;
int next_fd = 100;

int fake_open(const char* path) {
  auto it = devices.find(path);
  if (it == devices.end()) return -1;
  it->second.open = true;
  by_fd[next_fd] = path;
  calls.push_back("open " + std::string(path));
  return next_fd++;
}
FakeDevice& dev(int fd) { return devices[by_fd.at(fd)]; }
int fake_get(int fd, int* bits) {
  calls.push_back("get");
  if (!dev(fd).serial) return -1;
  *bits = dev(fd).bits;
  return 0;
}
int fake_set(int fd, int bits) {
  calls.push_back("set " + std::to_string(bits));
  dev(fd).bits |= bits;
  return 0;
}
int fake_clear(int fd, int bits) {
  calls.push_back("clear " + std::to_string(bits));
  dev(fd).bits &= ~bits;
  return 0;
}
void fake_close(int fd) {
  calls.push_back("close");
  dev(fd).open = false;
}

const LineOps FAKE = {fake_open, fake_get, fake_set, fake_clear, fake_close};

class SerialLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devices = {{"/dev/ttyUSB0", {}}, {"/dev/pts/3", {false}}};
    by_fd.clear();
    calls.clear();
  }
};

TEST_F(SerialLinesTest, OpeningClearsDtrAndRtsBeforeAnythingElse) {
  PosixSerialLines lines(FAKE);
  ASSERT_TRUE(lines.open_port(1, "/dev/ttyUSB0"));
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "open /dev/ttyUSB0");
  EXPECT_EQ(calls[1], "clear " + std::to_string(TIOCM_DTR | TIOCM_RTS));
  EXPECT_EQ(devices["/dev/ttyUSB0"].bits & (TIOCM_DTR | TIOCM_RTS), 0);
  EXPECT_TRUE(lines.present(1));
  EXPECT_FALSE(lines.present(2));
  EXPECT_EQ(lines.device(1), "/dev/ttyUSB0");
  EXPECT_TRUE(lines.needs_polling(1));
  EXPECT_FALSE(lines.needs_polling(2));
}

TEST_F(SerialLinesTest, CarrierDetectAndDtrFollowTheModemBits) {
  PosixSerialLines lines(FAKE);
  ASSERT_TRUE(lines.open_port(2, "/dev/ttyUSB0"));
  FakeDevice& d = devices["/dev/ttyUSB0"];
  EXPECT_FALSE(lines.carrier_detect(2));
  d.bits |= TIOCM_CD;
  EXPECT_TRUE(lines.carrier_detect(2));
  EXPECT_FALSE(lines.carrier_detect(1));  // COM1 absent
  // A paddle's contacts: DSR and CTS, each read on its own.
  EXPECT_FALSE(lines.data_set_ready(2) || lines.clear_to_send(2));
  d.bits |= TIOCM_DSR;
  EXPECT_TRUE(lines.data_set_ready(2));
  EXPECT_FALSE(lines.clear_to_send(2));
  d.bits ^= TIOCM_DSR | TIOCM_CTS;
  EXPECT_FALSE(lines.data_set_ready(2));
  EXPECT_TRUE(lines.clear_to_send(2));
  EXPECT_FALSE(lines.clear_to_send(1));
  d.bits &= ~TIOCM_CTS;

  d.bits |= TIOCM_RTS | TIOCM_ST;  // other lines are left alone
  lines.set_dtr(0, 2, true);
  EXPECT_EQ(d.bits, TIOCM_CD | TIOCM_RTS | TIOCM_ST | TIOCM_DTR);
  lines.set_dtr(0, 2, false);
  EXPECT_EQ(d.bits, TIOCM_CD | TIOCM_RTS | TIOCM_ST);

  lines.set_dtr(0, 2, true);
  lines.lower_all();  // what every exit does
  EXPECT_EQ(d.bits & (TIOCM_DTR | TIOCM_RTS), 0);
}

TEST_F(SerialLinesTest, ADeviceWithoutModemLinesIsAbsentAndIgnored) {
  PosixSerialLines lines(FAKE);
  EXPECT_FALSE(lines.open_port(1, "/dev/pts/3"));
  EXPECT_FALSE(devices["/dev/pts/3"].open);  // closed again
  EXPECT_FALSE(lines.open_port(1, "/dev/nothing"));
  EXPECT_FALSE(lines.present(1));
  calls.clear();
  lines.set_dtr(0, 1, true);
  EXPECT_FALSE(lines.carrier_detect(1));
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(lines.present(0));
  EXPECT_FALSE(lines.present(3));
  lines.set_dtr(0, 5, true);  // out of range: nothing
}

TEST_F(SerialLinesTest, ClosingLowersTheLines) {
  {
    PosixSerialLines lines(FAKE);
    ASSERT_TRUE(lines.open_port(1, "/dev/ttyUSB0"));
    lines.set_dtr(0, 1, true);
  }
  EXPECT_EQ(devices["/dev/ttyUSB0"].bits & TIOCM_DTR, 0);
  EXPECT_FALSE(devices["/dev/ttyUSB0"].open);
}

TEST(SerialLinesSystem, NonSerialDevicesAreAbsent) {
  PosixSerialLines lines;
  EXPECT_FALSE(lines.open_port(1, "/dev/null"));
  EXPECT_FALSE(lines.open_port(1, "/nonexistent/ttyS9"));
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
    EXPECT_FALSE(lines.open_port(2, name));  // a pty has no modem lines
    close(master);
    close(slave);
  }
  EXPECT_FALSE(lines.present(1));
  EXPECT_FALSE(lines.present(2));
}

TEST(SerialLinesSystem, EnvironmentNamesTheDevices) {
  setenv("KESMO_COM1", "/nonexistent/ttyUSB7", 1);
  setenv("KESMO_COM2", "/dev/null", 1);
  static PosixSerialLines lines;  // registered for restore: lives to the end
  lines.open_ports();
  EXPECT_FALSE(lines.present(1));
  EXPECT_FALSE(lines.present(2));
  unsetenv("KESMO_COM1");
  unsetenv("KESMO_COM2");
}

}  // namespace
}  // namespace kesmo::posix
