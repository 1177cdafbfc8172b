// The program's commands, one row each: the keyword the menus' hot letters
// spell, the menu item it names, its hot keys, its help topic, what it does,
// what it answers when its menu opens, and how many menus it closes. The
// option commands, the hot keys and the texts of the command items in the
// menu tree all come from these rows; a new command is one more row.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "menus/menu_host.h"
#include "screen/keyboard.h"

namespace kesmo {

struct CommandRow;

// A command being performed: the row, what follows the keyword, and the
// letter after it folded to lower case (0 at the end).
struct Command {
  const CommandRow& row;
  const char* rest;
  int argument;
  // Carried out: trims the AgainBuffer when the row says so, answers the
  // row's closing.
  MenuClose done() const;
};

// A key that runs its row's command from anywhere: ESC, the keyword, the
// argument (fixed, or the one `argument_now` gives at the time), and where
// the command leaves menus open the close-all code 129.
struct HotKey {
  KeyCode key = 0;
  char argument = 0;
  int (*argument_now)() = nullptr;
};

struct CommandRow {
  // The hot letters of the path to the item; its last letter is the item's
  // hot letter. Searched in table order: the first keyword that begins the
  // command wins, so a keyword comes before any shorter one it begins with.
  std::string_view keyword = {};
  // The text of the item the keyword leads to; empty for a keyword with no
  // item of its own.
  std::string_view menu_text = {};
  std::array<HotKey, 3> hot_keys{};
  // The help shown by F1 inside what the command opens; empty for the item's.
  std::string_view help_topic = {};
  MenuClose (*perform)(const Command&) = nullptr;
  // The letter of the current choice in the menu the keyword opens, given
  // what follows the keyword; null for none.
  int (*query)(std::string_view rest) = nullptr;
  MenuClose closes = MenuClose::stay;
  // On completion F2 reopens the menu instead of repeating the choice.
  bool trims = false;
};

std::span<const CommandRow> command_table();

// The row whose keyword begins the command (first in table order), or null.
const CommandRow* find_command(std::string_view command);

// The row with exactly this keyword, or null.
const CommandRow* command_named(std::string_view keyword);

// A key that opens a menu of the bar from anywhere: ESC and the path.
struct MenuKey {
  KeyCode key;
  std::string_view path;
};
std::span<const MenuKey> menu_keys();

// The keys that run a command through the menus, as a hot key puts them
// into the queue: ESC, the keyword and the argument (0: none).
std::string command_keys(std::string_view keyword, char argument = 0);

// A key the main loop treats as a hot key: the keys it puts into the queue
// (ESC and menu letters, with 129 at the end where the menus are to close
// again), or null when the key is not a hot key.
const char* hot_key_sequence(KeyCode key);

// Makes the shell the menus' host and gives the command items their texts;
// before the menus are first prepared.
void install_commands();

}  // namespace kesmo
