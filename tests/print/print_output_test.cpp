#include "print/print_output.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "help/help_file.h"
#include "menus/menu_tree.h"
#include "print_fixture.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;
using test::Batch;
using test::KeyFeeder;
using test::read_file;
using test::write_file;

using PrintOutputTest = test::PrintTest;

std::vector<std::int16_t> codes(std::initializer_list<int> list) {
  std::vector<std::int16_t> out;
  for (int c : list) out.push_back(static_cast<std::int16_t>(c));
  return out;
}

void write_at(int column, int row, const char* text) {
  set_position(column, row);
  put_string(text);
}

// A job of a few lines with a one-letter header, for the paging rules.
void print_lines(const std::vector<std::string>& lines) {
  ASSERT_TRUE(print_begin("LINES.KPD", [] {
    print_text("H");
    print_line_end();
  }, nullptr, 1));
  for (const std::string& line : lines) {
    print_text(line.c_str());
    print_line_end();
  }
}

int count_of(const std::string& text, char c) { return static_cast<int>(std::count(text.begin(), text.end(), c)); }

TEST(PageHeader, ShowsPageDateAndTwelveHourTime) {
  std::tm when{};
  when.tm_year = 90, when.tm_mon = 5, when.tm_mday = 14, when.tm_hour = 14, when.tm_min = 5;
  EXPECT_EQ(page_header_text(3, when), "Page   3    Printed on 6/14/1990  2:05 PM.");
  when.tm_hour = 0;
  EXPECT_EQ(page_header_text(12, when), "Page  12    Printed on 6/14/1990  12:05 AM.");
  when.tm_hour = 12, when.tm_mon = 11, when.tm_mday = 1, when.tm_year = 124, when.tm_min = 59;
  EXPECT_EQ(page_header_text(1, when), "Page   1    Printed on 12/1/2024  12:59 PM.");
  when.tm_hour = 11;
  EXPECT_EQ(page_header_text(1, when), "Page   1    Printed on 12/1/2024  11:59 AM.");
}

TEST(PrintWorkFile, TakesTheDataFileNameWithPrn) {
  EXPECT_EQ(print_work_file_name("KESMO.KPD"), "KESMO.PRN");
  EXPECT_EQ(print_work_file_name("lessons/week.1/DRILL"), "lessons/week.1/DRILL.PRN");
  EXPECT_EQ(print_work_file_name("a.b.c"), "a.b.PRN");
}

TEST_F(PrintOutputTest, TheScreenGoesToPrnLineByLine) {
  write_at(0, 0, "TOP ROW");
  write_at(3, 23, "LAST PRINTED ROW");
  write_at(0, 24, "STATUS LINE");
  write_at(79, 5, "X");  // the last column is left out
  ASSERT_TRUE(print_screen());

  std::string expected = std::string(test::JUNE_HEADER) + "\r\n\r\n\r\n";
  for (int r = 0; r < 24; ++r) {
    std::string text(79, ' ');
    if (r == 0) text.replace(0, 7, "TOP ROW");
    if (r == 23) text.replace(3, 16, "LAST PRINTED ROW");
    expected += text + "\r\n";
  }
  expected += "\r\n\r\n\r\n\f";
  EXPECT_EQ(printed(), expected);
  EXPECT_EQ(test::sim().print_jobs(), 1u);
  EXPECT_FALSE(print_job_open());
  // The legend is back on the status line.
  refresh_screen();
  EXPECT_EQ(test::row(24).find("Printing..."), std::string::npos);
}

// Print the screen from the menus, on sheets short enough that the next
// one is asked for: that pop-up brings the menus back, and the rows printed
// after it are still the text screen's.
TEST_F(PrintOutputTest, AScreenPrintedFromTheMenusNeverHoldsThem) {
  printer_settings().stop_at_page_end = 'y';
  printer_settings().page_depth = 10;
  for (int r = 0; r < 24; ++r) write_at(0, r, ("ROW " + std::to_string(r)).c_str());
  for (KeyCode key : {KeyCode('u'), KeyCode('p'), KeyCode('p')}) test::sim().queue_key(key);
  int sheets = 0, escapes = 0;
  test::sim().set_wait_hook([&] {
    if (test::sim().keys_waiting() || key_queued()) return;
    if (test::on_screen("Please ready the next sheet.")) {
      ++sheets;
      test::sim().queue_key(KEY_ESC);
    } else if (!print_job_open() && ++escapes < 10) {
      test::sim().queue_key(KEY_ESC);
    }
  });
  run_menu(menu_bar());
  test::sim().set_wait_hook(nullptr);
  EXPECT_GE(sheets, 2);
  const std::string out = printed();
  for (int r = 0; r < 24; ++r) EXPECT_NE(out.find("ROW " + std::to_string(r) + " "), std::string::npos) << r;
  for (const char* menu_text : {"Quit", "Utilities", "Print the screen", "\xBA", "\xCD"})
    EXPECT_EQ(out.find(menu_text), std::string::npos) << menu_text << "\n" << out;
}

