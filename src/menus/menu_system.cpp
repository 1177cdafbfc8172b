/*
 * Walks a tree of menus with the keyboard and keeps the screen in step with it. Two stacks do the
 * work: `path` holds the open levels and changes at once with each key, while `displayed` holds
 * the drawn windows and is brought into line later by update_menu_display. That lets queued keys
 * run through menus without drawing them. Flags in each MenuRecord say what must be repainted or
 * reopened, and draw_menu clears them. menu_init must come before run_menu, which passes keys to
 * menu_navigate; chosen commands go to the hooks of the menu host as a string of hot letters.
 */
#include "menus/menu_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/idle.h"
#include "menus/popups.h"
#include "screen/colour_table.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "menus/menu_host.h"
#include "signal/tone.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

// Default attributes of the nine roles in the four colour sets.
constexpr ColourAttributes ROLE_COLOURS[MENU_ROLE_COUNT] = {
    {{0x70, 0x70, 0x0F, 0xB5}}, {{0x78, 0x78, 0x07, 0xB8}}, {{0x30, 0x50, 0x0F, 0xC3}},
    {{0x38, 0x58, 0x07, 0xC2}}, {{0xF0, 0xF0, 0x0F, 0xD6}}, {{0xF8, 0xF8, 0x07, 0xD9}},
    {{0x0F, 0x9F, 0x70, 0xE4}}, {{0x0F, 0x9A, 0x09, 0xE5}}, {{0x70, 0x70, 0x0F, 0xB5}},
};
// Their readable attributes: dim items blue rather than dark grey, the
// selection white on blue, the field being edited white on blue.
constexpr std::uint8_t ROLE_READABLE[MENU_ROLE_COUNT] = {0x70, 0x71, 0x30, 0x31, 0x70, 0x71, 0x1F, 0x1E, 0x1F};

// The role message pop-ups and input dialogs are framed in.
int dialog_role_now = ROLE_CHOICES;

// One open level; `opened` lets Ctrl+R, Ctrl+U and Ctrl+Y undo the moves made since.
struct PathLevel {
  MenuRecord* menu = nullptr;
  int opened = -1;  // the item that was current when the level opened
};

// One level as drawn. `save` holds the screen under it, so windows must be closed from the top
// down.
struct MenuWindow {
  MenuRecord* menu = nullptr;
  int left = 0, top = 0, width = 0, right = 0, bottom = 0;
  SaveBuffer save;  // empty: the level could not be drawn
};

bool enabled = false;
std::vector<PathLevel> path;
std::vector<MenuWindow> displayed;
// One screen row for each of the two key help slots, kept while that slot's line is shown.
SaveBuffer key_help_saved[2];
bool key_help_shown[2] = {false, false};

// Stays -1 until menu_init has registered the roles, which it does once.
int role_base = -1;  // first of the nine registered items
int role = 0;

char exploding = 'n';
char tweeting = 'n';
char shadowed = 'y';

// A negative count reads as no items.
int item_count(const MenuRecord& menu) { return std::max<int>(menu.count, 0); }

bool has_submenus(const MenuRecord& menu) {
  if (!menu.submenus) return false;
  for (int i = 0; i < item_count(menu); ++i)
    if (menu.submenus[i]) return true;
  return false;
}

// Answers 0 outside the items, as with current = -1. A positive letter belongs to an item that can
// be chosen, a negative one to an item that is unavailable for now.
int hot_letter(const MenuRecord& menu, int index) {
  if (index < 0 || index >= item_count(menu)) return 0;
  return menu.letters[index];
}

// The letter the query answered, as the item that carries it.
void select_letter(MenuRecord& menu, int letter) {
  // Only positive letters are compared, so an unavailable item is not selected; without a match
  // the selection stays.
  for (int i = 0; i < item_count(menu); ++i) {
    if (menu.letters[i] > 0 && menu.letters[i] == letter) {
      if (menu.current != i) menu.flags |= MENU_REPAINT;
      menu.current = static_cast<std::int16_t>(i);
      return;
    }
  }
}

