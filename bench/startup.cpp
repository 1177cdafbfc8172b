// Start-up benchmark: the time from starting the program to its first
// screen, in the terminal or in the window.
//
// terminal: the program runs on a pseudo-terminal of 80x25 that this
//   program reads. The first screen is the first burst of output of at least
//   MIN_SCREEN_BYTES (a refresh of the whole screen goes out in one burst; a
//   burst ends after QUIET_MS without output); it counts as shown at the
//   read that ended the burst.
// window: the program runs on the X display of DISPLAY (Xvfb). Every window
//   it creates is watched with the DAMAGE extension; the first screen is
//   shown when a damage report arrives and the window's pixels are no longer
//   all of one colour (a window cleared to its background is not a screen).
//
// Usage: bench_startup terminal|window RUNS PROGRAM [ARGS...]
// Prints each run in ms, then one line "median MS max MS". One unmeasured
// start comes first, so that the files are in the page cache.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MIN_SCREEN_BYTES = 2000;
constexpr int QUIET_MS = 30;
constexpr double GIVE_UP_MS = 10'000;

double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void exec_program(char** argv) {
  execvp(argv[0], argv);
  std::fprintf(stderr, "bench_startup: cannot run %s: %s\n", argv[0], std::strerror(errno));
  _exit(127);
}

void stop(pid_t pid, int drain_fd) {
  kill(pid, SIGTERM);
  const double until = now_ms() + 3000;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    if (now_ms() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    if (drain_fd >= 0) {  // a program writing to a full pty would never see the signal
      char buffer[4096];
      pollfd p{drain_fd, POLLIN, 0};
      if (poll(&p, 1, 10) > 0 && read(drain_fd, buffer, sizeof buffer) <= 0) drain_fd = -1;
    } else {
      usleep(10'000);
    }
  }
}

std::optional<double> terminal_run(char** argv) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const double start = now_ms();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("KESMO_DISPLAY", "terminal", 1);
    setenv("TERM", "xterm-256color", 1);
    exec_program(argv);
  }
  std::size_t bytes = 0;
  double last_read = 0;
  std::optional<double> shown;
  while (!shown) {
    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, QUIET_MS);
    const double t = now_ms();
    if (ready > 0) {
      char buffer[65536];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // the program ended
      bytes += static_cast<std::size_t>(n);
      last_read = t;
    } else if (bytes >= MIN_SCREEN_BYTES && t - last_read >= QUIET_MS) {
      shown = last_read - start;
    }
    if (t - start > GIVE_UP_MS) break;
  }
  stop(pid, master);
  close(master);
  return shown;
}

bool x_error = false;
int ignore_x_errors(Display*, XErrorEvent*) {
  x_error = true;  // a window that went away before we looked at it
  return 0;
}

// Whether more than one pixel in 200 differs from the top-left one.
bool shows_something(Display* display, Window window) {
  XWindowAttributes attributes{};
  x_error = false;
  if (!XGetWindowAttributes(display, window, &attributes) || x_error || attributes.map_state != IsViewable)
    return false;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  long differing = 0;
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x)
      if (XGetPixel(image, x, y) != first) ++differing;
  XDestroyImage(image);
  return differing * 200 > static_cast<long>(attributes.width) * attributes.height;
}

std::optional<double> window_run(Display* display, int damage_event, char** argv) {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, True);
  const double start = now_ms();
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    setenv("KESMO_DISPLAY", "window", 1);
    exec_program(argv);
  }
  std::vector<Damage> damages;
  std::optional<double> shown;
  const int fd = ConnectionNumber(display);
  while (!shown && now_ms() - start < GIVE_UP_MS) {
    if (!XPending(display)) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 50);
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;  // ended without a screen
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    const double t = now_ms();
    if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
      damages.push_back(XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty));
    } else if (event.type == MapNotify && shows_something(display, event.xmap.window)) {
      shown = t - start;
    } else if (event.type == damage_event + XDamageNotify) {
      const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
      XDamageSubtract(display, notify.damage, None, None);
      if (shows_something(display, notify.drawable)) shown = t - start;
    }
  }
  for (Damage d : damages) XDamageDestroy(display, d);
  XSelectInput(display, root, NoEventMask);
  XSync(display, True);
  stop(pid, -1);
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "terminal") != 0 && std::strcmp(argv[1], "window") != 0)) {
    std::fprintf(stderr, "usage: bench_startup terminal|window RUNS PROGRAM [ARGS...]\n");
    return 2;
  }
  const bool window = std::strcmp(argv[1], "window") == 0;
  const int runs = std::atoi(argv[2]);
  if (runs < 1 || runs > 1000) {
    std::fprintf(stderr, "bench_startup: RUNS from 1 to 1000\n");
    return 2;
  }
  char** program = argv + 3;
  signal(SIGPIPE, SIG_IGN);

  Display* display = nullptr;
  int damage_event = 0, damage_error = 0;
  if (window) {
    display = XOpenDisplay(nullptr);
    if (!display) {
      std::fprintf(stderr, "bench_startup: cannot open the display %s\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(none)");
      return 1;
    }
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
      std::fprintf(stderr, "bench_startup: the X server has no DAMAGE extension\n");
      return 1;
    }
    XSetErrorHandler(ignore_x_errors);
  }
  auto run = [&] { return window ? window_run(display, damage_event, program) : terminal_run(program); };

  std::vector<double> times;
  run();  // warm-up
  for (int i = 0; i < runs; ++i) {
    const auto t = run();
    if (!t) {
      std::fprintf(stderr, "bench_startup: run %d showed no screen within %.0f s\n", i + 1, GIVE_UP_MS / 1000);
      return 1;
    }
    std::printf("%.1f\n", *t);
    times.push_back(*t);
  }
  std::sort(times.begin(), times.end());
  std::printf("median %.1f max %.1f\n", times[times.size() / 2], times.back());
  if (display) XCloseDisplay(display);
  return 0;
}
