// A grab of an X screen region (Xlib stays in its own file: its macros
// clash with GoogleTest's names).
#pragma once

#include <cstdint>
#include <string>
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

}  // namespace kesmo::test
