// A small program for the window tests: starts the window machine, shows a
// known screen and reports what the program would see.
//
//   kesmo_window_probe keys    "ready ..." then one line per change: "key N",
//                              "shift N", "break"; the key q ends it (exit 7)
//   kesmo_window_probe waits   measures Clock::wait against its deadlines and
//                              the CPU an idle wait costs, then exits
//   kesmo_window_probe shell   "ready ...", then runs a shell that sleeps a
//                              second, then "shell N" and the keys queued
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/monotonic.h"
#include "platform/platform.h"
#include "platform/sdl/window_machine.h"

extern "C" const char* __lsan_default_suppressions() {
  // System libraries keep a few allocations until the process ends.
  return "leak:libSDL2\nleak:libX11\nleak:libxcb\nleak:libdbus\nleak:libGLX\nleak:libLLVM\nleak:dri\n";
}

namespace {

using namespace kesmo;

void put(int column, int row, const char* text, std::uint8_t attr) {
  std::vector<std::uint16_t> cells;
  for (const char* p = text; *p; ++p) cells.push_back(static_cast<std::uint16_t>(attr << 8 | static_cast<std::uint8_t>(*p)));
  platform::display().write_cells(static_cast<std::uint16_t>(row * 80 + column), cells);
}

void draw_screen() {
  auto& d = platform::display();
  put(0, 0, "Kesmo window", 0x1E);
  put(0, 2, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB", 0x07);
  put(0, 3, "\xBA          \xBA", 0x07);
  put(0, 4, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC", 0x07);
  put(0, 6, "X", 0x8F);
  for (int i = 0; i < 8; ++i) {
    const std::uint16_t background[] = {static_cast<std::uint16_t>((i << 4) << 8 | ' ')};
    d.write_cells(static_cast<std::uint16_t>(8 * 80 + i), background);
  }
  for (int i = 0; i < 16; ++i) {
    const std::uint16_t block[] = {static_cast<std::uint16_t>(i << 8 | 219)};
    d.write_cells(static_cast<std::uint16_t>(9 * 80 + i), block);
  }
  d.set_cursor_shape(platform::CURSOR_HIDDEN);
  d.set_blink(true);
  // Stamped as far ahead as the wrapping clock can say: still shown at once.
  d.set_border(platform::monotonic_fine_time() + 0x7FFFFFFFu, 1);
  d.flush();
}

// The main thread's own figures (the audio thread has its own rhythm).
rusage main_thread() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u;
}
double cpu_ms(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

int measure_waits() {
  // A hidden cursor and no blinking text: nothing wakes the wait but its deadline.
  const std::uint16_t plain[] = {0x0720};
  platform::display().write_cells(6 * 80, plain);
  platform::display().flush();
  std::vector<double> late_us;
  int early = 0;
  for (int i = 0; i < 60; ++i) {
    const std::uint32_t units = 1193u * static_cast<std::uint32_t>(1 + i % 9) + 517u * static_cast<std::uint32_t>(i % 4);
    const std::uint64_t start = platform::monotonic_ns();
    platform::clock().wait(units);
    const double took = static_cast<double>(platform::monotonic_ns() - start);
    const double wanted = static_cast<double>(units) * 1e9 / FINE_UNITS_PER_SECOND;
    if (took < wanted - 1000) ++early;  // the clock's own rounding aside
    late_us.push_back((took - wanted) / 1e3);
  }
  std::sort(late_us.begin(), late_us.end());
  // One second of nothing: a blocking wait sleeps through it in a few
  // stretches; a polling loop would wake a thousand times.
  const rusage before = main_thread();
  const std::uint64_t start = platform::monotonic_ns();
  platform::clock().wait(FINE_UNITS_PER_SECOND);
  const double idle_wall = static_cast<double>(platform::monotonic_ns() - start) / 1e6;
  const rusage after = main_thread();
  std::printf("waits early=%d median_late_us=%.1f max_late_us=%.1f idle_wall_ms=%.1f idle_cpu_ms=%.2f idle_wakeups=%ld\n",
              early, late_us[late_us.size() / 2], late_us.back(), idle_wall, cpu_ms(after) - cpu_ms(before),
              (after.ru_nvcsw + after.ru_nivcsw) - (before.ru_nvcsw + before.ru_nivcsw));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const char* mode = argc > 1 ? argv[1] : "keys";
  if (!start_window_machine()) {
    std::printf("nowindow\n");
    return 2;
  }
  draw_screen();
  if (std::strcmp(mode, "waits") == 0) return measure_waits();

  sdl::WindowLayout l;
  sdl::window_layout(l);
  std::printf("ready %d %d %d %d %d %d %d\n", l.window_x, l.window_y, l.window_width, l.window_height, l.text_x,
              l.text_y, l.scale);
  if (std::strcmp(mode, "shell") == 0) {
    const int status = platform::shell().run("/bin/sh", "sleep 1; exit 5");
    std::printf("shell %d\n", status);
    while (const std::uint16_t key = platform::keyboard().read_key()) std::printf("key %u\n", key);
    std::printf("done\n");
    return 0;
  }
  std::uint16_t shift = platform::keyboard().shift_state();
  for (;;) {
    platform::clock().wait(platform::WAIT_FOREVER);
    if (platform::keyboard().shift_state() != shift) {
      shift = platform::keyboard().shift_state();
      std::printf("shift %u\n", shift);
    }
    while (const std::uint16_t key = platform::keyboard().read_key()) {
      std::printf("key %u\n", key);
      if (key == 'q') platform::process().exit(7);
    }
    if (platform::keyboard().take_break()) std::printf("break\n");
  }
}
