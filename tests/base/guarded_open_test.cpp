/*
 * Checks that `guarded_open` behaves like a plain open while no break is pending and gives null as
 * soon as one is. The break state is shared by the whole program, so the fixture clears it before
 * and after each test.
 */
#include "base/guarded_open.h"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/break_state.h"
#include "support/sim.h"
#include "text/scratch_dir.h"

namespace kesmo {
namespace {

class GuardedOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    break_state(0);
    test::write_file("F.TXT", "x");
  }
  void TearDown() override { break_state(0); }

  test::ScratchDir dir;
};

TEST_F(GuardedOpen, OpensWhenNothingIsPending) {
  std::FILE* f = guarded_open("F.TXT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::getc(f), 'x');
  std::fclose(f);
  EXPECT_EQ(guarded_open("MISSING.TXT", "rb"), nullptr);
}

TEST_F(GuardedOpen, AnyPendingBitRefusesTheOpen) {
  for (const int bit : {BREAK_REQUESTED, BREAK_ABORT, BREAK_SEEN}) {
    break_state(bit);
    EXPECT_EQ(guarded_open("F.TXT", "rb"), nullptr) << "bit " << bit;
    // Opening with "wb" would create the file, so its absence afterwards shows that the break is
    // looked at before the file system is touched.
    EXPECT_EQ(guarded_open("NEW.TXT", "wb"), nullptr) << "bit " << bit;
    break_state(0);
  }
  EXPECT_FALSE(std::filesystem::exists("NEW.TXT"));
}

TEST_F(GuardedOpen, BreakFromTheConsoleRefusesTheOpen) {
  test::sim().press_break();
  EXPECT_EQ(guarded_open("F.TXT", "rb"), nullptr);
  // The refusal does not use up the break: it is still there for the next reader to answer.
  EXPECT_EQ(read_break_state() & BREAK_REQUESTED, BREAK_REQUESTED);
}

TEST_F(GuardedOpen, ADirectoryIsNoFile) {
  std::filesystem::create_directory("D");
  EXPECT_EQ(guarded_open("D", "rb"), nullptr);
  EXPECT_EQ(guarded_open("D", "wb"), nullptr);
}

TEST(DriveLetter, NoDrivesHere) {
  EXPECT_EQ(drive_letter("A:\\KESMO.CFG"), 0);
  EXPECT_EQ(drive_letter("/home/op/KESMO.CFG"), 0);
  EXPECT_EQ(drive_letter(""), 0);
}

}  // namespace
}  // namespace kesmo
