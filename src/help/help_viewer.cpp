/*
 * Shows help topics in a window beside a list of related topics and moves among them by key.
 * help_show saves the screen settings, then loops: help_find gives an entry, interact shows it
 * through display_topic and waits for keys, and its result names the next topic or ends help. The
 * window, the list and the entry shown are shared by these steps, so one help call runs at a time.
 * A ring of visited topics serves the back and forward keys. help_place_window only computes
 * positions; its caller checks that the result is on the screen.
 */
#include "help/help_viewer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "base/idle.h"
#include "menus/menu_system.h"
#include "menus/menu_tree.h"
#include "screen/keyboard.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "signal/tone.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

// The bottom-row legend while help is up; 17 196 217 is the Enter sign,
// 24 25 the up and down arrows.
constexpr char LEGEND[] =
    "F1_more_help  ESC_continue  \x11\xC4\xD9_select  \x18\x19_choose_subject  PgUp/Dn_next/previous";

// Refuses a help_show inside another; display_topic also uses it to silence the windows after the
// first.
bool active = false;
// Together with last_requested this lets help_show resume: asking again for last_requested opens
// last_shown instead.
std::uint16_t last_shown = 0;
std::uint16_t last_requested = 0;
std::uint16_t start_key = 0;
// The topic a reference was chosen from. A topic without a list goes back there on Enter, Esc or
// another key without a meaning of its own; 0 means such a key leaves help.
std::uint16_t return_to = 0;

// A ring of topic keys in which 0 marks an unused place and no key stands twice. write_place is
// the next place to fill and, once the ring is full, holds the oldest key; current_place is where
// back and forward start.
std::array<std::uint16_t, HELP_HISTORY_SIZE> history{};
int current_place = 0;
int write_place = 0;

int next_place(int place) { return (place + 1) % HELP_HISTORY_SIZE; }
// Adding the size first keeps the remainder from going negative: place 0 leads to the last one.
int previous_place(int place) { return (place + HELP_HISTORY_SIZE - 1) % HELP_HISTORY_SIZE; }

// The help window on the screen.
struct Window {
  bool open = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  SaveBuffer save;
} window;

// The reference list of the topic on the screen.
struct ReferenceList {
  // items points at these titles, and menu points into items and letters, so none of the vectors
  // may change while the menu is in use. build_list fills them in that order.
  std::vector<HelpReference> references;
  std::vector<const char*> items;
  std::vector<signed char> letters;
  MenuRecord menu;
  int left = 0, top = 0, width = 0, height = 0;
  bool fits = false;  // on the screen as placed
  SaveBuffer save;
} list;

// Differs from the entry interact was given when that one is an alias.
int shown_entry = -1;  // the entry whose text is on the screen (an alias's target)

SaveBuffer legend_row;

HelpNotes notes_of = nullptr;

std::uint8_t help_colour() {
  const int colour = help_file_colour();
  return colour >= 0 ? static_cast<std::uint8_t>(colour) : HELP_DEFAULT_COLOUR;
}

void write_legend() {
  // Without a saved row the legend is not written, as nothing could restore what it covers.
  if (!legend_row || current_key_help_line() != 'y') return;
  const std::uint8_t item = current_colour_item();
  set_colour_item(help_colour());
  set_position(screen_left(), screen_bottom());
  // The cast keeps characters such as 0xC4 from turning negative where char is signed.
  for (const char* p = LEGEND; *p; ++p) put_char(static_cast<unsigned char>(*p));
  set_colour_item(item);
}

void build_list(std::vector<HelpReference> references, std::uint8_t last_choice, int style) {
  list.references = std::move(references);
  list.items.clear();
  list.letters.clear();
  for (const HelpReference& reference : list.references) {
    list.items.push_back(reference.title.c_str());
    list.letters.push_back(static_cast<signed char>(reference.hot_key));
  }
  list.items.push_back(nullptr);
  list.menu = MenuRecord{};
  list.width = list.height = 0;
  if (list.references.empty()) return;
  list.menu.kind = static_cast<std::int16_t>(style);
  list.menu.letters = list.letters.data();
  list.menu.items = list.items.data();
  prepare_menu(list.menu);
  // One short of the last choice, so that the step of 1 below heads for it: last_choice 0 starts
  // at -1.
  list.menu.current = static_cast<std::int16_t>(last_choice - 1);
  move_selection(list.menu, 1);
  list.width = list.menu.width;
  // Two rows more than the references, for the frame: 3 references take 5.
  list.height = static_cast<int>(list.references.size()) + 2;
}

