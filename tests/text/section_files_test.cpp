#include "text/section_files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/break_state.h"
#include "base/settings_changed.h"
#include "support/sim.h"
#include "text/scratch_dir.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;

// A reader stream over a string, as the readers see a file.
class Text {
 public:
  explicit Text(const std::string& bytes) : bytes_(bytes) {
    // The stream reads straight from bytes_, so the string must stay unchanged and in place while
    // the stream is open. That is why the class cannot be copied and closes the stream before its
    // members go.
    stream_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
  }
  ~Text() {
    if (stream_) std::fclose(stream_);
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  std::FILE* get() const { return stream_; }

 private:
  std::string bytes_;
  std::FILE* stream_ = nullptr;
};

class SectionReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    // A leftover abort would make the readers see the end of the file. It is cleared again in
    // TearDown because a failed assertion can leave a test before its own reset.
    break_state(0);
  }
  void TearDown() override { break_state(0); }
};

TEST_F(SectionReaders, NumbersAreFoundPastBlanksCommentsAndOtherCharacters) {
  struct Case {
    const char* text;
    std::vector<std::int32_t> numbers;
  };
  // A ";" opens a comment only where a line begins. In "a-b-12" the first "-" has no digit after
  // it and gives 0, the second belongs to -12. 0xB5 without its top bit is 0x35, the digit 5.
  const Case cases[] = {
      {"12x34\n", {12, 34}},
      {"-7\n", {-7}},
      {"! 5\n", {5}},
      {"; a comment line\r\n  42 ; not a comment here\r\n 9\n", {42, 9}},
      {";one\n;two\n\n3 ", {3}},
      {"a-b-12,\t0007 ", {0, -12, 7}},  // a "-" not before digits gives 0
      {"\xB5\n", {5}},  // masked to 7 bits
      {"2147483647\n", {2147483647}},
  };
  for (const Case& c : cases) {
    Text in(c.text);
    bool ok = true;
    std::vector<std::int32_t> got;
    // A maximum below the minimum, here -1 below 0, switches the range check off.
    for (std::size_t i = 0; i < c.numbers.size(); ++i) got.push_back(read_number(ok, in.get(), 0, -1));
    EXPECT_TRUE(ok) << c.text;
    EXPECT_EQ(got, c.numbers) << c.text;
  }
}

TEST_F(SectionReaders, MalformedNumbersClearOk) {
  const char* bad[] = {
      "99999999999\n",  // overflow
      "2147483648\n",
      "42",             // the last number needs something after it
      "; only a comment\n",
      "",
      "no digits at all\n",
      "5 \x1A 6\n",     // nothing counts after the end marker
  };
  for (const char* text : bad) {
    Text in(text);
    bool ok = true;
    read_number(ok, in.get(), 0, -1);
    // The second read is for "5 \x1A 6": the first gives a good 5, and only the next one runs into
    // the end marker.
    if (ok) read_number(ok, in.get(), 0, -1);
    EXPECT_FALSE(ok) << '"' << text << '"';
  }
}

TEST_F(SectionReaders, RangeIsCheckedUnlessMaximumIsBelowMinimum) {
  struct Case {
    const char* text;
    std::int32_t minimum, maximum;
    bool ok;
  };
  // Both limits belong to the range: 1 and 50 pass for 1..50, 0 and 51 do not. The last two cases
  // have the maximum below the minimum, so -5 and 123456 pass.
  const Case cases[] = {
      {"1\n", 1, 50, true},   {"50\n", 1, 50, true},   {"0\n", 1, 50, false},
      {"51\n", 1, 50, false}, {"-1\n", 0, 50, false},  {"-32768\n", -32768, 32767, true},
      {"-5\n", 0, -1, true},  {"123456\n", 10, 9, true},
  };
  for (const Case& c : cases) {
    Text in(c.text);
    bool ok = true;
    read_number(ok, in.get(), c.minimum, c.maximum);
    EXPECT_EQ(ok, c.ok) << c.text << " in " << c.minimum << ".." << c.maximum;
  }
}

TEST_F(SectionReaders, LettersAreStoredAsCharacterCodes) {
  struct Case {
    const char* text;
    const char* letters;
    bool ok;
    int letter;
  };
  // Files hold a letter as its decimal code, so "121" is 'y'. Code 0 needs its own refusal, since
  // a strchr() search would find it at the end of the list.
  const Case cases[] = {
      {"121 ", "yn", true, 'y'},
      {"; comment\n110 ", "yn", true, 'n'},
      {"89 ", "yn", false, 0},   // upper case is another letter
      {"82 ", "nrgNRG", true, 'R'},
      {"0 ", "yn", false, 0},    // the terminator is not a letter
      {"300 ", "yn", false, 0},
  };
  for (const Case& c : cases) {
    Text in(c.text);
    bool ok = true;
    const int letter = read_letter(ok, in.get(), c.letters);
    EXPECT_EQ(ok, c.ok) << c.text;
    // A failed read may still return the number it found, so the letter counts only when ok is
    // true.
    if (c.ok) {
      EXPECT_EQ(letter, c.letter) << c.text;
    }
  }
}

