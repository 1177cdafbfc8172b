// The menu bar and its pull-down menus.
//
// The menu system knows nothing about what the items do: a chosen leaf hands
// the hot letters along its path (the OptionCommand, "chsf" for Configure,
// How KP sends, Speed, Faster 1 wpm) to the host's `execute` (menu_host.h),
// whose answer says how many levels to close. Drawing is lazy: the menus on the
// screen follow the path the user has reached only while no key waits, so
// keystroke macros run through the menus without drawing them.
#pragma once

#include <cstdint>
#include <string>

#include "menus/menu_tree.h"
#include "screen/keyboard.h"

namespace kesmo {

inline constexpr int MENU_PATH_LIMIT = 19;

// The two key-help lines of the bottom row, 80 characters each.
inline constexpr char MENU_KEY_HELP[] =
    "F1  Help        ESC  Cancel/continue       \x11\xC4\xD9  Select       "
    "\x1A\x1B\x18\x19  Change option";
inline constexpr char FIELD_KEY_HELP[] =
    "F1  Help     ESC  Cancel/continue     \x11\xC4\xD9  OK     ^R  Restore     ^T Delete rest";
static_assert(sizeof MENU_KEY_HELP == 81 && sizeof FIELD_KEY_HELP == 81);

// Save slots of the key-help line.
inline constexpr int KEY_HELP_MENUS = 0;
inline constexpr int KEY_HELP_FIELDS = 1;

// MenuRoles, offsets from the first of the nine menu colour items.
inline constexpr int ROLE_COMMANDS = 0;
inline constexpr int ROLE_COMMANDS_DIM = 1;
inline constexpr int ROLE_CHOICES = 2;
inline constexpr int ROLE_CHOICES_DIM = 3;
inline constexpr int ROLE_THIRD = 4;
inline constexpr int ROLE_THIRD_DIM = 5;
inline constexpr int ROLE_SELECTED = 6;
inline constexpr int ROLE_HOT_LETTER = 7;
inline constexpr int ROLE_EDITED = 8;
inline constexpr int MENU_ROLE_COUNT = 9;

// Once at start-up: empty path, nothing drawn, enabled; registers the menu
// colours the first time; prepares the tree.
void menu_init(MenuRecord& bar = menu_bar());

// Runs the menus from the bar until they are left. 0, or -1 before
// `menu_init`.
int run_menu(MenuRecord& bar = menu_bar());

// Brings the drawn menus in line with the path.
//  -1  takes every menu and the key-help line off the screen, path kept
//   0  up to date, but stops as soon as a key is waiting
//   1  up to date completely
//   2  like 1, every menu drawn inactive (before a dialog opens over them)
// True when every level of the path is drawn.
bool update_menu_display(int mode);

// Works out count, size, kind and selection of a menu and its submenus.
// 0 when the record lacks the magic.
int prepare_menu(MenuRecord& menu);

void draw_menu(MenuRecord& menu, int left, int width, int top, bool active);
// One item at the write position: the hot letter highlighted when active,
// padded with blanks to `width` (0: no padding).
void draw_menu_item(const char* text, bool active, bool selected, int letter, int width);

// 0..8 makes that role's colour item current; anything else only asks.
// Answers the previous role.
int menu_role(int role);
// The role that message pop-ups and input dialogs are framed in: 2 (the
// choice lists') unless a caller sets another for its own pages (Kesmo's
// learning pages take black on white, role 4). Setting answers the previous
// role; a role outside 0..8 changes nothing.
int current_dialog_role();
int set_dialog_role(int role);
// Sets the dialog role for a scope and puts the previous one back.
struct DialogRoleScope {
  explicit DialogRoleScope(int role) : previous(set_dialog_role(role)) {}
  ~DialogRoleScope() { set_dialog_role(previous); }
  DialogRoleScope(const DialogRoleScope&) = delete;
  DialogRoleScope& operator=(const DialogRoleScope&) = delete;
  int previous;
};
// The colour item of role 0; the others follow it.
std::uint8_t menu_role_base();

void show_key_help_line(int slot, const char* text);
void hide_key_help_line(int slot);

// F1 in the menus (false: the topic is the menu the user is in) or in a
// dialog opened from them (true: the item the dialog belongs to).
int option_help(bool with_selected);

// Where a window of width x height goes beside the menus: as a submenu of
// the menu at `level` of the path would (-1 or an undrawn level: as if
// under a bar item at column 0).
void place_beside_menus(int& left, int& top, int width, int height, int level);

// For each level of the path from the bar up, the hot letter of its current
// item: the OptionCommand of the selection.
std::string menu_path_letters();

// The user's keys on the top menu; answers what the command answered (0
// when none ran).
int menu_navigate(KeyCode key);

// Moves the selection by +1, -1, or 0 (keep it if selectable, else forward),
// skipping spacers and unavailable items, wrapping once.
void move_selection(MenuRecord& menu, int step);

// Menu settings, 'y' or 'n'. The setters answer the value after the call
// (-1 leaves it, for old callers); current_... reads.
int menus_exploding(int letter);
int menus_tweeting(int letter);
int current_menus_tweeting();
int menus_shadowed(int letter);
int current_menus_shadowed();

// The state, for the tests and for dialogs that open beside the menus.
int menu_depth();
MenuRecord* menu_at(int level);
int displayed_menu_count();
struct MenuWindowRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool drawn = false;
};
MenuWindowRect displayed_menu_window(int level);

}  // namespace kesmo