void set_current(MenuRecord& menu, int index) {
  if (menu.current != index) menu.flags |= MENU_REPAINT;
  menu.current = static_cast<std::int16_t>(index);
}

void open_submenu(MenuRecord* menu) {
  if (!menu) return;
  if (!has_submenus(*menu) || menu->kind == MENU_CHOICES) {
    // Asked before the push, so the path letters still name the item that leads to this menu, not
    // one inside it.
    const auto query = menu_host().query;
    const int answer = query ? query(menu_path_letters().c_str()) : 0;
    const int letter = to_lower(static_cast<std::uint16_t>(answer & 0xFF));
    if (letter != 0) select_letter(*menu, letter);
  }
  // Step 0 keeps the selection if it can be chosen, and otherwise looks further down.
  move_selection(*menu, 0);
  if (path.size() >= MENU_PATH_LIMIT) return;
  path.push_back({menu, menu->current});
  // The parent loses its shadow and active colours, so its window is closed and opened again
  // rather than painted over.
  if (path.size() > 1) path[path.size() - 2].menu->flags |= MENU_REOPEN;
}

// Fitting one coordinate: keep p, else end at the alternative edge, else
// centre; so a pull-down never reaches the bottom row or the last three
// columns.
int fit(int p, int alternative, int size, int limit) {
  // With p = 70, size 20 and limit 77 the window would end at 90; an alternative edge of 75 gives
  // 75 - 20 + 1 = 56 instead.
  if (p + size >= 0 && p + size <= limit) return p;
  const int q = alternative - size + 1;
  if (q >= 1 && q <= limit) return q;
  // Rounded down, so that a window as tall as the screen starts on row 0.
  const int free_space = limit - size;
  // Size 25 in a limit of 24 leaves -1, so half is -1 and the answer 0; plain division would give
  // 0 and the answer 1.
  const int half = free_space >= 0 ? free_space / 2 : -((1 - free_space) / 2);
  return std::max(half + 1, 0);
}

int text_length(const char* text) { return static_cast<int>(std::strlen(text)); }

// Placement beside a parent menu drawn at `window` (null: at column 0,
// row 0 under a bar item of no width).
void place(const MenuRecord* parent, const MenuWindow* window, int width, int height, int& left,
           int& top) {
  int x = 0, x_alt = 0, y = 1, y_alt = -1;
  if (parent && window) {
    if (parent->height != 0) {
      x = window->left;
      x_alt = window->right;
      // Item k stands on row top + 1 + k, so the submenu starts just below the item. If it does
      // not fit there, y_alt lets it end on the row just above.
      y = window->top + parent->current + 2;
      y_alt = window->top + parent->current;
    } else {
      // Bar items stand side by side without gaps: behind items of 6 and 8 characters the third
      // starts at left + 14.
      x = window->left;
      for (int i = 0; i < parent->current && i < item_count(*parent); ++i)
        x += text_length(parent->items[i]);
      x_alt = x + (parent->current >= 0 ? text_length(parent->items[parent->current]) : 0);
      y = window->top + 1;
      y_alt = window->top - 1;
    }
  }
  left = fit(x, x_alt, width, SCREEN_COLUMNS - 3);
  top = fit(y, y_alt, height, screen_bottom());
}

// restore_under_box of a drawn level, without a sound.
void close_top_window() {
  MenuWindow& w = displayed.back();
  // A level without a save buffer was never drawn, so there is nothing to restore and it is just
  // dropped.
  if (w.save) {
    const int sound = current_sound_switch();
    sound_switch('n');
    restore_under_box(w.left, w.top, w.right, w.bottom, w.save.bytes());
    sound_switch(sound);
  }
  displayed.pop_back();
}

void open_level(std::size_t j, bool active) {
  MenuRecord& r = *path[j].menu;
  const int w = r.width;
  // Height 0 marks a bar, which takes one row.
  const int h = r.height == 0 ? 1 : r.height;
  MenuWindow win;
  win.menu = &r;
  if (j == 0) {
    win.left = 0;
    win.top = 0;
  } else {
    place(path[j - 1].menu, &displayed[j - 1], w, h, win.left, win.top);
  }
  win.width = w;
  win.right = win.left + w - 1;
  win.bottom = win.top + h - 1;
  win.save = allocate_save_buffer(box_save_size(w, h));
  if (win.save) {
    // The screen is saved before the menu is drawn over it; close_top_window puts it back.
    save_under_box(win.left, win.top, win.right, win.bottom, win.save.bytes());
    draw_menu(r, win.left, w, win.top, active);
  }
  // Pushed even when nothing was drawn, so that displayed[j] goes on belonging to path[j].
  displayed.push_back(std::move(win));
}

