// The whole program sounding through a real sound server, as on a desktop:
// a private PulseAudio (and PipeWire, where it runs) with a null sink whose
// monitor is recorded. Kesmo starts fresh, in tmux and in a window under
// Xvfb; once its first mode's help is closed, E is typed in Free keying,
// key after key, and the recording must hold one dit per key, each as long
// as its counts, none clicking, each starting at most 30 ms after its key
// (the server's own delay included) from the first key on.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio_analyser.h"
#include "bench/sound_server.h"
#include "morse/timing.h"
#include "platform/audio/audio_speaker.h"
#include "platform/monotonic.h"
#include "platform/posix/spawn.h"

namespace kesmo {
namespace {

using namespace std::chrono_literals;
using bench::SoundServer;

constexpr double MAX_LATENCY_MS = 30;
constexpr double LENGTH_TOLERANCE_MS = 0.5;
// Under AddressSanitizer the sound thread runs slower and the server's
// clock has more room to creep between two stretches of sound: latencies
// compared across a rest get twice the room (still well under a wrong
// start's several milliseconds).
#if defined(__SANITIZE_ADDRESS__)
constexpr double SANITIZED_ROOM = 2.0;
#else
constexpr double SANITIZED_ROOM = 1.0;
#endif

std::int64_t now_ns() { return static_cast<std::int64_t>(platform::monotonic_ns()); }

// Runs argv to its end; its standard output.
std::string output_of(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return out;
}

void run(const std::vector<std::string>& argv) { posix::wait_child(posix::spawn_program(argv)); }

// A program that takes commands on its standard input, one a line, kept
// running so that a key costs no start of a process: the key's time is then
// the time it is sent.
class Feeder {
 public:
  ~Feeder() { stop(); }
  bool start(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[0], STDIN_FILENO);
      close(fds[0]);
      close(fds[1]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(fds[0]);
    fd_ = fds[1];
    return pid_ > 0;
  }
  void send(const std::string& line) {
    const std::string text = line + "\n";
    if (fd_ >= 0 && write(fd_, text.data(), text.size()) < 0) {
    }
  }
  void stop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (pid_ > 0) {
      for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
      if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
      }
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

// One front end of Kesmo, started with the server's environment.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Up, its first help and the Mode menu closed: Free keying.
  virtual bool start(const std::vector<std::pair<std::string, std::string>>& env, std::string& why) = 0;
  virtual void type_e() = 0;
  virtual void stop() = 0;
};

std::string env_words(const std::vector<std::pair<std::string, std::string>>& env) {
  std::string words;
  for (const auto& [name, value] : env) words += name + "=" + value + " ";
  return words;
}

class Terminal final : public FrontEnd {
 public:
  explicit Terminal(std::string dir) : dir_(std::move(dir)) {}
  ~Terminal() override { stop(); }

  bool start(const std::vector<std::pair<std::string, std::string>>& env, std::string& why) override {
    if (posix::find_on_path("tmux").empty()) {
      why = "tmux is not installed";
      return false;
    }
    {
      std::FILE* conf = std::fopen((dir_ + "/tmux.conf").c_str(), "w");
      std::fputs("set -g status off\nset -g default-terminal tmux-256color\n", conf);
      std::fclose(conf);
    }
    started_ = true;
    t({"new-session", "-d", "-s", "k", "-x", "80", "-y", "25",
       "cd " + dir_ + " && exec env TERM=tmux-256color KESMO_DISPLAY=terminal " + env_words(env) + KESMO_BINARY});
    // The control client that takes the keys must not resize the window.
    t({"set", "-g", "window-size", "manual"});
    // The start-up help (or the missing-help notice), then the Mode menu
    // that a first run opens, then the mode's help.
    if (!close_help()) return (why = "no start-up help: " + screen()), false;
    if (!wait_for("Free keying to screen")) return (why = "no Mode menu: " + screen()), false;
    t({"send-keys", "-t", "k", "Escape"});
    std::this_thread::sleep_for(300ms);
    if (!close_help()) return (why = "no help for the mode: " + screen()), false;
    if (!wait_for("F1Help")) return (why = "no legend: " + screen()), false;
    // A client in control mode takes the keys.
    if (!keys_.start({"tmux", "-S", dir_ + "/tmux.sock", "-f", dir_ + "/tmux.conf", "-C", "attach", "-t", "k"}))
      return (why = "no tmux control client"), false;
    std::this_thread::sleep_for(300ms);
    return true;
  }

