// The window's icon: the same picture as the desktop entry's
// (data/desktop/kesmo.svg), the text screen in its border keying K.
#pragma once

#include <SDL.h>

namespace kesmo::sdl {

inline constexpr int WINDOW_ICON_SIZE = 32;

// A new surface the caller frees; null when SDL has no memory for it.
SDL_Surface* make_window_icon();

}  // namespace kesmo::sdl