// Shortens the path only; the windows stay until the next update_menu_display.
void cut_path(std::size_t levels) {
  if (path.size() > levels) path.resize(levels);
}

// The nearest menu from the top down that is vertical (or the bar); -1 none.
int nearest(bool vertical) {
  // A height of 0 means a bar, anything else a vertical menu.
  for (int k = static_cast<int>(path.size()) - 1; k >= 0; --k)
    if ((path[k].menu->height != 0) == vertical) return k;
  return -1;
}

// Enter or a hot letter on the top menu.
int execute_selected() {
  MenuRecord& top = *path.back().menu;
  if (hot_letter(top, top.current) <= 0) return 0;
  if (MenuRecord* sub = submenu_of(top, top.current)) {
    open_submenu(sub);
    return 0;
  }
  const std::string command = menu_path_letters();
  // A dialog opened by the command updates the display in mode 2; this flag makes it reopen the
  // menu as inactive.
  top.flags |= MENU_REOPEN;
  const auto execute = menu_host().execute;
  const MenuClose closes = execute ? execute(command.c_str()) : MenuClose::stay;
  // Drawing during the command clears the flag, so it is set again to get the active look back.
  // `top` refers to the menu record and not to the path, so it stays valid whatever happens to the
  // path.
  top.flags |= MENU_REOPEN;
  if (const auto after = menu_host().after_command) after();
  if (closes == MenuClose::all) {
    path.clear();
  } else if (closes == MenuClose::one && !path.empty()) {
    path.pop_back();
  }
  // The negative values are left to run_menu: -1 brings the pop-up, -2 leaves the menus.
  return static_cast<int>(closes);
}

}  // namespace

// Windows and help lines of an earlier run are forgotten without restoring the screen under them.
void menu_init(MenuRecord& bar) {
  path.clear();
  while (!displayed.empty()) displayed.pop_back();
  for (int slot = 0; slot < 2; ++slot) {
    key_help_saved[slot] = SaveBuffer{};
    key_help_shown[slot] = false;
  }
  enabled = true;
  if (role_base < 0) {
    role_base = register_colour_items(MENU_ROLE_COUNT, ROLE_COLOURS);
    set_readable_attributes(role_base, MENU_ROLE_COUNT, ROLE_READABLE);
    role = 0;
  }
  prepare_menu(bar);
}

int prepare_menu(MenuRecord& menu) {
  if (menu.magic != MENU_MAGIC) return 0;
  // Flags already set mean the menu was prepared; a submenu reached twice is then not worked
  // through again.
  if (menu.flags != 0) return 1;
  int n = 0;
  while (menu.items && menu.items[n]) ++n;
  // The count must be set first, as has_submenus and move_selection go by it.
  menu.count = static_cast<std::int16_t>(n);
  if (menu.height < 0) menu.height = static_cast<std::int16_t>(n + 2);
  if (menu.width < 0) {
    int w = 0;
    for (int i = 0; i < n; ++i)
      w = menu.height != 0 ? std::max(w, text_length(menu.items[i])) : w + text_length(menu.items[i]);
    // Items of 4 and 7 characters make a vertical menu 7 + 2 = 9 wide, with its borders, but a bar
    // of 4 + 7 = 11.
    menu.width = static_cast<std::int16_t>(menu.height != 0 ? w + 2 : w);
  }
  if (menu.kind < 0) menu.kind = has_submenus(menu) ? MENU_COMMANDS : MENU_CHOICES;
  if (menu.current < 0) {
    menu.current = -1;
    // From -1 a step of 1 starts the search at item 0.
    move_selection(menu, 1);
  }
  // Set before the submenus are visited, so a tree that leads back here ends at the check above.
  menu.flags |= MENU_REPAINT;
  if (menu.submenus) {
    // A submenu without the right magic is cut off, and its item then acts as a command.
    for (int i = 0; i < n; ++i)
      if (menu.submenus[i] && !prepare_menu(*menu.submenus[i])) menu.submenus[i] = nullptr;
  }
  return 1;
}