  void type_e() override { keys_.send("send-keys -t k E"); }

  void stop() override {
    if (!started_) return;
    keys_.stop();
    t({"send-keys", "-t", "k", "M-x"});
    std::this_thread::sleep_for(500ms);
    t({"kill-server"});
    started_ = false;
  }

 private:
  void t(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-S", dir_ + "/tmux.sock", "-f", dir_ + "/tmux.conf"});
    run(args);
  }
  std::string screen() {
    return output_of({"tmux", "-S", dir_ + "/tmux.sock", "-f", dir_ + "/tmux.conf", "capture-pane", "-p", "-t", "k"});
  }
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  bool close_help() {
    for (int i = 0; i < 200; ++i) {
      const std::string s = screen();
      if (s.find("F1_more_help") != std::string::npos) {
        t({"send-keys", "-t", "k", "Escape"});
      } else if (s.find("Press any key to continue") != std::string::npos) {
        t({"send-keys", "-t", "k", "Enter"});
      } else {
        std::this_thread::sleep_for(50ms);
        continue;
      }
      std::this_thread::sleep_for(300ms);
      return true;
    }
    return false;
  }

  std::string dir_;
  bool started_ = false;
  Feeder keys_;
};

// The window under Xvfb; keys through XTest. Nothing reads the window's
// screen here, so the way to Free keying is the keys with pauses: a wrong
// way shows as no tone at all.
class Window final : public FrontEnd {
 public:
  explicit Window(std::string dir) : dir_(std::move(dir)) {}
  ~Window() override { stop(); }

