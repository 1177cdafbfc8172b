#include "dos/file_selector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "menus/menu_system.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "signal/tone.h"
#include "support/quiet_screen.h"
#include "support/sim.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;

// Feeds one batch of keys each time the program waits with none queued,
// after looking at the screen.
class Feeder {
 public:
  struct Batch {
    std::function<void()> look;
    std::vector<KeyCode> keys;
  };
  explicit Feeder(std::vector<Batch> batches) : batches_(std::move(batches)) {
    // The hook captures this object's address, so a Feeder must outlive the select_name calls it
    // serves and must not be copied or moved.
    test::sim().set_wait_hook([this] {
      // A wait with keys still pending is ignored; otherwise the next batch would look at the
      // screen before the previous keys had taken effect.
      if (test::sim().keys_waiting() != 0 || key_queued()) return;
      if (next_ < batches_.size()) {
        Batch& b = batches_[next_++];
        if (b.look) b.look();
        for (KeyCode k : b.keys) test::sim().queue_key(k);
      } else {
        // Escape ends the selector, so a script that is too short does not leave the test waiting
        // for ever.
        ran_out = true;
        test::sim().queue_key(KEY_ESC);
      }
    });
  }
  ~Feeder() {
    // The hook goes first, as it would otherwise point at a destroyed object; then unread keys are
    // drained so that they cannot reach the next test.
    test::sim().set_wait_hook(nullptr);
    while (read_key_if_ready() != 0) {
    }
  }
  bool ran_out = false;

 private:
  std::vector<Batch> batches_;
  std::size_t next_ = 0;
};

std::string row(int r) { return test::sim().row_text(r); }

// The item rows of the list box (column 31 on, 12 wide by default).
std::vector<std::string> listed(int count, int width = 12) {
  std::vector<std::string> out;
  // Row 3 holds the box title, so the entries start at row 4.
  for (int r = 4; r < 4 + count; ++r) {
    std::string text;
    for (int c = 31; c < 31 + width; ++c) text += static_cast<char>(test::sim().char_at(c, r));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // With the padding trimmed, an empty typed entry compares equal to "".
    out.push_back(text);
  }
  return out;
}