void move_selection(MenuRecord& menu, int step) {
  const int n = item_count(menu);
  int c = menu.current + step;
  // Unavailable items are passed in the direction of the step, or downwards for step 0.
  const int d = step == 0 ? 1 : step;
  int wraps = 0;
  for (;;) {
    if (c >= n) {
      // A second wrap means that no item was found; the selection then stays as it was, also in an
      // empty menu.
      if (++wraps == 2) return;
      c = 0;
    } else if (c < 0) {
      if (++wraps == 2) return;
      c = n - 1;
    } else if (menu.letters[c] > 0) {
      break;
    } else {
      c += d;
    }
  }
  set_current(menu, c);
}

int run_menu(MenuRecord& bar) {
  if (!enabled) return -1;
  const std::uint8_t item = current_colour_item();
  const CursorState cursor = cursor_state();
  const int step = write_step();
  set_write_step(1);
  detach_cursor();
  hide_cursor();

  // Only levels above this depth belong to this run, so levels that were open before it stay open.
  const std::size_t depth = path.size();
  open_submenu(&bar);
  while (path.size() > depth) {
    bool drawn = false;
    // While keys are waiting this loop is skipped, so a queued command runs without its menus
    // being drawn.
    while (!peek_key()) {
      // Keys the program queued (F2, hot keys) are used up: from here on the
      // keys are typed, and the commands they choose are recorded.
      if (const auto typed = menu_host().keys_typed) typed();
      // Mode 0 stops as soon as a key arrives and answers false when unfinished, so drawing is
      // tried again on a later round.
      if (!drawn) drawn = update_menu_display(0);
      if (refresh_unless_key()) break;
      idle();
    }
    const int result = menu_navigate(read_key());
    if (result == -1) {
      press_esc_popup(-1, nullptr);
    } else if (result < -1) {
      // Levels closed by a command are already off the path; here whatever is left of this run
      // goes.
      cut_path(depth);
      break;
    }
  }

  // Mode 1 also works with keys waiting, so the windows of this run are gone before the caller
  // goes on.
  update_menu_display(1);
  set_write_step(step);
  set_colour_item(item);
  set_cursor_state_keep_shape(cursor);
  refresh_unless_key();
  return 0;
}