TEST_F(SectionReaders, ReadersDoNothingOnceOkIsFalse) {
  Text in("12 Look and feel:\n34\n");
  bool ok = false;
  EXPECT_EQ(read_number(ok, in.get(), 0, -1), 0);
  EXPECT_EQ(read_letter(ok, in.get(), "yn"), 0);
  EXPECT_EQ(read_byte(ok, in.get()), -1);
  EXPECT_EQ(skip_blanks(ok, in.get()), -1);
  EXPECT_EQ(read_line(ok, in.get(), 80), "");
  // Old text in the caller's string must not survive a refused read.
  std::string line = "old";
  EXPECT_FALSE(read_rest_of_line(ok, in.get(), &line, 80));
  EXPECT_EQ(line, "");
  expect_line(ok, in.get(), "12 Look and feel:");
  EXPECT_FALSE(ok);
  // Nothing was consumed.
  ok = true;
  // Setting the flag again gives the very first number, which shows that the stream never moved.
  EXPECT_EQ(read_number(ok, in.get(), 0, -1), 12);
}

TEST_F(SectionReaders, OneFlagForAWholeRecord) {
  Text in("Look and feel:\r\n121 110 5\r\n");
  bool ok = true;
  expect_line(ok, in.get(), "Look and feel:");
  const int a = read_letter(ok, in.get(), "yn");
  const int b = read_letter(ok, in.get(), "yn");
  const int c = read_letter(ok, in.get(), "yn");  // 5 is no letter: the record fails
  const int d = read_number(ok, in.get(), 0, -1);
  EXPECT_EQ(a, 'y');
  EXPECT_EQ(b, 'n');
  // The failing reader hands back what it read, and the one after it gives 0. A caller must
  // therefore look at ok before it uses any value of the record.
  EXPECT_EQ(c, 5);
  EXPECT_EQ(d, 0);
  EXPECT_FALSE(ok);
}

TEST_F(SectionReaders, LinesAreCutAtTheLimitAndTrimmed) {
  // Leading blanks do not count towards the limit. With a limit of 7 the first read passes three
  // blanks, stores a to g and drops h, so the next read starts at i.
  Text in("   abcdefghij\r\n  tab\there  \r\nexact12\nlast");
  bool ok = true;
  EXPECT_EQ(read_line(ok, in.get(), 7), "abcdefg");
  // One byte past the limit is dropped; the rest is the next reader's.
  EXPECT_EQ(read_line(ok, in.get(), 80), "ij");
  EXPECT_EQ(read_line(ok, in.get(), 80), "tabhere");  // control characters are not stored
  EXPECT_EQ(read_line(ok, in.get(), 7), "exact12");   // the line feed was the dropped byte
  EXPECT_TRUE(ok);
  std::string rest;
  // The text is still delivered, but a last line without a line end clears ok, as a file cut short
  // would.
  EXPECT_FALSE(read_rest_of_line(ok, in.get(), &rest, 80));  // no line end: the end of the file
  EXPECT_EQ(rest, "last");
  EXPECT_FALSE(ok);
}

TEST_F(SectionReaders, RestOfLineWithoutBufferSkipsTheLine) {
  Text in("OP PRINTER 2/20/88\r\n1\r\n");
  bool ok = true;
  EXPECT_TRUE(read_rest_of_line(ok, in.get(), nullptr, 0));
  // The skipped line is full of digits. Had any of it been left, this read would find 2 or another
  // number outside 1..1 and fail.
  EXPECT_EQ(read_number(ok, in.get(), 1, 1), 1);
  EXPECT_TRUE(ok);
}

TEST_F(SectionReaders, ExpectLineWantsTheExactText) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Case matters and nothing may follow the text but blanks. Matching text is not enough either:
  // without a line end the read has met the end of the file, and ok is cleared.
  const Case cases[] = {
      {"Colorizer:\n", true},
      {"\r\n\r\n   Colorizer:  \r\n", true},  // blank lines before it are passed over
      {"colorizer:\n", false},
      {"; Colorizer:\n", false},  // a ";" where a line is expected is no comment
      {"Colorizer: x\n", false},
      {"Colorizer:", false},  // no line end
  };
  for (const Case& c : cases) {
    Text in(c.text);
    bool ok = true;
    expect_line(ok, in.get(), "Colorizer:");
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
  }
}

