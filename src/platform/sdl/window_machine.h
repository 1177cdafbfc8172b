// The window machine: Kesmo on a Linux desktop, through SDL2.
//
// An 80x25 colour text screen in a window (GNU Unifont glyphs, the CGA
// palette, the border colour around the text), the keyboard with its
// shift-state word, the speaker on SDL audio, COM1/COM2 on serial devices,
// PRN on the print spooler, the user's shell.
#pragma once

#include <string>

namespace kesmo {

// Starts SDL video and audio, builds the window machine and installs it
// (every device of platform.h; the cassette is absent). Answers false, with
// nothing installed, when no window can be had: no DISPLAY or
// WAYLAND_DISPLAY (unless SDL_VIDEODRIVER names a driver), no font, or
// SDL video does not start. A missing sound device only makes it silent.
bool start_window_machine();

// Why the last start_window_machine() found no window ("" after a start).
std::string window_start_error();

namespace sdl {

// Where the text area lies on the screen, for tests: the window's position
// and size, and the text area's top-left corner inside it and its scale
// (window pixels per text pixel).
struct WindowLayout {
  int window_x = 0, window_y = 0, window_width = 0, window_height = 0;
  int text_x = 0, text_y = 0, scale = 1;
};
bool window_layout(WindowLayout& layout);

}  // namespace sdl
}  // namespace kesmo