bool on_screen(int left, int top, int right, int bottom) {
  return left >= screen_left() && top >= screen_top() && right <= screen_right() && bottom <= screen_bottom() &&
         left <= right && top <= bottom;
}

// Opens the window of an entry and draws its text: 0 not shown, 1 shown,
// 2 shown through an alias.
int display_topic(int entry) {
  bool alias = false;
  const HelpTopic* topic = help_topic(entry);
  // Aliases point only at earlier entries, so the chain ends.
  while (topic && topic->width == HELP_ALIAS_WIDTH) {
    entry = topic->position;
    topic = help_topic(entry);
    alias = true;
  }
  if (!topic) return 0;
  HelpDirectives directives;
  if (!help_read_directives(entry, directives)) return 0;
  build_list(std::move(directives.references), topic->last_choice, directives.style);

  std::vector<std::string> notes = notes_of ? notes_of(topic->key) : std::vector<std::string>{};
  // The blank line parts the notes from the topic's text; it is the first thing given up when room
  // is short.
  if (!notes.empty()) notes.insert(notes.begin(), std::string());
  int width = 0, height = 0, right = 0, bottom = 0;
  HelpLayout layout;
  for (;;) {
    int text_width = topic->width;
    for (const std::string& note : notes) text_width = std::max(text_width, static_cast<int>(note.size()));
    // Two columns on each side and a row above and below: a text of 30 by 10 without notes needs
    // 34 by 12.
    width = text_width + 4;
    height = topic->height + 2 + static_cast<int>(notes.size());
    layout = help_place_window(directives.spec, width, height, list.width, list.height);
    right = layout.window_left + width - 1;
    bottom = layout.window_top + height - 1;
    const bool shown = layout.fits && on_screen(layout.window_left, layout.window_top, right, bottom);
    // Each round without a fit drops the blank line or all the notes, so the loop ends. With no
    // notes left, the window only has to be on the screen.
    if (notes.empty()) {
      if (!shown) return 0;
      break;
    }
    // The lines never push the window out of its area onto the legend.
    auto within = [](int edge, int limit) { return limit < 0 || edge <= limit; };
    if (shown && within(right, directives.spec.right) && within(bottom, directives.spec.bottom)) break;
    // Without the blank line that parts them from the text, then without them.
    if (notes.front().empty()) notes.erase(notes.begin());
    else notes.clear();
  }
  // A list too long for the place the file gives it moves onto the screen.
  list.left = std::max(std::min(layout.list_left, screen_right() + 1 - list.width), screen_left());
  list.top = std::max(std::min(layout.list_top, screen_bottom() + 1 - list.height), screen_top());
  list.fits = !list.references.empty() &&
              on_screen(list.left, list.top, list.left + list.width - 1, list.top + list.height - 1);

  // help_find may have left the pop-up up. It goes before the box opens, since putting back what
  // lay under it later would overwrite the window.
  help_please_wait_close();
  update_menu_display(2);
  set_colour_item(directives.colour);
  const int style = set_box_style(1);
  SaveBuffer save = open_box(layout.window_left, layout.window_top, right, bottom,
                             current_box_flags() | BOX_CLEAR, topic->title.c_str());
  set_box_style(style);
  // Only the first window of a help call tweets.
  if (active) sound_switch('n');
  if (!save) return 0;
  window = Window{true, layout.window_left, layout.window_top, right, bottom, std::move(save)};
  shown_entry = entry;

  set_position(window.left + 2, window.top + 1);
  // The text is read from where help_read_directives left the file, so nothing in between may move
  // the file position.
  help_render_text(window.top + 1, directives.spec.graphic, window.left, window.top, directives.spec.right,
                   directives.spec.bottom);
  // Colour escapes in the text may have changed the current colour; the notes are to have the
  // topic's own.
  set_colour_item(directives.colour);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // The notes start right under the text: with the window's top at 5 and 10 text rows, the text
    // takes rows 6 to 15 and the first note row 16.
    set_position(window.left + 2, window.top + 1 + topic->height + static_cast<int>(i));
    put_string(notes[i].c_str());
  }
  return alias ? 2 : 1;
}

void close_window() {
  if (!window.open) return;
  window.open = false;
  close_box(window.left, window.top, window.right, window.bottom, std::move(window.save));
  window.save = SaveBuffer{};
}