class FileSelector : public ::testing::Test {
 protected:
  void SetUp() override {
    test::start_quiet_screen();
    set_colour_item(0);
    clear_screen();
    menu_init();
    refresh_screen();
    home_ = fs::current_path();
    // The process id keeps test processes running side by side out of each other's folder;
    // remove_all clears what an earlier run may have left under the same id.
    dir_ = fs::temp_directory_path() / ("kesmo_selector_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leave the folder before deleting it, so that the process is not left with a current
    // directory that no longer exists.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }

  fs::path home_, dir_;
};

// The way up and the folders come first (each marked by its "/"), then the
// files in byte order; hidden entries and "." never show.
TEST_F(FileSelector, FoldersLeadThenNamesInByteOrderWithoutHiddenEntries) {
  for (const char* n : {"b.txt", "B.TXT", "a.txt", "9.dat", "_x", ".hidden"}) touch(n);
  fs::create_directory(dir_ / "sub");
  fs::create_directory(dir_ / "Docs");
  fs::create_directory(dir_ / ".git");
  char name[NAME_LENGTH + 1] = "typed";
  std::vector<std::string> shown;
  std::string title;
  {
    Feeder feeder({{[&] {
                      title = row(3);
                      shown = listed(9);
                    },
                    {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}}});
    EXPECT_TRUE(select_name(NameKind::files, name, "*.*", true));
    EXPECT_FALSE(feeder.ran_out);
  }
  EXPECT_NE(title.find(" Type or select a file name: "), std::string::npos) << title;
  EXPECT_EQ(shown, (std::vector<std::string>{"typed", "../", "Docs/", "sub/", "9.dat", "B.TXT", "_x", "a.txt",
                                             "b.txt"}));
  EXPECT_STREQ(name, "B.TXT");
}

// Folders are listed whatever the pattern: they lead to the files. The
// directory selector lists only directories, by their names.
TEST_F(FileSelector, DirectoriesOnlyAndThePattern) {
  touch("one.pcf");
  touch("TWO.PCF");
  touch("three.txt");
  fs::create_directory(dir_ / "docs");
  fs::create_directory(dir_ / "Apps");
  char name[NAME_LENGTH + 1] = "";
  std::vector<std::string> dirs, pcf;
  {
    Feeder feeder({{[&] { dirs = listed(3); }, {KEY_ESC}}, {[&] { pcf = listed(6); }, {KEY_ESC}}});
    EXPECT_FALSE(select_name(NameKind::directories, name, "*.*", true));
    EXPECT_FALSE(select_name(NameKind::files, name, "*.pcf", true));
  }
  EXPECT_EQ(dirs, (std::vector<std::string>{"", "Apps", "docs"}));
  EXPECT_EQ(pcf, (std::vector<std::string>{"", "../", "Apps/", "docs/", "TWO.PCF", "one.pcf"}));
}

// Enter on a folder lists it, with its path in the typed line; the name
// chosen there is its path from here. The next time the list opens in the
// folder of the name it starts with, and ../ leads back.
TEST_F(FileSelector, FoldersAreMovedThroughAndTheNameIsThePathFromHere) {
  touch("top.txt");
  fs::create_directories(dir_ / "lessons" / "deep");
  touch("lessons/first.txt");
  touch("lessons/deep/x.txt");
  char name[NAME_LENGTH + 1] = "KESMO.HLP";
  std::vector<std::string> top, inside, again, back;
  {
    Feeder feeder({{[&] { top = listed(4); }, {KEY_DOWN, KEY_DOWN, KEY_ENTER}},
                   {[&] { inside = listed(4); }, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}}});
    EXPECT_TRUE(select_name(NameKind::files, name, "*.*", true));
    EXPECT_FALSE(feeder.ran_out);
  }
  EXPECT_EQ(top, (std::vector<std::string>{"KESMO.HLP", "../", "lessons/", "top.txt"}));
  EXPECT_EQ(inside, (std::vector<std::string>{"lessons/", "../", "deep/", "first.txt"}));
  EXPECT_STREQ(name, "lessons/first.txt");
  {
    Feeder feeder({{[&] { again = listed(4, 17); }, {KEY_DOWN, KEY_ENTER}},
                   {[&] { back = listed(4); }, {KEY_UP, KEY_ENTER}}});
    EXPECT_TRUE(select_name(NameKind::files, name, "*.*", true));
    EXPECT_FALSE(feeder.ran_out);
  }
  EXPECT_EQ(again, (std::vector<std::string>{"lessons/first.txt", "../", "deep/", "first.txt"}));
  EXPECT_EQ(back, (std::vector<std::string>{"", "../", "lessons/", "top.txt"}));
  EXPECT_STREQ(name, "top.txt");
}

// A folder typed in the top line is moved into like one picked; a file's
// path is still the answer as typed. Esc anywhere gives back the caller's
// text.
TEST_F(FileSelector, ATypedFolderIsListedAndEscKeepsTheGivenText) {
  fs::create_directories(dir_ / "lessons" / "deep");
  touch("lessons/deep/x.txt");
  char name[NAME_LENGTH + 1] = "start";
  std::vector<std::string> deep;
  {
    Feeder feeder({{nullptr, {KEY_CTRL_U, 'l', 'e', 's', 's', 'o', 'n', 's', '/', 'd', 'e', 'e', 'p', KEY_ENTER}},
                   {[&] { deep = listed(3, 13); }, {KEY_UP, KEY_ENTER}}});
    EXPECT_TRUE(select_name(NameKind::files, name, "*.*", true));
  }
  EXPECT_EQ(deep, (std::vector<std::string>{"lessons/deep/", "../", "x.txt"}));
  EXPECT_STREQ(name, "lessons/deep/x.txt");

  std::strcpy(name, "start");
  {
    Feeder feeder({{nullptr, {KEY_DOWN, KEY_DOWN, KEY_ENTER}}, {nullptr, {KEY_ESC}}});
    EXPECT_FALSE(select_name(NameKind::files, name, "*.*", true));
    EXPECT_FALSE(feeder.ran_out);
  }
  EXPECT_STREQ(name, "start");
}

// A folder that went away while it was listed says so, and the list it was
// picked from comes back. At the top of the file system there is no way up.
TEST_F(FileSelector, AFolderThatCannotBeOpenedIsReported) {
  fs::create_directory(dir_ / "gone");
  char name[NAME_LENGTH + 1] = "";
  std::string message;
  std::vector<std::string> after;
  {
    Feeder feeder({{[&] { fs::remove(dir_ / "gone"); }, {KEY_DOWN, KEY_DOWN, KEY_ENTER}},
                   {[&] { message = row(6) + row(7) + row(8); }, {KEY_ESC}},
                   {[&] { after = listed(2); }, {KEY_ESC}}});
    EXPECT_FALSE(select_name(NameKind::files, name, "*.*", true));
    EXPECT_FALSE(feeder.ran_out);
  }
  EXPECT_NE(message.find("Cannot open folder gone/: No such file or directory"), std::string::npos) << message;
  EXPECT_EQ(after, (std::vector<std::string>{"", "../"}));

  std::vector<std::string> root;
  {
    Feeder feeder({{[&] { root = listed(2); }, {KEY_ESC}}});
    EXPECT_FALSE(select_name(NameKind::files, name, "/*.*", true));
  }
  EXPECT_NE(root[1], "../");
}

TEST_F(FileSelector, StrippedNamesLoseTheirExtensions) {
  touch("NAME.PCF");
  touch("NAME.TXT");
  touch("other");
  char name[NAME_LENGTH + 1] = "";
  std::vector<std::string> shown;
  {
    // Up from the entry wraps to the last name.
    Feeder feeder({{[&] { shown = listed(5, 8); }, {KEY_UP, KEY_ENTER}}});
    EXPECT_TRUE(select_name(NameKind::files, name, "*.*", true, true));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"", "../", "NAME", "NAME", "other"}));
  EXPECT_STREQ(name, "other");
}

