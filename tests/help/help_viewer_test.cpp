#include "help/help_viewer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "help/help_file.h"
#include "menus/menu_system.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "signal/tone.h"
#include "support/quiet_screen.h"
#include "support/screen_rows.h"
#include "support/sim.h"
#include "text/scratch_dir.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

// Titles end in a blank, which a window as narrow as its title leaves out.
const char* const TOPICS =
    "@n top\n@dt Top topic \n@r one\n@r two\n@r upper\n@r ali\n@t\nTop text line\n@end\n"
    "@n one\n@do One topic \n@t\nOne text\n@end\n"
    "@n two\n@dw Two topic \n@r one\n@t\nTwo text\n@end\n"
    "@n upper\n@dU Upper topic \n@t\nUpper text\n@end\n"
    "@n ali\n@dz Alias name \n@v one\n"
    "@n helphelp\n@dh Help on help \n@t\nHelp text\n@end\n";

// Each time the viewer waits for a key with none queued (and is not in the
// middle of drawing), the next step runs: a look at the screen, then keys.
// Once the steps are used up every such wait gets Esc, and `ran_out` says so.
class Steps {
 public:
  struct Step {
    std::function<void()> look;
    std::vector<KeyCode> keys;
  };
  explicit Steps(std::vector<Step> steps) : steps_(std::move(steps)) {
    test::sim().set_wait_hook([this] { on_wait(); });
  }
  ~Steps() { test::sim().set_wait_hook(nullptr); }
  Steps(const Steps&) = delete;
  Steps& operator=(const Steps&) = delete;
  bool ran_out() const { return ran_out_; }
  bool all_used() const { return next_ == steps_.size(); }

 private:
  void on_wait() {
    if (test::sim().keys_waiting() || key_queued() || help_file_busy()) return;
    if (next_ < steps_.size()) {
      Step& step = steps_[next_++];
      if (step.look) step.look();
      for (KeyCode key : step.keys) test::sim().queue_key(key);
      return;
    }
    ran_out_ = true;
    test::sim().queue_key(KEY_ESC);
  }
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool ran_out_ = false;
};

bool on_screen(const std::string& text) {
  for (int row = 0; row < SCREEN_ROWS; ++row)
    if (test::display_row(row).find(text) != std::string::npos) return true;
  return false;
}
// What the topic window shows: its title and first text line.
std::function<void()> expect_topic(std::string title, std::string text) {
  return [title, text] {
    EXPECT_TRUE(on_screen(title)) << title;
    EXPECT_TRUE(on_screen(text)) << text;
  };
}

class HelpViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    test::start_quiet_screen();
    set_boxes_tweeting('n');
    set_key_help_line('y');
    menu_init();
    set_colour_item(0);
    fill_rect(0, 0, 79, 24, 0x0000 | '.');
    set_cursor_state(40 + 10 * 80);
    refresh_screen();
    test::write_file("FIX.HLP", TOPICS);
    ASSERT_TRUE(help_open("FIX.HLP"));
    before_ = test::sim().cells();
  }
  void TearDown() override {
    help_close();
    set_horizontal_explosion('c');
    set_vertical_explosion('c');
    set_boxes_tweeting('y');
    set_key_help_line('y');
    sound_switch('y');
    while (read_key_if_ready() != 0) {
    }
    test::sim().reset();
  }
  // Runs help on a topic with the steps; the screen, the cursor and the
  // colours must be as they were afterwards.
  void run(const char* name, std::vector<Steps::Step> steps, bool expect_found = true) {
    const CursorState cursor = cursor_state();
    const std::uint8_t item = current_colour_item();
    Steps driver(std::move(steps));
    EXPECT_EQ(help_show_named(name), expect_found);
    EXPECT_FALSE(driver.ran_out());
    EXPECT_TRUE(driver.all_used());
    EXPECT_EQ(test::sim().cells(), before_);
    EXPECT_EQ(cursor_state(), cursor);
    EXPECT_EQ(current_colour_item(), item);
  }
  test::ScratchDir dir_;
  std::array<std::uint16_t, 2048> before_{};
};