TEST_F(SectionReaders, BlanksAndTheLineFeedStop) {
  // '!' and 0x01 are passed over like spaces and tabs. Both skipping calls return the next
  // character without consuming it, so read_byte() gets the same one; only skip_blanks() goes past
  // a line feed.
  Text in(" \t!\x01\nX");
  bool ok = true;
  EXPECT_EQ(skip_line_blanks(ok, in.get()), '\n');
  EXPECT_EQ(read_byte(ok, in.get()), '\n');
  EXPECT_EQ(skip_blanks(ok, in.get()), 'X');
  EXPECT_EQ(read_byte(ok, in.get()), 'X');
  EXPECT_EQ(skip_blanks(ok, in.get()), -1);
  EXPECT_FALSE(ok);
}

TEST_F(SectionReaders, EndMarkerAndAbortReadAsTheEnd) {
  {
    Text in("A\x1A" "B");
    bool ok = true;
    EXPECT_EQ(read_byte(ok, in.get()), 'A');
    EXPECT_EQ(read_byte(ok, in.get()), -1);
    EXPECT_FALSE(ok);
    // Setting ok again does not open the way to the B: each further read must meet the marker
    // again.
    ok = true;  // the marker stays the end
    EXPECT_EQ(read_byte(ok, in.get()), -1);
  }
  {
    Text in("123 456\n");
    bool ok = true;
    EXPECT_EQ(read_number(ok, in.get(), 0, -1), 123);
    // An abort looks like the end of the file but leaves the stream alone, so 456 can still be
    // read once the state is cleared.
    break_state(BREAK_ABORT);
    EXPECT_EQ(read_byte(ok, in.get()), -1);
    EXPECT_FALSE(ok);
    break_state(0);
    ok = true;
    EXPECT_EQ(read_number(ok, in.get(), 0, -1), 456);
  }
}

TEST(SettingsChanged, SetSettingMarksOnlyRealChanges) {
  char flashing = 'y';
  clear_settings_changed();
  EXPECT_EQ(set_setting(flashing, -1), 'y');
  EXPECT_EQ(set_setting(flashing, 'y'), 'y');
  EXPECT_FALSE(settings_changed());
  EXPECT_EQ(set_setting(flashing, 'n'), 'y');
  EXPECT_EQ(flashing, 'n');
  EXPECT_TRUE(settings_changed());
  clear_settings_changed();
  EXPECT_FALSE(settings_changed());
  mark_settings_changed();
  EXPECT_TRUE(settings_changed());
}

// --- safe save ---

class SafeSave : public SectionReaders {
 protected:
  // One save of `contents` to `target`, as the configuration writer does it.
  static bool save(const std::string& target, const std::string& contents) {
    std::FILE* out = create_temp_file(target.c_str());
    if (!out) return false;
    // The result of fputs() is not looked at: a write error is left for commit_temp_file() to
    // find. That call also ends the use of the stream, so no caller closes it afterwards, whatever
    // the outcome.
    std::fputs(contents.c_str(), out);
    return commit_temp_file(out, target.c_str(), true);
  }

  // The work files of saves left in a folder.
  static std::vector<std::string> work_files_in(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      if (is_work_file_name(entry.path().filename().string())) found.push_back(entry.path().filename().string());
    return found;
  }

  static unsigned mode_of(const std::string& name) {
    struct stat info {};
    ::stat(name.c_str(), &info);
    return info.st_mode & 0777;
  }

  test::ScratchDir dir;
};

TEST_F(SafeSave, GoodSavesKeepThePreviousVersionAsBackup) {
  ASSERT_TRUE(save("KESMO.CFG", "first\r\n"));
  EXPECT_EQ(test::read_file("KESMO.CFG"), "first\r\n\x1A");
  EXPECT_FALSE(fs::exists("KESMO.BAK"));

  ASSERT_TRUE(save("KESMO.CFG", "second\r\n"));
  EXPECT_EQ(test::read_file("KESMO.CFG"), "second\r\n\x1A");
  EXPECT_EQ(test::read_file("KESMO.BAK"), "first\r\n\x1A");
  EXPECT_TRUE(work_files_in(".").empty());
}