  bool start(const std::vector<std::pair<std::string, std::string>>& env, std::string& why) override {
    if (posix::find_on_path("Xvfb").empty() || posix::find_on_path("xte").empty()) {
      why = "Xvfb or xte is not installed";
      return false;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number and its line end apart, and dies when the pipe
    // is closed in between: read the whole line.
    std::string number;
    for (char c; number.size() < 32;) {
      const ssize_t n = read(fds[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) return (why = "Xvfb did not start"), false;
    display_ = ":" + number;
    kesmo_ = fork();
    if (kesmo_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      setenv("DISPLAY", display_.c_str(), 1);
      setenv("KESMO_DISPLAY", "window", 1);
      unsetenv("WAYLAND_DISPLAY");
      execl(KESMO_BINARY, KESMO_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    // The pointer over the window gives it the keys (no window manager);
    // then the start-up help, the Mode menu and the mode's help are closed.
    std::this_thread::sleep_for(2s);
    xte({"mousemove 512 384", "usleep 200000", "key Escape", "usleep 700000", "key Escape", "usleep 700000",
         "key Escape", "usleep 700000"});
    // One xte kept running takes the keys from its input.
    if (!keys_.start({"xte", "-x", display_})) return (why = "xte did not start"), false;
    std::this_thread::sleep_for(300ms);
    return true;
  }

  void type_e() override { keys_.send("key E"); }

  void stop() override {
    keys_.stop();
    if (kesmo_ > 0) {
      xte({"keydown Alt_L", "key x", "keyup Alt_L"});
      for (int i = 0; i < 100 && waitpid(kesmo_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
      if (waitpid(kesmo_, nullptr, WNOHANG) == 0) {
        kill(kesmo_, SIGKILL);
        waitpid(kesmo_, nullptr, 0);
      }
      kesmo_ = -1;
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
      xvfb_ = -1;
    }
  }

 private:
  void xte(const std::vector<std::string>& commands) {
    std::vector<std::string> argv = {"xte", "-x", display_};
    argv.insert(argv.end(), commands.begin(), commands.end());
    run(argv);
  }

  std::string dir_;
  std::string display_;
  Feeder keys_;
  pid_t xvfb_ = -1;
  pid_t kesmo_ = -1;
};

struct Case {
  const char* name;
  SoundServer::Kind server;
  bool window;
  const char* sdl_driver;  // "" for the default choice
  double spacing_s;
  int keys;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SoundServerTest : public ::testing::TestWithParam<Case> {};

// The recording's marks of 880 Hz from the first stamp on, as their rising
// and falling edges: one mark a stamp, or none (and a failure that lists
// what was heard).
std::vector<bench::Edge> mark_edges(const SoundServer& server, const std::vector<float>& samples,
                                    const std::vector<std::int64_t>& stamps) {
  std::vector<bench::Edge> edges;
  for (const bench::Edge& e : bench::find_edges(samples, {SoundServer::RATE, 880}))
    if (server.time_ns_of(e.sample) >= static_cast<double>(stamps.front()) && (!edges.empty() || e.rising))
      edges.push_back(e);
  if (edges.size() == 2 * stamps.size()) return edges;
  std::string heard;
  for (const bench::Edge& e : edges) {
    char text[64];
    std::snprintf(text, sizeof text, " %s%.1f", e.rising ? "+" : "-",
                  (server.time_ns_of(e.sample) - static_cast<double>(stamps.front())) / 1e6);
    heard += text;
  }
  ADD_FAILURE() << edges.size() << " edges for " << stamps.size()
                << " marks (one mark a stamp, none broken by a drop-out); edges (ms after the first stamp):" << heard;
  return {};
}

void play_and_check(const Case& c) {
  SoundServer server;
  if (!server.start(c.server)) GTEST_SKIP() << server.why();
  ASSERT_TRUE(server.start_recording()) << server.why();

  char templ[] = "/tmp/kesmo-sound-test-XXXXXX";
  ASSERT_TRUE(mkdtemp(templ));
  const std::string dir = templ;
  auto env = server.environment();
  if (*c.sdl_driver) env.emplace_back("SDL_AUDIODRIVER", c.sdl_driver);
  std::unique_ptr<FrontEnd> front;
  if (c.window)
    front = std::make_unique<Window>(dir);
  else
    front = std::make_unique<Terminal>(dir);
  std::string why;
  if (!front->start(env, why)) {
    std::filesystem::remove_all(dir);
    if (why.find("not installed") != std::string::npos) GTEST_SKIP() << why;
    FAIL() << why;
  }
  std::this_thread::sleep_for(100ms);
  std::vector<std::int64_t> keys;
  for (int i = 0; i < c.keys; ++i) {
    keys.push_back(now_ns());
    front->type_e();
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(keys.back())) +
                                  std::chrono::duration<double>(c.spacing_s));
  }
  std::this_thread::sleep_for(300ms);
  server.stop_recording();
  front->stop();
  std::filesystem::remove_all(dir);

  // A dit is two counts of the starting speed.
  timing_to_start();
  const double dit_ms = timing_count('s') * count_length() * 1000.0 / FINE_UNITS_PER_SECOND;
  const std::vector<float> samples = server.samples();
  const double rate = SoundServer::RATE;
  // The marks (of the default note, 5A) from the first key on: the help
  // windows' tweets come before.
  const std::vector<bench::Edge> edges = mark_edges(server, samples, keys);
  if (edges.empty()) return;
  double worst_latency = 0, worst_length = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const double on_ms = (server.time_ns_of(edges[2 * i].sample) - static_cast<double>(keys[i])) / 1e6;
    const double length_ms = (edges[2 * i + 1].sample - edges[2 * i].sample) / rate * 1000;
    EXPECT_GE(on_ms, 0) << "key " << i;
    EXPECT_LE(on_ms, MAX_LATENCY_MS) << "key " << i;
    EXPECT_NEAR(length_ms, dit_ms, LENGTH_TOLERANCE_MS) << "key " << i;
    worst_latency = std::max(worst_latency, on_ms);
    worst_length = std::max(worst_length, std::fabs(length_ms - dit_ms));
  }
  // No click: each mark fades in and out (a tenth to nine tenths of its
  // level in no less than 0.8 ms; a click takes a fraction of that), and
  // between the marks there is nothing at all.
  const long ms = static_cast<long>(rate / 1000);
  std::vector<double> level(samples.size(), 0);  // RMS over a quarter of a millisecond
  {
    const long w = ms / 4;
    double sum = 0;
    for (long k = 0; k < static_cast<long>(samples.size()); ++k) {
      sum += static_cast<double>(samples[k]) * samples[k];
      if (k >= w) sum -= static_cast<double>(samples[k - w]) * samples[k - w];
      level[k - w / 2 >= 0 ? k - w / 2 : 0] = std::sqrt(std::max(sum, 0.0) / w);
    }
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto rise = static_cast<long>(edges[2 * i].sample), fall = static_cast<long>(edges[2 * i + 1].sample);
    const double full = level[(rise + fall) / 2];
    auto first_at = [&](long from, long to, double fraction, int step) {
      for (long k = from; k != to; k += step)
        if (level[k] >= fraction * full) return k;
      return to;
    };
    const long on10 = first_at(rise - 5 * ms, rise + 5 * ms, 0.1, 1), on90 = first_at(rise - 5 * ms, rise + 5 * ms, 0.9, 1);
    const long off10 = first_at(fall + 5 * ms, fall - 5 * ms, 0.1, -1), off90 = first_at(fall + 5 * ms, fall - 5 * ms, 0.9, -1);
    EXPECT_GE(on90 - on10, 0.8 * ms) << "key " << i << ": the tone starts abruptly";
    EXPECT_GE(off10 - off90, 0.8 * ms) << "key " << i << ": the tone stops abruptly";
    if (i + 1 < keys.size()) {
      float between = 0;
      for (long k = fall + 5 * ms; k < static_cast<long>(edges[2 * i + 2].sample) - 5 * ms; ++k)
        between = std::max(between, std::fabs(samples[k]));
      EXPECT_LT(between, 0.002f) << "after key " << i << ": sound between the marks";
    }
  }
  std::printf("%s: %zu dits, latency at most %.1f ms, length off by at most %.3f ms (server clock %.1f Hz)\n", c.name,
              keys.size(), worst_latency, worst_length, server.measured_rate());
}

// A sound server, tmux and the X server all have to be scheduled in time: on
// a machine busy past its cores a key may come late or the server drop a
// buffer, whatever Kesmo does. So a case that fails is played once more, and
// only the second try counts (a fault of Kesmo's fails both); the first
// try's failures are printed.
template <typename Play>
void play_twice(const char* name, Play play) {
  ::testing::TestPartResultArray first;
  {
    ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &first);
    play();
  }
  std::string failures;
  for (int i = 0; i < first.size(); ++i) {
    const ::testing::TestPartResult& r = first.GetTestPartResult(i);
    if (r.skipped()) GTEST_SKIP() << r.message();
    if (r.failed()) failures += std::string(r.message()) + "\n";
  }
  if (failures.empty()) return;
  std::printf("%s: the first try failed, once more:\n%s", name, failures.c_str());
  play();
}

// Starts a private server of `kind` recording its sink, and opens the
// speaker in this process on it; what stands in the way, or "".
std::string play_through(SoundServer& server, audio::AudioSpeaker& speaker, SoundServer::Kind kind) {
  if (!server.start(kind) || !server.start_recording()) return server.why();
  server.use_in_this_process();
  if (!speaker.open() || speaker.driver() != "pulseaudio") return "libpulse did not reach the server";
  return "";
}

// Each mark's delay from its stamp and its length, in ms (none where the
// marks are not one a stamp).
void measure_marks(const SoundServer& server, const std::vector<std::int64_t>& stamps,
                   std::vector<double>& latency_ms, std::vector<double>& length_ms) {
  const std::vector<bench::Edge> edges = mark_edges(server, server.samples(), stamps);
  for (std::size_t i = 0; 2 * i < edges.size(); ++i) {
    latency_ms.push_back((server.time_ns_of(edges[2 * i].sample) - static_cast<double>(stamps[i])) / 1e6);
    length_ms.push_back((edges[2 * i + 1].sample - edges[2 * i].sample) * 1000.0 / SoundServer::RATE);
  }
}

// The speaker in this process, through the server: a tone after a cork
// (where the stream corks) comes as late after its stamp as one before,
// and whole.
// A wrong start after the cork is off by milliseconds (a guess by 8, timing
// info from before the cork by seconds); the recording places marks to a few
// tenths.
class SpeakerRest : public ::testing::TestWithParam<SoundServer::Kind> {};

TEST_P(SpeakerRest, ATonePlayedAfterARestComesAsLateAsBefore) {
  constexpr double TOLERANCE_MS = 1.0 * SANITIZED_ROOM;
  if (GetParam() == SoundServer::Kind::PipeWire && !std::getenv("KESMO_TEST_PIPEWIRE"))
    GTEST_SKIP() << "PipeWire runs with KESMO_TEST_PIPEWIRE=1";
  SoundServer server;
  audio::AudioSpeaker speaker;
  if (const std::string why = play_through(server, speaker, GetParam()); !why.empty()) GTEST_SKIP() << why;
  const FineTime ms = FINE_UNITS_PER_SECOND / 1000;
  const std::uint16_t divisor = 1356;  // 880 Hz
  std::vector<std::int64_t> stamps;
  std::vector<bool> corked;
  auto mark = [&] {
    corked.push_back(speaker.corked());
    const std::int64_t on = now_ns();
    const FineTime at = platform::fine_time_from_ns(static_cast<std::uint64_t>(on));
    stamps.push_back(on);
    speaker.tone_on(at, divisor);
    speaker.tone_off(at + 60 * ms);
  };
  std::this_thread::sleep_for(300ms);
  mark();
  std::this_thread::sleep_for(400ms);
  mark();
  std::this_thread::sleep_for(std::chrono::duration<double>(audio::AudioSpeaker::CORK_AFTER_SECONDS + 1.5));
  mark();
  std::this_thread::sleep_for(400ms);
  mark();
  std::this_thread::sleep_for(400ms);
  speaker.close();
  server.stop_recording();

  EXPECT_FALSE(corked[1]);
  // PipeWire's pulse interface would start the first tone late: it never corks.
  EXPECT_EQ(corked[2], GetParam() == SoundServer::Kind::PulseAudio);
  std::vector<double> latency_ms, length_ms;
  measure_marks(server, stamps, latency_ms, length_ms);
  if (latency_ms.size() != stamps.size()) return;
  for (std::size_t i = 0; i < stamps.size(); ++i) EXPECT_NEAR(length_ms[i], 60, LENGTH_TOLERANCE_MS) << "mark " << i;
  const auto [low, high] = std::minmax_element(latency_ms.begin(), latency_ms.end());
  std::printf("latencies %.3f %.3f | cork | %.3f %.3f ms\n", latency_ms[0], latency_ms[1], latency_ms[2],
              latency_ms[3]);
  // PipeWire's own spread, cork or not, is about 2 ms.
  if (GetParam() == SoundServer::Kind::PulseAudio) {
    EXPECT_LE(*high - *low, TOLERANCE_MS) << "the latency moved across the cork";
  }
}

std::string server_name(const ::testing::TestParamInfo<SoundServer::Kind>& info) {
  return info.param == SoundServer::Kind::PulseAudio ? "PulseAudio" : "PipeWire";
}

INSTANTIATE_TEST_SUITE_P(Servers, SpeakerRest,
                         ::testing::Values(SoundServer::Kind::PulseAudio, SoundServer::Kind::PipeWire),
                         server_name);

// The speaker in this process keyed live, as a key keys it: each edge given
// at its time. Every mark comes whole and as late after its key as the
// speaker says (its latency(), from stamp to the sound; the null sink takes
// a block a little before it is heard), at keys 0.35 s apart and while
// keying on without a rest (dits of 60 ms with gaps as long); the first
// mark is keyed the moment the speaker opens, before the server has said
// when anything is heard, and is heard too.
struct Keying {
  const char* name;
  SoundServer::Kind server;
  double mark_ms;
  double apart_ms;
  int marks;
};

void PrintTo(const Keying& k, std::ostream* os) { *os << k.name; }

class SpeakerKeyed : public ::testing::TestWithParam<Keying> {};

void play_keyed(const Keying& k) {
  SoundServer server;
  audio::AudioSpeaker speaker;
  if (const std::string why = play_through(server, speaker, k.server); !why.empty()) GTEST_SKIP() << why;
  const std::uint16_t divisor = 1356;  // 880 Hz
  const double promised_ms = speaker.latency() * 1000.0 / FINE_UNITS_PER_SECOND;
  std::vector<std::int64_t> stamps;
  std::vector<double> keyed_ms;
  auto key = [&](std::int64_t from, double length_ms) {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(from)));
    const std::int64_t on = now_ns();
    speaker.tone_on(platform::fine_time_from_ns(static_cast<std::uint64_t>(on)), divisor);
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(on)) +
                                  std::chrono::duration<double, std::milli>(length_ms));
    const std::int64_t off = now_ns();
    speaker.tone_off(platform::fine_time_from_ns(static_cast<std::uint64_t>(off)));
    stamps.push_back(on);
    keyed_ms.push_back(static_cast<double>(off - on) / 1e6);
  };
  key(now_ns(), 100);  // at the open
  const std::int64_t first = now_ns() + 400'000'000;
  for (int i = 0; i < k.marks; ++i)
    key(first + static_cast<std::int64_t>(i * k.apart_ms * 1e6), k.mark_ms);
  std::this_thread::sleep_for(300ms);
  speaker.close();
  server.stop_recording();