TEST_F(FileSelector, AnEmptyDirectoryOffersOnlyTheTypedEntry) {
  char name[NAME_LENGTH + 1] = "start";
  std::string title;
  {
    // Ctrl-U empties the entry first; without it the typed characters would not replace "start".
    Feeder feeder({{[&] { title = row(3); }, {KEY_CTRL_U, '/', 'x', '/', 'f', KEY_ENTER}}});
    EXPECT_TRUE(select_name(NameKind::files, name, "*.*", true));
  }
  EXPECT_NE(title.find(" Type a file name: "), std::string::npos) << title;
  EXPECT_STREQ(name, "/x/f");  // returned as typed, unchecked
}

TEST_F(FileSelector, WithoutTypingAnEmptyListIsReported) {
  char name[NAME_LENGTH + 1] = "";
  std::string message;
  {
    Feeder feeder({{[&] { message = row(6); }, {KEY_ESC}}});
    // The last argument forbids typing, so with no files there is nothing to choose and the call
    // fails after showing the message.
    EXPECT_FALSE(select_name(NameKind::files, name, "*.*", false));
  }
  EXPECT_NE(message.find(" No files! "), std::string::npos) << message;
}

TEST_F(FileSelector, TooManyNamesAreCut) {
  // f000 to f100 makes 101 names, one more than the list holds.
  for (int i = 0; i < 101; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "f%03d", i);
    touch(n);
  }
  char name[NAME_LENGTH + 1] = "";
  std::string title;
  {
    Feeder feeder({{[&] { title = row(3); }, {KEY_ESC}}});
    EXPECT_FALSE(select_name(NameKind::files, name, "*.*", false));
  }
  EXPECT_NE(title.find(" Select a file: (too many) "), std::string::npos) << title;
}

TEST_F(FileSelector, ExactlyAHundredNamesAreComplete) {
  for (int i = 0; i < 100; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "f%03d", i);
    touch(n);
  }
  char name[NAME_LENGTH + 1] = "";
  std::string title;
  {
    // With typing off there is no entry row, so End lands on the last name itself; getting f099
    // shows that the hundredth name was kept.
    Feeder feeder({{[&] { title = row(3); }, {KEY_END, KEY_ENTER}}});
    EXPECT_TRUE(select_name(NameKind::files, name, "*.*", false));
  }
  EXPECT_EQ(title.find("too many"), std::string::npos) << title;
  EXPECT_STREQ(name, "f099");
}

TEST_F(FileSelector, LongNamesWidenTheColumn) {
  touch("a_rather_long_practice_text.txt");
  char name[NAME_LENGTH + 1] = "";
  std::vector<std::string> shown;
  {
    Feeder feeder({{[&] { shown = listed(2, 31); }, {KEY_DOWN, KEY_ENTER}}});
    EXPECT_TRUE(select_name(NameKind::files, name, "*.*", false));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"../", "a_rather_long_practice_text.txt"}));
  EXPECT_STREQ(name, "a_rather_long_practice_text.txt");
}

TEST(FileNames, WithoutExtension) {
  EXPECT_EQ(name_without_extension("  NAME.PCF "), "NAME");
  // Only the last dot counts, and only when no slash or backslash follows it: the dot in
  // "dir.d/name" belongs to the folder.
  EXPECT_EQ(name_without_extension("a.b.c"), "a.b");
  EXPECT_EQ(name_without_extension("dir.d/name"), "dir.d/name");
  EXPECT_EQ(name_without_extension("dir.d\\name"), "dir.d\\name");
  EXPECT_EQ(name_without_extension("dir/name.txt"), "dir/name");
  EXPECT_EQ(name_without_extension(""), "");
}

TEST_F(FileSelector, DefaultExtension) {
  std::string name = "myprn";
  add_default_extension(name, ".pcf");
  // No such file exists, so the name is put in upper case, while the added extension keeps the
  // case it was passed in.
  EXPECT_EQ(name, "MYPRN.pcf");
  name = "work.dat";
  add_default_extension(name, ".pcf");
  EXPECT_EQ(name, "WORK.DAT");
  // A file the user named in lower case stays reachable.
  touch("lower.pcf");
  name = "lower";
  // The lookup includes the default extension: lower.pcf exists in the current directory, so
  // "lower" is completed without changing case.
  add_default_extension(name, ".pcf");
  EXPECT_EQ(name, "lower.pcf");
  touch("given.txt");
  name = "given.txt";
  add_default_extension(name, ".pcf");
  EXPECT_EQ(name, "given.txt");
  // Folders keep their case: a new file in a lower-case folder can be made.
  name = "sub.d/myprn";
  // The dot in "sub.d" does not count as an extension, so ".pcf" is still added and only the part
  // after the slash is put in upper case.
  add_default_extension(name, ".pcf");
  EXPECT_EQ(name, "sub.d/MYPRN.pcf");
}

}  // namespace
}  // namespace kesmo