// Answers 0 for plain movement, or the MenuClose value of a command. It changes path and flags but
// draws nothing itself.
int menu_navigate(KeyCode key) {
  if (path.empty()) return 0;
  MenuRecord& top = *path.back().menu;
  switch (key) {
    case KEY_F1:
      option_help(false);
      return 0;
    case KEY_ENTER:
      return execute_selected();
    case KEY_ESC: {
      // Esc in a menu directly under the bar closes the bar too. From bar, menu, submenu the first
      // Esc leaves bar and menu, the second leaves nothing.
      path.pop_back();
      if (!path.empty()) {
        const PathLevel below = path.back();
        path.pop_back();
        if (below.menu->height != 0) path.push_back(below);
      }
      return 0;
    }
    case KEY_DOWN:
    case KEY_CTRL_X:
      // On a bar, Down opens the selected item's menu; in a vertical menu it moves the selection.
      if (top.height == 0) {
        if (MenuRecord* sub = submenu_of(top, top.current)) {
          open_submenu(sub);
          return 0;
        }
      }
      [[fallthrough]];
    case KEY_UP:
    case KEY_CTRL_E: {
      const int k = nearest(true);
      if (k < 0) return 0;
      move_selection(*path[k].menu, key == KEY_UP || key == KEY_CTRL_E ? -1 : 1);
      // Moving in a vertical menu closes what was open above it.
      cut_path(k + 1);
      return 0;
    }
    case KEY_LEFT:
    case KEY_CTRL_S:
    case KEY_CTRL_A:
    case KEY_CTRL_LEFT:
    case KEY_RIGHT:
    case KEY_CTRL_D:
    case KEY_CTRL_F:
    case KEY_CTRL_RIGHT: {
      const int k = nearest(false);
      if (k < 0) return 0;
      const bool back = key == KEY_LEFT || key == KEY_CTRL_S || key == KEY_CTRL_A || key == KEY_CTRL_LEFT;
      MenuRecord& bar = *path[k].menu;
      move_selection(bar, back ? -1 : 1);
      cut_path(k + 1);
      // The neighbouring menu opens at once; an item without a submenu leaves the bar on top.
      open_submenu(submenu_of(bar, bar.current));
      return 0;
    }
    case KEY_HOME:
    case KEY_PGUP:
      // Starting outside the items makes move_selection find the first one that can be chosen; End
      // does the same from behind the last.
      top.current = -1;
      move_selection(top, 1);
      return 0;
    case KEY_END:
    case KEY_PGDN:
    case KEY_CTRL_C:
      top.current = top.count;
      move_selection(top, -1);
      return 0;
    case KEY_CTRL_R:
    case KEY_CTRL_U:
    case KEY_CTRL_Y:
      set_current(top, path.back().opened);
      return 0;
    case KEY_BREAK:
      push_back_key(KEY_ESCAPE_ALL);
      return 0;
    default:
      break;
  }
  // Key codes from 128 up are not taken as hot letters.
  const int letter = key < 128 ? to_lower(key) : 0;
  if (letter <= 0) return 0;
  for (int i = 0; i < item_count(top); ++i) {
    // `letter` is positive here, so the negative letters of unavailable items do not match.
    if (top.letters[i] == letter) {
      set_current(top, i);
      return execute_selected();
    }
  }
  return 0;
}

// Closes windows that no longer fit the path, repaints those that stay and opens the new ones.
// Mode 0 gives up when a key is waiting, 1 finishes regardless, 2 also shows the top menu as
// inactive, and -1 closes all windows without touching the path.
bool update_menu_display(int mode) {
  auto may_continue = [mode] { return mode != 0 || !peek_key(); };
  const std::uint8_t item = current_colour_item();
  const CursorState cursor = cursor_state();
  const int saved_role = role;

  static const std::vector<PathLevel> no_path;
  const std::vector<PathLevel>& p = mode == -1 ? no_path : path;
  const int c = static_cast<int>(p.size()) - 1;

  if (displayed.empty() && c >= 0 && may_continue()) show_key_help_line(KEY_HELP_MENUS, MENU_KEY_HELP);

  // Counts the windows from the bottom that can stay: same menu as in the path and no MENU_REOPEN.
  // With bar, A, B drawn and bar, A, C in the path, i becomes 2 and only B is closed.
  std::size_t i = 0;
  while (i < displayed.size() && i < p.size() && displayed[i].menu == p[i].menu &&
         !(p[i].menu->flags & MENU_REOPEN))
    ++i;

  bool changed = false;
  while (displayed.size() > i && may_continue()) {
    close_top_window();
    changed = true;
  }
  if (static_cast<int>(i) == c + 1 && c >= 0 && p[c].menu->flags != 0) changed = true;

  const int ii = static_cast<int>(i);
  for (int j = 0; j < ii && may_continue(); ++j) {
    MenuRecord& r = *p[j].menu;
    // Repaints a menu that is about to get a new level over it, the top one when something
    // changed, and any with flags set.
    if ((j == c - 1 && ii == c) || (changed && j == c) || r.flags != 0) {
      const MenuWindow& w = displayed[j];
      if (w.save) draw_menu(r, w.left, w.width, w.top, j == c && mode != 2);
      else r.flags = 0;
    }
  }

  // If a key stopped the closing, nothing new is opened over windows that still have to go.
  if (displayed.size() == i) {
    for (std::size_t j = i; j < p.size() && may_continue(); ++j)
      open_level(j, static_cast<int>(j) == c && mode != 2);
  }

  if (p.empty() && may_continue()) hide_key_help_line(KEY_HELP_MENUS);

  // Set directly, since menu_role would also change the colour item, which is restored on its own.
  role = saved_role;
  set_colour_item(item);
  set_cursor_state(cursor);
  if (displayed.size() != p.size()) return false;
  for (const MenuWindow& w : displayed)
    if (!w.save) return false;
  return true;
}

