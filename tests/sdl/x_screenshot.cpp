#include "sdl/x_screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kesmo::test {

Screenshot::Screenshot(const std::string& display, int x, int y, int width, int height) : x_(x), y_(y), width_(width) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return;
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image) {
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        pixels_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)] =
            0xFF000000u | static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF);
    XDestroyImage(image);
  }
  XCloseDisplay(d);
}

}  // namespace kesmo::test
