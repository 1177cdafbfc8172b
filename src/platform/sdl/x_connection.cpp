/*
 * Installs a handler for Xlib's fatal I/O error, so that a callback runs once before the process
 * ends. SDL video must already be up: unless its current driver is x11, nothing is hooked.
 */
#include "platform/sdl/x_connection.h"

#include <cstdlib>

#if KESMO_HAVE_X11
#include <SDL.h>
#include <X11/Xlib.h>
#endif

namespace kesmo::sdl {
namespace {

void (*on_lost)() = nullptr;

#if KESMO_HAVE_X11
int connection_broke(Display*) {
  static bool once = false;
  if (once || !on_lost) std::_Exit(1);
  once = true;
  on_lost();
  return 0;  // Xlib ends the process itself then
}
#endif

}  // namespace

void watch_x_connection(void (*lost)()) {
#if KESMO_HAVE_X11
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || SDL_strcmp(driver, "x11") != 0) return;
  on_lost = lost;
  XSetIOErrorHandler(connection_broke);
#else
  (void)lost;
#endif
}

}  // namespace kesmo::sdl
