/*
 * Each function here opens a connection of its own, does one job against the X server and closes
 * it again, so no state passes between them. A failed open gives an empty screenshot, false or a
 * size of 0, 0. Both title searches walk the direct children of the root window and compare names
 * exactly.
 */
#include "sdl/x_screenshot.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kesmo::test {

Screenshot::Screenshot(const std::string& display, int x, int y, int width, int height) : x_(x), y_(y), width_(width) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return;
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  // Without an image pixels_ stays empty, which is what ok() tests.
  if (image) {
    // Rows lie one after another, as at() expects: in a region 10 wide from (100, 50), screen
    // point (103, 52) is index 2 * 10 + 3 = 23.
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        pixels_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)] =
            0xFF000000u | static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF);
    XDestroyImage(image);
  }
  XCloseDisplay(d);
}

bool ask_window_to_close(const std::string& display, const std::string& title) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  bool sent = false;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !sent; ++i) {
      char* name = nullptr;
      if (!XFetchName(d, children[i], &name) || !name) continue;
      if (title == name) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = children[i];
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server sends the event to the client that created the
        // window.
        sent = XSendEvent(d, children[i], False, NoEventMask, &e) != 0;
      }
      XFree(name);
    }
    if (children) XFree(children);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return sent;
}

bool map_keysyms(const std::string& display, const std::vector<std::string>& names) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  int low = 0, high = 0;
  XDisplayKeycodes(d, &low, &high);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &per);
  // A null map makes ok false, which keeps the search below from reading it.
  bool ok = map != nullptr;
  // Carries on downwards from name to name, so no keycode is handed out twice.
  int next = high;
  for (const std::string& name : names) {
    const KeySym sym = XStringToKeysym(name.c_str());
    if (sym == NoSymbol) {
      ok = false;
      continue;
    }
    if (XKeysymToKeycode(d, sym) != 0) continue;
    // A keycode without symbols, from the top.
    while (ok && next >= low) {
      bool empty = true;
      // Each keycode owns per entries in the map: with low 8 and per 7, keycode 10 starts at entry
      // 14. One symbol among them rules the keycode out.
      for (int i = 0; i < per; ++i) empty = empty && map[(next - low) * per + i] == NoSymbol;
      if (empty) break;
      --next;
    }
    if (!ok || next < low) {
      ok = false;
      break;
    }
    // The same symbol in both columns, so Shift makes no difference to what the key gives.
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(d, next, 2, syms, 1);
    map[(next - low) * per] = sym;
    --next;
  }
  if (map) XFree(map);
  XSync(d, False);
  XCloseDisplay(d);
  return ok;
}

std::pair<int, int> window_icon_size(const std::string& display, const std::string& title) {
  std::pair<int, int> size{0, 0};
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return size;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    // A window with the right title but no usable icon leaves the width 0, so the search goes on
    // to the next one.
    for (unsigned i = 0; i < count && size.first == 0; ++i) {
      char* name = nullptr;
      if (!XFetchName(d, children[i], &name) || !name) continue;
      if (title == name) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], XInternAtom(d, "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL,
                               &type, &format, &items, &after, &data) == Success &&
            data && format == 32 && items == 2) {
          // Xlib hands out format 32 items as longs, even where a long has 64 bits.
          const long* words = reinterpret_cast<const long*>(data);
          size = {static_cast<int>(words[0]), static_cast<int>(words[1])};
        }
        // Outside the check above, since a reply that fails it can still carry a buffer.
        if (data) XFree(data);
      }
      XFree(name);
    }
    if (children) XFree(children);
  }
  XCloseDisplay(d);
  return size;
}

}  // namespace kesmo::test