TEST_F(HelpViewer, ShowsATopicWithItsReferencesAndReturnsToIt) {
  run("top", {
                 {[] {
                    // The list at the area's top left, the window below it.
                    EXPECT_EQ(test::display_row(1).substr(1, 13), " One topic   ");
                    EXPECT_EQ(test::display_row(4).substr(1, 13), " Alias name  ");
                    EXPECT_NE(test::display_row(6).find("Top topic"), std::string::npos);
                    EXPECT_EQ(test::display_row(7).substr(2, 13), "Top text line");
                    EXPECT_EQ(test::display_row(24).substr(0, 14), "F1_more_help  ");
                  },
                  {'o'}},
                 {expect_topic("One topic", "One text"), {KEY_ESC}},  // no list: back
                 {expect_topic("Top topic", "Top text line"), {KEY_ESC}},
             });
}

TEST_F(HelpViewer, HotKeysEnterAndArrows) {
  run("top", {
                 {nullptr, {'O'}},  // a lower-case hot key takes either case
                 {expect_topic("One topic", "One text"), {KEY_ESC}},
                 {nullptr, {'U'}},  // an upper-case one no key can match
                 {[] { EXPECT_TRUE(on_screen("Top text line")); }, {KEY_DOWN, KEY_DOWN, KEY_ENTER}},
                 {expect_topic("Upper topic", "Upper text"), {KEY_ESC}},
                 {nullptr, {KEY_UP, KEY_ENTER}},  // the last choice is still selected
                 {expect_topic("Two topic", "Two text"), {KEY_ESC}},  // a list: Esc leaves at once
             });
}

TEST_F(HelpViewer, AnAliasShowsItsTarget) {
  run("top", {
                 {[] { EXPECT_TRUE(on_screen(" Alias name ")); }, {'z'}},
                 {[] {
                    EXPECT_TRUE(on_screen("One topic"));
                    EXPECT_TRUE(on_screen("One text"));
                    EXPECT_FALSE(on_screen("Alias name"));
                  },
                  {KEY_ESC, KEY_ESC}},
             });
}

TEST_F(HelpViewer, AskingAgainResumesWhereHelpWasLeft) {
  run("top", {{nullptr, {'w'}}, {expect_topic("Two topic", "Two text"), {KEY_ESC}}});
  // Ctrl-R goes back to where this call started: the resumed topic.
  run("top", {{expect_topic("Two topic", "Two text"), {'o'}},
              {expect_topic("One topic", "One text"), {KEY_CTRL_R}},
              {expect_topic("Two topic", "Two text"), {KEY_ESC}}});
  // Another request starts at its own topic.
  run("one", {{expect_topic("One topic", "One text"), {KEY_ESC}}});
}

TEST_F(HelpViewer, HistoryForwardAndBack) {
  run("top", {
                 {nullptr, {'o'}},
                 {expect_topic("One topic", "One text"), {KEY_SHIFT_TAB}},
                 {expect_topic("Top topic", "Top text line"), {KEY_TAB}},
                 {expect_topic("One topic", "One text"), {KEY_LEFT}},
                 {expect_topic("Top topic", "Top text line"), {KEY_RIGHT}},
                 {expect_topic("One topic", "One text"), {KEY_ESC}},  // return-to was cleared
             });
}

TEST_F(HelpViewer, HelpOnHelp) {
  run("top", {
                 {nullptr, {KEY_F1}},
                 {expect_topic("Help on help", "Help text"), {KEY_ESC}},  // back where it came from
                 {expect_topic("Top topic", "Top text line"), {'?'}},
                 {expect_topic("Help on help", "Help text"), {KEY_F1}},  // in helphelp: history back
                 {expect_topic("Top topic", "Top text line"), {KEY_ESC}},
             });
}

