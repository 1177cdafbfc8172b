// The help file Kesmo ships: it parses to its end, holds every topic the
// program asks for, and every topic shows with its related topics beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "help/help_file.h"
#include "help/help_viewer.h"
#include "menus/menu_system.h"
#include "menus/menu_tree.h"
#include "morse/paddles.h"
#include "screen/keyboard.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "shell/help.h"
#include "signal/lines.h"
#include "signal/tone.h"
#include "support/quiet_screen.h"
#include "support/sim.h"
#include "text/screen_text.h"
#include "text/text_sources.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

std::string read_all(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names asked for outside the menu tree: start-up, F1, the mode's
// first-time help, the tables, the colour editor, help on help, the
// fall-backs, and F1 in the dialogs that menu items open.
const char* const NAMED_TOPICS[] = {
    "kphelp", "inithelp", "menusys", "optionsys", "topopt", "colorize", "helphelp",
    "mf", "ms", "mp", "mk", "mc", "mx", "hc", "hd", "hh",
    "chsw", "chsts", "chstl", "chstq", "chstc", "chstw", "chts", "chtl", "cce", "cf",
    "upcc#", "upccs", "upccbb", "upccbe", "upcccb", "upccce", "upccib", "upccie", "upccub", "upccue",
    "upcpp", "upcl", "upcs", "udd", "udc", "ude", "udr",
};

// F1 in a menu asks for the topic named by the hot letters leading to it.
void menu_topics(const MenuRecord& menu, const std::string& path, std::set<std::string>& out) {
  out.insert(help_topic_key(path.c_str()));
  for (int i = 0; menu.items && menu.items[i]; ++i) {
    if (const MenuRecord* sub = submenu_of(menu, i)) {
      const int letter = menu.letters[i] < 0 ? -menu.letters[i] : menu.letters[i];
      menu_topics(*sub, path + static_cast<char>(letter), out);
    }
  }
}

// Each topic's "@r" names, from the readable source.
std::map<std::string, std::vector<std::string>> source_references(int& topics) {
  std::map<std::string, std::vector<std::string>> references;
  std::ifstream in(KESMO_HELP_SOURCE);
  std::string line, name;
  topics = 0;
  while (std::getline(in, line)) {
    if (line.rfind("@n ", 0) == 0) {
      name = line.substr(3);
      ++topics;
    } else if (line.rfind("@r ", 0) == 0) {
      references[name].push_back(line.substr(3));
    }
  }
  return references;
}

class ShippedHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    test::start_quiet_screen();
    menu_init();
    ASSERT_TRUE(help_open(KESMO_SHIPPED_HELP));
    help_index_until(HELP_WHOLE_FILE);
    help_please_wait_close();
  }
  void TearDown() override {
    help_close();
    set_horizontal_explosion('c');
    set_vertical_explosion('c');
    sound_switch('y');
    test::sim().reset();
  }
};

TEST_F(ShippedHelp, IsSevenBitTextWithLineEndsAndTheEndMarker) {
  const std::string bytes = read_all(KESMO_SHIPPED_HELP);
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.back(), '\x1A');
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    ASSERT_LT(c, 128) << "at " << i;
    ASSERT_TRUE(c >= 0x20 || c == '\r' || c == '\n') << "at " << i;
    if (c == '\n') {
      ASSERT_EQ(bytes[i - 1], '\r') << "at " << i;
    }
  }
}

TEST_F(ShippedHelp, ParsesToItsEnd) {
  int topics = 0;
  source_references(topics);
  EXPECT_TRUE(help_indexing_done());
  EXPECT_EQ(help_topic_count(), topics);
  EXPECT_LE(topics, HELP_TOPIC_LIMIT);
  EXPECT_EQ(help_first(), topic_key_of("kphelp"));
}

TEST_F(ShippedHelp, HoldsEveryTopicTheProgramAsksFor) {
  std::set<std::string> names(std::begin(NAMED_TOPICS), std::end(NAMED_TOPICS));
  menu_topics(menu_bar(), "", names);
  EXPECT_GT(names.size(), 80u);
  for (const std::string& name : names) EXPECT_GE(help_find(topic_key_of(name.c_str())), 0) << name;
}

