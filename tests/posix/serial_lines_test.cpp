#include "platform/posix/serial_lines.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/monotonic.h"

namespace kesmo::posix {
namespace {

// A few pretend devices: serial ones answer TIOCMGET, others do not. The
// back end calls them from its own threads too: one lock guards them all.
struct FakeDevice {
  bool serial = true;
  int bits = TIOCM_DTR | TIOCM_RTS;  // as a driver leaves them after open
  bool open = false;
};

// One output change as the driver saw it, with when it was made.
struct LineCall {
  std::uint64_t at_ns;
  int bits;
  bool on;
};

std::mutex fake_mutex;
std::condition_variable fake_changed;
std::map<std::string, FakeDevice> devices;
std::map<int, std::string> by_fd;
std::vector<std::string> calls;
std::vector<LineCall> line_calls;
int next_fd = 100;
bool waits_supported = true;
int wake_calls = 0;
int waits_begun = 0;  // calls of the fake TIOCMIWAIT

int fake_open(const char* path) {
  std::lock_guard<std::mutex> lock(fake_mutex);
  auto it = devices.find(path);
  if (it == devices.end()) return -1;
  it->second.open = true;
  by_fd[next_fd] = path;
  calls.push_back("open " + std::string(path));
  return next_fd++;
}
FakeDevice& dev(int fd) { return devices[by_fd.at(fd)]; }
int fake_get(int fd, int* bits) {
  std::lock_guard<std::mutex> lock(fake_mutex);
  calls.push_back("get");
  if (!dev(fd).serial) return -1;
  *bits = dev(fd).bits;
  return 0;
}
int fake_set(int fd, int bits) {
  const std::uint64_t now = platform::monotonic_ns();
  std::lock_guard<std::mutex> lock(fake_mutex);
  calls.push_back("set " + std::to_string(bits));
  line_calls.push_back({now, bits, true});
  dev(fd).bits |= bits;
  fake_changed.notify_all();
  return 0;
}
int fake_clear(int fd, int bits) {
  const std::uint64_t now = platform::monotonic_ns();
  std::lock_guard<std::mutex> lock(fake_mutex);
  calls.push_back("clear " + std::to_string(bits));
  line_calls.push_back({now, bits, false});
  dev(fd).bits &= ~bits;
  fake_changed.notify_all();
  return 0;
}
void fake_close(int fd) {
  std::lock_guard<std::mutex> lock(fake_mutex);
  calls.push_back("close");
  dev(fd).open = false;
}
// TIOCMIWAIT: returns when a line of the mask changes; wakes by itself now
// and then as a signal would, so that the back end can stop its watcher.
int fake_wait_change(int fd, int mask) {
  std::unique_lock<std::mutex> lock(fake_mutex);
  if (!waits_supported) {
    errno = EINVAL;
    return -1;
  }
  const int before = dev(fd).bits & mask;
  ++waits_begun;
  fake_changed.notify_all();
  if (fake_changed.wait_for(lock, std::chrono::milliseconds(2), [&] { return (dev(fd).bits & mask) != before; }))
    return 0;
  errno = EINTR;
  return -1;
}
void fake_wake() {
  std::lock_guard<std::mutex> lock(fake_mutex);
  ++wake_calls;
  fake_changed.notify_all();
}

const LineOps FAKE = {fake_open, fake_get, fake_set, fake_clear, fake_close};
const LineOps FAKE_WAITING = {fake_open, fake_get, fake_set, fake_clear, fake_close, fake_wait_change};

// Sets or clears bits of a device's inputs, as a key contact would.
void flip(const std::string& device, int bits, bool on) {
  std::lock_guard<std::mutex> lock(fake_mutex);
  if (on)
    devices[device].bits |= bits;
  else
    devices[device].bits &= ~bits;
  fake_changed.notify_all();
}

int bits_of(const std::string& device) {
  std::lock_guard<std::mutex> lock(fake_mutex);
  return devices[device].bits;
}

// Waits up to a second for `done`, checked under the fake's lock.
template <typename Done>
bool eventually(Done done) {
  std::unique_lock<std::mutex> lock(fake_mutex);
  return fake_changed.wait_for(lock, std::chrono::seconds(1), done);
}

// A stamp that is due now: the change is applied one latency from now.
FineTime stamp_in(std::int64_t ns) {
  return platform::fine_time_from_ns(static_cast<std::uint64_t>(static_cast<std::int64_t>(platform::monotonic_ns()) + ns));
}

class SerialLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> lock(fake_mutex);
    devices = {{"/dev/ttyUSB0", {}}, {"/dev/pts/3", {false}}};
    by_fd.clear();
    calls.clear();
    line_calls.clear();
    waits_supported = true;
    wake_calls = 0;
    waits_begun = 0;
  }
  static std::vector<std::string> calls_made() {
    std::lock_guard<std::mutex> lock(fake_mutex);
    return calls;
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
  EXPECT_FALSE(lines.carrier_detect(2));
  flip("/dev/ttyUSB0", TIOCM_CD, true);
  EXPECT_TRUE(lines.carrier_detect(2));
  EXPECT_FALSE(lines.carrier_detect(1));  // COM1 absent
  // A paddle's contacts: DSR and CTS, each read on its own.
  EXPECT_FALSE(lines.data_set_ready(2) || lines.clear_to_send(2));
  flip("/dev/ttyUSB0", TIOCM_DSR, true);
  EXPECT_TRUE(lines.data_set_ready(2));
  EXPECT_FALSE(lines.clear_to_send(2));
  flip("/dev/ttyUSB0", TIOCM_DSR, false);
  flip("/dev/ttyUSB0", TIOCM_CTS, true);
  EXPECT_FALSE(lines.data_set_ready(2));
  EXPECT_TRUE(lines.clear_to_send(2));
  EXPECT_FALSE(lines.clear_to_send(1));
  flip("/dev/ttyUSB0", TIOCM_CTS, false);

  flip("/dev/ttyUSB0", TIOCM_ST, true);  // other lines are left alone
  const FineTime due = stamp_in(-static_cast<std::int64_t>(PosixSerialLines::LATENCY_NS));
  lines.set_dtr(due, 2, true);
  EXPECT_TRUE(eventually([] { return (devices["/dev/ttyUSB0"].bits & TIOCM_DTR) != 0; }));
  EXPECT_EQ(bits_of("/dev/ttyUSB0"), TIOCM_CD | TIOCM_ST | TIOCM_DTR);
  lines.set_rts(due, 2, true);
  lines.set_dtr(due, 2, false);
  EXPECT_TRUE(eventually([] { return (devices["/dev/ttyUSB0"].bits & TIOCM_DTR) == 0; }));
  EXPECT_EQ(bits_of("/dev/ttyUSB0"), TIOCM_CD | TIOCM_ST | TIOCM_RTS);

  lines.set_dtr(due, 2, true);
  EXPECT_TRUE(eventually([] { return (devices["/dev/ttyUSB0"].bits & TIOCM_DTR) != 0; }));
  lines.lower_all();  // what every exit does
  EXPECT_EQ(bits_of("/dev/ttyUSB0") & (TIOCM_DTR | TIOCM_RTS), 0);
}

// Keying at 50 wpm and faster: each change reaches the driver at its stamp
// plus the fixed latency, never before, and within 0.2 ms of it. One run of
// 40 changes; `median_ns` is how late the middle one came.
void key_forty_changes(std::int64_t& median_ns) {
  PosixSerialLines lines(FAKE);
  ASSERT_TRUE(lines.open_port(1, "/dev/ttyUSB0"));
  const std::uint64_t start = platform::monotonic_ns() + 5'000'000;
  struct Wanted {
    std::uint64_t at_ns;
    int bits;
    bool on;
  };
  std::vector<Wanted> wanted;
  std::uint64_t at = start;
  for (int i = 0; i < 40; ++i) {
    // Stamps 12 ms apart at first, then 3 ms; DTR and RTS in turn.
    if (i > 0) at += i < 20 ? 12'000'000u : 3'000'000u;
    const int bits = i % 4 < 2 ? TIOCM_DTR : TIOCM_RTS;
    wanted.push_back({at + PosixSerialLines::LATENCY_NS, bits, i % 2 == 0});
    // Each handed over when it is due, a little late, as a pass would.
    while (platform::monotonic_ns() < at + 300'000) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const FineTime stamp = platform::fine_time_from_ns(at);
    if (bits == TIOCM_DTR)
      lines.set_dtr(stamp, 1, i % 2 == 0);
    else
      lines.set_rts(stamp, 1, i % 2 == 0);
  }
  ASSERT_TRUE(eventually([] { return line_calls.size() >= 41; }));  // the clear at open, then 40
  std::vector<LineCall> made;
  {
    std::lock_guard<std::mutex> lock(fake_mutex);
    made.assign(line_calls.begin() + 1, line_calls.end());
  }
  ASSERT_EQ(made.size(), wanted.size());
  std::vector<std::int64_t> late_ns;
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(made[i].bits, wanted[i].bits);
    EXPECT_EQ(made[i].on, wanted[i].on);
    const auto late = static_cast<std::int64_t>(made[i].at_ns - wanted[i].at_ns);
    // The conversion to and from FineTime rounds by under a microsecond.
    EXPECT_GE(late, -1'000) << "made early";
    late_ns.push_back(late);
  }
  std::sort(late_ns.begin(), late_ns.end());
  median_ns = late_ns[late_ns.size() / 2];
}

// Only the median is held to 0.2 ms: on a loaded machine (the tests run in
// parallel) a thread is kept waiting now and then, by as much as the machine
// pleases, and a busy stretch may hold up most of a run. So a run late in
// the middle is tried again, up to three times: a fault of the lines' own is
// late in each.
TEST_F(SerialLinesTest, ChangesAreMadeAtTheirStampsPlusTheLatency) {
  std::int64_t median_ns = 0;
  for (int run = 0; run < 3; ++run) {
    {
      std::lock_guard<std::mutex> lock(fake_mutex);
      line_calls.clear();
    }
    key_forty_changes(median_ns);
    if (HasFailure() || median_ns <= 200'000) break;
  }
  EXPECT_LE(median_ns, 200'000) << "median in ns";
}

// A stop stamped at the start of a mark handed over early: nothing is keyed.
TEST_F(SerialLinesTest, AMarkEndedBeforeItBeganIsNotKeyed) {
  PosixSerialLines lines(FAKE);
  ASSERT_TRUE(lines.open_port(1, "/dev/ttyUSB0"));
  const FineTime at = stamp_in(5'000'000);
  lines.set_dtr(at, 1, true);
  lines.set_dtr(at, 1, false);
  const std::uint64_t next_ns = platform::monotonic_ns() + 6'000'000;
  lines.set_dtr(platform::fine_time_from_ns(next_ns), 1, true);  // a mark after it is keyed
  ASSERT_TRUE(eventually([] { return (devices["/dev/ttyUSB0"].bits & TIOCM_DTR) != 0; }));
  std::lock_guard<std::mutex> lock(fake_mutex);
  // DTR went up once, for the second mark.
  int raised = 0;
  for (const LineCall& c : line_calls)
    if (c.on) {
      ++raised;
      EXPECT_GE(c.at_ns + 1'000, next_ns + PosixSerialLines::LATENCY_NS);
    }
  EXPECT_EQ(raised, 1);
}

// With the speaker's latency given, the lines follow the tone at that delay.
TEST_F(SerialLinesTest, TheSpeakersLatencyIsTheLines) {
  PosixSerialLines lines(FAKE);
  ASSERT_TRUE(lines.open_port(1, "/dev/ttyUSB0"));
  lines.set_latency(0);  // unknown: the default stays
  EXPECT_NEAR(lines.lateness_allowed(), platform::fine_time_from_ns(8'000'000), 2);
  lines.set_latency(platform::fine_time_from_ns(25'000'000));
  EXPECT_NEAR(lines.lateness_allowed(), platform::fine_time_from_ns(23'000'000), 2);  // ns rounding
  const std::uint64_t stamp_ns = platform::monotonic_ns();
  lines.set_dtr(platform::fine_time_from_ns(stamp_ns), 1, true);
  ASSERT_TRUE(eventually([] { return (devices["/dev/ttyUSB0"].bits & TIOCM_DTR) != 0; }));
  std::lock_guard<std::mutex> lock(fake_mutex);
  EXPECT_GE(line_calls.back().at_ns + 1'000, stamp_ns + 25'000'000);
}

TEST_F(SerialLinesTest, LoweringDropsChangesNotYetMade) {
  PosixSerialLines lines(FAKE);
  ASSERT_TRUE(lines.open_port(1, "/dev/ttyUSB0"));
  lines.set_dtr(stamp_in(20'000'000), 1, true);
  lines.set_rts(stamp_in(20'000'000), 1, true);
  lines.lower_all();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(bits_of("/dev/ttyUSB0") & (TIOCM_DTR | TIOCM_RTS), 0);
  // Later changes are made again (a stop of the program, then on).
  lines.set_dtr(stamp_in(0), 1, true);
  EXPECT_TRUE(eventually([] { return (devices["/dev/ttyUSB0"].bits & TIOCM_DTR) != 0; }));
}

TEST_F(SerialLinesTest, CarrierEdgesWakeTheProgramWithTheirTime) {
  PosixSerialLines lines(FAKE_WAITING, fake_wake);
  ASSERT_TRUE(lines.open_port(1, "/dev/ttyUSB0"));
  EXPECT_FALSE(lines.needs_polling(1));  // the driver waits for changes
  // Each line is changed once the watcher waits again.
  const auto in_wait = [] {
    std::unique_lock<std::mutex> lock(fake_mutex);
    const int seen = waits_begun;
    fake_changed.wait_for(lock, std::chrono::seconds(1), [seen] { return waits_begun > seen; });
  };
  in_wait();
  const FineTime before = platform::monotonic_fine_time();
  flip("/dev/ttyUSB0", TIOCM_CD, true);
  ASSERT_TRUE(eventually([] { return wake_calls == 1; }));
  bool active = false;
  FineTime at = 0;
  ASSERT_TRUE(lines.take_carrier_edge(1, active, at));
  EXPECT_TRUE(active);
  EXPECT_LT(at - before, FINE_UNITS_PER_SECOND / 100);  // taken on waking, not later
  EXPECT_TRUE(lines.carrier_detect(1));
  in_wait();
  flip("/dev/ttyUSB0", TIOCM_CD, false);
  ASSERT_TRUE(eventually([] { return wake_calls == 2; }));
  ASSERT_TRUE(lines.take_carrier_edge(1, active, at));
  EXPECT_FALSE(active);
  EXPECT_FALSE(lines.take_carrier_edge(1, active, at));
  // A paddle contact wakes the program too, but is no carrier edge.
  in_wait();
  flip("/dev/ttyUSB0", TIOCM_CTS, true);
  ASSERT_TRUE(eventually([] { return wake_calls == 3; }));
  EXPECT_FALSE(lines.take_carrier_edge(1, active, at));
}

TEST_F(SerialLinesTest, ADriverThatCannotWaitIsSampled) {
  waits_supported = false;
  PosixSerialLines lines(FAKE_WAITING, fake_wake);
  ASSERT_TRUE(lines.open_port(1, "/dev/ttyUSB0"));
  // The watcher finds out at its first wait and wakes the program, which
  // then samples the line.
  ASSERT_TRUE(eventually([] { return wake_calls == 1; }));
  for (int i = 0; i < 100 && !lines.needs_polling(1); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(lines.needs_polling(1));
  PosixSerialLines plain(FAKE);  // no wait at all
  ASSERT_TRUE(plain.open_port(2, "/dev/ttyUSB0"));
  EXPECT_TRUE(plain.needs_polling(2));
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
  EXPECT_TRUE(calls_made().empty());
  EXPECT_FALSE(lines.present(0));
  EXPECT_FALSE(lines.present(3));
  lines.set_dtr(0, 5, true);  // out of range: nothing
}

TEST_F(SerialLinesTest, ClosingLowersTheLines) {
  {
    PosixSerialLines lines(FAKE);
    ASSERT_TRUE(lines.open_port(1, "/dev/ttyUSB0"));
    lines.set_dtr(stamp_in(-static_cast<std::int64_t>(PosixSerialLines::LATENCY_NS)), 1, true);
    EXPECT_TRUE(eventually([] { return (devices["/dev/ttyUSB0"].bits & TIOCM_DTR) != 0; }));
    lines.set_dtr(stamp_in(0), 1, true);  // still queued at the close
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