void draw_list() {
  help_please_wait_close();
  update_menu_display(2);
  const int style = set_box_style(1);
  const int shadowed = current_menus_shadowed();
  menus_shadowed('n');
  draw_menu(list.menu, list.left, list.width, list.top, true);
  menus_shadowed(shadowed);
  set_box_style(style);
  write_legend();
}

std::uint16_t key_of_entry(int entry) {
  const HelpTopic* topic = help_topic(entry);
  return topic ? topic->key : 0;
}

std::uint16_t last_topic_key() {
  // Indexing may still be under way, and the last topic known so far need not be the last in the
  // file.
  help_index_until(HELP_WHOLE_FILE);
  return key_of_entry(help_topic_count() - 1);
}

// Moves in file order and wraps around: before the first topic comes the last, and topic_after
// goes from the last to the first.
std::uint16_t topic_before(int entry) { return entry > 0 ? key_of_entry(entry - 1) : last_topic_key(); }

std::uint16_t topic_after(int entry) {
  if (entry + 1 >= help_topic_count()) help_index_until(HELP_WHOLE_FILE);
  return entry + 1 < help_topic_count() ? key_of_entry(entry + 1) : key_of_entry(0);
}

// The topic of one interaction: returns the key of the next topic, -1 for
// the topic help_show started with, or 0 to leave help.
int interact(int entry) {
  if (!display_topic(entry)) return 0;
  const std::uint16_t current = key_of_entry(entry);
  const bool has_list = !list.references.empty();
  // If the list does not fit or cannot be saved, it is not drawn, but its hot keys and Enter still
  // choose from it.
  if (list.fits) {
    list.save = allocate_save_buffer(box_save_size(list.width, list.height));
    if (list.save)
      save_under_box(list.left, list.top, list.left + list.width - 1, list.top + list.height - 1, list.save.bytes());
  }

  auto history_step = [current](bool forward) {
    const std::uint16_t key = forward ? help_history_forward() : help_history_back();
    return key ? key : current;
  };
  auto choose = [&](int item) {
    // References and the topic help opens with enter the history. Paging with PgUp, PgDn, Home and
    // End does not.
    const std::uint16_t key = key_of_entry(list.references[item].entry);
    return_to = current;
    help_history_visit(key);
    return static_cast<int>(key);
  };

  int result = 0;
  for (bool done = false; !done;) {
    if (list.save) draw_list();
    refresh_unless_key();
    while (!peek_key()) {
      // Uses the wait for indexing. It may move the file position now, because the text is already
      // drawn and the next topic seeks for itself.
      help_index_step();
      refresh_unless_key();
      idle();
    }
    KeyCode key = read_key();
    // A break leaves help and every menu or dialog under it.
    if (key == KEY_BREAK) push_back_key(KEY_ESCAPE_ALL);
    // So does Shift-Esc: at once, not by way of the topic help came from.
    if (key == KEY_BREAK || (key == KEY_ESC && peek_key() == KEY_ESCAPE_ALL)) {
      result = 0;
      break;
    }
    key = to_lower(key);
    if (key == KEY_F1 || key == '?') {
      const int helphelp = help_find(topic_key_of("helphelp"));
      if (helphelp >= 0) {
        done = true;
        if (key_of_entry(helphelp) == current) {
          result = history_step(false);
          return_to = 0;
        } else {
          return_to = current;
          result = key_of_entry(helphelp);
        }
        continue;
      }
      // Without a "helphelp" topic, F1 and "?" act as Enter.
      key = KEY_ENTER;
    }
    // A continue inside the switch goes on to the loop's condition, so with done set it ends the
    // wait. Cases that stay with the topic clear it again.
    done = true;
    switch (key) {
      case KEY_TAB:
      case KEY_RIGHT:
        result = history_step(true);
        return_to = 0;
        continue;
      case KEY_SHIFT_TAB:
      case KEY_LEFT:
        result = history_step(false);
        return_to = 0;
        continue;
      case KEY_HOME:
        result = key_of_entry(0);
        return_to = 0;
        continue;
      case KEY_END:
        result = last_topic_key();
        return_to = 0;
        continue;
      case KEY_UP:
      case KEY_DOWN:
        if (has_list) {
          move_selection(list.menu, key == KEY_UP ? -1 : 1);
          done = false;
          continue;
        }
        [[fallthrough]];
      case KEY_PGUP:
      case KEY_PGDN:
        // Counted from the entry asked for, not from the one displayed, so paging from an alias
        // goes on from the alias's own place in the file.
        result = key == KEY_UP || key == KEY_PGUP ? topic_before(entry) : topic_after(entry);
        return_to = 0;
        continue;
      case KEY_CTRL_R:
        // Makes help_show go back to start_key, which is the resumed topic if it resumed one.
        result = -1;
        return_to = 0;
        continue;
      case KEY_ENTER:
        // The current item itself, whatever the case of its hot key.
        if (has_list && list.menu.current >= 0) {
          result = choose(list.menu.current);
          continue;
        }
        break;
      default:
        break;
    }
    if (!has_list) {
      // Clearing return_to afterwards means the next such key on a topic without a list leaves
      // help.
      result = return_to;
      return_to = 0;
      continue;
    }
    result = 0;
    for (int i = 0; i < static_cast<int>(list.references.size()) && result == 0; ++i)
      if (list.references[i].hot_key != 0 && list.references[i].hot_key == key) result = choose(i);
    // With a list, a key that matches nothing is ignored; only Esc leaves help with result 0.
    if (result == 0 && key != KEY_ESC) done = false;
  }

  if (result != 0) {
    // Kept with the entry displayed, which for an alias is its target, because build_list takes
    // last_choice from there. When help is left, the old choice stays.
    if (HelpTopic* shown = help_topic(shown_entry))
      shown->last_choice = has_list ? static_cast<std::uint8_t>(list.menu.current) : 0;
  }
  help_please_wait_close();
  if (list.save) {
    // Undone in reverse order: the list was saved with the window already on the screen, so it has
    // to go first.
    restore_under_box(list.left, list.top, list.left + list.width - 1, list.top + list.height - 1, list.save.bytes());
    list.save = SaveBuffer{};
  }
  close_window();
  return result;
}

}  // namespace

