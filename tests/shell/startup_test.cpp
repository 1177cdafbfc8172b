/*
 * Tests the building of the data file name, the load and save hooks, and how the program starts
 * and ends. The name tests work in a directory of their own, because the answer depends on which
 * files exist. The start and exit tests run in child processes and are judged by exit code alone.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "support/sim.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;

class DataFileNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    // The process id keeps test runs that go on at the same time out of each other's files.
    directory_ = fs::temp_directory_path() / ("kesmo-startup-" + std::to_string(::getpid()));
    fs::create_directories(directory_);
    fs::current_path(directory_);
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it is put back before the directory
    // is removed.
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }
  fs::path previous_, directory_;
};

// Only the last path component is raised, and both kinds of slash end a directory. The dot in
// "old.v2/notes" therefore counts as no extension, while the bare dot of "trailing." does.
TEST_F(DataFileNameTest, UpperCaseWithTheDefaultExtension) {
  const struct {
    const char* argument;
    const char* name;
  } cases[] = {
      {nullptr, "KESMO.KPD"},        {"", "KESMO.KPD"},           {"practice", "PRACTICE.KPD"},
      {"work.dat", "WORK.DAT"},      {"old.v2/notes", "old.v2/NOTES.KPD"},
      {"work/lessons", "work/LESSONS.KPD"}, {"a\\b.c\\d", "a\\b.c\\D.KPD"}, {"trailing.", "TRAILING."},
  };
  for (const auto& c : cases) EXPECT_EQ(make_data_file_name(c.argument), c.name) << (c.argument ? c.argument : "none");
}

TEST_F(DataFileNameTest, AnExistingFileKeepsTheCaseItWasGivenIn) {
  std::ofstream("mine.kpd") << "x";
  EXPECT_EQ(make_data_file_name("mine.kpd"), "mine.kpd");
  EXPECT_EQ(make_data_file_name("mine"), "MINE.KPD");  // "mine.KPD" does not exist
  // With both spellings present the upper-case one wins, even over an exact match.
  std::ofstream("MINE.KPD") << "x";
  EXPECT_EQ(make_data_file_name("mine.kpd"), "MINE.KPD");
}

TEST(StartupTest, DataFileHooksSucceedWithoutTouchingAFile) {
  EXPECT_EQ(load_data_file("NOWHERE/NONE.KPD"), 1);
  EXPECT_EQ(save_data_file("NOWHERE/NONE.KPD"), 1);
  EXPECT_FALSE(fs::exists("NOWHERE"));
  EXPECT_EQ(help_file_name(), "KESMO.HLP");
}

// The program runs in a child process: the simulated machine ends it with
// the program's exit code, or with 77 once it is waiting in its main loop.
void start_program(std::uint32_t free_memory) {
  auto& machine = test::sim();
  machine.reset();
  machine.set_free_memory(free_memory);
  machine.set_exit_hook([](int code) { std::_Exit(code); });
  machine.set_wait_hook([] {
    // More than 1,000 waits is taken to mean that the main loop has been reached.
    if (test::sim().waits() > 1000) std::_Exit(77);
  });
  char name[] = "kesmo";
  char* argv[] = {name, nullptr};
  kesmo_main(1, argv);
}

TEST(StartupDeathTest, TooLittleMemoryStopsWith254) {
  // One below the 26,000 that the next test shows to be enough.
  EXPECT_EXIT(start_program(25'999), ::testing::ExitedWithCode(254), "");
}

TEST(StartupDeathTest, EnoughMemoryStarts) {
  EXPECT_EXIT(start_program(26'000), ::testing::ExitedWithCode(77), "");
}

TEST(StartupDeathTest, BothWaysOutEndWithZero) {
  test::sim().set_exit_hook([](int code) { std::_Exit(code); });
  EXPECT_EXIT(quit_forgetting(), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(quit_saving(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kesmo