  std::vector<double> latency_ms, heard_ms;
  measure_marks(server, stamps, latency_ms, heard_ms);
  if (latency_ms.size() != stamps.size()) return;
  // The first, keyed before the server's first timing info, is placed by
  // the guess from what the server keeps: whole and never before its key,
  // but its start may find its place written already (through PulseAudio
  // it came 0.6 ms short, through PipeWire up to 4 ms long).
  EXPECT_NEAR(heard_ms[0], keyed_ms[0], 5.0) << "the mark keyed at the open";
  for (std::size_t i = 1; i < stamps.size(); ++i)
    EXPECT_NEAR(heard_ms[i], keyed_ms[i], LENGTH_TOLERANCE_MS) << "mark " << i;
  EXPECT_GE(latency_ms[0], 0);
  EXPECT_LE(latency_ms[0], MAX_LATENCY_MS);
  const auto [low, high] = std::minmax_element(latency_ms.begin() + 1, latency_ms.end());
  EXPECT_GE(*low, 0);
  // PipeWire's pulse interface says a sample is heard some milliseconds
  // before its graph plays it; PulseAudio's null sink takes it first.
  if (k.server == SoundServer::Kind::PulseAudio) {
    EXPECT_LE(*high, promised_ms) << "later than the speaker's own latency";
    // The recording places marks to a few tenths, and the sink's clock is
    // learnt over seconds.
    EXPECT_LE(*high - *low, 1.5) << "the latency moved";
  }
  std::string each;
  for (std::size_t i = 0; i < latency_ms.size(); ++i) {
    char text[48];
    std::snprintf(text, sizeof text, " %.1f (%.2f)", latency_ms[i], heard_ms[i] - keyed_ms[i]);
    each += text;
  }
  std::printf("%s: the first %.1f ms after its key, then %.1f to %.1f ms (the speaker's latency %.1f ms); each "
              "(its length off by, ms):%s\n",
              k.name, latency_ms[0], *low, *high, promised_ms, each.c_str());
}

TEST_P(SpeakerKeyed, EveryMarkComesWholeAndAsLateAsTheSpeakerSays) {
  const Keying& k = GetParam();
  if (k.server == SoundServer::Kind::PipeWire && !std::getenv("KESMO_TEST_PIPEWIRE"))
    GTEST_SKIP() << "PipeWire runs with KESMO_TEST_PIPEWIRE=1";
  play_twice(k.name, [&] { play_keyed(k); });
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SpeakerKeyed,
    ::testing::Values(Keying{"PulseAudio_keys_0_35_s_apart", SoundServer::Kind::PulseAudio, 80, 350, 12},
                      Keying{"PulseAudio_keying_on", SoundServer::Kind::PulseAudio, 60, 120, 40},
                      Keying{"PipeWire_keys_0_35_s_apart", SoundServer::Kind::PipeWire, 80, 350, 12},
                      Keying{"PipeWire_keying_on", SoundServer::Kind::PipeWire, 60, 120, 40}),
    [](const ::testing::TestParamInfo<Keying>& info) { return std::string(info.param.name); });

// A desktop's server suspends a sink nobody uses for 5 s, and a suspended
// sink wakes late: a corked stream keeps it awake.
TEST(SpeakerRestKeepsAwake, TheServerKeepsItsSinkAwakeWhileTheStreamRests) {
  SoundServer server;
  if (!server.start(SoundServer::Kind::PulseAudio)) GTEST_SKIP() << server.why();
  server.use_in_this_process();
  ASSERT_NE(output_of({"pactl", "load-module", "module-suspend-on-idle"}), "");
  audio::AudioSpeaker speaker;
  if (!speaker.open() || speaker.driver() != "pulseaudio") GTEST_SKIP() << "libpulse did not reach the server";
  const FineTime at = platform::monotonic_fine_time();
  speaker.tone_on(at, 1356);
  speaker.tone_off(at + FINE_UNITS_PER_SECOND / 20);
  std::this_thread::sleep_for(std::chrono::duration<double>(audio::AudioSpeaker::CORK_AFTER_SECONDS + 8));
  EXPECT_TRUE(speaker.corked());
  const std::string sinks = output_of({"pactl", "list", "sinks", "short"});
  EXPECT_EQ(sinks.find("SUSPENDED"), std::string::npos) << sinks;
  speaker.close();
  // Without the stream it does suspend: the module works.
  std::this_thread::sleep_for(7s);
  EXPECT_NE(output_of({"pactl", "list", "sinks", "short"}).find("SUSPENDED"), std::string::npos);
}

// Marks given 40 ms ahead, as a sender gives them, are written beyond the
// server's request, and let the stream keep its longer buffer (where the
// server takes it); they must sound as those given at their time do. Once
// they pause the buffer is short again: a mark given at its time then comes
// as late after its stamp as they do. A tone sounding when the speaker
// closes must play to its end first (PipeWire drops what it holds when the
// stream goes: it was cut 4-5 ms short).
void play_marks_given_ahead(SoundServer::Kind kind) {
  SoundServer server;
  audio::AudioSpeaker speaker;
  if (const std::string why = play_through(server, speaker, kind); !why.empty()) GTEST_SKIP() << why;
  const FineTime ms = FINE_UNITS_PER_SECOND / 1000;
  const std::uint16_t divisor = 1356;  // 880 Hz
  std::this_thread::sleep_for(300ms);
  std::vector<std::int64_t> stamps;
  std::vector<double> lengths_ms;
  const std::int64_t first = now_ns() + 100'000'000;
  bool long_buffer = false;
  // Two seconds of them: after the first the stream keeps the longer buffer.
  for (int i = 0; i < 20; ++i) {
    const std::int64_t on = first + i * 96'000'000;
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(on - 40'000'000)));
    long_buffer = long_buffer || speaker.long_buffer();
    const FineTime at = platform::fine_time_from_ns(static_cast<std::uint64_t>(on));
    const int length = i % 2 ? 72 : 24;
    speaker.tone_on(at, divisor);
    speaker.tone_off(at + static_cast<FineTime>(length) * ms);
    stamps.push_back(on);
    lengths_ms.push_back(length);
  }
  EXPECT_EQ(long_buffer, kind == SoundServer::Kind::PulseAudio) << "the longer buffer while marks come ahead";
  // The last mark over, the pause begins.
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(stamps.back())) +
                                72ms + 100ms);
  const std::int64_t paused = now_ns();
  while (speaker.long_buffer() && now_ns() - paused < 1'000'000'000) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(speaker.long_buffer()) << "the short buffer again once the marks pause";
  std::this_thread::sleep_for(50ms);
  {
    const std::int64_t on = now_ns();
    const FineTime at = platform::fine_time_from_ns(static_cast<std::uint64_t>(on));
    speaker.tone_on(at, divisor);
    std::this_thread::sleep_for(48ms);
    speaker.tone_off(at + 48 * ms);
    stamps.push_back(on);
    lengths_ms.push_back(48);
  }
  // Held until the close, which ends it.
  std::this_thread::sleep_for(200ms);
  const std::int64_t held = now_ns();
  speaker.tone_on(platform::fine_time_from_ns(static_cast<std::uint64_t>(held)), divisor);
  std::this_thread::sleep_for(150ms);
  const std::int64_t closed = now_ns();
  speaker.close();
  stamps.push_back(held);
  lengths_ms.push_back(static_cast<double>(closed - held) / 1e6);
  std::this_thread::sleep_for(100ms);
  server.stop_recording();

  std::vector<double> latency_ms, heard_ms;
  measure_marks(server, stamps, latency_ms, heard_ms);
  // Its failure may be the first try's, which the test's result never sees.
  if (latency_ms.size() != stamps.size()) return;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    // The last one's end is stamped when close() was called, give or take
    // the call.
    const double tolerance = i + 1 < stamps.size() ? LENGTH_TOLERANCE_MS : 1.0;
    EXPECT_NEAR(heard_ms[i], lengths_ms[i], tolerance) << "mark " << i;
  }
  const auto [low, high] = std::minmax_element(latency_ms.begin(), latency_ms.end());
  std::string each;
  for (double l : latency_ms) each += " " + std::to_string(l).substr(0, 5);
  EXPECT_LE(*high - *low, 1.0) << "latency from " << *low << " to " << *high << " ms:" << each;
}

