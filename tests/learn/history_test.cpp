/*
 * Tests the practice history from adding and folding sessions through to the file, the text
 * charts, the CSV rows and the SVG that are built from it. The code under test keeps history,
 * response times and accuracy counts as shared state outside the fixture, so all three are reset
 * before and after each test. Sessions are fed in through add_history with an explicit clock time,
 * or set_history for a whole list, and the results are read through history_entries or the chart
 * and export functions. The file tests write to and read from temporary files, so they leave
 * nothing in the working directory.
 */
#include "learn/history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "learn/accuracy.h"
#include "learn/progress.h"
#include "learn/response_times.h"
#include "learn/stats_export.h"

namespace kesmo {
namespace {

constexpr std::int64_t DAY = 86'400;

class History : public ::testing::Test {
 protected:
  void SetUp() override { to_start(); }
  void TearDown() override { to_start(); }
  // Each store is cleared before its changed flag is set to false, so the flag ends false even if
  // clearing sets it.
  static void to_start() {
    clear_history();
    set_history_changed(false);
    reset_response_times();
    set_response_times_changed(false);
    reset_accuracy_counts();
    set_accuracy_changed(false);
  }
  // Noon of a day some days after 4 January 2027 (a Monday).
  static std::int64_t noon(int days) { return local_noon(local_day(1'799'064'000) + days); }
  // The fixed relations here give the numbers expected later: effective speed is 5 below wpm (18
  // gives 13), characters equal the right answers, and a session lasts 300 seconds, so three
  // sessions make 15 minutes. Changing one breaks the expected file line, chart totals and CSV
  // row.
  static HistoryEntry session(std::int64_t when, std::uint32_t judged, std::uint32_t right, int wpm = 15,
                              int lesson = 0) {
    HistoryEntry e;
    e.when = when;
    e.mode = 'p';
    e.lesson = lesson;
    e.wpm = wpm;
    e.effective_wpm = wpm - 5;
    e.judged = judged;
    e.right = right;
    e.characters = right;
    e.seconds = 300;
    return e;
  }
  // The writer leaves the position at the end of its output, so ftell gives the length to allocate
  // before the rewind. The \x1a is added here, not by write_history, and belongs to the text that
  // read gets.
  static std::string written() {
    std::FILE* f = std::tmpfile();
    write_history(f);
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text + "\x1a";
  }
  static bool read(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // Writing leaves the position at the end, so without the rewind the reader would find no data.
    std::rewind(f);
    const bool ok = read_history(f);
    std::fclose(f);
    return ok;
  }
};

TEST_F(History, OldSessionsFoldIntoOneSummaryPerDayModeAndLesson) {
  // Two sessions on day 0 (one at lesson 3), one on day 1; then a session
  // HISTORY_RECENT_DAYS + 1 days on makes days 0 and 1 old.
  add_history(session(noon(0), 10, 5, 15), noon(0));
  add_history(session(noon(0) + 60, 30, 27, 19), noon(0));
  add_history(session(noon(0) + 120, 8, 8, 12, 3), noon(0));
  add_history(session(noon(1), 4, 4), noon(1));
  EXPECT_EQ(history_entries().size(), 4u);
  EXPECT_TRUE(history_changed());
  // This call does the folding: its second argument moves the clock on, which makes the earlier
  // days old.
  add_history(session(noon(HISTORY_RECENT_DAYS + 1), 6, 3), noon(HISTORY_RECENT_DAYS + 1));
  const std::vector<HistoryEntry>& h = history_entries();
  ASSERT_EQ(h.size(), 4u);  // three summaries, then the recent session
  EXPECT_TRUE(h[0].summary);
  EXPECT_EQ(local_day(h[0].when), local_day(noon(0)));
  EXPECT_EQ(h[0].lesson, 0);
  EXPECT_EQ(h[0].sessions, 2u);
  // Sums of the two lesson 0 sessions: 10 + 30 tries, 5 + 27 right and 2 * 300 seconds.
  EXPECT_EQ(h[0].judged, 40u);
  EXPECT_EQ(h[0].right, 32u);
  EXPECT_EQ(h[0].seconds, 600u);
  EXPECT_EQ(h[0].wpm, 18);  // (15 * 10 + 19 * 30) / 40, the tries weigh
  // Same day and mode as h[0], but another lesson, so it keeps a summary of its own.
  EXPECT_EQ(h[1].lesson, 3);
  EXPECT_EQ(h[2].sessions, 1u);
  EXPECT_FALSE(h[3].summary);
  EXPECT_EQ(h[3].judged, 6u);
}

TEST_F(History, TheBoundsHold) {
  // More sessions than kept within the recent days: the oldest go into summaries.
  for (std::size_t i = 0; i < HISTORY_SESSIONS_MOST + 5; ++i)
    add_history(session(noon(0) + static_cast<std::int64_t>(i), 2, 1), noon(0));
  std::size_t sessions = 0, summaries = 0;
  std::uint32_t judged = 0;
  for (const HistoryEntry& e : history_entries()) {
    (e.summary ? summaries : sessions) += 1;
    judged += e.judged;
  }
  EXPECT_EQ(sessions, HISTORY_SESSIONS_MOST);
  // The five sessions over the limit share one day, mode and lesson, so they fold into a single
  // summary.
  EXPECT_EQ(summaries, 1u);
  EXPECT_EQ(judged, 2 * (HISTORY_SESSIONS_MOST + 5));  // nothing lost
  // Summaries beyond the most kept: the oldest days go.
  clear_history();
  std::vector<HistoryEntry> days;
  for (std::size_t i = 0; i < HISTORY_DAYS_MOST + 3; ++i) {
    // Each entry gets a day of its own, rising from day -6000, so no two could share a summary.
    HistoryEntry e = session(noon(static_cast<int>(i) - 6000), 2, 2);
    e.summary = true;
    days.push_back(e);
  }
  set_history(days);
  ASSERT_EQ(history_entries().size(), HISTORY_DAYS_MOST);
  // With three too many, the entries for i = 0, 1 and 2 go and i = 3 becomes the oldest.
  EXPECT_EQ(local_day(history_entries().front().when), local_day(noon(3 - 6000)));
}

TEST_F(History, WhatIsWrittenReadsBack) {
  HistoryEntry old = session(noon(-200), 12, 9, 20, 7);
  old.summary = true;
  old.sessions = 3;
  // Given newest first on purpose: the entries must come back oldest first.
  set_history({session(noon(0) + 3'599, 10, 8, 18), old});
  count_response_time('K', 420);
  count_response_time('K', 380);
  count_response_time(',', 900);
  count_character_week('K', true, noon(0));
  count_character_week('K', false, noon(-1));  // a Sunday: the week before
  const std::string text = written();
  to_start();
  ASSERT_TRUE(read(text)) << text;
  const std::vector<HistoryEntry>& h = history_entries();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_TRUE(h[0].summary);
  EXPECT_EQ(h[0].sessions, 3u);
  EXPECT_EQ(h[0].lesson, 7);
  // A summary is compared by day only, while the plain session below must keep its time to the
  // second.
  EXPECT_EQ(local_day(h[0].when), local_day(noon(-200)));
  EXPECT_EQ(h[1].when, noon(0) + 3'599);
  EXPECT_EQ(h[1].effective_wpm, 13);
  EXPECT_EQ(h[1].seconds, 300u);
  // With an even number of times the median lies between the middle two: (380 + 420) / 2 = 400.
  EXPECT_EQ(response_figures('K').median_ms, 400u);
  EXPECT_EQ(response_figures(',').answers, 1u);
  ASSERT_EQ(character_weeks().size(), 2u);
  // Weeks are keyed by the local day number of their Monday, so the last key is day 0 itself and
  // the Sunday before it falls under day -7.
  EXPECT_EQ(character_weeks().rbegin()->first, local_day(noon(0)));  // 4 January, a Monday
  EXPECT_EQ(character_weeks().rbegin()->second.at('K').right, 1u);
  EXPECT_EQ(character_weeks().begin()->second.at('K').right, 0u);
  // Writing what was read must give the same bytes, which also covers fields not checked one by
  // one above.
  EXPECT_EQ(written(), text);
  // Only the latest weeks are kept.
  for (int w = 0; w < CHARACTER_WEEKS_KEPT + 3; ++w) count_character_week('E', true, noon(7 * w));
  EXPECT_EQ(character_weeks().size(), static_cast<std::size_t>(CHARACTER_WEEKS_KEPT));
  // Day -7's week and the CHARACTER_WEEKS_KEPT + 3 weeks from day 0 on make four too many, so
  // those of days -7, 0, 7 and 14 go and day 21's is the first left.
  EXPECT_EQ(character_weeks().begin()->first, local_day(noon(21)));
}

TEST_F(History, ADamagedFileIsRefusedAndNothingOfItApplied) {
  set_history({session(noon(0), 10, 8, 18)});
  count_response_time('K', 420);
  const std::string text = written();
  // Works on a copy, so each damaged text differs from the good one in one place. The check on
  // `at` catches a pattern that no longer occurs after a format change.
  const auto replaced = [&text](const std::string& from, const std::string& to) {
    std::string t = text;
    const std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  // The fields are mode ('p' is 112), lesson, wpm, effective wpm, tries, right, characters and
  // seconds, then a last 0. They must match the session set above.
  const std::string line = " 112 0 18 13 10 8 8 300 0";
  const std::string bad[] = {
      replaced("Kesmo session history", "Kesmo session histories"),
      replaced("history\r\n1\r\n", "history\r\n2\r\n"),               // another format
      replaced(line, " 121 0 18 13 10 8 8 300 0"),                    // no such mode
      replaced(line, " 112 0 18 13 10 11 8 300 0"),                   // more right than tries
      replaced(line, " 112 0 18 13 10 8 7 300 0"),                    // fewer characters than right
      replaced(line, " 112 0 18 13 0 0 0 300 0"),                     // a session that judged nothing
      replaced(line, " 112 0 1800 13 10 8 8 300 0"),                  // no such speed
      replaced("\r\n75 1 ", "\r\n75 33 "),                            // more times than kept
      replaced("\r\n0\r\n\x1a", "\r\n1\r\n20823 1  75 2 1\r\n\x1a"),  // a week from a Tuesday
      text.substr(0, text.size() - 12),                               // cut short
      "",
  };
  to_start();
  // This session has 3 tries and the one in the files has 10, so the checks below show whether a
  // refused file replaced or added anything.
  add_history(session(noon(5), 3, 3), noon(5));
  for (const std::string& t : bad) {
    EXPECT_FALSE(read(t)) << "[" << t << "]";
    ASSERT_EQ(history_entries().size(), 1u);
    EXPECT_EQ(history_entries()[0].judged, 3u);
    // The damaged week comes after K's valid time in the file, so the reader may not apply what it
    // has read until the whole file has passed.
    EXPECT_TRUE(response_times().empty());
  }
}

TEST_F(History, TheChartsOrderByDayAndLeaveOutDaysToCome) {
  // Kept in the order the clock gave: day 0, then (clock put back) day -2,
  // then a day to come, then day -1.
  add_history(session(noon(0), 10, 10, 20), noon(0));
  add_history(session(noon(-2), 10, 5, 10), noon(-2));
  add_history(session(noon(40), 10, 0, 30), noon(40));
  add_history(session(noon(-1), 4, 3, 16), noon(-1));
  const std::int64_t today = local_day(noon(0));
  const ProgressFigures days = progress_figures(ProgressView::Days, today);
  ASSERT_EQ(days.bars.size(), static_cast<std::size_t>(PROGRESS_DAYS));
  EXPECT_EQ(days.ahead, 1u);
  EXPECT_EQ(days.bars.back().key, today);
  EXPECT_EQ(days.bars.back().right, 10u);
  EXPECT_EQ(days.bars[PROGRESS_DAYS - 2].right, 3u);
  EXPECT_EQ(days.bars[PROGRESS_DAYS - 3].right, 5u);
  // Day -3 had no practice but still has its bar, so a position always stands for a fixed number
  // of days before today.
  EXPECT_EQ(days.bars[PROGRESS_DAYS - 4].sessions, 0u);
  // Monday 4 January's week holds day 0 only; the Saturday and Sunday before
  // are the week before.
  const ProgressFigures weeks = progress_figures(ProgressView::Weeks, today);
  ASSERT_EQ(weeks.bars.size(), static_cast<std::size_t>(PROGRESS_WEEKS));
  EXPECT_EQ(weeks.bars.back().judged, 10u);
  // 10 tries on Saturday and 4 on Sunday. The speed below is 164 / 14 = 11.7, rounded to 12.
  EXPECT_EQ(weeks.bars[PROGRESS_WEEKS - 2].judged, 14u);
  EXPECT_EQ(weeks.bars[PROGRESS_WEEKS - 2].wpm, 12);  // (10 * 10 + 16 * 4) / 14
  // The chart itself: a full bar for today, the scales and the units.
  const std::vector<std::string> lines = progress_lines(ProgressView::Days, today);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], " Accuracy per day, % of tries right");
  EXPECT_EQ(lines[1].substr(0, 6), "100% \xB4");
  // The scale takes 6 characters and each day 2, so bar i starts at column 6 + 2 * i.
  EXPECT_EQ(lines[1].substr(6 + 2 * (PROGRESS_DAYS - 1), 1), "\xDB");  // 100% reaches the top
  EXPECT_EQ(lines[1].substr(6 + 2 * (PROGRESS_DAYS - 3), 1), " ");     // 50% does not
  EXPECT_EQ(lines[5].substr(6 + 2 * (PROGRESS_DAYS - 3), 1), "\xDB");  // its top row
  EXPECT_EQ(lines[9].substr(0, 6), "  0% \xC0");
  EXPECT_NE(lines[9].find(" day"), std::string::npos);
  EXPECT_EQ(lines[10].substr(lines[10].size() - 5), "01-04");
  EXPECT_EQ(lines[11], " Speed per day, wpm: \xDB effective, \xB0 characters");
  EXPECT_EQ(lines[12].substr(0, 6), "  24 \xB4");  // 20 wpm rounds up to a scale of 24
  // The totals leave out day 40: 10 + 5 + 3 characters, 10 + 10 + 4 tries and 3 * 300 seconds.
  EXPECT_EQ(lines.back(), " 3 sessions, 15 min, 18 characters, 24 tries; 1 after today not shown");
}

TEST_F(History, AttemptsPerLesson) {
  EXPECT_EQ(progress_lines(ProgressView::Lessons, 0)[0], " No Koch lesson practised yet.");
  for (int i = 0; i < 5; ++i) add_history(session(noon(0) + i, 10, 7, 15, 1), noon(0));
  add_history(session(noon(1), 10, 9, 15, 2), noon(1));
  // Today is day 1, the day of the latest session, so none of them lies ahead.
  const ProgressFigures lessons = progress_figures(ProgressView::Lessons, local_day(noon(1)));
  ASSERT_EQ(lessons.bars.size(), 2u);
  EXPECT_EQ(lessons.bars[0].key, 1);
  EXPECT_EQ(lessons.bars[0].sessions, 5u);
  const std::vector<std::string> lines = progress_lines(ProgressView::Lessons, local_day(noon(1)));
  EXPECT_EQ(lines[11], " Attempts per Koch lesson, sessions");
  EXPECT_EQ(lines[12].substr(0, 7), "   6 \xB4 ");  // 5 of a scale of 6: a row short
  EXPECT_EQ(lines[13].substr(0, 7), "     \xB3\xDB");
}

TEST_F(History, CsvFieldsAreQuotedWhereTheyMustBe) {
  struct Case {
    const char* text;
    const char* field;
  };
  const Case cases[] = {{"E", "E"},
                        {",", "\",\""},
                        {"\"", "\"\"\"\""},
                        {"read as S 4 times, as 5 once", "\"read as S 4 times, as 5 once\""},
                        {"a\r\nb", "\"a\r\nb\""},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(csv_field(c.text), c.field) << c.text;
  // One comma read correctly and one read as a full stop: 2 tries and 1 right in the character
  // row, with the mistake spelt out at its end.
  count_judgement(',', ',');
  count_judgement(',', '.');
  count_response_time(',', 640);
  add_history(session(noon(0), 10, 8, 18, 4), noon(0));
  const std::vector<std::string> rows = stats_csv_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].substr(0, 19), "kind,date,time,mode");
  EXPECT_EQ(rows[1].substr(0, 23), "session,2027-01-04,12:0");
  // Column 28 is where the mode starts: 8 characters of kind, 11 of date and 9 of time, each with
  // its comma.
  EXPECT_EQ(rows[1].substr(28), "Practice copying,4,18,13,1,10,8,8,300,,,,,");
  EXPECT_EQ(rows[2], "character,,,,,,,,2,1,,,\",\",640,0,1,read as . once");
}

TEST_F(History, TheSvgHoldsTheChartsWithItsTextEscaped) {
  // One right and one wrong give 50%, so the bar is 80 high and, starting at y 120, stands on 200.
  // The character is & because it must be escaped in the title.
  count_character_week('&', true, noon(0));
  count_character_week('&', false, noon(0));
  const std::string svg = progress_svg(ProgressView::Days, '&', local_day(noon(0)));
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check.
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_NE(svg.find(">Accuracy of &amp; per week, % of tries right</text>"), std::string::npos);
  EXPECT_EQ(svg.find("of & "), std::string::npos);
  EXPECT_NE(svg.find(">week from</text>"), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // 50% right: half the chart's 160 pixels, in the last week's slot.
  EXPECT_NE(svg.find("<rect x=\"613\" y=\"120\" width=\"16\" height=\"80\" fill=\"#1f5fa8\"/>"), std::string::npos)
      << svg;
  add_history(session(noon(0), 10, 9, 18), noon(0));
  // With 0 in place of a character, the speed chart is expected instead of one character's weekly
  // accuracy.
  const std::string days = progress_svg(ProgressView::Days, 0, local_day(noon(0)));
  EXPECT_NE(days.find(">Speed per day, wpm (dark: effective, light: characters)</text>"), std::string::npos);
  EXPECT_NE(days.find(">01-04</text>"), std::string::npos);
}

}  // namespace
}  // namespace kesmo