// Tries the window below the list, then to its right, then the bottom right corner, over the list
// if need be. In an area of 0 0 79 24 with a 20 by 5 list, a 40 by 10 window goes to row 5, column
// 0. One of 50 by 22 goes to row 0, column 20, and one of 70 by 22 to row 3, column 10.
HelpLayout help_place_window(const WindowSpec& spec, int width, int height, int list_width, int list_height) {
  // A negative position counts as larger than any on the screen.
  auto big = [](int v) { return v < 0 ? INT_MAX : v; };
  const int L = spec.left, T = spec.top, R = spec.right, B = spec.bottom;
  HelpLayout out;
  out.list_left = L;
  out.list_top = T;
  out.window_top = B + 1 - height;
  if (out.list_top + list_height <= big(out.window_top)) {
    out.window_top = out.list_top + list_height;  // below the list
    out.window_left = L;
  } else {
    out.window_left = R + 1 - width;
    if (out.list_left + list_width <= big(out.window_left)) {
      out.window_left = out.list_left + list_width;  // right of the list, at the top
      out.window_top = T;
    } else {
      out.window_top = B + 1 - height;  // bottom right corner
    }
  }
  // Only the top left corner is tested here. A window 30 rows high under a 5-row list starts at
  // row 5 and passes, though it ends at row 34; display_topic finds that out with on_screen.
  if (big(out.window_left) > R || big(out.window_top) > B) return out;
  out.fits = true;
  if (spec.south) {
    // Swaps the two when the window is below the list: with 10 window rows and 5 list rows the
    // window moves to row 0 and the list to row 10. A window already at the top keeps its place,
    // and the list lines up with its bottom edge.
    if (out.window_top != T) {
      out.window_top = T;
      out.list_top = T + height;
    } else {
      out.list_top = out.window_top + height - list_height;
    }
    if (out.list_top + list_height > B) out.list_top = B + 1 - list_height;
  }
  if (spec.east) {
    // The same for columns: a 50-wide window right of a 20-wide list moves to column 0 and the
    // list to 50. Otherwise their right edges line up.
    if (out.window_left != L) {
      out.window_left = L;
      out.list_left = L + width;
    } else {
      out.list_left = out.window_left + width - list_width;
    }
    if (out.list_left + list_width > R) out.list_left = R + 1 - list_width;
  }
  return out;
}