TEST_F(SafeSave, TheTemporaryFileGoesBesideTheTarget) {
  const std::string target = dir / "sub/opprint.pcf";
  test::write_file(target, "old");
  std::FILE* out = create_temp_file(target.c_str());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(fs::path(work_file_of(out)).parent_path(), fs::path(dir / "sub"));
  EXPECT_EQ(work_files_in("sub").size(), 1u);
  EXPECT_TRUE(work_files_in(".").empty());
  std::fputs("new", out);
  ASSERT_TRUE(commit_temp_file(out, target.c_str(), true));
  EXPECT_EQ(test::read_file(target), "new\x1A");
  EXPECT_EQ(test::read_file(dir / "sub/opprint.BAK"), "old");
}

// Settings kept in a repository of dotfiles: KESMO.CFG is a link (here a
// relative link to a link). The save replaces the file at the end of the
// links, with its backup beside it, and the links stay links.
TEST_F(SafeSave, SavingThroughALinkReplacesTheFileItLeadsTo) {
  test::write_file("dotfiles/kesmo/KESMO.CFG", "old");
  fs::create_symlink("kesmo/KESMO.CFG", "dotfiles/current.cfg");
  fs::create_symlink("dotfiles/current.cfg", "KESMO.CFG");
  ASSERT_TRUE(save("KESMO.CFG", "new"));
  EXPECT_TRUE(fs::is_symlink("KESMO.CFG"));
  EXPECT_TRUE(fs::is_symlink("dotfiles/current.cfg"));
  EXPECT_EQ(test::read_file("dotfiles/kesmo/KESMO.CFG"), "new\x1A");
  EXPECT_EQ(test::read_file("dotfiles/kesmo/KESMO.BAK"), "old");
  EXPECT_FALSE(fs::exists(fs::symlink_status("KESMO.BAK")));
  EXPECT_TRUE(work_files_in("dotfiles/kesmo").empty());
  EXPECT_TRUE(work_files_in(".").empty());

  // A link to a file not yet there: the first save makes it.
  fs::create_symlink("dotfiles/kesmo/opprint.pcf", "opprint.pcf");
  ASSERT_TRUE(save("opprint.pcf", "first"));
  EXPECT_TRUE(fs::is_symlink("opprint.pcf"));
  EXPECT_EQ(test::read_file("opprint.pcf"), "first\x1A");
}

TEST_F(SafeSave, FailedSavesLeaveTheOldFileIntact) {
  test::write_file("sub/KESMO.CFG", "old");

  // The target's directory is missing. Each failure names the target and
  // the system's reason.
  EXPECT_EQ(create_temp_file("missing/KESMO.CFG"), nullptr);
  EXPECT_EQ(last_save_failure().file, "missing/KESMO.CFG");
  EXPECT_EQ(last_save_failure().error, ENOENT);

  // The save is not to be committed: its work file goes with it.
  std::FILE* out = create_temp_file("sub/KESMO.CFG");
  ASSERT_NE(out, nullptr);
  std::fputs("new", out);
  EXPECT_FALSE(commit_temp_file(out, "sub/KESMO.CFG", false));
  EXPECT_TRUE(work_files_in("sub").empty());

  // An abort chosen while writing.
  out = create_temp_file("sub/KESMO.CFG");
  ASSERT_NE(out, nullptr);
  std::fputs("new", out);
  break_state(BREAK_ABORT);
  EXPECT_FALSE(commit_temp_file(out, "sub/KESMO.CFG", true));
  EXPECT_EQ(last_save_failure().error, 0);  // stopped, no system reason
  break_state(0);

  EXPECT_EQ(test::read_file("sub/KESMO.CFG"), "old");
  EXPECT_FALSE(fs::exists("sub/KESMO.BAK"));
  EXPECT_TRUE(work_files_in("sub").empty());
}

TEST_F(SafeSave, WriteErrorLeavesTheOldFileIntact) {
  test::write_file("KESMO.CFG", "old");
  // /dev/full opens normally but fails when data reaches it. The few bytes stay in the stream's
  // buffer at first, so the error shows only when the commit flushes or closes the stream.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  std::fputs("new", full);
  EXPECT_FALSE(commit_temp_file(full, "KESMO.CFG", true));
  EXPECT_EQ(last_save_failure().error, ENOSPC);
  EXPECT_EQ(failure_text("Could not save", last_save_failure(), 74), "Could not save KESMO.CFG: No space left on device");
  EXPECT_EQ(test::read_file("KESMO.CFG"), "old");
  EXPECT_FALSE(fs::exists("KESMO.BAK"));
}

