/*
 * Compares the menu tree with a hand-written table of key paths, and each path with the command
 * keyword the shell finds for it. A walk from the bar gathers the letters typed to reach each item
 * without a submenu, and the same letters are then given to the keyword lookup. The tests that
 * read the tree install the commands and prepare the bar before they look at sizes, kinds or
 * texts. Further tests switch items on and off by path and give the preparation a record it must
 * refuse.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "menus/menu_system.h"
#include "menus/menu_tree.h"
#include "shell/command_table.h"
#include "shell/option_commands.h"

namespace kesmo {
namespace {

// An item without a submenu. Its path is the key in the map, so only the text and the state are
// kept here.
struct Leaf {
  std::string text;  // the item's text
  bool unavailable = false;
};

// Every path from the bar to a leaf, with the leaf's text.
void collect(const MenuRecord& menu, const std::string& path, std::map<std::string, Leaf>& leaves) {
  // The items end with a null pointer; the letters run parallel to them and have no end mark of
  // their own.
  for (int i = 0; menu.items[i]; ++i) {
    // The sign and size of a letter carry the item's state: 0 is a spacer, a negative value an
    // unavailable item, and the magnitude is the key itself.
    const int letter = menu.letters[i];
    if (letter == 0) continue;
    // An unavailable item keeps its place in the path, so switching items off never makes a leaf
    // look missing. Under path "c" both 'h' and -'h' give "ch".
    const std::string here = path + static_cast<char>(letter < 0 ? -letter : letter);
    if (const MenuRecord* sub = submenu_of(menu, i))
      collect(*sub, here, leaves);
    else
      leaves[here] = {menu.items[i], letter < 0};
  }
}

// What each leaf of the tree must reach: the command keyword and its
// argument letter. Written out from the menu texts, not from the tree.
std::map<std::string, std::pair<std::string, char>> expected_leaves() {
  std::map<std::string, std::pair<std::string, char>> e;
  // The argument is the one letter that follows the keyword in the path, or 0 where the keyword is
  // the whole path. "mf" with keyword "m" gives 'f', "qs" with "qs" gives 0, and "cmfsn" with "cm"
  // gives 'f'; the letters after that are not part of the pair.
  auto add = [&](const std::string& path, const std::string& keyword) {
    const char argument = path.size() > keyword.size() ? path[keyword.size()] : 0;
    e[path] = {keyword, argument};
  };
  add("qs", "qs");
  add("qf", "qf");
  for (const char* p : {"mf", "ms", "mp", "mk", "mc", "mx"}) add(p, "m");
  // "ma" also starts with the keyword "m", so the lookup has to prefer the longest keyword that
  // fits the path.
  add("ma", "ma");
  add("md", "md");
  add("mw", "mw");
  add("mq", "mq");
  add("mu", "mu");
  add("sw", "sw");
  add("sn", "s");
  add("sr", "s");
  add("sg", "sg");
  add("sk", "sk");
  add("sol", "so");
  add("sog", "so");
  // Six modes with the same 16 leaves each, 96 paths in all. The argument of each is the mode
  // letter; the field and its new value come later in the path.
  for (char mode : std::string("fspkcx")) {
    const std::string cm = std::string("cm") + mode;
    for (const char* rest : {"sn", "sf", "sw", "km", "kf", "tsy", "tsn", "tpy", "tpn", "tiy", "tin", "vy",
                             "vn", "eg", "el", "er"})
      add(cm + rest, "cm");
  }
  add("chsy", "chsy");
  add("chsw", "chsw");
  add("chsf", "chsf");
  add("chss", "chss");
  for (const char* p : {"chsts", "chstl", "chstq", "chstc", "chstw"}) add(p, "chst");
  add("chse", "chse");
  add("chfy", "chf");
  add("chfn", "chf");
  add("chtmy", "chtm");
  add("chtmn", "chtm");
  add("chtl", "chtl");
  add("chts", "chts");
  add("chta", "chta");
  add("chti", "chti");
  for (const char* p : {"chcn", "chc1", "chc2"}) add(p, "chc");
  for (const char* p : {"chld", "chlr", "chlb"}) add(p, "chl");
  add("chmy", "chm");
  add("chmn", "chm");
  for (const char* p : {"ckr", "ckl", "ckc", "cka", "ck1", "ck2", "ckp", "ckm"}) add(p, "ck");
  for (const char* p : {"cys", "cya", "cyb"}) add(p, "cy");
  for (const char* p : {"cpc", "cps", "cp1", "cp2", "cpb"}) add(p, "cp");
  add("cwy", "cw");
  add("cwn", "cw");
  add("cf", "cf");
  add("ccr", "ccr");
  add("cca", "cca");
  add("cce", "cce");
  // Only the letter right after "cl" is the argument, however deep the leaf lies: "clbehn" gives
  // 'b'.
  for (const char* p : {"clty", "cltn", "clsy", "clsn", "clsa", "clih", "clib", "clce", "clcr", "clcc",
                        "clbty", "clbtn", "clbsy", "clbsn", "clben", "clbehn", "clbehc", "clbehl", "clbehr", "clbevn",
                        "clbevc", "clbevt", "clbevb", "clmty", "clmtn", "clmsy", "clmsn", "clmey", "clmen"})
    add(p, "cl");
  for (const char* p : {"upp", "updp", "updf", "upcc#", "upccs", "upccbb", "upccbe", "upcccb", "upccce",
                        "upccib", "upccie", "upccub", "upccue", "upcec", "upcel", "upceb", "upcphf",
                        "upcphl", "upcpsy", "upcpsn", "upcpp", "upcl", "upcs", "uph", "upm"})
    add(p, "up");
  for (const char* p : {"udd", "udc", "ude", "udr", "udo"}) add(p, "ud");
  add("hc", "hc");
  add("hd", "hd");
  add("hh", "hh");
  add("hs", "hs");
  add("ha", "ha");
  add("hr", "hr");
  add("hg", "hg");
  for (const char* p : {"cnwy", "cnwn", "cnry", "cnrn", "cnci", "cncc", "cnly", "cnln"}) add(p, "cn");
  add("cnt", "cnt");
  for (const char* p : {"cboy", "cbon"}) add(p, "cbo");
  for (const char* p : {"cbny", "cbnn"}) add(p, "cbn");
  // Here the path is its own keyword, so the argument is 0, unlike "cboy" above, which gives 'y'
  // to "cbo".
  for (const char* p : {"cbs", "cbr", "cbb", "cbd", "cbl", "cbq", "cbh", "cbp", "cbw", "cbi", "cbv", "cbe"}) add(p, p);
  // These paths also begin with "ck" and some with "cku", so they too depend on the longest
  // keyword winning: "ckuld" is "ckul" with 'd', not "cku" with 'l'.
  for (const char* p : {"cku1", "cku2"}) add(p, "cku");
  for (const char* p : {"ckuld", "ckulc", "ckuls"}) add(p, "ckul");
  add("cki", "cki");
  add("cpm", "cpm");
  return e;
}

TEST(MenuTree, EveryLeafReachesItsCommand) {
  install_commands();
  prepare_menu(menu_bar());
  std::map<std::string, Leaf> leaves;
  collect(menu_bar(), "", leaves);
  const auto expected = expected_leaves();

  // Both differences are gathered into strings first, so that one failure names all the paths
  // concerned.
  std::string missing, surplus;
  for (const auto& [path, want] : expected)
    if (!leaves.count(path)) missing += path + " ";
  for (const auto& [path, leaf] : leaves)
    if (!expected.count(path)) surplus += path + " ";
  EXPECT_EQ(missing, "");
  EXPECT_EQ(surplus, "");

  // Goes through the table and not the tree, so the lookup is checked even for a path the tree
  // lacks.
  for (const auto& [path, want] : expected) {
    const OptionKeyword found = find_option_keyword(path);
    EXPECT_EQ(found.keyword, want.first) << path;
    EXPECT_EQ(found.argument, want.second) << path;
  }
}

TEST(MenuTree, TextsOfSomeLeaves) {
  install_commands();
  prepare_menu(menu_bar());
  std::map<std::string, Leaf> leaves;
  collect(menu_bar(), "", leaves);
  // Indexing the map with a path that is not there adds an empty leaf, so a lost item fails the
  // comparison and does not crash.
  EXPECT_EQ(leaves["qs"].text, " Save changes.    ( Alt X ) ");
  EXPECT_EQ(leaves["chts"].text, " Short ( dit \x07 ) ");
  EXPECT_EQ(leaves["chtl"].text, " Long  ( dah - ) ");
  EXPECT_EQ(leaves["cmfel"].text, " Load next file or code data");
  EXPECT_EQ(leaves["hs"].text, " Kesmo general help ");
  EXPECT_EQ(leaves["clce"].text, " Editor           ( Alt F10 ) ");
  EXPECT_EQ(leaves["clcr"].text, " Readable colors ");
  EXPECT_EQ(leaves["upcc#"].text, " given character # ");
}

TEST(MenuTree, PreparedSizesAndKinds) {
  install_commands();
  MenuRecord& bar = menu_bar();
  prepare_menu(bar);
  EXPECT_EQ(bar.height, 0);
  EXPECT_EQ(bar.width, 80);
  // Spacers are counted too, as they take up columns: the texts fill 79 of the 80 columns of the
  // bar.
  int total = 0;
  for (int i = 0; i < bar.count; ++i) total += static_cast<int>(std::strlen(bar.items[i]));
  EXPECT_EQ(total, 79);
  EXPECT_EQ(bar.kind, MENU_COMMANDS);

  // Submenu numbers count the spacers of the bar as well, which is why the help item is number 11.
  const MenuRecord* help = submenu_of(bar, 11);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->width, 22);
  EXPECT_EQ(help->height, 9);
  EXPECT_EQ(help->kind, MENU_CHOICES);

  const MenuRecord* configure = submenu_of(bar, 7);
  ASSERT_NE(configure, nullptr);
  EXPECT_EQ(configure->kind, MENU_COMMANDS);
  const MenuRecord* how = submenu_of(*configure, 1);
  const MenuRecord* speed = submenu_of(*how, 0);
  EXPECT_EQ(speed->kind, MENU_COMMANDS);
  // The Screen menu, a list of choices, keeps that colour with the Koch
  // order's submenu.
  const MenuRecord* screen = submenu_of(bar, 5);
  EXPECT_EQ(screen->kind, MENU_CHOICES);
  // The DOS operations menu has no submenus but is a command menu.
  const MenuRecord* dos = submenu_of(*submenu_of(bar, 9), 1);
  EXPECT_EQ(dos->kind, MENU_COMMANDS);
  // A spacer is never the selected item.
  EXPECT_EQ(bar.letters[bar.current] > 0, true);
}

TEST(MenuTree, AvailabilityByPath) {
  // The result says whether the path was found, not the new state: switching an item off gives
  // true as well.
  EXPECT_TRUE(set_menu_item_available("qs", false));
  EXPECT_FALSE(menu_item_available("qs"));
  // The last letter may be passed on its own: "q" with 's' names the same item as "qs".
  EXPECT_TRUE(set_menu_item_available("q", 's', true));
  EXPECT_TRUE(menu_item_available("qs"));
  EXPECT_TRUE(set_menu_item_available("chc", '2', false));
  EXPECT_FALSE(menu_item_available("chc2"));
  EXPECT_TRUE(set_menu_item_available("chc2", true));
  EXPECT_FALSE(set_menu_item_available("zz", false));
  EXPECT_FALSE(set_menu_item_available("qsx", false));  // a leaf has no submenu
}

TEST(MenuTree, PreparingRefusesARecordWithoutTheMagic) {
  const char* const items[] = {" A ", nullptr};
  signed char letters[] = {'a'};
  // Only the magic is wrong here; the parent below shares the letters and items and is accepted
  // with the default one.
  MenuRecord bad{.magic = 0x1234, .letters = letters, .items = items};
  EXPECT_EQ(prepare_menu(bad), 0);
  MenuRecord* subs[] = {&bad};
  MenuRecord parent{.letters = letters, .items = items, .submenus = subs};
  EXPECT_EQ(prepare_menu(parent), 1);
  // The refused record is struck out of the parent's own array, which turns the item into a leaf,
  // while the parent itself still counts as prepared.
  EXPECT_EQ(subs[0], nullptr);
  EXPECT_EQ(submenu_of(parent, 0), nullptr);
}

}  // namespace
}  // namespace kesmo
