// What the menus need of the program around them. The menu system only
// walks the tree; the shell fills this in at start-up with what the items
// do, which of them is the current choice, and where help comes from.
#pragma once

namespace kesmo {

// How many menu levels a command closes afterwards.
enum class MenuClose : int {
  leave = -2,             // leave the menu system at once
  stay_after_popup = -1,  // stay after " Please press ESC to continue! "
  stay = 0,               // stay in the menu the choice was made in
  one = 1,                // close that menu
  all = 10,               // close every menu
};

// A level count as the print, DOS and look-and-feel commands answer it.
MenuClose menu_close_from_levels(int levels);

struct MenuHost {
  // Performs the OptionCommand (the hot letters of a chosen path).
  MenuClose (*execute)(const char* command) = nullptr;
  // The letter of the current choice in the menu at this path, or 0.
  int (*query)(const char* path) = nullptr;
  // The help of a topic named by path letters; answers the key it ended on.
  int (*help)(const char* topic) = nullptr;
  // After every command: which items can be chosen now.
  void (*after_command)() = nullptr;
  // The keys the program queued are used up: from here on they are typed.
  void (*keys_typed)() = nullptr;
};

// The host the menus call; one that leaves a hook null does nothing there.
void set_menu_host(const MenuHost& host);
const MenuHost& menu_host();

}  // namespace kesmo