TEST_F(SafeSave, ReadOnlyDirectoryLeavesTheOldFileIntact) {
  test::write_file("ro/KESMO.CFG", "old");
  fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
  if (::access("ro", W_OK) == 0) GTEST_SKIP() << "running with rights that ignore permissions";
  EXPECT_FALSE(save("ro/KESMO.CFG", "new"));
  EXPECT_EQ(last_save_failure().error, EACCES);
  fs::permissions("ro", fs::perms::owner_all);
  EXPECT_EQ(test::read_file("ro/KESMO.CFG"), "old");
  EXPECT_TRUE(work_files_in("ro").empty());
}

TEST_F(SafeSave, AFolderThatCannotBeMadeGivesItsReason) {
  // An ordinary file used as a folder gives ENOTDIR, which tells the user more than a plain "no
  // such file".
  test::write_file("file", "in the way");
  EXPECT_FALSE(make_folder_for("file/sub/KESMO.CFG"));
  EXPECT_EQ(create_temp_file("file/sub/KESMO.CFG"), nullptr);
  EXPECT_EQ(last_save_failure().file, "file/sub/KESMO.CFG");
  EXPECT_EQ(last_save_failure().error, ENOTDIR);
}

// Settings and counts are the user's alone: every folder made on the way
// is 0700 and a first file 0600, whatever the umask lets through; a file
// that is there keeps the permissions its owner gave it.
TEST_F(SafeSave, FoldersAndFirstFilesArePrivate) {
  const mode_t umask_was = ::umask(022);
  ASSERT_TRUE(make_folder_for("home/.local/share/kesmo/COUNTS.DAT"));
  for (const char* folder : {"home", "home/.local", "home/.local/share", "home/.local/share/kesmo"})
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  ASSERT_TRUE(save("home/.local/share/kesmo/COUNTS.DAT", "counts"));
  EXPECT_EQ(mode_of("home/.local/share/kesmo/COUNTS.DAT"), 0600u);

  test::write_file("shared/KESMO.CFG", "old");
  ::chmod("shared/KESMO.CFG", 0640);
  ASSERT_TRUE(save("shared/KESMO.CFG", "new"));
  EXPECT_EQ(mode_of("shared/KESMO.CFG"), 0640u);
  EXPECT_EQ(mode_of("shared"), 0755u);  // made by someone else: left alone
  ::umask(umask_was);
}

// Two saves at once (two programs leaving together) each write a work file
// of their own: neither removes or renames the other's.
TEST_F(SafeSave, SavesAtOnceNeverShareAWorkFile) {
  std::FILE* keying = create_temp_file("keying.cfg");
  std::FILE* learning = create_temp_file("LEARNING.CFG");
  ASSERT_NE(keying, nullptr);
  ASSERT_NE(learning, nullptr);
  EXPECT_NE(work_file_of(keying), work_file_of(learning));
  EXPECT_EQ(mode_of(work_file_of(keying)), 0600u);
  std::fputs("keyer=a", keying);
  std::fputs("lesson 5", learning);
  ASSERT_TRUE(commit_temp_file(learning, "LEARNING.CFG", true));
  ASSERT_TRUE(commit_temp_file(keying, "keying.cfg", true));
  EXPECT_EQ(test::read_file("keying.cfg"), "keyer=a\x1A");
  EXPECT_EQ(test::read_file("LEARNING.CFG"), "lesson 5\x1A");
}

// Processes saving one file over and over at the same time: every version
// in place, and every backup, is one of them whole.
TEST_F(SafeSave, ProcessesSavingTogetherLeaveOneWholeFile) {
  const std::string a(5000, 'a'), b(7000, 'b');
  std::vector<pid_t> children;
  for (const std::string* contents : {&a, &b}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool all = true;
      for (int i = 0; i < 200; ++i) all = save("KESMO.CFG", *contents) && all;
      ::_exit(all ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const char* file : {"KESMO.CFG", "KESMO.BAK"}) {
    const std::string got = test::read_file(file);
    EXPECT_TRUE(got == a + "\x1A" || got == b + "\x1A") << file << " holds " << got.size() << " bytes";
  }
  EXPECT_TRUE(work_files_in(".").empty());
}

// A save killed half way leaves its work file: the next save in that folder
// removes it, and the old single name, but never a work file of a program
// still running, nor a file that only looks alike.
TEST_F(SafeSave, StaleWorkFilesGoAtTheNextSave) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = "TEMP-" + std::to_string(gone) + "-1.$$$";
  const std::string alive = "TEMP-" + std::to_string(::getppid()) + "-3.$$$";
  for (const std::string& name : {std::string(TEMP_FILE_NAME), dead, alive, std::string("TEMP-1-x.$$$"),
                                  std::string("TEMP.txt")})
    test::write_file(name, "");
  ASSERT_TRUE(save("KESMO.CFG", "new"));
  EXPECT_FALSE(fs::exists(TEMP_FILE_NAME));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists("TEMP-1-x.$$$"));
  EXPECT_TRUE(fs::exists("TEMP.txt"));
}

