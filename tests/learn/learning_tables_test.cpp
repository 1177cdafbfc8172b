/*
 * Feeds known judgements and one finished practice session to the learning code, then checks the
 * accuracy table as drawn on the screen and as printed. The counts, the sessions and the session
 * clock outlive a single test, so the fixture sets them before each one and clears them after.
 * Both tests expect the rows to run from the lowest percentage to the highest.
 */
#include "learn/learning_tables.h"

#include <gtest/gtest.h>

#include "learn/accuracy.h"
#include "learn/sessions.h"
#include "print/print_fixture.h"

namespace kesmo {
namespace {

class LearningTables : public test::PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    reset_accuracy_counts();
    sessions_to_start();
    // Two of the seven answers to H are right: 200 / 7 = 28.57, shown as 28%. The four S outnumber
    // the single 5, so S is named first.
    for (char g : std::string("HHSSSS5")) count_judgement('H', g);
    for (char g : std::string("EEE")) count_judgement('E', g);
    for (char g : std::string("KKKR")) count_judgement('K', g);
    set_session_clock(test::june_1990);
    begin_session('c');
    // Only i == 0 counts as wrong, so nine of ten are right, 90%. These ten do not enter K's own
    // row, which stays at 4 answers.
    for (int i = 0; i < 10; ++i) count_session_judgement('K', i != 0);
    SessionRecord ended;
    end_session(18, ended);
  }
  void TearDown() override {
    close_learning_table();
    reset_accuracy_counts();
    sessions_to_start();
    set_session_clock(nullptr);
    PrintTest::TearDown();
  }
};

TEST_F(LearningTables, TheBoxShowsTheWorstFirstWithBars) {
  show_learning_table(TABLE_ACCURACY, " Please press any key to Continue ");
  refresh_screen();
  // 76 columns wide, centred: the rows start at column 3.
  EXPECT_EQ(test::cells(3, 10, 56),
            " H  \xDB\xDB\xDB\xDB\xDB\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0  28% of 7     "
            "read as S 4 times");
  // 75% fills 15 of the 20 bar cells; the 16 cells compared here end after the first 12.
  EXPECT_EQ(test::cells(3, 11, 16), " K  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB");
  EXPECT_EQ(test::cells(3, 12, 4), " E  ");
  EXPECT_EQ(test::cells(3, 14, 63), " Last: Copy test: 9 characters, 1 wrong try, 90% right, 18 wpm ");
  close_learning_table();
  refresh_screen();
  EXPECT_EQ(test::cells(3, 10, 4), "    ");
}

TEST_F(LearningTables, PrintingGivesEveryRowAndTheSessions) {
  ASSERT_TRUE(print_learning_table(TABLE_ACCURACY));
  const std::string out = printed();
  const std::size_t h = out.find(" H  28% of 7     read as S 4 times, as 5 once");
  const std::size_t k = out.find(" K  75% of 4     read as R once");
  const std::size_t e = out.find(" E 100% of 3");
  ASSERT_NE(h, std::string::npos) << out;
  ASSERT_NE(k, std::string::npos) << out;
  ASSERT_NE(e, std::string::npos) << out;
  EXPECT_LT(h, k);
  EXPECT_LT(k, e);
  EXPECT_NE(out.find("   Copy test: 9 characters, 1 wrong try, 90% right, 18 wpm"), std::string::npos) << out;
  EXPECT_NE(out.find(test::JUNE_HEADER), std::string::npos);
}

}  // namespace
}  // namespace kesmo