bool help_show(std::uint16_t key) {
  // A second call would overwrite the shared window and list, and a busy reader would lose its
  // place in the file.
  if (active || help_file_busy()) return false;
  active = true;
  const CursorState cursor = cursor_state();
  const std::uint8_t attribute = current_attribute();
  const std::uint8_t item = current_colour_item();
  const int step = write_step();
  const int sound = current_sound_switch();
  set_write_step(1);
  hide_cursor();

  if (current_key_help_line() == 'y') {
    const int bottom = screen_bottom();
    legend_row = allocate_save_buffer(rect_save_size(screen_left(), bottom, screen_right(), bottom));
    if (legend_row) {
      save_rect(screen_left(), bottom, screen_right(), bottom, legend_row.bytes());
      write_legend();
      refresh_unless_key();
    }
  }

  const std::uint16_t requested = key;
  // Asking again for the same help resumes where it was left.
  if (key == last_requested && last_shown != 0) key = last_shown;
  // Comes after the resume test, so the history and Ctrl-R hold the topic really opened and not
  // the one requested.
  help_history_visit(key);
  start_key = key;
  return_to = 0;
  bool found = false;
  for (std::uint16_t topic = key;;) {
    if (help_topic_count() < 0) break;
    const int entry = help_find(topic);
    if (entry < 0) break;
    found = true;
    // Set before interact, so that the topic on which help is left is the one resumed later.
    last_shown = topic;
    const int result = interact(entry);
    if (result == 0) break;
    topic = result == -1 ? start_key : static_cast<std::uint16_t>(result);
  }

  if (legend_row) {
    const int bottom = screen_bottom();
    restore_rect(screen_left(), bottom, screen_right(), bottom, legend_row.bytes());
    legend_row = SaveBuffer{};
  }
  help_please_wait_close();
  // display_topic switches the sound off after its first window; this puts the caller's setting
  // back.
  sound_switch(sound);
  set_write_step(step);
  set_colour_item(item);
  set_attribute(attribute);
  set_cursor_state(cursor);
  // A request that found nothing keeps the earlier pair, so the earlier help can still be resumed.
  if (found) last_requested = requested;
  active = false;
  refresh_screen();
  return found;
}

bool help_show_named(const char* name) { return help_show(topic_key_of(name)); }

void set_help_notes(HelpNotes notes) { notes_of = notes; }

int help_display(int entry) {
  // The shared record holds one window, so an open one is closed before display_topic replaces it.
  close_window();
  return display_topic(entry);
}

std::optional<HelpWindowRect> help_window_rect() {
  if (!window.open) return std::nullopt;
  return HelpWindowRect{window.left, window.top, window.right, window.bottom};
}

void help_close_display() { close_window(); }

void help_viewer_reset() {
  // Topic keys mean nothing in another file, so help_open calls this to forget them all.
  history.fill(0);
  current_place = write_place = 0;
  last_shown = last_requested = start_key = return_to = 0;
  active = false;
}

void help_history_visit(std::uint16_t key) {
  // 0 marks an unused place, so it must not be stored as a key.
  if (key == 0) return;
  int slot = -1;
  for (int i = 0; i < HELP_HISTORY_SIZE; ++i)
    if (history[i] == key) slot = i;
  if (slot < 0) {
    slot = write_place;
    history[slot] = key;
    write_place = next_place(write_place);
  } else if (slot == write_place) {
    // The oldest entry of a full ring: it simply becomes the newest.
    write_place = next_place(write_place);
  } else {
    const int newest = previous_place(write_place);
    // Closes the gap by moving the newer keys back one place. With A B C in the ring, visiting A
    // gives B C A, and write_place stays put because no place was added.
    for (int i = slot; i != newest; i = next_place(i)) history[i] = history[next_place(i)];
    history[newest] = key;
    slot = newest;
  }
  current_place = slot;
}

std::uint16_t help_history_forward() {
  // At most one full turn past unused places, wrapping from the newest key to the oldest. With a
  // single key it comes back to that key; 0 means the ring is empty.
  for (int moves = 0; moves < HELP_HISTORY_SIZE; ++moves) {
    current_place = next_place(current_place);
    if (history[current_place]) return history[current_place];
  }
  return 0;
}

std::uint16_t help_history_back() {
  for (int moves = 0; moves < HELP_HISTORY_SIZE; ++moves) {
    current_place = previous_place(current_place);
    if (history[current_place]) return history[current_place];
  }
  return 0;
}

std::uint16_t help_history_current() { return history[current_place]; }

}  // namespace kesmo