// A settings file that is there but could not be read is never saved over:
// the settings in it would be lost without the user ever seeing them.
TEST_F(SafeSave, AFileThatCouldNotBeReadIsNeverSavedOver) {
  fs::create_directories("cfg/KESMO.CFG");  // a folder: cannot be read as a file
  test::ScopedEnv path("PATH", dir / "cfg");
  EXPECT_EQ(open_settings_file({"KESMO.CFG"}, "rb"), nullptr);
  EXPECT_EQ(last_open_failure().error, EISDIR);
  EXPECT_FALSE(save("cfg/KESMO.CFG", "new"));
  EXPECT_EQ(last_save_failure().error, EISDIR);
  EXPECT_TRUE(fs::is_directory("cfg/KESMO.CFG"));
  EXPECT_FALSE(fs::exists("cfg/KESMO.BAK"));

  // Noted by a reader of its own, and reached through a link.
  test::write_file("keying.cfg", "keyer=a");
  fs::create_symlink("keying.cfg", "link.cfg");
  note_unreadable({dir / "keying.cfg", EIO});
  EXPECT_FALSE(save("link.cfg", "keyer=s"));
  EXPECT_EQ(last_save_failure().error, EIO);
  EXPECT_EQ(test::read_file("keying.cfg"), "keyer=a");
  forget_unreadable_files();
  EXPECT_TRUE(save("link.cfg", "keyer=s"));
}

// A damaged file goes aside under a name of its own that no save writes:
// a second damaged one gets the next name.
TEST_F(SafeSave, DamagedFilesAreSetAsideUnderNamesOfTheirOwn) {
  test::write_file("data/COUNTS.DAT", "first");
  EXPECT_EQ(set_aside_damaged("data/COUNTS.DAT"), "data/COUNTS.BAD");
  EXPECT_FALSE(fs::exists("data/COUNTS.DAT"));
  ASSERT_TRUE(save("data/COUNTS.DAT", "good"));
  ASSERT_TRUE(save("data/COUNTS.DAT", "better"));
  test::write_file("data/COUNTS.DAT", "second");
  EXPECT_EQ(set_aside_damaged("data/COUNTS.DAT"), "data/COUNTS-2.BAD");
  EXPECT_EQ(test::read_file("data/COUNTS.BAD"), "first");
  EXPECT_EQ(test::read_file("data/COUNTS-2.BAD"), "second");
  EXPECT_EQ(set_aside_damaged("data/COUNTS.DAT"), "");  // nothing there
  EXPECT_EQ(damaged_text("Bad learning file:", "data/COUNTS.DAT", "data/COUNTS-2.BAD", 74),
            "Bad learning file: data/COUNTS.DAT, kept as COUNTS-2.BAD");
  EXPECT_EQ(damaged_text("Bad learning file:", "/a/very/long/way/to/COUNTS.DAT", "", 40),
            "Bad learning file: .../way/to/COUNTS.DAT");
}

TEST(FailureText, LongNamesLoseTheirStartAndTheTextFits) {
  const FileFailure failure{"/home/someone/with/a/long/path/to/the/settings/KESMO.CFG", EACCES};
  EXPECT_EQ(failure_text("Could not save", failure, 200),
            "Could not save /home/someone/with/a/long/path/to/the/settings/KESMO.CFG: Permission denied");
  // The fixed parts take 15 and 19 characters, which leaves 26 of the 60 for the name: three dots
  // and the last 23 characters of the path. At width 34 nothing is left for the name, and at 33
  // the fixed parts alone are too long, hence those widths in the loop below.
  EXPECT_EQ(failure_text("Could not save", failure, 60), "Could not save .../the/settings/KESMO.CFG: Permission denied");
  for (std::size_t width : {0u, 10u, 33u, 34u, 40u, 74u}) EXPECT_LE(failure_text("Could not save", failure, width).size(), width);
  EXPECT_EQ(failure_text("Cannot load", {"a.out", NOT_TEXT_FILE}, 74), "Cannot load a.out: not a text file");
}

TEST_F(SafeSave, AStaleTemporaryNameIsNeverWrittenThrough) {
  test::write_file("victim", "keep me");
  // Opening this name for writing in the usual way would follow the link and empty the victim. The
  // link itself has to go first.
  fs::create_symlink(dir / "victim", TEMP_FILE_NAME);
  ASSERT_TRUE(save("KESMO.CFG", "new"));
  EXPECT_EQ(test::read_file("victim"), "keep me");
  EXPECT_EQ(test::read_file("KESMO.CFG"), "new\x1A");
}

