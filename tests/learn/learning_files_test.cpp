#include "learn/learning_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "learn/accuracy.h"
#include "learn/koch.h"
#include "learn/sessions.h"
#include "learn/tone_frequency.h"
#include "morse/timing.h"
#include "morse/code_table.h"
#include "screen/keyboard.h"
#include "signal/lines.h"
#include "support/fresh_start.h"
#include "support/sim.h"
#include "text/scratch_dir.h"
#include "text/section_files.h"
#include "text/text_sources.h"

namespace kesmo {
namespace {

class LearningFiles : public ::testing::Test {
 protected:
  void SetUp() override { to_start(); }
  void TearDown() override { to_start(); }
  static void to_start() {
    reset_accuracy_counts();
    set_accuracy_changed(false);
    sessions_to_start();
    koch_to_start();
    lines_to_start();
    tone_frequencies_to_start();
    learning_files_to_start();
    timing_to_start();
  }
  // What a writer puts out, as the bytes of a file.
  static std::string written(void (*write)(std::FILE*)) {
    std::FILE* f = std::tmpfile();
    write(f);
    std::fputc(0x1A, f);
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
  }
  static bool read(bool (*reader)(std::FILE*), const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    const bool ok = reader(f);
    std::fclose(f);
    return ok;
  }
  static void fill() {
    for (char g : std::string("HHSSSS5")) count_judgement('H', g);
    // More than a 16-bit number holds.
    for (int i = 0; i < 40'000; ++i) count_judgement('E', 'E');
    set_koch_order(KOCH_G4FON);
    set_koch_lesson(4);
    set_koch_results({true, false, true});
    begin_session('k');
    count_session_judgement('K', true);
    count_session_judgement('M', false);
    set_session_clock([] { return std::time_t{1'800'000'123}; });
    SessionRecord ended;
    end_session(17, ended);
    set_session_clock(nullptr);
    set_weighting_setting('y');
    set_tone_hz(DIT_NOTE, 700);
    set_speed(18);
    set_effective_speed(10);
    set_code_table_setting(CODE_TABLE_CLASSIC);
    set_slow_weighting_setting('y');
    set_time_limit_setting(1500);
  }
};

TEST_F(LearningFiles, WhatIsWrittenReadsBack) {
  fill();
  const std::string settings = written(write_learning_settings);
  const std::string counts = written(write_counts);
  EXPECT_EQ(settings,
            "Kesmo learning settings\r\n2\r\n4\r\n121\r\n0\r\n5A\r\n700\r\n5A\r\n103\r\n10\r\ncode table\r\n99\r\n"
            "answer times\r\n121\r\n1500\r\n\x1A");
  to_start();

  set_speed(18);  // KESMO.CFG comes first
  ASSERT_TRUE(read(read_learning_settings, settings));
  ASSERT_TRUE(read(read_counts, counts));
  EXPECT_EQ(koch_lesson(), 4);
  EXPECT_EQ(koch_order(), KOCH_G4FON);
  EXPECT_EQ(effective_speed(), 10);
  EXPECT_EQ(weighting_setting(), 'y');
  EXPECT_EQ(slow_weighting_setting(), 'y');
  EXPECT_EQ(time_limit_setting(), 1500);
  EXPECT_EQ(stored_note_divisor(DIT_NOTE), divisor_for_hz(700));
  EXPECT_EQ(code_table_choice(), CODE_TABLE_CLASSIC);
  const CharacterCounts& h = accuracy_counts().at('H');
  EXPECT_EQ(h.right, 2u);
  EXPECT_EQ(h.wrong, 5u);
  EXPECT_EQ(h.given.at('S'), 4u);
  EXPECT_EQ(h.given.at('5'), 1u);
  EXPECT_EQ(accuracy_counts().at('E').right, 40'000u);
  EXPECT_EQ(koch_results(), (std::vector<bool>{true, false, true}));
  ASSERT_EQ(session_records().size(), 1u);
  EXPECT_EQ(session_records()[0].mode, 'k');
  EXPECT_EQ(session_records()[0].judged, 2u);
  EXPECT_EQ(session_records()[0].right, 1u);
  EXPECT_EQ(session_records()[0].wpm, 17);
  EXPECT_EQ(session_records()[0].when, 1'800'000'123);
  EXPECT_EQ(session_records()[0].characters, 2u);
}

// The characters of each session follow all that an older Kesmo reads: its
// files read here (characters not known), and it reads this one's.
TEST_F(LearningFiles, SessionCharactersComeLastAndAreOptional) {
  fill();
  const std::string counts = written(write_counts);
  const std::size_t tail = counts.rfind("1\r\n2 \r\n");
  ASSERT_NE(tail, std::string::npos) << counts;
  const std::string older = counts.substr(0, tail) + "\x1A";
  to_start();
  ASSERT_TRUE(read(read_counts, older));
  ASSERT_EQ(session_records().size(), 1u);
  EXPECT_EQ(session_records()[0].judged, 2u);
  EXPECT_EQ(session_records()[0].characters, 0u);
  EXPECT_EQ(session_summary(session_records()[0]), "Keying test: 2 tries, 50% right, 17 wpm");
  to_start();
  // More characters than tries, or a count for other sessions than those
  // kept: a damaged file.
  for (const char* bad : {"1\r\n3 \r\n", "2\r\n2 2 \r\n"}) {
    std::string text = counts;
    text.replace(tail, std::strlen("1\r\n2 \r\n"), bad);
    EXPECT_FALSE(read(read_counts, text)) << bad;
    EXPECT_TRUE(session_records().empty());
  }
}

TEST_F(LearningFiles, AnOlderFileAndALessonBeyondTheOrder) {
  // Before the Koch order and the effective speed: LCWO's order, no
  // Farnsworth spacing.
  set_speed(18);
  ASSERT_TRUE(read(read_learning_settings, "Kesmo learning settings\r\n1\r\n4\r\n121\r\n0\r\n5A\r\n0\r\n5A\r\n\x1A"));
  EXPECT_EQ(koch_lesson(), 4);
  EXPECT_EQ(koch_order(), KOCH_LCWO);
  EXPECT_EQ(effective_speed(), 0);
  EXPECT_EQ(code_table_choice(), CODE_TABLE_ITU);
  // LCWO's last lesson kept with G4FON's order (one lesson fewer): its last.
  ASSERT_TRUE(read(read_learning_settings,
                   "Kesmo learning settings\r\n2\r\n40\r\n110\r\n0\r\n5A\r\n0\r\n5A\r\n103\r\n30\r\n\x1A"));
  EXPECT_EQ(koch_order(), KOCH_G4FON);
  EXPECT_EQ(koch_lesson(), 39);
  EXPECT_EQ(effective_speed(), 18);  // above the characters': theirs
}

TEST_F(LearningFiles, ADamagedFileIsRefusedAndNothingOfItApplied) {
  fill();
  const std::string settings = written(write_learning_settings);
  const std::string counts = written(write_counts);
  to_start();
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string bad_settings[] = {
      replaced(settings, "\r\n2\r\n", "\r\n3\r\n"),      // another format
      replaced(settings, "\r\n4\r\n", "\r\n41\r\n"),     // no such lesson
      replaced(settings, "700", "200"),                  // below 300 Hz
      replaced(settings, "\r\n103\r\n", "\r\n120\r\n"),  // no such order
      replaced(settings, "\r\n10\r\n", "\r\n51\r\n"),    // no such speed
      settings.substr(0, settings.size() - 6),           // cut short
      replaced(settings, "\r\n99\r\n", "\r\n120\r\n"),  // no such code table
      replaced(settings, "code table", "code tables"),
      replaced(settings, "\r\n1500\r\n", "\r\n10001\r\n"),  // a time limit beyond 10 s
      replaced(settings, "answer times\r\n121", "answer times\r\n120"),
  };
  for (const std::string& text : bad_settings) {
    EXPECT_FALSE(read(read_learning_settings, text)) << text;
    EXPECT_EQ(koch_lesson(), 0);
    EXPECT_EQ(weighting_setting(), 'n');
    EXPECT_EQ(stored_note_divisor(DIT_NOTE), 1356);
  }
  const std::string bad_counts[] = {
      replaced(counts, "72 2 5 2", "72 2 6 2"),           // the confusions do not add up
      replaced(counts, "107 2 1", "121 2 1"),             // no such mode
      counts.substr(0, counts.rfind("1\r\n2 \r\n") - 3),  // cut short in the sessions
  };
  for (const std::string& text : bad_counts) {
    EXPECT_FALSE(read(read_counts, text)) << "[" << text << "]";
    EXPECT_TRUE(accuracy_counts().empty());
    EXPECT_TRUE(session_records().empty());
  }
}

// A file from before the code table could be chosen has no record of it:
// its user gets ITU, as a new user does.
TEST_F(LearningFiles, AFileWithoutTheCodeTableGivesItu) {
  fill();
  std::string settings = written(write_learning_settings);
  // Nor of the answer times' settings, which came later still: both off.
  const std::string without_times = settings.substr(0, settings.find("answer times")) + "\x1A";
  settings.erase(settings.find("code table"), settings.size() - settings.find("code table") - 1);
  to_start();
  set_code_table_setting(CODE_TABLE_CLASSIC);
  ASSERT_TRUE(read(read_learning_settings, settings));
  EXPECT_EQ(koch_lesson(), 4);
  EXPECT_EQ(code_table_choice(), CODE_TABLE_ITU);
  to_start();
  set_time_limit_setting(900);
  ASSERT_TRUE(read(read_learning_settings, without_times));
  EXPECT_EQ(code_table_choice(), CODE_TABLE_CLASSIC);
  EXPECT_EQ(slow_weighting_setting(), 'n');
  EXPECT_EQ(time_limit_setting(), 0);
}

TEST_F(LearningFiles, SavedOnlyWhenChangedAndLoadedAtStart) {
  test::ScratchDir dir;
  EXPECT_TRUE(save_learning_settings());  // nothing changed: nothing written
  EXPECT_TRUE(save_counts());
  EXPECT_FALSE(std::filesystem::exists(LEARNING_SETTINGS_FILE));
  EXPECT_FALSE(std::filesystem::exists(COUNTS_FILE));

  fill();
  ASSERT_TRUE(save_learning_settings());
  ASSERT_TRUE(save_counts());
  EXPECT_FALSE(learning_settings_changed());
  EXPECT_FALSE(accuracy_changed());
  // One more judgement marks the counts as changed again, so the second save really writes and has
  // a first version to keep as the backup.
  count_judgement('E', 'I');
  ASSERT_TRUE(save_counts());
  EXPECT_TRUE(std::filesystem::exists("COUNTS.BAK"));  // the first version

  to_start();
  load_learning_files();
  EXPECT_EQ(koch_lesson(), 4);
  // The wrong E was counted after the first save, so finding it proves that the newer file was
  // loaded and not the backup.
  EXPECT_EQ(accuracy_counts().at('E').wrong, 1u);
  EXPECT_EQ(session_records().size(), 1u);
  // Loading must not count as a change, or the next save would rewrite files that are already up
  // to date.
  EXPECT_FALSE(learning_settings_changed());
  EXPECT_FALSE(accuracy_changed());
}

// Loads both files at start, answering Esc to every message; true when
// `message` stood on the screen meanwhile.
bool load_and_watch(const std::string& message) {
  bool seen = false;
  test::sim().set_wait_hook([&seen, &message] {
    for (int row = 0; row < 25; ++row)
      if (test::sim().row_text(row).find(message) != std::string::npos) seen = true;
    test::sim().queue_key(KEY_ESC);
  });
  load_learning_files();
  test::sim().set_wait_hook(nullptr);
  return seen;
}

// One bad number must not cost the whole history: the damaged file goes
// aside under a name no save writes, the next one damaged under another,
// and the message says where. A file far too large is refused at once.
TEST_F(LearningFiles, ADamagedFileIsKeptAsideWhateverIsSavedAfter) {
  test::fresh_start_screen();
  test::ScratchDir dir;
  fill();
  const std::string good = written(write_counts);
  to_start();
  const std::string first = good.substr(0, good.find("72 2 5 2")) + "72 2 6 2" + good.substr(good.find("72 2 5 2") + 8);
  test::write_file(COUNTS_FILE, first);
  EXPECT_TRUE(load_and_watch("Bad learning file: COUNTS.DAT, kept as COUNTS.BAD"));
  EXPECT_TRUE(accuracy_counts().empty());
  for (int session = 0; session < 2; ++session) {
    count_judgement('E', 'E');
    ASSERT_TRUE(save_counts());
  }
  EXPECT_EQ(test::read_file("COUNTS.BAD"), first);

  test::write_file(COUNTS_FILE, std::string(10'000'000, '\0'));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(load_and_watch("Bad learning file: COUNTS.DAT, kept as COUNTS-2.BAD"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(test::read_file("COUNTS.BAD"), first);

  test::write_file(LEARNING_SETTINGS_FILE, "Kesmo learning settings\r\n1\r\n99\r\n");
  EXPECT_TRUE(load_and_watch("Bad learning file: LEARNING.CFG, kept as LEARNING.BAD"));
  EXPECT_FALSE(std::filesystem::exists(LEARNING_SETTINGS_FILE));
}

// A counts file that cannot be read is reported and never saved over: the
// session's counts are not saved (the save says so) rather than put in
// its place.
TEST_F(LearningFiles, AnUnreadableFileIsNeverSavedOver) {
  test::fresh_start_screen();
  test::ScratchDir dir;
  std::filesystem::create_directory(COUNTS_FILE);
  EXPECT_TRUE(load_and_watch("Cannot read COUNTS.DAT: Is a directory"));
  count_judgement('E', 'E');
  EXPECT_FALSE(save_counts());
  EXPECT_TRUE(std::filesystem::is_directory(COUNTS_FILE));
  EXPECT_FALSE(std::filesystem::exists("COUNTS.BAK"));
  forget_unreadable_files();
}

}  // namespace
}  // namespace kesmo
