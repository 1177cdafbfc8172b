#include "bench/sound_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace kesmo::bench {
namespace {

std::int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  // The last entry has no colon after it, so its end is clamped to the string's length:
  // "/usr/bin:/bin" gives 0..8, then 9..13, and from = 14 ends the loop.
  while (from <= dirs.size()) {
    const std::size_t to = std::min(dirs.find(':', from), dirs.size());
    const std::string file = dirs.substr(from, to - from) + "/" + program;
    if (access(file.c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// Starts argv with the server's environment; standard output to `out_fd`
// (or /dev/null), standard error to `log`.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            int out_fd, const std::string& log) {
  // The parent leaves here with the child's pid, or -1 when fork fails; everything below runs in
  // the child alone.
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // A process group of its own keeps a Ctrl-C at the terminal from reaching the child directly, so
  // end() decides when it stops.
  setpgid(0, 0);
  // A server never outlives the test or benchmark that started it, even
  // one that is killed.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  // dup2 clears close-on-exec on the copy, so a pipe opened with O_CLOEXEC still survives the exec
  // as standard output.
  dup2(out_fd >= 0 ? out_fd : null, STDOUT_FILENO);
  const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  dup2(err >= 0 ? err : null, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // _exit skips the exit handlers and buffered output copied from the parent; run_helper() sees
  // 127 as a failure.
  _exit(127);
}

// Gives the child about two seconds to obey SIGTERM, then kills it, and reaps it either way. The
// guard matters because kill() with 0 or -1 would signal whole groups of processes.
void end(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

SoundServer::~SoundServer() { stop(); }

// Every path hangs off dir_, which start() sets and stop() clears, so the result is useful only
// between the two.
std::vector<std::pair<std::string, std::string>> SoundServer::environment() const {
  return {{"XDG_RUNTIME_DIR", dir_ + "/run"},
          {"HOME", dir_ + "/home"},
          {"PULSE_SERVER", "unix:" + dir_ + "/run/pulse/native"},
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_ + "/run/bus"}};
}

void SoundServer::use_in_this_process() const {
  for (const auto& [name, value] : environment()) setenv(name.c_str(), value.c_str(), 1);
}

bool SoundServer::run_helper(const std::vector<std::string>& argv) {
  const pid_t pid = spawn(argv, environment(), -1, dir_ + "/helpers.log");
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SoundServer::start(Kind kind) {
  kind_ = kind;
  const std::vector<std::string> needed =
      kind == Kind::PulseAudio ? std::vector<std::string>{"pulseaudio", "pactl", "parec"}
                               : std::vector<std::string>{"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pactl", "parec"};
  for (const std::string& program : needed)
    if (!on_path(program)) {
      why_ = program + " is not installed";
      return false;
    }
  char templ[] = "/tmp/kesmo-sound-server-XXXXXX";
  if (!mkdtemp(templ)) {
    why_ = "no temporary folder";
    return false;
  }
  dir_ = templ;
  std::filesystem::create_directories(dir_ + "/run");
  std::filesystem::create_directories(dir_ + "/home");
  chmod((dir_ + "/run").c_str(), 0700);
  const std::string log = dir_ + "/server.log";
  if (kind == Kind::PulseAudio) {
    daemons_.push_back(spawn({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--disallow-exit",
                              "--log-target=stderr", "-L", "module-null-sink sink_name=k", "-L",
                              "module-native-protocol-unix"},
                             environment(), -1, log));
  } else {
    // A desktop's server: PipeWire in a virtual machine (as the benchmark
    // often runs in) keeps a graph period of 21 ms at least, which no
    // client can shorten; a desktop's lets a stream ask for 5 ms.
    for (const auto& [name, section] :
         {std::pair<std::string, std::string>{"pipewire", "context.properties"}, {"pipewire-pulse", "pulse.properties"}}) {
      const std::string folder = dir_ + "/home/.config/pipewire/" + name + ".conf.d";
      std::filesystem::create_directories(folder);
      std::ofstream(folder + "/desktop.conf") << section << " = { vm.overrides = { } }\n";
    }
    // WirePlumber, which links the graph, wants a session bus of its own.
    daemons_.push_back(spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + dir_ + "/run/bus"},
                             environment(), -1, log));
    usleep(200'000);
    daemons_.push_back(spawn({"pipewire"}, environment(), -1, log));
    usleep(200'000);
    daemons_.push_back(spawn({"wireplumber"}, environment(), -1, log));
    daemons_.push_back(spawn({"pipewire-pulse"}, environment(), -1, log));
  }
  for (int i = 0; i < 100; ++i) {
    if (run_helper({"pactl", "info"})) {
      if (kind == Kind::PipeWire && !run_helper({"pactl", "load-module", "module-null-sink", "sink_name=k"})) break;
      run_helper({"pactl", "set-default-sink", "k"});
      return true;
    }
    usleep(50'000);
  }
  why_ = "the sound server did not start (see " + log + ")";
  stop();
  return false;
}

void SoundServer::stop() {
  stop_recording();
  // Last started, first ended, so clients go before the daemons they depend on.
  for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it) end(*it);
  daemons_.clear();
  if (!dir_.empty() && why_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  dir_.clear();
}

bool SoundServer::start_recording() {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    recorded_.clear();
    arrivals_.clear();
  }
  // PipeWire's pulse interface sends a recording in blocks of at least 256
  // samples at 48 kHz; while a player has the graph run in periods of 64,
  // the recording then falls behind it and drifts from its arrivals:
  // parec asks for the same floors as the player.
  auto env = environment();
  env.emplace_back("PULSE_PROP", "pulse.min.frag=64/48000 pulse.min.quantum=64/48000 pulse.min.req=64/48000");
  recorder_ = spawn({"parec", "--raw", "--format=s16le", "--rate=" + std::to_string(RATE), "--channels=1",
                     "--latency-msec=2", "--device=k.monitor"},
                    env, pipe_fds[1], dir_ + "/parec.log");
  close(pipe_fds[1]);
  if (recorder_ <= 0) {
    close(pipe_fds[0]);
    return false;
  }
  reader_ = std::thread([this, fd = pipe_fds[0]] { read_recording(fd); });
  // The recording is running once its first samples come.
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (recorded_.size() > RATE / 20) return true;
    }
    usleep(10'000);
  }
  why_ = "parec recorded nothing";
  stop_recording();
  return false;
}

void SoundServer::read_recording(int fd) {
  std::vector<char> buffer(8192);
  std::size_t carry = 0;  // an odd byte waiting for its pair
  for (;;) {
    const ssize_t n = read(fd, buffer.data() + carry, buffer.size() - carry);
    if (n <= 0) break;
    // Stamped before taking the lock, so that waiting for it does not make the chunk look later.
    const std::int64_t at = now_ns();
    const std::size_t bytes = carry + static_cast<std::size_t>(n);
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i + 1 < bytes; i += 2)
      recorded_.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(buffer[i]) |
                                                    (static_cast<std::uint8_t>(buffer[i + 1]) << 8)));
    carry = bytes % 2;
    // Moved only after the loop has used buffer[0]: of 5 bytes, 0 to 3 make two samples and byte 4
    // becomes the first byte of the next read.
    if (carry) buffer[0] = buffer[bytes - 1];
    arrivals_.push_back({at, recorded_.size()});
  }
  close(fd);
}

void SoundServer::place_recording() {
  // Each arrival says that the samples before it were played by then: the
  // earliest of (arrival - samples * period) in each part of the recording
  // is nearest the truth.
  if (arrivals_.empty()) return;
  const double nominal = 1e9 / RATE;
  // Finds the arrival with the least delay in a range, as its time less its samples at the nominal
  // period, paired with its sample count.
  auto lowest = [&](std::size_t from, std::size_t to) {
    std::pair<double, double> best{std::numeric_limits<double>::max(), 0};
    for (std::size_t i = from; i < to; ++i) {
      const double n = static_cast<double>(arrivals_[i].samples);
      const double t = static_cast<double>(arrivals_[i].at_ns) - n * nominal;
      if (t < best.first) best = {t, n};
    }
    return best;
  };
  const std::size_t count = arrivals_.size();
  const auto early = lowest(0, std::max<std::size_t>(count / 4, 1));
  const auto late = lowest(count - std::max<std::size_t>(count / 4, 1), count);
  sample_ns_ = nominal;
  // The drift between the two quarters corrects the period, if they lie over a second of samples
  // apart. A sink 300 ppm fast delivers 441000 samples about 3 ms early: -3,000,000 / 441000 is
  // -6.8 ns, so 22675.7 becomes 22668.9 ns, or 44113 Hz.
  if (late.second - early.second > RATE) sample_ns_ += (late.first - early.first) / (late.second - early.second);
  first_ns_ = std::numeric_limits<double>::max();
  // Repeated with the measured period over all arrivals, so that no sample is placed later than
  // the stamp of the chunk that brought it.
  for (const Arrival& a : arrivals_)
    first_ns_ = std::min(first_ns_, static_cast<double>(a.at_ns) - static_cast<double>(a.samples) * sample_ns_);
}

void SoundServer::stop_recording() {
  // Ending the recorder closes the pipe's last write end, which lets the reader finish; only then
  // can arrivals_ be read without the lock.
  if (recorder_ > 0) end(recorder_);
  recorder_ = -1;
  if (reader_.joinable()) {
    reader_.join();
    place_recording();
  }
}

std::vector<float> SoundServer::samples() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<float> out;
  out.reserve(recorded_.size());
  for (std::int16_t s : recorded_) out.push_back(static_cast<float>(s) / 32768.0f);
  return out;
}

}  // namespace kesmo::bench
