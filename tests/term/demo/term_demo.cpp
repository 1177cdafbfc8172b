// A small program on the terminal machine, for the end-to-end tests of the
// terminal back end: it draws a known screen, shows every key it gets and
// ends on Alt+X with exit code 0.
//
// KESMO_DEMO_LOG names a file that gets the process id, then one line per
// key code, "break" per break and "shell STATUS" per shell run (F9, which
// writes the terminal settings the shell got beside the log). F8 writes to
// the console as before the screen runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/term/terminal_machine.h"

namespace {

using namespace kesmo;

std::uint16_t screen[2048];
std::FILE* log_file = nullptr;

void put(int column, int row, std::string_view text, std::uint8_t attribute) {
  for (unsigned char c : text) screen[row * 80 + column++] = static_cast<std::uint16_t>(attribute << 8 | c);
}

void note(const std::string& line) {
  if (!log_file) return;
  std::fprintf(log_file, "%s\n", line.c_str());
  std::fflush(log_file);
}

void draw_test_card() {
  for (auto& cell : screen) cell = 0x1720;  // grey on blue
  put(0, 0, " Kesmo terminal check ", 0x70);
  // A double box with a single box inside, in code page 437.
  put(2, 2, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB", 0x1F);
  put(2, 3, "\xBA \xDA\xC4\xC4\xC4\xC4\xBF \xBA", 0x1F);
  put(2, 4, "\xBA \xC0\xC4\xC4\xC4\xC4\xD9 \xBA", 0x1F);
  put(2, 5, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC", 0x1F);
  put(20, 3, "Accents: \x82\x81\x84 \x9C \xE0\xE1 \xB0\xB1\xB2\xDB", 0x1E);
  // The sixteen background colours (bit 7 as a bright background).
  for (int c = 0; c < 16; ++c) put(20 + 3 * c, 5, " " + std::string(1, static_cast<char>('0' + c % 10)) + " ", static_cast<std::uint8_t>(c << 4 | (c == 15 ? 0 : 15)));
  put(0, 24, " Alt+X leaves ", 0x30);
}

void show_key(std::uint16_t code, int breaks) {
  static std::string history;
  history = std::to_string(code) + " " + history;
  if (history.size() > 60) history.resize(60);
  char line[81];
  std::snprintf(line, sizeof line, "key %-5u breaks %-3d shift %-3u", code, breaks,
                platform::keyboard().shift_state());
  put(2, 20, std::string(76, ' '), 0x17);
  put(2, 20, line, 0x17);
  put(2, 21, std::string(76, ' '), 0x17);
  put(2, 21, history, 0x17);
}

void refresh() {
  auto& d = platform::display();
  d.write_cells(0, screen);
  d.flush();
}

}  // namespace

int main() {
  if (!start_terminal_machine()) {
    std::fprintf(stderr, "term_demo: no terminal to run on\n");
    return 2;
  }
  if (const char* name = std::getenv("KESMO_DEMO_LOG")) log_file = std::fopen(name, "w");
  note("pid " + std::to_string(getpid()));
  auto& display = platform::display();
  auto& keyboard = platform::keyboard();
  display.set_blink(false);
  display.set_border(0, 4);
  display.set_cursor_position(10, 22);
  display.set_cursor_shape(platform::CURSOR_UNDERLINE);
  draw_test_card();
  put(2, 20, "ready", 0x17);
  refresh();
  note("ready");
  int breaks = 0;
  bool block = false;
  for (;;) {
    platform::clock().wait(platform::WAIT_FOREVER);
    if (keyboard.take_break()) {
      ++breaks;
      note("break");
      show_key(0, breaks);
    }
    while (std::uint16_t code = keyboard.read_key()) {
      note(std::to_string(code));
      show_key(code, breaks);
      if (code == 210) {  // Ins: the other cursor shape
        block = !block;
        display.set_cursor_shape(block ? platform::CURSOR_BLOCK : platform::CURSOR_UNDERLINE);
      }
      if (code == 195) {  // F9: a shell that notes the terminal settings it got
        const int status = platform::shell().run("/bin/sh", "stty -g > \"$KESMO_DEMO_LOG.shell\"");
        note("shell " + std::to_string(status));
      }
      if (code == 194) platform::process().console_write("console text\r\n");  // F8
      if (code == 173) {
        note("exit");
        platform::process().exit(0);
      }
    }
    refresh();
  }
}