// Sending from the moment the speaker opens, as Kesmo does when it starts
// in a sending mode: the server's sink wakes for the stream alone (nothing
// records yet) and may take its first block long before it asks again;
// once it plays, each mark comes one latency after its stamp, not that
// pause later.
void play_marks_from_the_open(SoundServer::Kind kind) {
  SoundServer server;
  audio::AudioSpeaker speaker;
  if (!server.start(kind)) GTEST_SKIP() << server.why();
  server.use_in_this_process();
  if (!speaker.open() || speaker.driver() != "pulseaudio") GTEST_SKIP() << "libpulse did not reach the server";
  const FineTime ms = FINE_UNITS_PER_SECOND / 1000;
  const std::uint16_t divisor = 1356;  // 880 Hz
  const std::int64_t first = now_ns();
  const std::int64_t recorded_from = first + 2'500'000'000;
  std::vector<std::int64_t> stamps;
  bool recording = false;
  for (int i = 0; i < 48; ++i) {
    const std::int64_t on = first + i * std::int64_t{96'000'000};
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(on - 40'000'000)));
    if (!recording && now_ns() >= recorded_from) {
      ASSERT_TRUE(server.start_recording()) << server.why();
      recording = true;
    }
    const FineTime at = platform::fine_time_from_ns(static_cast<std::uint64_t>(on));
    speaker.tone_on(at, divisor);
    speaker.tone_off(at + 24 * ms);
    // What the recording can hold whole: stamped well after it started.
    if (on >= recorded_from + 500'000'000) stamps.push_back(on);
  }
  std::this_thread::sleep_for(300ms);
  speaker.close();
  server.stop_recording();
  std::vector<double> latency_ms, heard_ms;
  measure_marks(server, stamps, latency_ms, heard_ms);
  if (latency_ms.size() != stamps.size()) return;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    EXPECT_GE(latency_ms[i], 0) << "mark " << i;
    EXPECT_LE(latency_ms[i], MAX_LATENCY_MS) << "mark " << i;
    EXPECT_NEAR(heard_ms[i], 24, LENGTH_TOLERANCE_MS) << "mark " << i;
  }
}