TEST(BackupName, ExtensionBecomesBak) {
  struct Case {
    const char* target;
    const char* backup;
  };
  // Only the last dot of the last path component starts an extension: the dot in "x.d" belongs to
  // a directory, so .BAK is appended to that name.
  const Case cases[] = {
      {"KESMO.CFG", "KESMO.BAK"},
      {"opprint.pcf", "opprint.BAK"},
      {"/etc/x.d/name", "/etc/x.d/name.BAK"},
      {"a/b.c.pcf", "a/b.c.BAK"},
      {"plain", "plain.BAK"},
  };
  for (const Case& c : cases) EXPECT_EQ(backup_name(c.target), c.backup);
}

// --- finding files ---

class PathSearch : public SectionReaders {
 protected:
  // Reads to the end and closes the stream, so the caller must not use it again. The int keeps a
  // 0xFF byte apart from EOF.
  static std::string contents_of(std::FILE* stream) {
    std::string text;
    for (int c; (c = std::getc(stream)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(stream);
    return text;
  }

  test::ScratchDir dir;
};

TEST_F(PathSearch, NameAsGivenFirstThenPathInOrder) {
  test::write_file("one/F.TXT", "one");
  test::write_file("two/F.TXT", "two");
  test::write_file("two/G.TXT", "g in two");
  test::write_file("F.TXT", "here");
  // The first entry does not exist and must be passed over. The last ends in a slash, which must
  // not appear twice in the reported path.
  test::ScopedEnv path("PATH", dir / "none" + ":" + dir / "one" + ":" + dir / "two/");

  std::FILE* f = open_along_path("F.TXT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(contents_of(f), "here");
  EXPECT_EQ(last_opened_path(), "F.TXT");

  fs::remove("F.TXT");
  f = open_along_path("F.TXT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(contents_of(f), "one");
  EXPECT_EQ(last_opened_path(), dir / "one/F.TXT");

  // A directory part that leads nowhere: the base name is searched.
  f = open_along_path("nowhere/G.TXT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(contents_of(f), "g in two");
  EXPECT_EQ(last_opened_path(), dir / "two/G.TXT");
}

TEST_F(PathSearch, FailureKeepsTheCallersName) {
  test::ScopedEnv path("PATH", dir.path().string());
  // The base name was searched along PATH too, but a failure reports the name as the caller gave
  // it.
  EXPECT_EQ(open_along_path("sub/NOT.THERE", "rb"), nullptr);
  EXPECT_EQ(last_opened_path(), "sub/NOT.THERE");
  EXPECT_EQ(open_along_path("sub/", "rb"), nullptr);  // no base name
}

TEST_F(PathSearch, DirectoriesAreNotFiles) {
  fs::create_directories("one/F.TXT");
  test::write_file("two/F.TXT", "two");
  test::ScopedEnv path("PATH", dir / "one" + ":" + dir / "two");
  // On Linux fopen() can open a directory for reading and only the reads fail, so the search has
  // to test for one and go on to the next entry.
  std::FILE* f = open_along_path("F.TXT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(contents_of(f), "two");

  // Found nowhere but as a directory: that is reported, not "missing".
  fs::remove("two/F.TXT");
  EXPECT_EQ(open_along_path("F.TXT", "rb"), nullptr);
  EXPECT_TRUE(is_unreadable(last_open_failure()));
  EXPECT_EQ(last_open_failure().file, dir / "one/F.TXT");
  EXPECT_EQ(last_open_failure().error, EISDIR);
  EXPECT_EQ(open_along_path("G.TXT", "rb"), nullptr);
  // A name found nowhere is simply missing, which callers can tell from something found but
  // unreadable.
  EXPECT_FALSE(is_unreadable(last_open_failure()));
}

TEST_F(PathSearch, DataDirectoriesComeAfterPath) {
  test::sim().set_data_directories({"/usr/share/kesmo", "/build/data"});
  test::ScopedEnv path("PATH", "/a:/b::/c");
  const std::vector<std::string> dirs = file_search_directories();
  EXPECT_EQ(dirs, (std::vector<std::string>{"/a", "/b", "", "/c", "/usr/share/kesmo", "/build/data"}));
  // An empty entry is the current directory.

  ::unsetenv("PATH");
  // An unset PATH adds no entry at all, not even an empty one for the current directory. The guard
  // above still restores the old value.
  EXPECT_EQ(file_search_directories(), (std::vector<std::string>{"/usr/share/kesmo", "/build/data"}));
  test::sim().set_data_directories({});
}

TEST_F(PathSearch, TheSimulatedMachineHasNoDataDirectories) {
  test::ScopedEnv path("PATH", "/a");
  EXPECT_EQ(file_search_directories(), (std::vector<std::string>{"/a"}));
}

TEST_F(PathSearch, SettingsFilesAreLookedForInTheConfigFolderBeforeTheShippedOnes) {
  test::sim().set_data_directories({"/usr/share/kesmo"});
  test::sim().set_user_home({"/home/op", "", ""});
  test::ScopedEnv path("PATH", "/a:/b");
  EXPECT_EQ(settings_search_directories(),
            (std::vector<std::string>{"/a", "/b", "/home/op/.config/kesmo", "/usr/share/kesmo"}));

  // In each place every name is tried before the next place.
  test::ScopedEnv near("PATH", dir / "near");
  test::sim().set_user_home({dir / "home", "", ""});
  test::write_file("home/.config/kesmo/OPPRINT.PCF", "far");
  test::write_file("near/opprint.pcf", "near");
  // The first name exists only in the configuration folder, the second in the earlier PATH folder.
  // Trying one name in all places before the next would open "far".
  std::FILE* f = open_settings_file({"OPPRINT.PCF", "opprint.pcf"}, "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(contents_of(f), "near");
  EXPECT_EQ(last_opened_path(), dir / "near/opprint.pcf");
  test::sim().set_user_home({});
  test::sim().set_data_directories({});
}

TEST_F(PathSearch, SettingsAreSavedWhereFoundUnlessShipped) {
  test::sim().set_data_directories({dir / "share/", "/build/data"});
  test::sim().set_user_home({"/home/op", "", ""});
  // Only names are worked out here; apart from the scratch directory none of these files exist. A
  // relative place is made absolute and its ".." removed. "share/KESMO.CFG" counts as shipped
  // because it is compared in that form, with the slash at the end of the data directory making no
  // difference.
  const struct {
    const char* found_at;
    std::string saved_to;
  } cases[] = {
      {"", "/home/op/.config/kesmo/KESMO.CFG"},                 // not found
      {"KESMO.CFG", dir / "KESMO.CFG"},                          // here, made absolute
      {"sub/../bin/KESMO.CFG", dir / "bin/KESMO.CFG"},           // along PATH
      {"/etc/kesmo/KESMO.CFG", "/etc/kesmo/KESMO.CFG"},
      {"share/KESMO.CFG", "/home/op/.config/kesmo/KESMO.CFG"},   // shipped
      {"/build/data/KESMO.CFG", "/home/op/.config/kesmo/KESMO.CFG"},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_save_name("KESMO.CFG", c.found_at), c.saved_to) << c.found_at;
  // Without a home, the current folder as before.
  test::sim().set_user_home({});
  EXPECT_EQ(settings_save_name("KESMO.CFG", ""), "KESMO.CFG");
  test::sim().set_data_directories({});
}

TEST_F(PathSearch, AFolderMadeForSettingsIsTheUsersAlone) {
  ASSERT_TRUE(make_folder_for("a/b/KESMO.CFG"));
  // Exactly the owner's three rights: group and others get none.
  EXPECT_EQ(fs::status("a/b").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(make_folder_for("KESMO.CFG"));  // the current folder
  test::write_file("file", "x");
  EXPECT_FALSE(make_folder_for("file/KESMO.CFG"));
}

TEST_F(PathSearch, AFileFoundAlongPathIsSavedBackWhereItWasFound) {
  test::write_file("elsewhere/KESMO.CFG", "old");
  fs::create_directory("work");
  // The current folder now differs from the one the file is found in, so a save that used the bare
  // name would land in "work".
  fs::current_path("work");
  test::ScopedEnv path("PATH", dir / "elsewhere");

  std::FILE* f = open_along_path("KESMO.CFG", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const std::string target = last_opened_path();

  std::FILE* out = create_temp_file(target.c_str());
  ASSERT_NE(out, nullptr);
  std::fputs("new", out);
  ASSERT_TRUE(commit_temp_file(out, target.c_str(), true));
  EXPECT_EQ(test::read_file(dir / "elsewhere/KESMO.CFG"), "new\x1A");
  EXPECT_EQ(test::read_file(dir / "elsewhere/KESMO.BAK"), "old");
  // Neither the settings file, its backup nor a temporary file was left in the current folder.
  EXPECT_TRUE(fs::is_empty(dir / "work"));
}

}  // namespace
}  // namespace kesmo
