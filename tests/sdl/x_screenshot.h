// What the window tests ask of the X server directly (Xlib stays in its own
// file: its macros clash with GoogleTest's names).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kesmo::test {

class Screenshot {
 public:
  Screenshot(const std::string& display, int x, int y, int width, int height);
  bool ok() const { return !pixels_.empty(); }
  // 0xFFRRGGBB at screen coordinates inside the region.
  std::uint32_t at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y - y_) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x - x_)];
  }

 private:
  int x_, y_, width_;
  std::vector<std::uint32_t> pixels_;
};

// Asks the top-level window titled `title` to close, as a window manager's
// close button does (WM_DELETE_WINDOW). False when there is no such window.
bool ask_window_to_close(const std::string& display, const std::string& title);

// Puts each named keysym ("udiaeresis") that the keyboard map lacks on a
// keycode of its own, so that xte can press it, as a keyboard with that
// key would. False when the display could not be opened or no keycode was
// free.
bool map_keysyms(const std::string& display, const std::vector<std::string>& names);

// The width and height of the first icon in _NET_WM_ICON of the top-level
// window titled `title`, where the desktop shows it; 0, 0 without one.
std::pair<int, int> window_icon_size(const std::string& display, const std::string& title);

}  // namespace kesmo::test