void draw_menu(MenuRecord& menu, int left, int width, int top, bool active) {
  // The menus' own switches can only take flags away; an effect also has to be on in the current
  // box flags.
  int flags = current_box_flags() & ~BOX_CLEAR;
  if (exploding != 'y') flags &= ~BOX_EXPLODE;
  if (tweeting != 'y') flags &= ~BOX_TWEET;
  if (shadowed != 'y' || !active) flags &= ~BOX_SHADOW;

  int r = ROLE_COMMANDS_DIM;
  if (active) r = menu.kind == MENU_CHOICES ? ROLE_CHOICES : menu.kind == MENU_THIRD_SCHEME ? ROLE_THIRD : ROLE_COMMANDS;
  const int previous = menu_role(r);

  const int n = item_count(menu);
  if (menu.height != 0) {
    draw_box(left, top, left + width - 1, top + menu.height - 1, flags, "");
    for (int k = 0; k < n; ++k) {
      set_position(left + 1, top + 1 + k);
      draw_menu_item(menu.items[k], active, k == menu.current, menu.letters[k], width - 2);
    }
  } else {
    fill_rect(left, top, left + width - 1, top, static_cast<std::uint16_t>(current_colour_item() << 8 | ' '));
    set_position(left, top);
    // Width 0 draws each item just as long as its text, one after the other.
    for (int k = 0; k < n; ++k) draw_menu_item(menu.items[k], active, k == menu.current, menu.letters[k], 0);
  }
  menu_role(previous);
  // Tells update_menu_display that this menu is up to date.
  menu.flags = 0;
}

void draw_menu_item(const char* text, bool active, bool selected, int letter, int width) {
  // Roles come in pairs, the even one normal and the odd one dim: role 2 or 3 gives normal 2 and
  // dim 3.
  const int normal = role & ~1;
  const int dim = role | 1;
  // In a menu under the active one the way taken stays marked, and the
  // other items read as available: only unavailable items are dim.
  int r = normal;
  if (selected) r = ROLE_SELECTED;
  else if (letter < 0) r = dim;
  const int previous = menu_role(r);

  const int n = std::min(width == 0 ? SCREEN_COLUMNS : width, text_length(text));
  int k = 0;
  if (active && letter > 0) {
    for (int i = 0; i < n; ++i) {
      // The first match in either case is marked: for 's' in "Reset", "Re" is written plain, 's'
      // in the hot letter role, and the loop below adds "et".
      if (to_lower(static_cast<unsigned char>(text[i])) == letter) {
        for (; k < i; ++k) put_char(static_cast<unsigned char>(text[k]));
        menu_role(ROLE_HOT_LETTER);
        put_char(static_cast<unsigned char>(text[k++]));
        menu_role(r);
        break;
      }
    }
  }
  for (; k < n; ++k) put_char(static_cast<unsigned char>(text[k]));
  for (; k < width; ++k) put_char(' ');
  menu_role(previous);
}

int current_dialog_role() { return dialog_role_now; }

// A role out of range changes nothing; the answer is the role before, for putting it back.
int set_dialog_role(int r) {
  const int before = dialog_role_now;
  if (r >= 0 && r < MENU_ROLE_COUNT) dialog_role_now = r;
  return before;
}

// The answer lets callers nest roles and go back. An invalid role leaves both role and colour item
// alone.
int menu_role(int r) {
  const int previous = role;
  if (r >= 0 && r < MENU_ROLE_COUNT) {
    set_colour_item(static_cast<std::uint8_t>(menu_role_base() + r));
    role = r;
  }
  return previous;
}

std::uint8_t menu_role_base() { return static_cast<std::uint8_t>(role_base < 0 ? 0 : role_base); }