TEST_F(PrintOutputTest, LineEndsFollowTheSetting) {
  struct Case {
    char setting;
    const char* end;
  };
  for (const Case& c : {Case{'b', "\r\n"}, Case{'c', "\r"}, Case{'l', "\n"}}) {
    SCOPED_TRACE(c.setting);
    test::sim().reset();
    printer_settings().end_of_line = c.setting;
    print_lines({"a", "b"});
    ASSERT_EQ(print_end(), 1);
    const std::string e = c.end;
    EXPECT_EQ(printed(), "H" + e + "a" + e + "b" + e + e + e + "\f");
  }
}

TEST_F(PrintOutputTest, PagesBreakWithFormFeedsOrLineFeeds) {
  printer_settings().page_depth = 5;
  print_lines({"a", "b", "c", "d"});
  ASSERT_EQ(print_end(), 1);
  // A line end that would fill the page (with its margin of one) ends it.
  EXPECT_EQ(printed(), "H\r\na\r\nb\r\nc\r\n\fH\r\nd\r\n\r\n\r\n\f");

  test::sim().reset();
  printer_settings().new_page = 'l';
  print_lines({"a", "b", "c", "d"});
  ASSERT_EQ(print_end(), 1);
  EXPECT_EQ(printed(), "H\r\na\r\nb\r\nc\r\n\r\nH\r\nd\r\n\r\n\r\n\r\n");
}

// The last page ends exactly full: the job ends with it, and no sheet
// holds a header alone. A job with nothing in it still prints its header.
TEST_F(PrintOutputTest, NoSheetHoldsOnlyItsHeader) {
  printer_settings().page_depth = 5;
  for (const char new_page : {'f', 'l'}) {
    SCOPED_TRACE(new_page);
    test::sim().reset();
    printer_settings().new_page = new_page;
    print_lines({"a", "b", "c", "d", "e", "f"});
    ASSERT_EQ(print_end(), 1);
    const std::string feed = new_page == 'f' ? "\f" : "\r\n";
    EXPECT_EQ(printed(), "H\r\na\r\nb\r\nc\r\n" + feed + "H\r\nd\r\ne\r\nf\r\n" + feed);
  }
  test::sim().reset();
  printer_settings().new_page = 'f';
  print_lines({});
  ASSERT_EQ(print_end(), 1);
  EXPECT_EQ(printed(), "H\r\n\r\n\r\n\f");

  // A work file too, its end byte after the last sheet.
  test::sim().reset();
  printer_settings().destination = 'f';
  print_lines({"a", "b", "c", "d", "e", "f"});
  ASSERT_EQ(print_end(), 1);
  EXPECT_EQ(read_file("LINES.PRN"), "H\r\na\r\nb\r\nc\r\n\fH\r\nd\r\ne\r\nf\r\n\f\x1A");
}