// Marks given ahead of their time, as the sender gives them.
class SpeakerAhead : public ::testing::TestWithParam<SoundServer::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == SoundServer::Kind::PipeWire && !std::getenv("KESMO_TEST_PIPEWIRE"))
      GTEST_SKIP() << "PipeWire runs with KESMO_TEST_PIPEWIRE=1";
  }
};

TEST_P(SpeakerAhead, MarksGivenAheadKeepTheirPlaceAndTheLastPlaysOutAtClose) {
  play_twice("SpeakerAhead", [] { play_marks_given_ahead(GetParam()); });
}

TEST_P(SpeakerAhead, SendingFromTheOpenComesOneLatencyAfterItsStamps) {
  play_twice("SpeakerAhead from the open", [] { play_marks_from_the_open(GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(Servers, SpeakerAhead,
                         ::testing::Values(SoundServer::Kind::PulseAudio, SoundServer::Kind::PipeWire),
                         server_name);

TEST_P(SoundServerTest, EveryTypedDitIsWholeAndOnTime) {
  const Case& c = GetParam();
  // PipeWire keeps time only while its daemons are scheduled in time: on a
  // machine loaded past its cores it drops whole buffers, whoever plays.
  // Its case runs where asked for (bench/run measures it too).
  if (c.server == SoundServer::Kind::PipeWire && !std::getenv("KESMO_TEST_PIPEWIRE"))
    GTEST_SKIP() << "PipeWire runs with KESMO_TEST_PIPEWIRE=1";
  play_twice(c.name, [&] { play_and_check(c); });
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SoundServerTest,
    ::testing::Values(Case{"PulseAudio_terminal_keys_0_35_s_apart", SoundServer::Kind::PulseAudio, false, "", 0.35, 14},
                      Case{"PulseAudio_terminal_keys_1_5_s_apart", SoundServer::Kind::PulseAudio, false, "", 1.5, 4},
                      Case{"PulseAudio_window_keys_0_35_s_apart", SoundServer::Kind::PulseAudio, true, "", 0.35, 14},
                      Case{"PulseAudio_window_keys_1_5_s_apart", SoundServer::Kind::PulseAudio, true, "", 1.5, 4},
                      Case{"PipeWire_terminal_keys_0_35_s_apart", SoundServer::Kind::PipeWire, false, "", 0.35, 14}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kesmo
