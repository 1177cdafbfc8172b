/*
 * Records when the X server saw one key go down and up, over its own connection to the display.
 * The constructor asks XInput 2 for raw key events on the root window, and edges() later drains
 * those that have queued up and keeps the times of the watched key. A null display is the one mark
 * of failure: ok() reports it, and edges() and the destructor test it.
 */
#include "sdl/x_key_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace kesmo::test {

struct KeyWatch::X {
  Display* display = nullptr;
  int opcode = 0;
  int keycode = 0;
  int device = -1;  // the first keyboard that reports the key: each edge once
};

KeyWatch::KeyWatch(const std::string& display, const std::string& keysym) : x_(std::make_unique<X>()) {
  x_->display = XOpenDisplay(display.c_str());
  if (!x_->display) return;
  int event = 0, error = 0, major = 2, minor = 0;
  const KeySym sym = XStringToKeysym(keysym.c_str());
  if (!XQueryExtension(x_->display, "XInputExtension", &x_->opcode, &event, &error) ||
      XIQueryVersion(x_->display, &major, &minor) != Success || sym == NoSymbol) {
    XCloseDisplay(x_->display);
    x_->display = nullptr;
    return;
  }
  x_->keycode = XKeysymToKeycode(x_->display, sym);
  // Raw events come to the root window whichever window has the focus.
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(x_->display, DefaultRootWindow(x_->display), &mask, 1);
  // Waits until the server has handled the selection, so a key pressed after the constructor
  // returns is reported.
  XSync(x_->display, False);
}

KeyWatch::~KeyWatch() {
  if (x_->display) XCloseDisplay(x_->display);
}

bool KeyWatch::ok() const { return x_->display != nullptr; }

std::vector<unsigned long> KeyWatch::edges() {
  std::vector<unsigned long> out;
  if (!x_->display) return out;
  // The round trip brings in events the server has already sent, so XPending counts them.
  XSync(x_->display, False);
  while (XPending(x_->display) > 0) {
    XEvent e;
    XNextEvent(x_->display, &e);
    XGenericEventCookie& cookie = e.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != x_->opcode || !XGetEventData(x_->display, &cookie))
      continue;
    const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
    if (raw->detail == x_->keycode) {
      // The choice outlasts this call, so later calls follow the same device.
      if (x_->device < 0) x_->device = raw->deviceid;
      if (raw->deviceid == x_->device) out.push_back(raw->time);
    }
    XFreeEventData(x_->display, &cookie);
  }
  return out;
}

}  // namespace kesmo::test
