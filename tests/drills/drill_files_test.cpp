/*
 * Checks the drill settings, the top list of callsign runs and the lists of entries read from text
 * files. Settings and top list live in memory shared by the whole program, so each test starts and
 * ends with them reset. The tests change them through their setters, save them, reset and load
 * again, or put a damaged file in place and load that. Loading reports trouble on the screen and
 * waits for a key, which is why it runs under a hook that reads the rows and answers.
 */
#include "drills/drill_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "drills/callsigns.h"
#include "screen/keyboard.h"
#include "support/fresh_start.h"
#include "support/sim.h"
#include "text/scratch_dir.h"
#include "text/section_files.h"

namespace kesmo {
namespace {

class DrillFiles : public ::testing::Test {
 protected:
  void SetUp() override { drill_files_to_start(); }
  void TearDown() override { drill_files_to_start(); }
};

// Loads both files, answering Esc to every message; true when `message`
// stood on the screen meanwhile.
bool load_and_watch(const std::string& message) {
  bool seen = false;
  // The hook runs whenever the program waits: it looks first and then queues Esc, so that a
  // message can be closed and loading goes on. It looks at one row at a time, so the text sought
  // must stand whole on a single row. It holds references to locals and must be taken off before
  // the return.
  test::sim().set_wait_hook([&seen, &message] {
    for (int row = 0; row < 25; ++row)
      if (test::sim().row_text(row).find(message) != std::string::npos) seen = true;
    test::sim().queue_key(KEY_ESC);
  });
  load_drill_files();
  test::sim().set_wait_hook(nullptr);
  return seen;
}

TopRun run_of(int score, int top_wpm, int right, std::int64_t when = 1'800'000'000) {
  // The 50 is the number of calls in the run, so `right` should not exceed it in a run meant to
  // load again.
  return {score, top_wpm, right, 50, when};
}

TEST_F(DrillFiles, SettingsKeepTheirRanges) {
  const struct {
    DrillNumber which;
    int lowest, highest, start;
  } cases[] = {{DrillNumber::CallStartWpm, 5, 50, 20}, {DrillNumber::CallRunLength, 10, 100, 50},
               {DrillNumber::CallStepWpm, 1, 5, 2},    {DrillNumber::WordStartWpm, 5, 50, 15},
               {DrillNumber::WordRunLength, 10, 200, 50}};
  // One below and one above the range are refused and leave the start value standing; the highest
  // value itself is accepted.
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.which);
    EXPECT_EQ(drill_number(c.which), c.start) << n;
    EXPECT_FALSE(set_drill_number(c.which, c.lowest - 1)) << n;
    EXPECT_FALSE(set_drill_number(c.which, c.highest + 1)) << n;
    EXPECT_EQ(drill_number(c.which), c.start) << n;
    EXPECT_TRUE(set_drill_number(c.which, c.highest)) << n;
    EXPECT_EQ(drill_number(c.which), c.highest) << n;
  }
  EXPECT_TRUE(set_station_list_name("calls.txt"));
  // In the settings files written out further down, * stands where the two list names go.
  EXPECT_FALSE(set_station_list_name("*"));
  EXPECT_FALSE(set_station_list_name("tab\there"));
  EXPECT_FALSE(set_station_list_name("!calls.txt"));  // would load as another name
  EXPECT_FALSE(set_word_list_name(std::string(DRILL_LIST_NAME_LIMIT + 1, 'a')));
  EXPECT_EQ(station_list_name(), "calls.txt");
}