TEST_F(HelpViewer, PagingThroughTheFileWraps) {
  run("top", {
                 {nullptr, {KEY_PGUP}},  // before the first: the last
                 {expect_topic("Help on help", "Help text"), {KEY_PGDN}},  // after the last: the first
                 {expect_topic("Top topic", "Top text line"), {KEY_PGDN}},
                 {expect_topic("One topic", "One text"), {KEY_DOWN}},  // no list: as PgDn
                 {expect_topic("Two topic", "Two text"), {KEY_END}},
                 {expect_topic("Help on help", "Help text"), {KEY_HOME}},
                 {expect_topic("Top topic", "Top text line"), {KEY_ESC}},
             });
}

TEST_F(HelpViewer, KeyLegendOnlyWithTheKeyHelpLine) {
  set_key_help_line('n');
  run("top", {{[] { EXPECT_EQ(test::display_row(24), std::string(80, '.')); }, {KEY_ESC}}});
}

TEST_F(HelpViewer, ABreakOrShiftEscLeavesHelpAndEverythingUnderIt) {
  run("top", {{nullptr, {'o'}}, {[] { test::sim().press_break(); }, {}}});
  EXPECT_EQ(read_key_raw(), KEY_ESCAPE_ALL);
  // Straight out, not by way of the topic it came from: the next request
  // resumes at the topic that was on the screen.
  run("two", {{nullptr, {'o'}}, {[] { test::sim().hold(SHIFT_LEFT); }, {KEY_ESC}}});
  test::sim().release(SHIFT_LEFT);
  EXPECT_EQ(read_key_raw(), KEY_ESCAPE_ALL);
  run("two", {{expect_topic("One topic", "One text"), {KEY_ESC}}});
}

TEST_F(HelpViewer, OnlyTheFirstWindowTweetsAndTheSoundComesBack) {
  sound_switch('y');
  set_boxes_tweeting('y');
  test::sim().take_signals();
  run("top", {{nullptr, {'o'}}, {nullptr, {KEY_ESC}}, {nullptr, {KEY_ESC}}});
  int sweeps = 0;
  for (const auto& signal : test::sim().take_signals()) sweeps += signal.kind == sim::SignalEvent::Kind::Sweep;
  EXPECT_EQ(sweeps, 1);
  EXPECT_EQ(sound_switch(-1), 'y');
}

TEST_F(HelpViewer, MissingTopicsAndNoFile) {
  run("nosuchtopic", {}, false);
  help_close();
  run("top", {}, false);
}

// A title longer than the text widens the window so that all of it
// shows between the frame's joints.
TEST_F(HelpViewer, AWholeLongTitleShows) {
  help_close();
  test::write_file("LONG.HLP", "@n beta\n@dB Beta upper hotkey\n@t\nab\n@end\n");
  ASSERT_TRUE(help_open("LONG.HLP"));
  run("beta", {{[] { EXPECT_TRUE(on_screen(" Beta upper hotkey")); }, {KEY_ESC}}});
}

TEST_F(HelpViewer, DisplayForPrinting) {
  sound_switch('y');
  help_index_until(HELP_WHOLE_FILE);
  EXPECT_FALSE(help_window_rect());
  EXPECT_EQ(help_display(help_find(topic_key_of("top"))), 1);
  const auto rect = help_window_rect();
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->top, 6);
  EXPECT_EQ(rect->right, 16);
  EXPECT_EQ(rect->bottom, 8);
  help_close_display();
  EXPECT_FALSE(help_window_rect());
  EXPECT_EQ(help_display(help_find(topic_key_of("ali"))), 2);
  help_close_display();
  refresh_screen();
  EXPECT_EQ(test::sim().cells(), before_);
  EXPECT_EQ(sound_switch(-1), 'y');
}