void show_key_help_line(int slot, const char* text) {
  // A slot already shown is left alone; saving again would store the help line itself as the row
  // to restore.
  if (slot < 0 || slot > 1 || key_help_shown[slot]) return;
  if (current_key_help_line() != 'y') return;
  const int bottom = screen_bottom();
  SaveBuffer saved = allocate_save_buffer(rect_save_size(0, bottom, SCREEN_COLUMNS - 1, bottom));
  if (!saved) return;
  save_rect(0, bottom, SCREEN_COLUMNS - 1, bottom, saved.bytes());
  key_help_saved[slot] = std::move(saved);
  key_help_shown[slot] = true;

  const CursorState cursor = cursor_state();
  detach_cursor();
  set_position(0, bottom);
  const int previous = menu_role(ROLE_COMMANDS);
  for (int k = 0; k < SCREEN_COLUMNS && text[k]; ++k) put_char(static_cast<unsigned char>(text[k]));
  menu_role(previous);
  set_cursor_state(cursor);
}

void hide_key_help_line(int slot) {
  // When both slots are shown, the later one must be hidden first, as its saved row contains the
  // other's line.
  if (slot < 0 || slot > 1 || !key_help_shown[slot]) return;
  const int bottom = screen_bottom();
  restore_rect(0, bottom, SCREEN_COLUMNS - 1, bottom, key_help_saved[slot].bytes());
  key_help_saved[slot] = SaveBuffer{};
  key_help_shown[slot] = false;
}

int option_help(bool with_selected) {
  std::string topic = menu_path_letters();
  MenuRecord* top = path.empty() ? nullptr : path.back().menu;
  if (!with_selected) {
    // With path letters "fo", F1 in a menu asks for "f", the menu itself, and F1 in a dialog for
    // "fo", the chosen item.
    if (!topic.empty()) topic.pop_back();
    if (top) top->flags |= MENU_REOPEN;
  }
  const auto help = menu_host().help;
  const int answer = help ? help(topic.c_str()) : 0;
  // Set once more, because drawing while the help was up may have cleared it.
  if (!with_selected && top) top->flags |= MENU_REOPEN;
  return answer;
}

void place_beside_menus(int& left, int& top, int width, int height, int level) {
  // Without a drawn window that belongs to this level, the place falls back to the top left, below
  // the first row.
  if (level >= 0 && level < static_cast<int>(path.size()) && level < static_cast<int>(displayed.size()) &&
      displayed[level].menu == path[level].menu)
    place(path[level].menu, &displayed[level], width, height, left, top);
  else
    place(nullptr, nullptr, width, height, left, top);
}

std::string menu_path_letters() {
  std::string letters;
  for (const PathLevel& level : path) {
    // The sign only marks availability, so it is dropped; a level with no selected item or no
    // letter adds nothing.
    const int letter = std::abs(hot_letter(*level.menu, level.menu->current));
    if (letter != 0) letters += static_cast<char>(letter);
  }
  return letters;
}

// -1 only reads the setting; any other value is stored and answered.
int menus_exploding(int letter) {
  if (letter != -1) exploding = static_cast<char>(letter);
  return exploding;
}

int menus_tweeting(int letter) {
  if (letter != -1) tweeting = static_cast<char>(letter);
  return tweeting;
}

int current_menus_tweeting() { return tweeting; }

int menus_shadowed(int letter) {
  if (letter != -1) shadowed = static_cast<char>(letter);
  return shadowed;
}

// Counts the levels of the path, which may differ from displayed_menu_count until the display has
// caught up.
int menu_depth() { return static_cast<int>(path.size()); }
int current_menus_shadowed() { return shadowed; }

MenuRecord* menu_at(int level) {
  return level >= 0 && level < static_cast<int>(path.size()) ? path[level].menu : nullptr;
}

int displayed_menu_count() { return static_cast<int>(displayed.size()); }

MenuWindowRect displayed_menu_window(int level) {
  if (level < 0 || level >= static_cast<int>(displayed.size())) return {};
  const MenuWindow& w = displayed[level];
  // The last field tells whether the level was really drawn.
  return {w.left, w.top, w.right, w.bottom, static_cast<bool>(w.save)};
}

}  // namespace kesmo