TEST_F(DrillFiles, SettingsAndTopListLoadAsSaved) {
  test::ScratchDir dir;
  set_drill_number(DrillNumber::CallStartWpm, 31);
  set_drill_number(DrillNumber::WordRunLength, 120);
  set_station_list_name("my calls.txt");
  // The result is the place in the list, counted from 1. The run of 28 wpm ties at 900 and so
  // lands third, behind 1500 and the earlier 900.
  EXPECT_EQ(add_to_call_top_list(run_of(900, 30, 40)), 1);
  EXPECT_EQ(add_to_call_top_list(run_of(1500, 34, 45)), 1);
  EXPECT_EQ(add_to_call_top_list(run_of(900, 28, 39)), 3);  // after the older of one score
  ASSERT_TRUE(save_drill_settings());
  ASSERT_TRUE(save_call_top_list());
  // The third line is the number of runs. The time is split into days and seconds: 1,800,000,000
  // is 20833 days of 86,400 seconds and 28,800 seconds over.
  EXPECT_EQ(test::read_file(CALL_TOP_LIST_FILE),
            "Kesmo callsign drill top list\r\n1\r\n3\r\n1500 34 45 50 20833 28800\r\n"
            "900 30 40 50 20833 28800\r\n900 28 39 50 20833 28800\r\n\x1a");

  // Without this reset the checks below would pass on the values still in memory, even if nothing
  // were loaded.
  drill_files_to_start();
  EXPECT_FALSE(load_and_watch("Bad drill file"));
  EXPECT_EQ(drill_number(DrillNumber::CallStartWpm), 31);
  EXPECT_EQ(drill_number(DrillNumber::WordRunLength), 120);
  EXPECT_EQ(station_list_name(), "my calls.txt");
  EXPECT_EQ(word_list_name(), "");
  ASSERT_EQ(call_top_list().size(), 3u);
  EXPECT_EQ(call_top_list()[0].score, 1500);
  EXPECT_EQ(call_top_list()[2].top_wpm, 28);
  EXPECT_EQ(call_top_list()[2].when, 1'800'000'000);
}

TEST_F(DrillFiles, TheTopListKeepsTheTenBest) {
  // Scores 100 to 1200 go in and 300 to 1200 stay. Then 250 finds no place and returns 0, while
  // 1250 comes first and pushes out 300, leaving 400 last.
  for (int i = 1; i <= 12; ++i) add_to_call_top_list(run_of(i * 100, 20, 30));
  ASSERT_EQ(call_top_list().size(), TOP_LIST_KEPT);
  EXPECT_EQ(call_top_list().front().score, 1200);
  EXPECT_EQ(call_top_list().back().score, 300);
  EXPECT_EQ(add_to_call_top_list(run_of(250, 20, 30)), 0);
  EXPECT_EQ(add_to_call_top_list(run_of(1250, 20, 30)), 1);
  EXPECT_EQ(call_top_list().back().score, 400);
}

// A damaged file is refused whole: nothing of it is applied, it goes aside
// under a name no save writes, and the message says where.
TEST_F(DrillFiles, ADamagedFileIsRefusedAndKeptAside) {
  test::fresh_start_screen();
  test::ScratchDir dir;
  // This run is only in memory. It must outlast each refused file, which shows that a bad list
  // neither replaces nor empties the one held.
  add_to_call_top_list(run_of(700, 25, 30));
  const struct {
    const char* file;
    const char* text;
  } cases[] = {
      // a speed beyond the range
      {DRILL_SETTINGS_FILE, "Kesmo drill settings\r\n1\r\n60\r\n50\r\n2\r\n15\r\n50\r\n*\r\n*\r\n\x1a"},
      // cut short
      {DRILL_SETTINGS_FILE, "Kesmo drill settings\r\n1\r\n20\r\n50\r\n"},
      // more right than calls
      {CALL_TOP_LIST_FILE, "Kesmo callsign drill top list\r\n1\r\n1\r\n900 30 51 50 20833 28800\r\n\x1a"},
      // out of order
      {CALL_TOP_LIST_FILE, "Kesmo callsign drill top list\r\n1\r\n2\r\n900 30 40 50 1 1\r\n950 30 40 50 1 1\r\n\x1a"},
      {CALL_TOP_LIST_FILE, "another file\r\n"},
  };
  for (const auto& c : cases) {
    // Files set aside in an earlier round are removed, so that each round finds the name free and
    // the content checked is its own.
    std::filesystem::remove_all("DRILLS.BAD");
    std::filesystem::remove_all("CALLTOP.BAD");
    test::write_file(c.file, c.text);
    // The name up to its first dot, with .BAD in place of the rest.
    const std::string bad = std::string(c.file).substr(0, std::string(c.file).find('.')) + ".BAD";
    EXPECT_TRUE(load_and_watch(std::string("Bad drill file: ") + c.file + ", kept as " + bad)) << c.text;
    EXPECT_EQ(test::read_file(bad), c.text);
    EXPECT_FALSE(std::filesystem::exists(c.file));
    EXPECT_EQ(drill_number(DrillNumber::CallStartWpm), 20) << c.text;
    ASSERT_EQ(call_top_list().size(), 1u) << c.text;
    EXPECT_EQ(call_top_list()[0].score, 700) << c.text;
  }
}

bool call_entry(const std::string& entry) { return plausible_call(entry); }

TEST_F(DrillFiles, AListIsReadWholeOrNotAtAll) {
  test::ScratchDir dir;
  // Entries are parted by blanks or line ends of either kind, lines starting with ; are skipped,
  // and \x1a ends the text. The case is raised before the check, since `plausible_call` refuses
  // dl1abc.
  test::write_file("calls.txt", "; my log\r\ndl1abc  EA8/DL2XY\n\n  w1aw/qrp\r\n\x1a junk after the end");
  DrillList list = read_drill_list("calls.txt", call_entry);
  EXPECT_EQ(list.problem, "");
  EXPECT_EQ(list.entries, (std::vector<std::string>{"DL1ABC", "EA8/DL2XY", "W1AW/QRP"}));

  const struct {
    const char* text;
    const char* problem;
  } cases[] = {{"DL1ABC\nDL-1ABC\n", "line 2, DL-1ABC"},
               {"; nothing\n\n", "holds nothing"},
               {"DL1ABC\n\x01\x02\n", "line 2, \x01\x02"}};
  // A good first line does not save the list: one bad entry empties it, and the problem names its
  // line and the entry as written.
  for (const auto& c : cases) {
    test::write_file("bad.txt", c.text);
    list = read_drill_list("bad.txt", call_entry);
    EXPECT_EQ(list.problem, c.problem) << c.text;
    EXPECT_TRUE(list.entries.empty()) << c.text;
  }
  EXPECT_EQ(read_drill_list("missing.txt", call_entry).problem, "not found");
  std::filesystem::create_directory("folder.txt");
  // Only some problem is asked for here, not its wording.
  EXPECT_NE(read_drill_list("folder.txt", call_entry).problem, "");
}

}  // namespace
}  // namespace kesmo