TEST_F(PrintOutputTest, AnEndlessPageStillBreaksAfter9997Lines) {
  printer_settings().page_depth = PAGE_DEPTH_ENDLESS;
  for (char new_page : {'l', 'f'}) {
    SCOPED_TRACE(new_page);
    test::sim().reset();
    printer_settings().new_page = new_page;
    ASSERT_TRUE(print_begin("LONG.KPD", nullptr, nullptr, 1));
    for (int i = 0; i < 9997; ++i) print_line_end();
    print_text("x");
    print_line_end();  // the 9998th: a page break
    print_text("y");
    print_end();
    const std::string out = printed();
    if (new_page == 'l') {
      // No fill at all: the break itself sends nothing.
      EXPECT_EQ(count_of(out, '\n'), 9997 + 1);
      EXPECT_EQ(count_of(out, '\f'), 0);
      EXPECT_NE(out.find("\r\nxy\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(count_of(out, '\n'), 9997 + 1 + 2);
      EXPECT_EQ(count_of(out, '\f'), 2);
      EXPECT_NE(out.find("x\r\n\fy"), std::string::npos);
    }
  }
}

TEST_F(PrintOutputTest, AFooterEndsItsLinesAtTheFootOfThePage) {
  printer_settings().page_depth = 4;
  ASSERT_TRUE(print_begin("F.KPD", nullptr,
                          [] {
                            print_line_end();
                            print_text("F");
                          },
                          1));
  print_text("a");
  print_line_end();
  ASSERT_EQ(print_end(), 1);
  // The footer's line end falls in the margin: no break, but a line end.
  EXPECT_EQ(printed(), "a\r\n\r\n\r\nF\r\n\f");
}

TEST_F(PrintOutputTest, MacrosStandInForCharactersAndModes) {
  ASSERT_TRUE(replace_printer_macro(512, codes({27, 64})));            // start-up
  ASSERT_TRUE(replace_printer_macro(514, codes({27, 69})));            // bold on
  ASSERT_TRUE(replace_printer_macro(546, codes({27, 70})));            // bold off
  ASSERT_TRUE(replace_printer_macro(256 + 'A', codes({27, 256 + 'A', 'A'})));  // names itself
  ASSERT_TRUE(replace_printer_macro(256 + 'B', codes({256 + 'A', 256 + 'A'})));
  ASSERT_TRUE(print_begin("M.KPD", [] {
    print_text("H");
    print_line_end();
  }, nullptr, 1));
  // The start-up macro goes out at once, before the first page's header.
  print_end();
  EXPECT_EQ(printed().substr(0, 2), "\x1b@");

  test::sim().reset();
  ASSERT_TRUE(print_begin("M.KPD", nullptr, nullptr, 1));
  print_char('A');
  print_char(256 + 'A');  // the byte itself
  print_char('B');
  EXPECT_EQ(print_set_modes(1u << PRINT_MODE_BOLD), 1u << PRINT_MODE_BOLD);
  print_char('c');
  print_line_end();  // active modes come back on the next line
  print_char('d');
  EXPECT_EQ(print_set_modes(0), 0u);
  EXPECT_EQ(print_set_modes(0xFFFFFFFFu), 0u);
  print_char(PRINT_MODE_ON + 3);  // a mode without a macro: only its bit
  EXPECT_EQ(print_set_modes(0xFFFFFFFFu), 1u << 3);
  print_set_modes(0);
  print_end();
  EXPECT_EQ(printed(), "\x1b@\x1b" "AA\x1b" "A\x1b" "A\x1b" "Ec\r\n\x1b" "Ed\x1b" "F\r\n\r\n\f");
}

TEST_F(PrintOutputTest, AWorkFileEndsWithAFormFeedAndCtrlZ) {
  printer_settings().destination = 'f';
  write_at(0, 0, "ON FILE");
  ASSERT_EQ(print_menu_command("p"), 10);
  const std::string file = read_file("KESMO.PRN");
  EXPECT_EQ(file.substr(0, std::string(test::JUNE_HEADER).size()), test::JUNE_HEADER);
  EXPECT_NE(file.find("ON FILE"), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 4), "\r\n\f\x1a");
  EXPECT_TRUE(printed().empty());
  EXPECT_EQ(test::sim().print_jobs(), 0u);

  // To the printer: the form feed and no Ctrl-Z.
  printer_settings().destination = 'p';
  ASSERT_EQ(print_menu_command("P"), 10);
  EXPECT_EQ(printed().substr(printed().size() - 3), "\r\n\f");
}

TEST_F(PrintOutputTest, TheNextSheetIsAskedForBeforeEveryPageButTheFirst) {
  printer_settings().stop_at_page_end = 'y';
  printer_settings().page_depth = 5;
  int seen = 0;
  std::size_t printed_at_pause = 0;
  {
    KeyFeeder feeder({{[&] {
                         if (test::on_screen("Please ready the next sheet.")) ++seen;
                         printed_at_pause = test::sim().printed().size();
                       },
                       {KEY_ESC}}});
    print_lines({"a", "b", "c", "d"});
    EXPECT_EQ(print_end(), 1);
    EXPECT_FALSE(feeder.ran_out());
  }
  EXPECT_EQ(seen, 1);
  // The first sheet was out before the pause.
  EXPECT_EQ(printed_at_pause, std::string("H\r\na\r\nb\r\nc\r\n\f").size());
  EXPECT_EQ(printed(), "H\r\na\r\nb\r\nc\r\n\fH\r\nd\r\n\r\n\r\n\f");

  // Never for a work file.
  printer_settings().destination = 'f';
  KeyFeeder feeder({});
  print_lines({"a", "b", "c", "d"});
  EXPECT_EQ(print_end(), 1);
  EXPECT_FALSE(feeder.ran_out());
}

TEST_F(PrintOutputTest, ABreakAtTheNextSheetDropsTheRestAndClosesTheJob) {
  printer_settings().stop_at_page_end = 'y';
  printer_settings().page_depth = 5;
  {
    KeyFeeder feeder({{[] { test::sim().press_break(); }, {}}});
    print_lines({"a", "b", "c", "d", "e"});
    EXPECT_EQ(print_end(), -1);
  }
  EXPECT_EQ(printed(), "H\r\na\r\nb\r\nc\r\n\f");
  EXPECT_EQ(test::sim().print_jobs(), 1u);
  EXPECT_FALSE(print_job_open());
}

TEST_F(PrintOutputTest, APrinterProblemIsSaidOnceAndEscEndsThePrint) {
  // Cleared while the message stands: Esc goes on printing.
  test::sim().set_printer_ready(false);
  int seen = 0;
  {
    KeyFeeder feeder({{[&] {
                         if (test::on_screen("Please clear the printer problem!")) ++seen;
                         test::sim().set_printer_ready(true);
                       },
                       {KEY_ESC}}});
    ASSERT_EQ(print_menu_command("p"), 10);
    EXPECT_FALSE(feeder.ran_out());
  }
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(printed().substr(0, 4), "Page");

  // Not cleared (no spooler, or it refused the job): said once, with the
  // reason, and Esc ends the print without a second message.
  test::sim().reset();
  test::sim().set_printer_ready(false);
  test::sim().set_printer_problem("(lp is not installed)");
  seen = 0;
  int failures = 0;
  {
    KeyFeeder feeder({test::expect_popup("Please clear the printer problem! (lp is not installed)", seen),
                      test::expect_popup("Please clear the printer problem!", seen),
                      test::expect_popup("Could not print!", failures)});
    EXPECT_EQ(print_menu_command("p"), 10);
  }
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(printed().empty());
  EXPECT_FALSE(print_job_open());

  // A job the spooler took but then refused says so once at its end.
  test::sim().reset();
  seen = 0;
  {
    KeyFeeder feeder({{[] { test::sim().set_printer_problem("(lp refused the job: exit status 1)"); }, {}},
                      test::expect_popup("Could not print! (lp refused the job: exit status 1)", seen)});
    print_begin("KESMO.KPD", nullptr, nullptr, 0);
    print_text("abc");
    test::sim().set_printer_problem("(lp refused the job: exit status 1)");
    EXPECT_EQ(print_end(), -1);
  }
  EXPECT_EQ(seen, 1);

  // Ctrl-Break at the problem ends printing; it is no failure.
  test::sim().reset();
  test::sim().set_printer_ready(false);
  failures = 0;
  {
    KeyFeeder feeder({{[] { test::sim().press_break(); }, {}},
                      test::expect_popup("Could not print!", failures)});
    EXPECT_EQ(print_menu_command("p"), 10);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(printed().empty());
  EXPECT_EQ(test::sim().print_jobs(), 1u);
}

TEST_F(PrintOutputTest, AJobThatCannotOpenOrWriteCouldNotPrint) {
  printer_settings().destination = 'f';
  fs::create_directory("KESMO.PRN");
  int seen = 0;
  {
    KeyFeeder feeder({test::expect_popup("Could not print!", seen)});
    EXPECT_EQ(print_menu_command("p"), 0);
  }
  EXPECT_EQ(seen, 1);
  fs::remove("KESMO.PRN");

  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_symlink("/dev/full", "KESMO.PRN");
  seen = 0;
  {
    KeyFeeder feeder({test::expect_popup("Could not print!", seen)});
    EXPECT_EQ(print_menu_command("m"), 0);
  }
  EXPECT_EQ(seen, 1);
  EXPECT_FALSE(print_job_open());
}

// A help file whose text colour is known, with print modes for titles and
// for that colour's attribute.
void write_help(std::uint8_t attribute, int lines_of_second) {
  std::string second;
  for (int i = 0; i < lines_of_second; ++i) second += "Line " + std::to_string(i) + "\n";
  write_file("PRINT.HLP", "@h a 0 0 79 24 n w\n@p 12 0\n@* 256 2\n@* " + std::to_string(attribute) + " 9\n"
                          "@n first\n@da First \n@t\nAbc\n@end\n"
                          "@n again\n@dg Again \n@v first\n"
                          "@n second\n@ds Second \n@t\n" + second + "@end\n");
}

TEST_F(PrintOutputTest, AllHelpScreensArePrintedCentredWithTheirModes) {
  ASSERT_TRUE(replace_printer_macro(514, codes({'<', 'B'})));
  ASSERT_TRUE(replace_printer_macro(546, codes({'B', '>'})));
  ASSERT_TRUE(replace_printer_macro(521, codes({'<', 'I'})));
  ASSERT_TRUE(replace_printer_macro(553, codes({'I', '>'})));
  const std::uint8_t attribute = colour_map_entry(HELP_DEFAULT_COLOUR);
  write_help(attribute, 2);
  ASSERT_TRUE(help_open("PRINT.HLP"));
  // The help text is drawn with a short wait after each line; a pop-up
  // would wait for ever.
  int waits = 0;
  test::sim().set_wait_hook([&] {
    if (++waits == 1000) test::sim().queue_key(KEY_ESC);
  });
  EXPECT_EQ(print_menu_command("h"), 0);
  test::sim().set_wait_hook(nullptr);
  EXPECT_LT(waits, 1000);
  help_close();
  const std::string out = printed();
  // The title in bold, then each text row between the frame's inner
  // columns, centred on 80 columns, in the italic of its attribute.
  // Active modes are switched on again after every line end.
  const std::string first = "<B First \r\n<BB>" + std::string(36, ' ') + "<IAbc    \r\n<II>\r\n";
  EXPECT_NE(out.find(first), std::string::npos) << out;
  EXPECT_NE(out.find("<B Second \r\n"), std::string::npos);
  EXPECT_NE(out.find("<ILine 1  \r\n<II>\r\n"), std::string::npos);
  // The alias is not printed a second time.
  EXPECT_EQ(out.find("Again"), std::string::npos);
  EXPECT_EQ(count_of(out, '\f'), 1);
}

// Two topics under one key (a name given twice here; two names with one
// CRC are the same): each is printed once, and printing goes on to the
// rest of the file.
TEST_F(PrintOutputTest, TopicsSharingAKeyArePrintedOnceEach) {
  write_file("PRINT.HLP", "@n first\n@da First \n@t\nAbc\n@end\n"
                          "@n first\n@db Twice \n@t\nDef\n@end\n"
                          "@n second\n@ds Second \n@t\nGhi\n@end\n");
  ASSERT_TRUE(help_open("PRINT.HLP"));
  int waits = 0;
  test::sim().set_wait_hook([&] {
    if (++waits == 20'000) test::sim().queue_key(KEY_ESC);  // it used to print for ever
  });
  ASSERT_TRUE(print_all_help("HELP.KPD"));
  test::sim().set_wait_hook(nullptr);
  help_close();
  const std::string out = printed();
  EXPECT_LT(waits, 20'000);
  for (const char* title : {" First ", " Twice ", " Second "}) {
    const std::size_t at = out.find(title);
    EXPECT_NE(at, std::string::npos) << title;
    EXPECT_EQ(out.find(title, at + 1), std::string::npos) << title;
  }
}

TEST_F(PrintOutputTest, AHelpScreenDoesNotStartNearTheFootOfAPage) {
  write_help(0, 12);
  ASSERT_TRUE(help_open("PRINT.HLP"));
  printer_settings().page_depth = 20;
  ASSERT_TRUE(print_all_help("HELP.KPD"));
  const std::string paged = printed();
  // Header, first screen; the second (14 rows high) does not fit in what
  // is left less five lines, so it starts on page 2.
  const std::size_t feed = paged.find('\f');
  ASSERT_NE(feed, std::string::npos);
  EXPECT_NE(paged.find("Page   2", feed), std::string::npos);
  EXPECT_NE(paged.find(" Second ", feed), std::string::npos);
  EXPECT_EQ(paged.find(" Second "), paged.find(" Second ", feed));

  test::sim().reset();
  printer_settings().page_depth = PAGE_DEPTH_ENDLESS;
  ASSERT_TRUE(print_all_help("HELP.KPD"));
  EXPECT_EQ(count_of(printed(), '\f'), 1);
  help_close();
}

TEST_F(PrintOutputTest, AKeyStopsHelpPrintingAfterTheCurrentScreenAndIsUsedUp) {
  write_help(0, 2);
  ASSERT_TRUE(help_open("PRINT.HLP"));
  test::sim().queue_key('x');
  ASSERT_TRUE(print_all_help("HELP.KPD"));
  EXPECT_EQ(printed().find("First"), std::string::npos);
  EXPECT_EQ(peek_key(), 0);
  help_close();
}

TEST_F(PrintOutputTest, FromTheMenusTheStatusLineComesBackAfterPrinting) {
  write_help(0, 2);
  ASSERT_TRUE(help_open("PRINT.HLP"));
  help_index_until(HELP_WHOLE_FILE);
  for (KeyCode key : {KeyCode('u'), KeyCode('p'), KeyCode('h')}) test::sim().queue_key(key);
  // Keys only once printing is over: the menus wait, Esc twice leaves them.
  std::string in_menus;
  int escapes = 0;
  test::sim().set_wait_hook([&] {
    if (print_job_open() || test::sim().keys_waiting() || key_queued()) return;
    if (escapes == 0) in_menus = test::row(24);
    if (++escapes < 10) test::sim().queue_key(KEY_ESC);
  });
  run_menu(menu_bar());
  test::sim().set_wait_hook(nullptr);
  help_close();
  EXPECT_EQ(escapes, 2);
  EXPECT_NE(printed().find("Second"), std::string::npos);
  // The menus came back with their key-help line, and leaving them puts
  // back what the status line held before, not the message.
  EXPECT_EQ(in_menus.substr(0, 8), "F1  Help");
  refresh_screen();
  EXPECT_EQ(test::row(24).find("Printing..."), std::string::npos);
}

TEST_F(PrintOutputTest, AllMenusArePrintedIndentedWithBoldHotLetters) {
  ASSERT_TRUE(replace_printer_macro(514, codes({'['})));
  ASSERT_TRUE(replace_printer_macro(546, codes({']'})));
  ASSERT_TRUE(replace_printer_macro(256 + 'Q', codes({'q', 'q'})));
  printer_settings().page_depth = PAGE_DEPTH_ENDLESS;
  ASSERT_TRUE(print_all_menus(&menu_bar(), "MENUS.KPD"));
  const std::string out = printed();
  // The letter goes through its own macro between bold on and off.
  EXPECT_NE(out.find("\r\n [qq]uit \r\n     [S]ave changes.    ( Alt X ) \r\n"), std::string::npos) << out;
  // Items of a menu without submenus follow one another; each item of one
  // with submenus is followed by its submenu or a blank line.
  EXPECT_NE(out.find("    [F]orget changes.  ( Ctrl C ) \r\n\r\n"), std::string::npos);
  EXPECT_NE(out.find("         [P]rint the screen ( Ctrl P ) \r\n\r\n         [D]evice selection \r\n"
                     "             [P]rinter  ( PRN: ) \r\n"),
            std::string::npos);

  // An unavailable item has no hot letter now: it prints plain.
  test::sim().reset();
  ASSERT_TRUE(set_menu_item_available("q", 's', false));
  ASSERT_TRUE(print_all_menus(&menu_bar(), "MENUS.KPD"));
  set_menu_item_available("q", 's', true);
  EXPECT_NE(printed().find("\r\n     Save changes.    ( Alt X ) \r\n"), std::string::npos) << printed();

  // Not a menu record: nothing but the header and the blank lines.
  test::sim().reset();
  ASSERT_TRUE(print_all_menus(nullptr, "MENUS.KPD"));
  EXPECT_EQ(printed(), "[" + std::string(test::JUNE_HEADER) + "]\r\n\r\n\r\n\r\n\r\n\r\n\f");
}

}  // namespace
}  // namespace kesmo
