/*
 * Keeps the one set of hooks the menus call, null until set, and turns level counts into MenuClose
 * values.
 */
#include "menus/menu_host.h"

namespace kesmo {
namespace {

MenuHost host;

}  // namespace

// Counts from 2 to 9 close nothing, just like 0.
MenuClose menu_close_from_levels(int levels) {
  if (levels <= -2) return MenuClose::leave;
  if (levels >= 10) return MenuClose::all;
  switch (levels) {
    case -1: return MenuClose::stay_after_popup;
    case 1: return MenuClose::one;
    default: return MenuClose::stay;
  }
}

void set_menu_host(const MenuHost& h) { host = h; }
const MenuHost& menu_host() { return host; }

}  // namespace kesmo
