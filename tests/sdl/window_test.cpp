// The real window under Xvfb: keys pressed through the X server (XTest, by
// xte) arrive as KeyCodes and shift-state bits, and the screen shows the
// cells, colours and border the program drew.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/spawn.h"
#include "platform/sdl/text_raster.h"
#include "platform/sdl/unifont.h"
#include "platform/sdl/window_icon.h"
#include "sdl/x_key_watch.h"
#include "sdl/x_screenshot.h"

namespace kesmo::sdl {
namespace {

using namespace std::chrono_literals;

// Reads lines from a child's output with a deadline.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // "" when nothing came in time.
  std::string next(std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[256];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

class VirtualX {
 public:
  // An Xvfb on a display number of its own choosing; "" when none could start.
  static std::string start(pid_t& pid) {
    if (posix::find_on_path("Xvfb").empty()) return {};
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1100x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    LineReader reader(fds[0]);
    const std::string number = reader.next(15000ms);
    close(fds[0]);
    if (number.empty()) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
      return {};
    }
    return ":" + number;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = VirtualX::start(xvfb_); }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    xvfb_ = -1;
  }
  void SetUp() override {
    if (display_.empty()) GTEST_SKIP() << "Xvfb cannot run here: the window tests need it (scripts/deps.sh test)";
  }
  void TearDown() override { stop_probe(); }

