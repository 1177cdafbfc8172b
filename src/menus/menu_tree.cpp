/*
 * Holds the menu tree as static tables and finds items in it by their path of hot letters. Each
 * menu is a record over parallel arrays of texts, letters and, where it has any, submenus;
 * children are defined before their parents, which take their addresses, so the bar comes last. A
 * path starts at the bar and spends one letter per level. The setters change the tables in place,
 * so a change to a shared record shows under all its parents. Command items start with a
 * placeholder: give_command_item_text has to fill them at start-up, and items_without_text tells
 * how many still wait.
 */
#include "menus/menu_tree.h"

#include <cstdlib>
#include <string>

namespace kesmo {
namespace {

// The items of commands take their texts from the command table at start
// (give_command_item_text); until then they hold this.
const char COMMAND_TEXT[] = "";

// Lists shared by several parents (they share their selected item too).

const char* const yes_no_items[] = {" Yes ", " No ", nullptr};
// Entry i is the hot letter of item i, so letters, items and submenus must keep the same order and
// length. The sign carries availability: 'n' is 110, and -110 marks the same item as unavailable.
// That is why the letter tables are signed and not const.
signed char yes_no_letters[] = {'y', 'n'};
// Parents point at this one record, not at copies. Negating a letter here makes that answer
// unavailable under all of them at once, whichever path was used to reach it.
MenuRecord yes_no{.letters = yes_no_letters, .items = yes_no_items};

const char* const begin_end_items[] = {" Begin ", " End ", nullptr};
signed char begin_end_letters[] = {'b', 'e'};
MenuRecord begin_end{.letters = begin_end_letters, .items = begin_end_items};

// Quit

const char* quit_items[] = {COMMAND_TEXT, COMMAND_TEXT, nullptr};
// The letters also decide where the texts go. Both slots of quit_items start with the same
// placeholder; the path "qs" fills slot 0 and "qf" slot 1, so reordering the letters alone would
// reorder the texts too.
signed char quit_letters[] = {'s', 'f'};
MenuRecord quit_menu{.letters = quit_letters, .items = quit_items};

// Mode

// The six modes (Configure, Modes edits them), and in the Mode menu after
// them the activities that are no mode of their own.
const char* const mode_items[] = {" Free keying to screen ", " Send screen and more ",
                                  " Practice copying ",      " Keying test ",
                                  " Copy test ",             " eXtra mode ",
                                  nullptr};
// The Mode menu: the six modes, then the activities that are no mode.
const char* mode_menu_items[] = {" Free keying to screen ", " Send screen and more ",
                                 " Practice copying ",      " Keying test ",
                                 " Copy test ",             " eXtra mode ",
                                 " copy from the Air ",     " callsign Drill ",
                                 " Word drill ",            COMMAND_TEXT,
                                 COMMAND_TEXT,              nullptr};
// A letter must be unique within its menu, because find_item stops at the first match. It need not
// be the initial: 'c' belongs to the copy test, so the two later items that begin with "c" use 'a'
// and 'd'. The first six letters agree with modes_letters, so a mode has the same letter in both
// menus.
signed char mode_letters[] = {'f', 's', 'p', 'k', 'c', 'x', 'a', 'd', 'w', 'q', 'u'};
MenuRecord mode_menu{.letters = mode_letters, .items = mode_menu_items};

// Screen

const char* const koch_order_items[] = {" LCWO   K M U R E S ..., 40 lessons ",
                                        " G4FON  K M R S U A ..., 39 lessons ", nullptr};
signed char koch_order_letters[] = {'l', 'g'};
MenuRecord koch_order_menu{.letters = koch_order_letters, .items = koch_order_items};

// Not const, because the placeholders are replaced through a pointer at start-up. A table that
// holds COMMAND_TEXT must stay writable; those with fixed texts can be const.
const char* screen_items[] = {COMMAND_TEXT,
                              " load Next text in file      ( Alt N ) ",
                              " load Random text from file  ( Alt R ) ",
                              COMMAND_TEXT,
                              COMMAND_TEXT,
                              COMMAND_TEXT,
                              nullptr};
signed char screen_letters[] = {'w', 'n', 'r', 'g', 'k', 'o'};
// submenu_of reads this array at any index below the item count, so it needs an entry for every
// item, with nullptr for a leaf. The five leading nulls put the lesson orders under the sixth
// item, 'o'.
MenuRecord* screen_subs[] = {nullptr, nullptr, nullptr, nullptr, nullptr, &koch_order_menu};
// A list of choices (the text source is marked), with one submenu.
MenuRecord screen_menu{.kind = MENU_CHOICES, .letters = screen_letters, .items = screen_items, .submenus = screen_subs};

// Configure, Modes: the mode options of a descriptor

const char* const sending_items[] = {" No sending ", " Free-running sending ",
                                     " Wait for typed character ", nullptr};
signed char sending_letters[] = {'n', 'f', 'w'};
MenuRecord sending_menu{.letters = sending_letters, .items = sending_items};

const char* const keying_items[] = {" Must match character under cursor ", " Free keying ", nullptr};
signed char keying_letters[] = {'m', 'f'};
MenuRecord keying_menu{.letters = keying_letters, .items = keying_items};

const char* const typing_items[] = {" Stops sending ", " Put on screen ",
                                    " Immediately send Morse code ", nullptr};
signed char typing_letters[] = {'s', 'p', 'i'};
// The three switches are independent, but they open the same yes_no record, so its selected item
// cannot hold all three answers at once.
MenuRecord* typing_subs[] = {&yes_no, &yes_no, &yes_no};
MenuRecord typing_menu{.letters = typing_letters, .items = typing_items, .submenus = typing_subs};

const char* const end_of_screen_items[] = {" Go to top of screen ", " Load next file or code data",
                                           " Return to mode menu ", nullptr};
signed char end_of_screen_letters[] = {'g', 'l', 'r'};
MenuRecord end_of_screen_menu{.letters = end_of_screen_letters, .items = end_of_screen_items};

const char* const mode_options_items[] = {" Sending ", " Keying ", " Typing ",
                                          " Visible screen text ", " End-of-screen ", nullptr};
signed char mode_options_letters[] = {'s', 'k', 't', 'v', 'e'};
MenuRecord* mode_options_subs[] = {&sending_menu, &keying_menu, &typing_menu, &yes_no,
                                   &end_of_screen_menu};
// One record serves all six modes. Making "cmfs" (Sending, for free keying) unavailable therefore
// does the same to "cmss", and a selection left here by one mode is still there when another mode
// opens the menu.
MenuRecord mode_options{.letters = mode_options_letters,
                        .items = mode_options_items,
                        .submenus = mode_options_subs};

signed char modes_letters[] = {'f', 's', 'p', 'k', 'c', 'x'};
MenuRecord* modes_subs[] = {&mode_options, &mode_options, &mode_options,
                            &mode_options, &mode_options, &mode_options};
// Takes the six-item mode_items, not the longer list of the Mode menu: the activities after the
// modes have no options here, and modes_subs has no entries for them.
MenuRecord modes_menu{.letters = modes_letters, .items = mode_items, .submenus = modes_subs};

// Configure, How KP sends

const char* const timing_items[] = {" Short (dit) ", " Long (dah) ", " Quick (inter-dit/dah) ",
                                    " inter-Character ", " inter-Word ", nullptr};
signed char timing_letters[] = {'s', 'l', 'q', 'c', 'w'};
MenuRecord timing_menu{.letters = timing_letters, .items = timing_items};

// The effective-speed item shows both speeds: its text is set before the
// menus open, at this width.
const char* speed_items[] = {COMMAND_TEXT, COMMAND_TEXT,
                             COMMAND_TEXT, COMMAND_TEXT, COMMAND_TEXT,
                             " Effective speed  15 of 15 wpm ", nullptr};
signed char speed_letters[] = {'y', 'w', 'f', 's', 't', 'e'};
MenuRecord* speed_subs[] = {nullptr, nullptr, nullptr, nullptr, &timing_menu, nullptr};
// set_menu_item_text accepts only paths that end in this record and then writes speed_items
// directly, so .items must go on pointing at that array.
MenuRecord speed_menu{.kind = MENU_COMMANDS,
                      .letters = speed_letters,
                      .items = speed_items,
                      .submenus = speed_subs};

const char* tone_items[] = {COMMAND_TEXT, COMMAND_TEXT,
                            COMMAND_TEXT, COMMAND_TEXT,
                            COMMAND_TEXT, nullptr};
signed char tone_letters[] = {'m', 'l', 's', 'a', 'i'};
MenuRecord* tone_subs[] = {&yes_no, nullptr, nullptr, nullptr, nullptr};
MenuRecord tone_menu{.letters = tone_letters, .items = tone_items, .submenus = tone_subs};

const char* const dtr_items[] = {" No serial port sending ", " send through DTR on COM1 ",
                                 " send through DTR on COM2 ", nullptr};
// Digits serve as hot letters like any other character: "chc1" ends at the item for COM1. They are
// the characters '1' and '2', not the numbers.
signed char dtr_letters[] = {'n', '1', '2'};
MenuRecord dtr_menu{.letters = dtr_letters, .items = dtr_items};

const char* const keyed_lines_items[] = {" DTR ", " RTS ", " Both DTR and RTS ", nullptr};
signed char keyed_lines_letters[] = {'d', 'r', 'b'};
MenuRecord keyed_lines_menu{.letters = keyed_lines_letters, .items = keyed_lines_items};

const char* how_sends_items[] = {" Speed ", COMMAND_TEXT, " Tone ",
                                 COMMAND_TEXT,
                                 COMMAND_TEXT,
                                 COMMAND_TEXT, nullptr};
signed char how_sends_letters[] = {'s', 'f', 't', 'c', 'l', 'm'};
// Every item here opens a submenu, so none is a leaf. The second and the last both lead to yes_no
// and share its state.
MenuRecord* how_sends_subs[] = {&speed_menu, &yes_no, &tone_menu, &dtr_menu, &keyed_lines_menu, &yes_no};
MenuRecord how_sends_menu{.letters = how_sends_letters,
                          .items = how_sends_items,
                          .submenus = how_sends_subs};

// Configure, the rest

const char* const serial_line_items[] = {" carrier Detect (DCD) ", " Clear to send (CTS) ",
                                         " data Set ready (DSR) ", nullptr};
signed char serial_line_letters[] = {'d', 'c', 's'};
MenuRecord serial_line_menu{.letters = serial_line_letters, .items = serial_line_items};

const char* serial_items[] = {" COM1 adapter ", " COM2 adapter ", COMMAND_TEXT, nullptr};
signed char serial_letters[] = {'1', '2', 'l'};
MenuRecord* serial_subs[] = {nullptr, nullptr, &serial_line_menu};
MenuRecord serial_menu{.letters = serial_letters, .items = serial_items, .submenus = serial_subs};

const char* keying_source_items[] = {" Right shift ", " Left shift ", " Control ", " Alt ",
                                     " COM1 carrier-detect ", " COM2 carrier-detect ",
                                     " cassette Port ", COMMAND_TEXT, COMMAND_TEXT,
                                     " Microphone or line in ", nullptr};
signed char keying_source_letters[] = {'r', 'l', 'c', 'a', '1', '2', 'p', 'u', 'i', 'm'};
// Only index 7, the item with letter 'u', opens a menu. Inserting an item before it means
// inserting a null here as well, or the serial menu would hang under its neighbour.
MenuRecord* keying_source_subs[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &serial_menu, nullptr, nullptr};
MenuRecord keying_source_menu{.letters = keying_source_letters, .items = keying_source_items,
                              .submenus = keying_source_subs};

const char* const keyer_items[] = {" Straight key, no keyer ", " Iambic A ", " Iambic B ", nullptr};
signed char keyer_letters[] = {'s', 'a', 'b'};
MenuRecord keyer_menu{.letters = keyer_letters, .items = keyer_items};

const char* paddle_items[] = {" Left Ctrl dit, Right Ctrl dah ", " Left Shift dit, Right Shift dah ",
                                    " COM1 DSR dit, CTS dah ", " COM2 DSR dit, CTS dah ",
                                    " Brackets [ dit, ] dah ", COMMAND_TEXT, nullptr};
// The first two texts both begin with "Left", so their letters come from the key names instead:
// 'c' for Ctrl and 's' for Shift. With 'l' for both, the second could not be reached by path.
signed char paddle_letters[] = {'c', 's', '1', '2', 'b', 'm'};
MenuRecord paddle_menu{.letters = paddle_letters, .items = paddle_items};


const char* loadable_items[] = {COMMAND_TEXT, COMMAND_TEXT,
                                COMMAND_TEXT, nullptr};
signed char loadable_letters[] = {'r', 'a', 'e'};
MenuRecord loadable_menu{.letters = loadable_letters, .items = loadable_items};

const char* const snow_items[] = {" Yes ", " No ", " Automatic sensing ", nullptr};
signed char snow_letters[] = {'y', 'n', 'a'};
MenuRecord snow_menu{.letters = snow_letters, .items = snow_items};

const char* const intensity_items[] = {" High intensity background ", " Blinking ", nullptr};
signed char intensity_letters[] = {'h', 'b'};
MenuRecord intensity_menu{.letters = intensity_letters, .items = intensity_items};

const char* const horizontal_items[] = {" No ", " Center out ", " Left to right ",
                                        " Right to left ", nullptr};
signed char horizontal_letters[] = {'n', 'c', 'l', 'r'};
MenuRecord horizontal_menu{.letters = horizontal_letters, .items = horizontal_items};

const char* const vertical_items[] = {" No ", " Center out ", " Top to bottom ", " Bottom to top ",
                                      nullptr};
signed char vertical_letters[] = {'n', 'c', 't', 'b'};
MenuRecord vertical_menu{.letters = vertical_letters, .items = vertical_items};

const char* const exploding_items[] = {" No ", " Horizontal ", " Vertical ", nullptr};
signed char exploding_letters[] = {'n', 'h', 'v'};
// Both directions have an item 'c' for "Center out", but in separate records, so "clbehc" and
// "clbevc" are different choices with separate selections.
MenuRecord* exploding_subs[] = {nullptr, &horizontal_menu, &vertical_menu};
MenuRecord exploding_menu{.letters = exploding_letters,
                          .items = exploding_items,
                          .submenus = exploding_subs};

const char* const boxes_items[] = {" Tweeting ", " Shadowed ", " Exploding ", nullptr};
signed char boxes_letters[] = {'t', 's', 'e'};
MenuRecord* boxes_subs[] = {&yes_no, &yes_no, &exploding_menu};
MenuRecord boxes_menu{.letters = boxes_letters, .items = boxes_items, .submenus = boxes_subs};

signed char menus_letters[] = {'t', 's', 'e'};
// Shares its texts with boxes_menu but not its submenus: "clbe" opens the list of directions,
// while "clme" opens a plain yes or no. An item added to boxes_items needs a letter and a submenu
// entry in both menus.
MenuRecord* menus_subs[] = {&yes_no, &yes_no, &yes_no};
MenuRecord menus_menu{.letters = menus_letters, .items = boxes_items, .submenus = menus_subs};

const char* const color_items[] = {" Editor           ( Alt F10 ) ", " Readable colors ", " Classic colors ", nullptr};
signed char color_letters[] = {'e', 'r', 'c'};
MenuRecord color_menu{.letters = color_letters, .items = color_items};

const char* const look_items[] = {" Tweet ", " Snow ", " Intensity ", " Color  ( Alt F10 ) ",
                                  " Boxes ", " Menus ", nullptr};
signed char look_letters[] = {'t', 's', 'i', 'c', 'b', 'm'};
MenuRecord* look_subs[] = {&yes_no, &snow_menu, &intensity_menu, &color_menu, &boxes_menu, &menus_menu};
MenuRecord look_menu{.letters = look_letters, .items = look_items, .submenus = look_subs};

const char* const code_table_items[] = {" ITU M.1677-1 with prosigns ", " Classic Kesmo table ", nullptr};
signed char code_table_letters[] = {'i', 'c'};
MenuRecord code_table_menu{.letters = code_table_letters, .items = code_table_items};

const char* learning_items[] = {" Weight code groups to the most missed ",
                                " Reset accuracy counts ",
                                " Code table ",
                                " Weight code groups to the sLowest ",
                                COMMAND_TEXT,
                                nullptr};
signed char learning_letters[] = {'w', 'r', 'c', 'l', 't'};
// The last item is a leaf, and its null is still needed: the array has no terminator, and
// submenu_of would otherwise read past its end at index 4.
MenuRecord* learning_subs[] = {&yes_no, &yes_no, &code_table_menu, &yes_no, nullptr};
MenuRecord learning_menu{.letters = learning_letters, .items = learning_items, .submenus = learning_subs};

// Configure, Band conditions: two switches, then the numbers.
const char* band_items[] = {COMMAND_TEXT, COMMAND_TEXT, COMMAND_TEXT, COMMAND_TEXT, COMMAND_TEXT,
                            COMMAND_TEXT, COMMAND_TEXT, COMMAND_TEXT, COMMAND_TEXT, COMMAND_TEXT,
                            COMMAND_TEXT, COMMAND_TEXT, COMMAND_TEXT, COMMAND_TEXT, nullptr};
// All fourteen texts start as the same placeholder, so these letters alone tell the items apart
// until the texts arrive. "cbo" addresses slot 0 and "cbe" slot 13.
signed char band_letters[] = {'o', 'n', 's', 'r', 'b', 'd', 'l', 'q', 'h', 'p', 'w', 'i', 'v', 'e'};
MenuRecord* band_subs[] = {&yes_no, &yes_no, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
MenuRecord band_menu{.letters = band_letters, .items = band_items, .submenus = band_subs};

const char* configure_items[] = {COMMAND_TEXT,
                                 " How KP sends ",
                                 COMMAND_TEXT,
                                 COMMAND_TEXT,
                                 COMMAND_TEXT,
                                 COMMAND_TEXT,
                                 COMMAND_TEXT,
                                 " Change loadable characters ",
                                 COMMAND_TEXT,
                                 COMMAND_TEXT,
                                 " Band conditions ",
                                 nullptr};
signed char configure_letters[] = {'m', 'h', 'k', 'y', 'p', 'w', 'f', 'c', 'l', 'n', 'b'};
// Index 6, letter 'f', is the one leaf. Items whose text is still a placeholder can already have
// their submenu: the structure is fixed here, and only the wording comes later.
MenuRecord* configure_subs[] = {&modes_menu, &how_sends_menu, &keying_source_menu, &keyer_menu,
                                &paddle_menu, &yes_no,        nullptr,             &loadable_menu,
                                &look_menu,   &learning_menu, &band_menu};
MenuRecord configure_menu{.letters = configure_letters,
                          .items = configure_items,
                          .submenus = configure_subs};

// Utilities

const char* const device_items[] = {" Printer  ( PRN: ) ", " File ( work file with .PRN ) ",
                                    nullptr};
signed char device_letters[] = {'p', 'f'};
MenuRecord device_menu{.letters = device_letters, .items = device_items};

const char* const charset_items[] = {" given character # ", " Start-up ", " Bold ", " Compressed ",
                                     " Italic ", " Underline ", nullptr};
signed char charset_letters[] = {'#', 's', 'b', 'c', 'i', 'u'};
// The four print styles share begin_end, so its selected item cannot tell which of them has been
// begun.
MenuRecord* charset_subs[] = {nullptr, nullptr, &begin_end, &begin_end, &begin_end, &begin_end};
MenuRecord charset_menu{.letters = charset_letters,
                        .items = charset_items,
                        .submenus = charset_subs};

const char* const line_end_items[] = {" Carriage-return ", " Line-feed ",
                                      " Both carriage-return and line-feed ", nullptr};
signed char line_end_letters[] = {'c', 'l', 'b'};
MenuRecord line_end_menu{.letters = line_end_letters, .items = line_end_items};

const char* const paging_how_items[] = {" Form-feed ", " Line-feeds ", nullptr};
signed char paging_how_letters[] = {'f', 'l'};
MenuRecord paging_how_menu{.letters = paging_how_letters, .items = paging_how_items};

const char* const paging_items[] = {" How ", " Stop at end-of-page ", " Page depth ", nullptr};
signed char paging_letters[] = {'h', 's', 'p'};
MenuRecord* paging_subs[] = {&paging_how_menu, &yes_no, nullptr};
MenuRecord paging_menu{.letters = paging_letters, .items = paging_items, .submenus = paging_subs};

const char* const print_config_items[] = {" Character-set ", " End of line ", " Paging ",
                                          " Load configuration file ",
                                          " Save configuration file ", nullptr};
signed char print_config_letters[] = {'c', 'e', 'p', 'l', 's'};
MenuRecord* print_config_subs[] = {&charset_menu, &line_end_menu, &paging_menu, nullptr, nullptr};
MenuRecord print_config_menu{.letters = print_config_letters,
                             .items = print_config_items,
                             .submenus = print_config_subs};

const char* const print_items[] = {" Print the screen ( Ctrl P ) ", " Device selection ",
                                   " Configure ", " print all Help screens ", " print all Menus ",
                                   nullptr};
// Letters need to be unique only within one menu. The 'c' here is reached as "upc" and has nothing
// to do with the bar's own 'c'.
signed char print_letters[] = {'p', 'd', 'c', 'h', 'm'};
MenuRecord* print_subs[] = {nullptr, &device_menu, &print_config_menu, nullptr, nullptr};
MenuRecord print_menu{.letters = print_letters, .items = print_items, .submenus = print_subs};

const char* const dos_items[] = {" Directory change ", " Copy file ", " Erase a file ",
                                 " Rename a file ",    " OS shell ",  nullptr};
signed char dos_letters[] = {'d', 'c', 'e', 'r', 'o'};
MenuRecord dos_menu{.kind = MENU_COMMANDS, .letters = dos_letters, .items = dos_items};

const char* utilities_items[] = {COMMAND_TEXT, COMMAND_TEXT, nullptr};
signed char utilities_letters[] = {'p', 'd'};
MenuRecord* utilities_subs[] = {&print_menu, &dos_menu};
MenuRecord utilities_menu{.letters = utilities_letters,
                          .items = utilities_items,
                          .submenus = utilities_subs};

// Help

const char* help_items[] = {COMMAND_TEXT, COMMAND_TEXT, COMMAND_TEXT,
                            COMMAND_TEXT, COMMAND_TEXT,
                            COMMAND_TEXT, COMMAND_TEXT, nullptr};
signed char help_letters[] = {'c', 'd', 'h', 's', 'a', 'r', 'g'};
MenuRecord help_menu{.letters = help_letters, .items = help_items};

// The bar: its texts add up to 79 columns; the row is blanked over all 80.

const char* bar_items[] = {"  ",          COMMAND_TEXT, "     ",    COMMAND_TEXT, "     ",
                           COMMAND_TEXT,    "     ",  " Configure ", "     ",
                           " Utilities ", "        ", " Help ",  " ",    nullptr};
// Zero marks the spacers between the titles. find_item skips them, so no path can lead to one, but
// they still take up an index: Quit is item 1 and Configure item 7.
signed char bar_letters[] = {0, 'q', 0, 'm', 0, 's', 0, 'c', 0, 'u', 0, 'h', 0};
MenuRecord* bar_subs[] = {nullptr,         &quit_menu, nullptr, &mode_menu, nullptr,
                          &screen_menu,    nullptr,    &configure_menu, nullptr,
                          &utilities_menu, nullptr,    &help_menu, nullptr};
MenuRecord bar{.width = 80, .height = 0, .letters = bar_letters, .items = bar_items,
               .submenus = bar_subs};

// Uses the stored count once it is known and otherwise counts up to the closing nullptr, so paths
// can be looked up before the menus are prepared. A record without items has 0. An items array
// without the nullptr would be read past its end.
int item_count(const MenuRecord& menu) {
  if (menu.count >= 0) return menu.count;
  int n = 0;
  while (menu.items && menu.items[n]) ++n;
  return n;
}

// The item of `menu` whose hot letter (either sign) is `letter`, or -1.
int find_item(const MenuRecord& menu, char letter) {
  const int n = item_count(menu);
  for (int i = 0; i < n; ++i) {
    const int l = menu.letters[i];
    // Without the test for zero, a '\0' in a path would match the first spacer of the bar.
    // Comparing absolute values finds unavailable items too, which is needed to make them
    // available again.
    if (l != 0 && std::abs(l) == static_cast<unsigned char>(letter)) return i;
  }
  return -1;
}

// The menu and item index the path ends at; false when it leads nowhere.
bool walk(std::string_view path, MenuRecord*& menu, int& index) {
  if (path.empty()) return false;
  menu = &bar;
  // For "chsf", 'c' is index 7 of the bar, 'h' index 1 of configure_menu, 's' index 0 of
  // how_sends_menu and 'f' index 2 of speed_menu, so the answer is speed_menu and 2. On failure
  // `menu` and `index` may already have changed, and `menu` may be null, so callers must test the
  // result first.
  for (std::size_t k = 0;; ++k) {
    index = find_item(*menu, path[k]);
    if (index < 0) return false;
    // Tested before going down, so a path may end at a leaf or at an item that opens a submenu. A
    // letter too many, as in "chsfx", fails below because 'f' has no submenu.
    if (k + 1 == path.size()) return true;
    menu = submenu_of(*menu, index);
    if (!menu) return false;
  }
}

}  // namespace

// Hands out the one tree itself, not a copy: changes made through the reference are seen by all
// later lookups.
MenuRecord& menu_bar() { return bar; }

// Answers null for a leaf, for an index out of range and for a record without the magic, so
// callers need only one test before going down. Availability plays no part: the submenu of an
// unavailable item is still found.
MenuRecord* submenu_of(const MenuRecord& menu, int index) {
  if (!menu.submenus || index < 0 || index >= item_count(menu)) return nullptr;
  MenuRecord* sub = menu.submenus[index];
  return sub && sub->magic == MENU_MAGIC ? sub : nullptr;
}

bool set_menu_item_available(std::string_view path, bool available) {
  MenuRecord* menu = nullptr;
  int index = 0;
  if (!walk(path, menu, index)) return false;
  // Starting from the absolute value makes repeated calls harmless: 's' (115) becomes -115 and
  // stays so on a second call with false. walk never ends at a zero letter, so the sign always has
  // something to mark.
  const int letter = std::abs(menu->letters[index]);
  menu->letters[index] = static_cast<signed char>(available ? letter : -letter);
  return true;
}

// Joins the menu's path and the item's letter: "chs" and 'f' give "chsf". An empty menu path
// addresses an item of the bar itself.
bool set_menu_item_available(std::string_view menu_path, char letter, bool available) {
  std::string path(menu_path);
  path += letter;
  return set_menu_item_available(std::string_view(path), available);
}

// Keeps the pointer, not a copy, so the text must stay valid as long as the menu can be drawn.
// False, with nothing changed, for a path that does not end in the speed menu.
bool set_menu_item_text(std::string_view path, const char* text) {
  MenuRecord* menu = nullptr;
  int index = 0;
  if (!walk(path, menu, index) || menu != &speed_menu) return false;
  speed_items[index] = text;
  return true;
}

bool give_command_item_text(std::string_view path, const char* text) {
  MenuRecord* menu = nullptr;
  int index = 0;
  // Compares addresses, not characters: only a slot that still holds the placeholder itself is
  // filled. A second call for the same item therefore answers false and leaves the first text, and
  // fixed texts cannot be overwritten. The new pointer is stored as it is, so the text must
  // outlive the menus.
  if (!walk(path, menu, index) || menu->items[index] != COMMAND_TEXT) return false;
  // Only the arrays that hold COMMAND_TEXT are written, and none of them is const.
  const_cast<const char**>(menu->items)[index] = text;
  return true;
}

// Counts through all submenus, so calling it on the bar covers the whole tree, and 0 means every
// command item has its text. A shared record is counted once for each parent; the shared ones hold
// no placeholders, so the total stays exact. The recursion relies on no menu containing itself.
int items_without_text(const MenuRecord& menu) {
  int n = 0;
  for (int i = 0; i < item_count(menu); ++i) {
    if (menu.items[i] == COMMAND_TEXT) ++n;
    if (const MenuRecord* sub = submenu_of(menu, i)) n += items_without_text(*sub);
  }
  return n;
}

bool menu_item_available(std::string_view path) {
  MenuRecord* menu = nullptr;
  int index = 0;
  // Looks at the sign of the last letter only. If "ch" is unavailable, "chsf" can still answer
  // true, so a caller that cares about the parents must ask for each level. A path that leads
  // nowhere answers false, the same as an unavailable item.
  return walk(path, menu, index) && menu->letters[index] > 0;
}

}  // namespace kesmo
