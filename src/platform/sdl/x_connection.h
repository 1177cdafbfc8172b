// The window's X connection: what happens when it breaks.
#pragma once

namespace kesmo::sdl {

// Xlib ends the process when its connection to the server breaks. From now
// on `lost` runs first (once; it should not return, and a second break on
// the way out ends the process at once). Does nothing where the window is
// not on X.
void watch_x_connection(void (*lost)());

}  // namespace kesmo::sdl