  // Starts the probe on the virtual display; answers its first line. On a
  // terminal (a pseudo-terminal) when asked, as a shell needs one.
  std::string start_probe(const std::string& mode, bool with_display = true, bool on_terminal = false) {
    int fds[2] = {-1, -1};
    if (on_terminal) {
      probe_ = forkpty(&fds[0], nullptr, nullptr, nullptr);
    } else {
      EXPECT_EQ(pipe(fds), 0);
      probe_ = fork();
    }
    if (probe_ == 0) {
      if (!on_terminal) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
      }
      if (with_display)
        setenv("DISPLAY", display_.c_str(), 1);
      else
        unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("KESMO_COM1", "/nonexistent/com1", 1);
      setenv("KESMO_COM2", "/nonexistent/com2", 1);
      execl(KESMO_WINDOW_PROBE, KESMO_WINDOW_PROBE, mode.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (fds[1] >= 0) close(fds[1]);
    out_ = fds[0];
    reader_ = std::make_unique<LineReader>(out_);
    std::string line = reader_->next(15000ms);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  int stop_probe() {
    int status = -1;
    if (probe_ > 0) {
      for (int i = 0; i < 100 && waitpid(probe_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
      if (waitpid(probe_, &status, WNOHANG) == 0) {
        kill(probe_, SIGKILL);
        waitpid(probe_, &status, 0);
      }
    }
    probe_ = -1;
    if (out_ >= 0) close(out_);
    out_ = -1;
    return status;
  }

  void xte(const std::vector<std::string>& commands) {
    std::vector<std::string> argv = {"xte", "-x", display_};
    argv.insert(argv.end(), commands.begin(), commands.end());
    const pid_t pid = posix::spawn_program(argv);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(posix::wait_child(pid), 0);
  }

  // The lines the probe prints until `last` (inclusive), at most 5 s.
  std::vector<std::string> lines_until(const std::string& last) {
    std::vector<std::string> got;
    for (;;) {
      const std::string line = reader_->next();
      if (line.empty()) break;
      got.push_back(line);
      if (line == last) break;
    }
    return got;
  }

  static std::string display_;
  static pid_t xvfb_;
  pid_t probe_ = -1;
  int out_ = -1;
  std::unique_ptr<LineReader> reader_;
};

std::string WindowTest::display_;
pid_t WindowTest::xvfb_ = -1;

struct Layout {
  int wx = 0, wy = 0, ww = 0, wh = 0, tx = 0, ty = 0, scale = 1;
};

Layout parse_ready(const std::string& line) {
  Layout l;
  std::istringstream in(line);
  std::string word;
  in >> word >> l.wx >> l.wy >> l.ww >> l.wh >> l.tx >> l.ty >> l.scale;
  EXPECT_EQ(word, "ready") << line;
  return l;
}

using test::Screenshot;

TEST_F(WindowTest, NoDisplayNoWindow) {
  EXPECT_EQ(start_probe("keys", false), "nowindow");
  const int status = stop_probe();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

TEST_F(WindowTest, ShowsTheCellsInTheirColoursWithTheBorderAround) {
  const Layout l = parse_ready(start_probe("keys"));
  ASSERT_GE(l.scale, 1);
  Font font;
  std::string error;
  ASSERT_TRUE(load_cp437_font(UNIFONT_HEX, font, error)) << error;
  const int s = l.scale;
  const int left = l.wx + l.tx, top = l.wy + l.ty;
  auto px = [&](int column, int row, int x, int y) {
    return std::pair<int, int>{left + (column * 8 + x) * s + s / 2, top + (row * 16 + y) * s + s / 2};
  };

  // The window may take a moment to appear: wait for the blue border.
  std::unique_ptr<Screenshot> shot;
  for (int i = 0; i < 100; ++i) {
    shot = std::make_unique<Screenshot>(display_, l.wx, l.wy, l.ww, l.wh);
    ASSERT_TRUE(shot->ok());
    if (shot->at(l.wx + 2, l.wy + 2) == CGA_PALETTE[1]) break;
    std::this_thread::sleep_for(50ms);
  }
  // The border colour all round the text area.
  for (auto [x, y] : {std::pair{l.wx + 1, l.wy + 1}, {l.wx + l.ww - 2, l.wy + l.wh - 2}, {left - 3, top + 50},
                      {left + 100, top - 3}, {left + 640 * s + 2, top + 200 * s}})
    EXPECT_EQ(shot->at(x, y), CGA_PALETTE[1]) << x << "," << y;

  // The window carries Kesmo's icon, for the desktop to show.
  EXPECT_EQ(test::window_icon_size(display_, "Kesmo"), (std::pair<int, int>{WINDOW_ICON_SIZE, WINDOW_ICON_SIZE}));

  // "Kesmo window" in yellow on blue, glyph for glyph.
  const char* title = "Kesmo window";
  for (int c = 0; title[c]; ++c)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool on = font.glyphs[static_cast<std::uint8_t>(title[c])][y] & (0x80 >> x);
        const auto [sx, sy] = px(c, 0, x, y);
        ASSERT_EQ(shot->at(sx, sy), on ? CGA_PALETTE[14] : CGA_PALETTE[1]) << title[c] << " " << x << "," << y;
      }

  // The double-line box is joined: along the top edge, a pixel row of the
  // line runs unbroken from the corner to the other corner.
  int joined_rows = 0;
  for (int y = 0; y < 16; ++y) {
    bool whole = true;
    for (int x = 5; x < 11 * 8 + 3 && whole; ++x) whole = shot->at(px(0, 2, x, y).first, px(0, 2, x, y).second) == CGA_PALETTE[7];
    joined_rows += whole;
  }
  EXPECT_EQ(joined_rows, 2);  // ═ has two lines
  int joined_columns = 0;     // and down the left side, through the three rows
  for (int x = 0; x < 8; ++x) {
    bool whole = true;
    for (int y = 8; y < 2 * 16 + 7 && whole; ++y) whole = shot->at(px(0, 2, x, y).first, px(0, 2, x, y).second) == CGA_PALETTE[7];
    joined_columns += whole;
  }
  EXPECT_EQ(joined_columns, 2);

  // The eight backgrounds and the sixteen foreground colours.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shot->at(px(i, 8, 4, 8).first, px(i, 8, 4, 8).second), CGA_PALETTE[i]) << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(shot->at(px(i, 9, 4, 8).first, px(i, 9, 4, 8).second), CGA_PALETTE[i]) << i;

  // The blinking X turns on and off by itself while the probe waits.
  int x = 0, y = 0;
  for (int yy = 0; yy < 16 && !x; ++yy)
    for (int xx = 0; xx < 8; ++xx)
      if (font.glyphs['X'][yy] & (0x80 >> xx)) {
        x = xx;
        y = yy;
        break;
      }
  bool seen_on = false, seen_off = false;
  const auto [bx, by] = px(0, 6, x, y);
  for (int i = 0; i < 60 && !(seen_on && seen_off); ++i) {
    Screenshot cell(display_, bx, by, 1, 1);
    ASSERT_TRUE(cell.ok());
    (cell.at(bx, by) == CGA_PALETTE[15] ? seen_on : seen_off) = true;
    std::this_thread::sleep_for(40ms);
  }
  EXPECT_TRUE(seen_on);
  EXPECT_TRUE(seen_off);

  if (posix::find_on_path("xte").empty()) return;  // the keys test says why
  // The program's own exit: the key q makes the probe call Process::exit(7).
  xte({"mousemove " + std::to_string(l.wx + l.ww / 2) + " " + std::to_string(l.wy + l.wh / 2), "key q"});
  EXPECT_EQ(lines_until("key 113").back(), "key 113");
  const int status = stop_probe();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
}

TEST_F(WindowTest, KeysArriveAsKeyCodesAndShiftBits) {
  if (posix::find_on_path("xte").empty()) GTEST_SKIP() << "xte (xautomation) is not installed";
  const Layout l = parse_ready(start_probe("keys"));
  xte({"mousemove " + std::to_string(l.wx + l.ww / 2) + " " + std::to_string(l.wy + l.wh / 2), "usleep 200000"});

  struct Step {
    std::vector<std::string> keys;
    std::vector<std::string> expected;
  };
  const std::vector<Step> steps = {
      {{"keydown Shift_R"}, {"shift 1"}},  // Right Shift: bit 0 and only that
      {{"keyup Shift_R"}, {"shift 0"}},
      {{"keydown Shift_L"}, {"shift 2"}},
      {{"keyup Shift_L"}, {"shift 0"}},
      {{"keydown Shift_R", "keydown Shift_L"}, {"shift 1", "shift 3"}},
      {{"keyup Shift_R", "keyup Shift_L"}, {"shift 2", "shift 0"}},
      // Each Ctrl key: the Ctrl bit and a bit of its own (0x100 left, 0x200 right).
      {{"keydown Control_L"}, {"shift 260"}},
      {{"keyup Control_L"}, {"shift 0"}},
      {{"keydown Control_R", "keydown Control_L", "keyup Control_R"}, {"shift 516", "shift 772", "shift 260"}},
      {{"keyup Control_L"}, {"shift 0"}},
      {{"keydown Alt_L", "key x", "keyup Alt_L"}, {"shift 8", "key 173", "shift 0"}},
      {{"keydown Control_L", "key Left", "key 2", "keyup Control_L"}, {"shift 260", "key 243", "key 128", "shift 0"}},
      {{"key F1", "key F10", "key Delete", "key Home", "key Prior"}, {"key 187", "key 196", "key 127", "key 199", "key 201"}},
      {{"keydown Shift_L", "key F1", "keyup Shift_L"}, {"shift 2", "key 212", "shift 0"}},
      {{"keydown Shift_L", "key Tab", "keyup Shift_L"}, {"shift 2", "key 143", "shift 0"}},
      {{"key Return", "key Escape", "key BackSpace", "key KP_Home"}, {"key 13", "key 27", "key 8", "key 199"}},
      {{"key a", "key 7", "key space", "key comma"}, {"key 97", "key 55", "key 32", "key 44"}},
      {{"keydown Shift_L", "key a", "keyup Shift_L"}, {"shift 2", "key 65", "shift 0"}},
      {{"keydown Control_L", "key Pause", "keyup Control_L"}, {"shift 260", "break", "shift 0"}},
  };
  for (const Step& step : steps) {
    xte(step.keys);
    std::vector<std::string> got;
    while (got.size() < step.expected.size()) {
      const std::string line = reader_->next();
      if (line.empty()) break;
      got.push_back(line);
    }
    EXPECT_EQ(got, step.expected) << step.keys.front();
  }

  // Closing the window leaves every menu and then the program, by keys.
  ASSERT_TRUE(test::ask_window_to_close(display_, "Kesmo"));
  EXPECT_EQ(reader_->next(), "key 129");
  EXPECT_EQ(reader_->next(), "key 173");

  // SIGINT from outside is a break and nothing else.
  kill(probe_, SIGINT);
  EXPECT_EQ(reader_->next(), "break");
  // SIGTERM asks it to leave every menu and then save and leave, by keys;
  // then any message on the way out is answered with Esc.
  kill(probe_, SIGTERM);
  EXPECT_EQ(reader_->next(), "key 129");
  EXPECT_EQ(reader_->next(), "key 173");
  EXPECT_EQ(reader_->next(), "key 27");
  stop_probe();
}

// Typed letters of a German or Nordic keyboard are characters (the
// typed-character bit 0x1000 and the code page 437 code), never the
// escape-all code 129, Shift+Tab 143 or Alt+E 146 that share their codes.
TEST_F(WindowTest, TypedLettersBeyondAsciiAreCharactersNotProgramKeys) {
  if (posix::find_on_path("xte").empty()) GTEST_SKIP() << "xte (xautomation) is not installed";
  ASSERT_TRUE(test::map_keysyms(display_, {"udiaeresis", "Aring", "AE", "Odiaeresis"}));
  const Layout l = parse_ready(start_probe("keys"));
  xte({"mousemove " + std::to_string(l.wx + l.ww / 2) + " " + std::to_string(l.wy + l.wh / 2), "usleep 200000",
       "key udiaeresis", "key Aring", "key AE", "key Odiaeresis"});
  std::vector<std::string> got;
  for (int i = 0; i < 4; ++i) got.push_back(reader_->next());
  EXPECT_EQ(got, (std::vector<std::string>{"key 4225", "key 4239", "key 4242", "key 4249"}));
  kill(probe_, SIGTERM);
  stop_probe();
}

TEST_F(WindowTest, AShellRunsInTheTerminalWhileTheWindowStays) {
  if (posix::find_on_path("xte").empty()) GTEST_SKIP() << "xte (xautomation) is not installed";
  // Without a terminal there is no shell to be had.
  parse_ready(start_probe("shell"));
  EXPECT_EQ(reader_->next(), "shell -1");
  stop_probe();

  const Layout l = parse_ready(start_probe("shell", true, true));
  std::this_thread::sleep_for(300ms);
  // Keys typed into the window meanwhile are not the program's; a close
  // request is kept for when the shell is done.
  xte({"mousemove " + std::to_string(l.wx + l.ww / 2) + " " + std::to_string(l.wy + l.wh / 2), "key a", "key F1"});
  EXPECT_TRUE(test::ask_window_to_close(display_, "Kesmo"));
  std::vector<std::string> got;
  for (std::string line; (line = reader_->next()) != "";) {
    if (line.back() == '\r') line.pop_back();
    got.push_back(line);
    if (line == "done") break;
  }
  // First, in the terminal, the text the window showed as the shell
  // started (the program's way back is written there), then the shell.
  const auto shell = std::find(got.begin(), got.end(), "shell 5");
  ASSERT_NE(shell, got.end());
  ASSERT_NE(shell, got.begin());
  EXPECT_EQ(got.front(), "Kesmo window");
  EXPECT_EQ(std::vector<std::string>(shell, got.end()), (std::vector<std::string>{"shell 5", "key 129", "key 173", "done"}));
  const int status = stop_probe();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(WindowTest, WaitEndsAtItsDeadlineAndSleepsMeanwhile) {
  const std::string line = start_probe("waits");
  int early = -1;
  double median = 0, max = 0, idle_wall = 0, idle_cpu = 0;
  long wakeups = -1;
  ASSERT_EQ(std::sscanf(line.c_str(),
                        "waits early=%d median_late_us=%lf max_late_us=%lf idle_wall_ms=%lf idle_cpu_ms=%lf "
                        "idle_wakeups=%ld",
                        &early, &median, &max, &idle_wall, &idle_cpu, &wakeups),
            6)
      << line;
  EXPECT_EQ(early, 0) << line;         // never before the deadline
  // One wait rounded up to SDL's milliseconds: typically 0.7 ms late, at
  // most 2 ms on a quiet machine (a sanitized run beside the others came to
  // 1.04 ms).
  EXPECT_LT(median, 2000) << line;
  EXPECT_GE(idle_wall, 1000) << line;  // a quiet second is a whole second
  EXPECT_LT(wakeups, 30) << line;      // and slept through, not polled
  stop_probe();
}


#ifdef KESMO_PROGRAM
// The whole program in the window, keyed with Right Shift through XTest.
class KeyingInTheWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    if (posix::find_on_path("xte").empty()) GTEST_SKIP() << "xte (xautomation) is not installed";
    char name[] = "/tmp/kesmo-keying-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    work_ = name;
  }
  void TearDown() override {
    if (kesmo_ > 0) {
      kill(kesmo_, SIGKILL);
      waitpid(kesmo_, nullptr, 0);
    }
    if (!work_.empty()) std::filesystem::remove_all(work_);
    WindowTest::TearDown();
  }

  // A program run in the work folder, its own files kept there too.
  pid_t start_in_work(const std::vector<std::string>& argv, bool with_display) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work_.c_str()) != 0) _exit(127);
      setenv("HOME", work_.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (work_ + "/config").c_str(), 1);
      setenv("XDG_DATA_HOME", (work_ + "/data").c_str(), 1);
      if (with_display) setenv("DISPLAY", display_.c_str(), 1);
      setenv("KESMO_DISPLAY", "window", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("KESMO_COM1", "/nonexistent/com1", 1);
      setenv("KESMO_COM2", "/nonexistent/com2", 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      execv(args[0], args.data());
      _exit(127);
    }
    return pid;
  }
  int run_in_work(const std::vector<std::string>& argv) { return posix::wait_child(start_in_work(argv, false)); }

  // Starts Kesmo and waits until its window shows, the pointer on it (the
  // keys go to the window under the pointer).
  void start_kesmo() {
    // Settings straight into Free keying, the first-time helps seen; every
    // start anew, as Alt+X saves the mode it leaves in.
    std::filesystem::remove(work_ + "/KESMO.CFG");
    std::filesystem::remove(work_ + "/KESMO.PRN");
    ASSERT_EQ(run_in_work({KESMO_SIM_PROGRAM, KESMO_KEYING_SETTINGS}), 0);
    ASSERT_TRUE(std::filesystem::exists(work_ + "/KESMO.CFG"));
    const int cx = 800, cy = 550;  // the window opens in the middle of the screen
    const std::uint32_t before = test::Screenshot(display_, cx, cy, 1, 1).at(cx, cy);
    kesmo_ = start_in_work({KESMO_PROGRAM}, true);
    ASSERT_GT(kesmo_, 0);
    bool shown = false;
    for (int i = 0; i < 200 && !shown; ++i) {
      std::this_thread::sleep_for(50ms);
      shown = test::Screenshot(display_, cx, cy, 1, 1).at(cx, cy) != before;
    }
    ASSERT_TRUE(shown) << "no window";
    std::this_thread::sleep_for(500ms);
    xte({"mousemove " + std::to_string(cx) + " " + std::to_string(cy), "usleep 200000"});
  }

  // xte commands keying `text` with Right Shift at `wpm`, standard timing
  // but for the word gap (in dits).
  static std::vector<std::string> keyed(const std::string& text, int wpm, int word_gap = 7) {
    static const char* const PATTERNS[] = {".-",   "-...", "-.-.", "-..", ".",   "..-.", "--.", "....", "..",
                                           ".---", "-.-",  ".-..", "--",  "-.",  "---",  ".--.", "--.-", ".-.",
                                           "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
    const int dit_us = 1'200'000 / wpm;
    std::vector<std::string> out;
    for (char c : text) {
      if (c == ' ') {
        out.push_back("usleep " + std::to_string(dit_us * (word_gap - 3)));
        continue;
      }
      const std::string pattern = PATTERNS[c - 'A'];
      for (std::size_t i = 0; i < pattern.size(); ++i) {
        out.push_back("keydown Shift_R");
        out.push_back("usleep " + std::to_string(dit_us * (pattern[i] == '.' ? 1 : 3)));
        out.push_back("keyup Shift_R");
        out.push_back("usleep " + std::to_string(dit_us * (i + 1 < pattern.size() ? 1 : 3)));
      }
    }
    return out;
  }

  // Keys `commands` (made by keyed() at `wpm`) through xte; true when the X
  // server saw each edge of Right Shift within a quarter dit of its place.
  // A busy machine can hold xte back in mid-word: what it then keys is not
  // what the test means, and judging it would tell nothing about Kesmo.
  bool keyed_on_time(const std::vector<std::string>& commands, int wpm) {
    test::KeyWatch watch(display_, "Shift_R");
    xte(commands);
    if (!watch.ok()) return true;  // no XInput 2: take the keying as meant
    const std::vector<unsigned long> seen = watch.edges();
    std::vector<long> planned_us;
    long at = 0;
    for (const std::string& c : commands) {
      if (c.rfind("usleep ", 0) == 0) at += std::stol(c.substr(7));
      if (c == "keydown Shift_R" || c == "keyup Shift_R") planned_us.push_back(at);
    }
    if (seen.size() != planned_us.size()) return false;
    const long tolerance_ms = 1200 / wpm / 4 + 1;  // and the server's 1 ms steps
    for (std::size_t i = 1; i < seen.size(); ++i) {
      const long took = static_cast<long>(seen[i] - seen[i - 1]);
      if (std::labs(took - (planned_us[i] - planned_us[i - 1]) / 1000) > tolerance_ms) return false;
    }
    return true;
  }

  // Utilities, Print, Device selection: File, and Print the screen: the
  // screen's text rows as KESMO.PRN has them.
  std::vector<std::string> printed_screen() {
    xte({"key Escape", "usleep 300000", "str upd", "usleep 300000", "key f", "usleep 300000", "key p"});
    const std::string file = work_ + "/KESMO.PRN";
    for (int i = 0; i < 100 && !std::filesystem::exists(file); ++i) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(300ms);
    std::ifstream in(file);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }

  // The first printed row that starts with a character (the practice text's
  // first row), blanks at its end left off.
  static std::string first_text_row(const std::vector<std::string>& rows) {
    bool past_title = false;
    for (std::string row : rows) {
      if (row.find("Kesmo Morse code trainer") != std::string::npos) {
        past_title = true;
        continue;
      }
      if (!past_title) continue;
      while (!row.empty() && (row.back() == ' ' || row.back() == '\r')) row.pop_back();
      return row;
    }
    return "(no screen printed)";
  }

  void quit() {
    xte({"keydown Alt_L", "key x", "keyup Alt_L"});
    EXPECT_EQ(posix::wait_child(kesmo_), 0);
    kesmo_ = -1;
  }

  std::string work_;
  pid_t kesmo_ = -1;
};

// Right Shift+A types a capital A: that press of the keying key is no dit.
TEST_F(KeyingInTheWindow, RightShiftToTypeACapitalIsNoKeying) {
  start_kesmo();
  xte({"keydown Alt_L", "key w", "keyup Alt_L", "usleep 500000"});  // an empty screen
  xte({"keydown Shift_R", "usleep 150000", "key a", "usleep 150000", "keyup Shift_R", "usleep 1500000"});
  EXPECT_EQ(first_text_row(printed_screen()), "A");
  quit();
}

// In Keying test, XCQ keyed over cq cq: X buzzes, and C and Q keyed during
// and after the buzz are accepted: each is written over the letter it
// matches, and the cursor moves on.
// Keying that xte could not make on time is tried again (up to three times).
TEST_F(KeyingInTheWindow, LettersKeyedAfterAWrongOneCount) {
  for (int wpm : {12, 20}) {
    SCOPED_TRACE(testing::Message() << wpm << " wpm");
    bool judged = false;
    for (int attempt = 0; attempt < 3 && !judged; ++attempt) {
      start_kesmo();
      xte({"keydown Alt_L", "key w", "keyup Alt_L", "usleep 500000", "str cq cq", "usleep 2000000", "key Prior",
           "key Prior", "usleep 300000", "key Escape", "usleep 300000", "str mk", "usleep 800000"});
      judged = keyed_on_time(keyed("XCQ", wpm), wpm);
      xte({"usleep 1000000"});
      if (judged) {
        EXPECT_EQ(first_text_row(printed_screen()), "CQ cq");
      }
      quit();
    }
    if (!judged) GTEST_SKIP() << "xte's keying never reached the X server on time: the machine is too busy";
  }
}
// The first word keyed after the start is read right, and so are word gaps
// of only 5 dits.
TEST_F(KeyingInTheWindow, TheFirstWordAndShortWordGapsReadRight) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    start_kesmo();
    xte({"keydown Alt_L", "key w", "keyup Alt_L", "usleep 500000"});  // an empty screen
    const bool judged = keyed_on_time(keyed("PARIS CQ DE KESMO", 15, 5), 15);
    xte({"usleep 1500000"});
    if (judged) {
      EXPECT_EQ(first_text_row(printed_screen()), "PARIS CQ DE KESMO");
    }
    quit();
    if (judged) return;
  }
  GTEST_SKIP() << "xte's keying never reached the X server on time: the machine is too busy";
}
#endif

}  // namespace
}  // namespace kesmo::sdl
