// Every menu item and every hot key, driven through the real menus, must end
// at a command of the table that no earlier keyword shadows. The shell's
// host is replaced by one that only records what the menus hand over, so
// nothing is performed (Forget changes would leave the program).
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "menu_harness.h"
#include "menus/menu_host.h"
#include "menus/menu_tree.h"
#include "shell/option_commands.h"
#include "signal/lines.h"
#include "text/text_sources.h"

namespace kesmo {
namespace {

using test::Batch;
using test::KeyFeeder;

std::vector<std::string> handed_over;

MenuClose record(const char* command) {
  handed_over.push_back(command);
  const CommandRow* row = find_command(command);
  return row ? row->closes : MenuClose::stay;
}

// What is wrong with a command the menus handed over: no row begins it, or
// a row with a longer keyword that begins it comes later and never runs.
std::string fault_of(const std::string& command) {
  const CommandRow* first = find_command(command);
  if (!first) return command + ": no command";
  for (const CommandRow& row : command_table())
    if (command.starts_with(row.keyword) && row.keyword.size() > first->keyword.size())
      return command + ": " + std::string(row.keyword) + " is shadowed by the earlier " +
             std::string(first->keyword);
  return "";
}

struct Item {
  std::string text;
  bool leaf = false;
};

void collect(const MenuRecord& menu, const std::string& path, std::map<std::string, Item>& items) {
  for (int i = 0; menu.items[i]; ++i) {
    const int letter = menu.letters[i] < 0 ? -menu.letters[i] : menu.letters[i];
    if (letter == 0) continue;
    const std::string here = path + static_cast<char>(letter);
    const MenuRecord* sub = submenu_of(menu, i);
    items[here] = {menu.items[i], sub == nullptr};
    if (sub) collect(*sub, here, items);
  }
}

class CommandTable : public ::testing::Test {
 protected:
  void SetUp() override {
    test::start_menus();
    MenuHost host;
    host.execute = record;
    host.query = query_option_command;
    set_menu_host(host);
    collect(menu_bar(), "", items);
    // Every item chosen as if the machine had every port and a cassette.
    for (const auto& [path, item] : items) set_menu_item_available(path, true);
    handed_over.clear();
  }
  void TearDown() override { install_commands(); }

  // Runs the menus on these keys (as the main loop does once it has read
  // their ESC); if the menus are still open when the keys are used up,
  // `look` sees them and then everything closes.
  // Answers whether the menus waited for more keys.
  bool run_on(const std::string& keys, std::function<void()> look = nullptr) {
    for (unsigned char c : keys) test::sim().queue_key(c);
    KeyFeeder feeder({Batch{std::move(look), {KEY_ESCAPE_ALL}}});
    run_menu(menu_bar());
    EXPECT_FALSE(feeder.ran_out()) << keys;
    EXPECT_EQ(menu_depth(), 0) << keys;
    return feeder.batches_used() != 0;
  }

  std::map<std::string, Item> items;
};

TEST_F(CommandTable, EveryMenuItemReachesACommandNoEarlierKeywordShadows) {
  int leaves = 0;
  for (const auto& [path, item] : items) {
    if (!item.leaf) continue;
    ++leaves;
    handed_over.clear();
    run_on(path);
    ASSERT_EQ(handed_over.size(), 1u) << path;
    EXPECT_EQ(handed_over[0], path);
    EXPECT_EQ(fault_of(path), "");
  }
  EXPECT_GT(leaves, 200);
}

TEST_F(CommandTable, EveryRowNamesItsItemAndTheItemsHaveTheirTexts) {
  EXPECT_EQ(items_without_text(menu_bar()), 0);
  for (const CommandRow& row : command_table()) {
    if (row.menu_text.empty()) continue;
    const std::string keyword(row.keyword);
    ASSERT_TRUE(items.count(keyword)) << keyword << ": no such item";
    EXPECT_EQ(items[keyword].text, row.menu_text) << keyword;
    EXPECT_EQ(fault_of(keyword), "");
  }
  EXPECT_EQ(items["chsf"].text, " Faster 1 wpm ");
  EXPECT_EQ(items["s"].text, " Screen ");
}

TEST_F(CommandTable, EveryHotKeyRunsItsCommandAndLeavesTheMenusAsItShould) {
  lines_to_start();
  // The keys whose argument follows a setting, under each value of it.
  const struct {
    char source;
    char on_off;
  } states[] = {{'N', 'y'}, {'R', 'n'}, {'g', 'y'}};
  std::set<KeyCode> seen;
  for (const CommandRow& row : command_table()) {
    for (const HotKey& hot : row.hot_keys) {
      if (hot.key == 0) continue;
      EXPECT_TRUE(seen.insert(hot.key).second) << hot.key << " is a hot key twice";
      for (const auto& state : states) {
        TextSource = state.source;
        flashing_setting(state.on_off);
        tone_setting(state.on_off);
        const std::string keys = hot_key_sequence(hot.key);
        ASSERT_EQ(keys[0], '\x1b') << hot.key;
        handed_over.clear();
        const bool waited = run_on(keys.substr(1));
        ASSERT_EQ(handed_over.size(), 1u) << hot.key;
        const std::string& command = handed_over[0];
        EXPECT_EQ(fault_of(command), "") << hot.key;
        // F6 under code groups runs the code groups' command; every other
        // key the command of its own row.
        if (!hot.argument_now) EXPECT_EQ(find_command(command), &row) << hot.key << " ran " << command;
        // Only a command that stays leaves the menus open.
        EXPECT_EQ(waited, find_command(command)->closes == MenuClose::stay) << hot.key << " ran " << command;
      }
    }
  }
  for (const MenuKey& menu : menu_keys()) {
    EXPECT_TRUE(seen.insert(menu.key).second) << menu.key << " is a hot key twice";
    const std::string keys = hot_key_sequence(menu.key);
    ASSERT_EQ(keys, "\x1b" + std::string(menu.path)) << menu.key;
    handed_over.clear();
    int depth = 0;
    std::string letters;
    EXPECT_TRUE(run_on(keys.substr(1), [&] {
      depth = menu_depth();
      letters = menu_path_letters();
    }));
    EXPECT_TRUE(handed_over.empty()) << menu.key;
    EXPECT_EQ(depth, static_cast<int>(menu.path.size()) + 1) << menu.key;
    EXPECT_TRUE(letters.starts_with(menu.path)) << menu.key << " opened " << letters;
  }
  TextSource = 'g';
  flashing_setting('y');
  tone_setting('y');
}

}  // namespace
}  // namespace kesmo