TEST(HelpLayout, PlacesWindowAndList) {
  WindowSpec full;
  full.right = 79;
  full.bottom = 24;
  WindowSpec south = full, east = full, both = full;
  south.south = 1;
  east.east = 1;
  both.south = both.east = 1;
  const struct {
    const char* what;
    WindowSpec spec;
    int width, height, list_width, list_height;
    HelpLayout expected;
  } cases[] = {
      {"no list: top left", full, 30, 10, 0, 0, {true, 0, 0, 0, 0}},
      {"below the list", full, 30, 10, 20, 6, {true, 0, 6, 0, 0}},
      {"right of the list", full, 30, 20, 20, 8, {true, 20, 0, 0, 0}},
      {"bottom right corner", full, 70, 20, 20, 8, {true, 10, 5, 0, 0}},
      {"south: window at the top, list below", south, 30, 10, 20, 6, {true, 0, 0, 0, 10}},
      {"south at the top: bottoms aligned", south, 30, 20, 20, 8, {true, 20, 0, 0, 12}},
      {"south from the corner, list pushed up", south, 70, 20, 20, 8, {true, 10, 0, 0, 17}},
      {"east: window left, list right", east, 30, 20, 20, 8, {true, 0, 0, 30, 0}},
      {"east at the left: right edges aligned", east, 30, 10, 20, 6, {true, 0, 6, 10, 0}},
      {"both", both, 30, 10, 20, 6, {true, 0, 0, 10, 10}},
      {"taller than the area: below the list", full, 30, 30, 20, 6, {true, 0, 6, 0, 0}},
      {"wider than the area: right of the list", full, 90, 20, 20, 8, {true, 20, 0, 0, 0}},
      {"taller than the area beside a list as tall", full, 30, 30, 20, 30, {false, 0, 0, 0, 0}},
      {"wider than the area beside a list as wide", full, 90, 20, 85, 8, {false, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const HelpLayout got = help_place_window(c.spec, c.width, c.height, c.list_width, c.list_height);
    EXPECT_EQ(got.fits, c.expected.fits) << c.what;
    if (!c.expected.fits) continue;
    EXPECT_EQ(got.window_left, c.expected.window_left) << c.what;
    EXPECT_EQ(got.window_top, c.expected.window_top) << c.what;
    EXPECT_EQ(got.list_left, c.expected.list_left) << c.what;
    EXPECT_EQ(got.list_top, c.expected.list_top) << c.what;
  }
}

TEST(HelpHistory, RingOfFifteen) {
  help_viewer_reset();
  EXPECT_EQ(help_history_back(), 0);  // empty
  for (std::uint16_t key = 1; key <= 3; ++key) help_history_visit(key);
  help_history_visit(0);  // ignored
  EXPECT_EQ(help_history_current(), 3);
  EXPECT_EQ(help_history_back(), 2);
  EXPECT_EQ(help_history_back(), 1);
  EXPECT_EQ(help_history_back(), 3);  // wraps past the empty slots
  EXPECT_EQ(help_history_forward(), 1);

  // A key already there moves to the newest place instead of a second copy.
  help_history_visit(1);
  EXPECT_EQ(help_history_current(), 1);
  EXPECT_EQ(help_history_back(), 3);
  EXPECT_EQ(help_history_back(), 2);
  EXPECT_EQ(help_history_back(), 1);

  // After 15 more the oldest are overwritten.
  help_viewer_reset();
  for (std::uint16_t key = 1; key <= 16; ++key) help_history_visit(key);
  std::vector<std::uint16_t> seen;
  for (int i = 0; i < 15; ++i) seen.push_back(help_history_back());
  EXPECT_EQ(seen.front(), 15);
  EXPECT_EQ(seen[13], 2);
  EXPECT_EQ(seen[14], 16);
  // Visiting the oldest of a full ring makes it the newest.
  help_history_visit(2);
  EXPECT_EQ(help_history_current(), 2);
  EXPECT_EQ(help_history_back(), 16);
  EXPECT_EQ(help_history_forward(), 2);
  EXPECT_EQ(help_history_forward(), 3);
}

}  // namespace
}  // namespace kesmo
