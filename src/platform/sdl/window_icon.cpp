#include "platform/sdl/window_icon.h"

namespace kesmo::sdl {
namespace {

struct Part {
  SDL_Rect rect;  // in the 64x64 units of the SVG
  Uint32 rgb;
};

// The SVG's rectangles, drawn square-cornered: at 32x32 the rounding is
// less than a pixel.
constexpr Part PARTS[] = {
    {{2, 6, 60, 48}, 0x00AAAA},  {{7, 11, 50, 38}, 0x0000AA}, {{7, 11, 50, 5}, 0xAAAAAA},
    {{12, 25, 14, 6}, 0xFFFF55}, {{29, 25, 6, 6}, 0xFFFF55},  {{38, 25, 14, 6}, 0xFFFF55},
    {{12, 37, 30, 3}, 0xFFFFFF}, {{44, 36, 3, 5}, 0xFFFFFF},  {{20, 54, 24, 4}, 0x555555},
    {{14, 58, 36, 3}, 0x555555},
};

}  // namespace

SDL_Surface* make_window_icon() {
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormat(0, WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return nullptr;
  SDL_FillRect(icon, nullptr, 0x00000000);  // transparent
  for (const Part& part : PARTS) {
    const SDL_Rect r{part.rect.x / 2, part.rect.y / 2, (part.rect.w + 1) / 2, (part.rect.h + 1) / 2};
    SDL_FillRect(icon, &r, 0xFF000000u | part.rgb);
  }
  return icon;
}

}  // namespace kesmo::sdl