TEST_F(ShippedHelp, EveryTopicShowsBesideItsReferences) {
  int topics = 0;
  const auto references = source_references(topics);
  for (int entry = 0; entry < help_topic_count(); ++entry) {
    const HelpTopic& topic = *help_topic(entry);
    if (topic.width == HELP_ALIAS_WIDTH) {
      EXPECT_EQ(help_display(entry), 2) << entry;
      help_close_display();
      continue;
    }
    const std::string where = "topic" + std::to_string(entry) + topic.title;
    HelpDirectives directives;
    ASSERT_TRUE(help_read_directives(entry, directives)) << where;

    // Every reference is found, and each can be chosen by its own letter,
    // which the list highlights.
    std::string name;
    for (const auto& [n, refs] : references) {
      if (topic_key_of(n.c_str()) == topic.key) name = n;
    }
    EXPECT_EQ(directives.references.size(), references.count(name) ? references.at(name).size() : 0u) << where;
    std::set<int> letters;
    int list_width = 0;
    for (const HelpReference& reference : directives.references) {
      EXPECT_TRUE(letters.insert(reference.hot_key).second) << where << ": " << reference.title;
      std::string lowered;
      for (char c : reference.title) lowered += static_cast<char>(to_lower(static_cast<unsigned char>(c)));
      EXPECT_NE(lowered.find(static_cast<char>(reference.hot_key)), std::string::npos) << where << reference.title;
      list_width = std::max(list_width, static_cast<int>(reference.title.size()) + 2);
    }

    // The window and the list do not cover each other.
    const int list_height = directives.references.empty() ? 0 : static_cast<int>(directives.references.size()) + 2;
    if (directives.references.empty()) list_width = 0;
    const HelpLayout layout =
        help_place_window(directives.spec, topic.width + 4, topic.height + 2, list_width, list_height);
    ASSERT_TRUE(layout.fits) << where;
    const bool apart = layout.window_left >= layout.list_left + list_width ||
                       layout.window_top >= layout.list_top + list_height;
    EXPECT_TRUE(apart) << where;

    ASSERT_EQ(help_display(entry), 1) << where;
    const auto rect = help_window_rect();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left, layout.window_left) << where;
    EXPECT_EQ(rect->top, layout.window_top) << where;
    EXPECT_GE(rect->top, 1) << where;      // the menu bar row stays visible
    EXPECT_LE(rect->bottom, 23) << where;  // and so does the legend
    help_close_display();
  }
}

// The keying topics keep room for the lines that name the keys in use, at
// their longest: a keying line and a keyer's paddle contacts.
TEST_F(ShippedHelp, KeyingTopicsShowTheKeysInUse) {
  keying_source_setting('1');
  keyer_mode_setting('b');
  paddle_source_setting('s');
  for (const char* name : {"mf", "mk", "mc", "mx", "keyinghow"}) {
    const int entry = help_find(topic_key_of(name));
    ASSERT_GE(entry, 0) << name;
    ASSERT_EQ(help_display(entry), 1) << name;
    const auto rect = help_window_rect();
    ASSERT_TRUE(rect) << name;
    // With a blank line before them where there is room.
    EXPECT_GE(rect->bottom - rect->top, help_topic(entry)->height + 3) << name;
    EXPECT_LE(rect->bottom, 23) << name;
    refresh_screen();
    EXPECT_NE(test::sim().row_text(rect->bottom - 2).find("Keying now: COM1 carrier-detect."), std::string::npos)
        << name;
    EXPECT_NE(test::sim().row_text(rect->bottom - 1).find("Paddles (Iambic B): Left Shift dit, Right Shift dah."),
              std::string::npos)
        << name;
    help_close_display();
  }
  // Other topics get no such lines.
  const int entry = help_find(topic_key_of("ms"));
  ASSERT_EQ(help_display(entry), 1);
  EXPECT_EQ(help_window_rect()->bottom - help_window_rect()->top, help_topic(entry)->height + 1);
  help_close_display();
  paddles_to_start();
  keying_source_setting('r');
}

// The help file is the default practice text: its first screen, loaded as
// a new user loads it, is the prose at its start, not markup.
TEST_F(ShippedHelp, FirstPracticeTextIsItsOpeningProse) {
  const std::string bytes = read_all(KESMO_SHIPPED_HELP);
  ASSERT_TRUE(std::isalpha(static_cast<unsigned char>(bytes[0]))) << bytes.substr(0, 40);
  const std::string prose = bytes.substr(0, bytes.find('@'));
  std::set<std::string> prose_words;
  {
    std::string word;
    for (char c : prose + " ") {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      } else if (!word.empty()) {
        prose_words.insert(word);
        word.clear();
      }
    }
  }

  init_text_area(7);
  ASSERT_TRUE(create_screen_text());
  set_text_source_defaults();
  FileToLoad = KESMO_SHIPPED_HELP;
  ASSERT_EQ(load_text('n'), 0);
  const auto cells = screen_text();
  close_text_file();
  for (int row = 0; row < 23; ++row) {
    const std::string text(cells.begin() + row * 80, cells.begin() + (row + 1) * 80);
    if (row == 0) EXPECT_EQ(text.rfind("WELCOME TO KESMO", 0), 0u) << text;
    std::istringstream words(text);
    std::string word;
    int count = 0;
    while (words >> word) {
      ++count;
      EXPECT_TRUE(prose_words.count(word)) << "row " << row << ": " << text;
    }
    EXPECT_GE(count, 3) << "row " << row << ": " << text;
  }
}

// The topics a new user sees first read as whole sentences: no line ends
// with the first word of a sentence that the next line goes on with.
TEST_F(ShippedHelp, FirstTopicsDoNotBreakASentenceAfterItsFirstWord) {
  std::ifstream in(KESMO_HELP_SOURCE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  bool in_text = false;
  std::string name;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("@n ", 0) == 0) name = line.substr(3);
    if (line.rfind("@t", 0) == 0) in_text = true;
    if (line.rfind("@end", 0) == 0) in_text = false;
    if (!in_text || (name != "inithelp" && name != "kphelp")) continue;
    const std::size_t stop = line.rfind(". ");
    const std::string& next = lines[i + 1];
    if (stop == std::string::npos || next.empty() || !std::islower(static_cast<unsigned char>(next[0]))) continue;
    EXPECT_NE(line.find(' ', stop + 2), std::string::npos) << name << ": " << line << " / " << next;
  }
}

}  // namespace
}  // namespace kesmo
