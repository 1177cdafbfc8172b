// The menu records and the program's one static menu tree.
//
// The tree is plain data: texts, hot letters and submenu pointers; the
// items of commands get their texts from the command table. Sizes,
// kinds and the selected item are worked out when the menu system starts
// (`prepare_menu`), and the hot letters change sign at run time to mark an
// item unavailable.
#pragma once

#include <cstdint>
#include <string_view>

namespace kesmo {

inline constexpr std::uint16_t MENU_MAGIC = 0xBA57;

// MenuRecord::flags
inline constexpr std::uint16_t MENU_REPAINT = 1;  // the selection changed
inline constexpr std::uint16_t MENU_REOPEN = 2;   // close and draw again

// MenuRecord::kind
inline constexpr std::int16_t MENU_COMMANDS = 0;
inline constexpr std::int16_t MENU_CHOICES = 1;
inline constexpr std::int16_t MENU_THIRD_SCHEME = 2;

struct MenuRecord {
  std::uint16_t magic = MENU_MAGIC;
  std::uint16_t flags = 0;
  std::int16_t kind = -1;     // -1: work out
  std::int16_t width = -1;    // -1: work out; columns including the border
  std::int16_t height = -1;   // -1: work out; 0: the horizontal bar
  std::int16_t current = -1;  // -1: the first selectable item
  std::int16_t count = -1;    // -1: work out
  // One per item: > 0 the key that chooses it (lower case), 0 a spacer,
  // < 0 present but unavailable.
  signed char* letters = nullptr;
  const char* const* items = nullptr;  // ended by a null entry
  MenuRecord** submenus = nullptr;     // one per item, or null for none at all
};

// The root of the tree: the menu bar on the top row.
MenuRecord& menu_bar();

// The submenu of item `index`, or null (no submenu, or not a menu record).
MenuRecord* submenu_of(const MenuRecord& menu, int index);

// Marks the item at the end of a path of hot letters (an OptionCommand such
// as "qs" or "chc1") available or unavailable. False when the path leads
// nowhere.
bool set_menu_item_available(std::string_view path, bool available);

// The same for the item with hot letter `letter` in the menu that
// `menu_path` leads to ("q", 's' is Quit, Save changes).
bool set_menu_item_available(std::string_view menu_path, char letter, bool available);

// Shows another text for an item whose text changes with a value (the
// speed menu's effective speed); it must keep the item's width. False for
// any other item.
bool set_menu_item_text(std::string_view path, const char* text);

// Gives the item of a command its text once, before the menus are
// prepared. False when the path leads nowhere or the item has its text.
bool give_command_item_text(std::string_view path, const char* text);
// The items in and under `menu` that still wait for their text.
int items_without_text(const MenuRecord& menu);

// Whether the item at the end of the path exists and is available.
bool menu_item_available(std::string_view path);

}  // namespace kesmo
