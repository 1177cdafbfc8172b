/*
 * Runs the file commands, the shell call and the DOS menu as a user would, with typed keys on a
 * simulated machine and real files in a scratch folder. `Feeder` hooks the machine's waits: each
 * time the program waits for a key it gets the next batch, and a batch may first note the screen.
 * The commands answer 10 when they did their work and 0 when they were refused or left, while
 * `copy_file` answers 1 or 0. Tests then compare the noted screens, the files on disk and whether
 * the batches ran out.
 */
#include "dos/dos_operations.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/break_state.h"
#include "menus/again_buffer.h"
#include "menus/menu_harness.h"
#include "screen/video.h"
#include "shell/main_loop.h"
#include "shell/option_commands.h"
#include "support/sim.h"
#include "text/scratch_dir.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;
using test::Batch;
using test::keys_of;
using test::read_file;
using test::write_file;

// The newline after each row keeps a search from matching text that runs over from one row into
// the next.
std::string whole_screen() {
  std::string out;
  for (int r = 0; r < 25; ++r) out += test::row(r) + "\n";
  return out;
}

// Typed into the selector's first line (or a dialog), then Enter.
std::vector<KeyCode> typed(const std::string& text) {
  std::vector<KeyCode> keys = keys_of(text);
  keys.push_back(KEY_ENTER);
  return keys;
}

// A batch that notes the screen as the program shows it, then types.
Batch noting(std::string& seen, std::vector<KeyCode> keys) {
  // `seen` is held by reference and filled only when the batch is reached, so it must outlive the
  // feeder. The tests declare it outside the feeder's block for that reason.
  return {[&seen] { seen = whole_screen(); }, std::move(keys)};
}

bool has(const std::string& screen, const char* text) { return screen.find(text) != std::string::npos; }

// Goes by the title on the display, so it tells a wait inside a copy from a wait for a key without
// asking the program.
bool copy_box_shown() { return has(whole_screen(), "╡ Copying ... ╞"); }

// The menu harness's feeder, except that the waits of a copy (one after
// each block, while its box is shown) take no batch: they go to
// `during_copy` instead.
class Feeder {
 public:
  explicit Feeder(std::vector<Batch> batches, std::function<void()> during_copy = nullptr)
      : batches_(std::move(batches)), during_copy_(std::move(during_copy)) {
    test::sim().set_wait_hook([this] { on_wait(); });
  }
  // The hook goes first because it holds `this`. Keys nobody read are then drained, so they cannot
  // reach the next feeder's commands.
  ~Feeder() {
    test::sim().set_wait_hook(nullptr);
    while (read_key_if_ready() != 0) {
    }
  }
  // The hook points at this very object, so a copy would not be the one that gets called.
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  bool ran_out() const { return ran_out_; }
  int copy_waits() const { return copy_waits_; }

 private:
  // Called on each wait of the machine. The copy box is tested first, so a copy's waits never use
  // up a batch meant for the next question.
  void on_wait() {
    if (copy_box_shown()) {
      ++copy_waits_;
      if (during_copy_) during_copy_();
      return;
    }
    // Keys may still sit in the simulated keyboard or in the program's own queue. Until both are
    // empty the program has not finished with the last batch, and a new one would come too early.
    if (test::sim().keys_waiting() != 0 || key_queued()) return;
    if (next_ < batches_.size()) {
      Batch& batch = batches_[next_++];
      // The look comes before the keys, so it sees the screen that the program is waiting on, not
      // the answer to it.
      if (batch.look) batch.look();
      for (KeyCode key : batch.keys) test::sim().queue_key(key);
      return;
    }
    // Once the batches are used up, Esc after Esc backs the program out of whatever it is in, and
    // the test fails by its `ran_out` check instead of hanging. A program still waiting after 500
    // of them is aborted.
    ran_out_ = true;
    if (++escapes_ > 500) std::abort();
    test::sim().queue_key(KEY_ESC);
  }

  std::vector<Batch> batches_;
  std::function<void()> during_copy_;
  std::size_t next_ = 0;
  bool ran_out_ = false;
  int escapes_ = 0;
  int copy_waits_ = 0;
};

class DosOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    test::start_menus();
    break_state(0);
  }
  void TearDown() override { break_state(0); }

  // A member, so the folder exists before `SetUp` runs and lasts until after `TearDown`.
  test::ScratchDir dir_;
};

// One feeder serves all three calls in turn. The refusal of "nowhere" takes a single Esc, which
// ends the command with 0 and leaves the folder unchanged.
TEST_F(DosOperations, DirectoryChangeGoesThereAndBack) {
  fs::create_directory("sub");
  const fs::path home = fs::current_path();
  std::string list, refusal;
  {
    Feeder feeder({noting(list, typed("sub")),
                   {nullptr, typed("..")},
                   {nullptr, typed("nowhere")},
                   noting(refusal, {KEY_ESC})});
    EXPECT_EQ(directory_change(), 10);
    EXPECT_EQ(fs::current_path(), home / "sub");
    EXPECT_EQ(directory_change(), 10);
    EXPECT_EQ(fs::current_path(), home);
    EXPECT_EQ(directory_change(), 0);
    EXPECT_FALSE(feeder.ran_out());
  }
  EXPECT_TRUE(has(list, " Type or select a directory name: ")) << list;
  EXPECT_TRUE(has(list, "║ sub ")) << list;
  EXPECT_TRUE(has(refusal, " No. ")) << refusal;
  EXPECT_EQ(fs::current_path(), home);
}

TEST_F(DosOperations, CopyMakesOrReplacesTheTarget) {
  write_file("a.txt", "first file\r\n");
  // Longer than the new contents on purpose: a copy that wrote over it without cutting it off
  // would leave a tail behind.
  write_file("old.txt", "what was here before, and longer\r\n");
  std::string dialog;
  {
    Feeder feeder({{nullptr, typed("a.txt")},
                   noting(dialog, typed("b.txt")),  // a new name
                   {nullptr, typed("a.txt")},
                   {nullptr, typed(" old.txt ")}});  // replaces
    EXPECT_EQ(copy_command(), 10);
    EXPECT_EQ(copy_command(), 10);
    EXPECT_FALSE(feeder.ran_out());
  }
  EXPECT_TRUE(has(dialog, " To what name: ")) << dialog;
  EXPECT_EQ(read_file("b.txt"), "first file\r\n");
  EXPECT_EQ(read_file("old.txt"), "first file\r\n");
  EXPECT_EQ(read_file("a.txt"), "first file\r\n");
}

// The four targets are the same file under different names, so comparing the names is not enough.
// Opening any of them for writing would empty the source before it was read.
TEST_F(DosOperations, CopyNeverOverwritesItsSource) {
  write_file("a.txt", "precious\r\n");
  fs::create_hard_link("a.txt", "hard.txt");
  fs::create_symlink("a.txt", "soft.txt");
  for (const char* target : {"a.txt", "hard.txt", "soft.txt", "./a.txt"}) {
    std::string refusal;
    {
      Feeder feeder({{nullptr, typed("a.txt")}, {nullptr, typed(target)}, noting(refusal, {KEY_ESC})});
      EXPECT_EQ(copy_command(), 0) << target;
      EXPECT_FALSE(feeder.ran_out()) << target;
    }
    EXPECT_TRUE(has(refusal, " Cannot copy. ")) << target << "\n" << refusal;
    EXPECT_EQ(read_file("a.txt"), "precious\r\n") << target;
    EXPECT_TRUE(fs::exists(target)) << target;
  }
  EXPECT_TRUE(fs::is_symlink("soft.txt"));
}

TEST_F(DosOperations, AMissingSourceBringsTheSelectorBack) {
  write_file("a.txt", "x");
  std::string refusal, again;
  {
    // Two Escs are needed here: one answers the message, the other leaves the selector that comes
    // back after it.
    Feeder feeder({{nullptr, typed("missing.txt")}, noting(refusal, {KEY_ESC}), noting(again, {KEY_ESC})});
    EXPECT_EQ(copy_command(), 0);
    EXPECT_FALSE(feeder.ran_out());
  }
  EXPECT_TRUE(has(refusal, " No such file! ")) << refusal;
  // The selector again, starting from the typed name.
  EXPECT_TRUE(has(again, " Type or select a file name: ")) << again;
  EXPECT_TRUE(has(again, "║ missing.txt ")) << again;
  EXPECT_FALSE(fs::exists("missing.txt"));
}

TEST_F(DosOperations, ASourceThatCannotBeReadIsNotCalledMissing) {
  // A link to itself fails with "too many levels" and not with "no such file", so the message must
  // carry the system's reason.
  fs::create_symlink("loop", "loop");  // there, and never readable
  std::string refusal;
  {
    Feeder feeder({{nullptr, typed("loop")}, noting(refusal, {KEY_ESC}), {nullptr, {KEY_ESC}}});
    EXPECT_EQ(copy_command(), 0);
  }
  EXPECT_TRUE(has(refusal, " Cannot read loop: Too many levels of symbolic links ")) << refusal;
  EXPECT_FALSE(has(refusal, "No such file")) << refusal;
}

TEST_F(DosOperations, FailuresBeforeTheTargetOpensLeaveItAlone) {
  write_file("target.txt", "keep me");
  // No source.
  EXPECT_EQ(copy_file("none.txt", "target.txt", COPY_BUFFER_SIZE), 0);
  EXPECT_EQ(read_file("target.txt"), "keep me");
  // No memory for even the smallest buffer.
  write_file("a.txt", "new");
  // One byte short of the smallest buffer, the nearest value that must fail.
  test::sim().set_free_memory(SMALLEST_COPY_BUFFER - 1);
  EXPECT_EQ(copy_file("a.txt", "target.txt", COPY_BUFFER_SIZE), 0);
  EXPECT_EQ(read_file("target.txt"), "keep me");
  // A directory is no target.
  test::sim().set_free_memory(600'000);
  // Memory is plentiful again by now, so the refusal can only come from the folder.
  fs::create_directory("folder");
  EXPECT_EQ(copy_file("a.txt", "folder", COPY_BUFFER_SIZE), 0);
  EXPECT_TRUE(fs::is_directory("folder"));
  EXPECT_TRUE(fs::is_empty("folder"));
}

// With 1000 bytes free the copy works in blocks of 512. Nine full blocks make 4608 of the 5000
// bytes and a tenth carries the last 392, hence ten waits.
TEST_F(DosOperations, ShortMemoryTakesASmallerBuffer) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
  write_file("a.bin", bytes);
  test::sim().set_free_memory(1000);
  const std::uint64_t waits = test::sim().waits();
  EXPECT_EQ(copy_file("a.bin", "b.bin", COPY_BUFFER_SIZE), 1);
  EXPECT_EQ(read_file("b.bin"), bytes);
  // 512-byte blocks: one look at the machine after each.
  EXPECT_EQ(test::sim().waits() - waits, 10u);
}

// Writing beyond the file-size limit fails as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The default action of SIGXFSZ ends the process. It has to be ignored before the limit is
    // set, so that a write past the limit returns an error instead.
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
    // limit again without special rights.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_signal_);
  }

 private:
  rlimit previous_{};
  void (*previous_signal_)(int) = nullptr;
};

// The files of the current folder, hidden ones too.
std::vector<std::string> folder_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  // A directory iterator gives names in no fixed order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DosOperations, AFullDiskLeavesTheOldTargetWhole) {
  // Written before the limit is in force, since at 200,000 bytes it would not fit under 50,000
  // itself.
  write_file("big.bin", std::string(200'000, 'x'));
  write_file("target.bin", "old");
  std::string refusal;
  {
    FileSizeLimit limit(50'000);
    Feeder feeder({{nullptr, typed("big.bin")}, {nullptr, typed("target.bin")}, noting(refusal, {KEY_ESC})});
    EXPECT_EQ(copy_command(), 0);
    EXPECT_FALSE(feeder.ran_out());
  }
  // Which file, and the system's reason.
  EXPECT_TRUE(has(refusal, " Cannot copy. target.bin: File too large ")) << refusal;
  EXPECT_EQ(read_file("target.bin"), "old");
  EXPECT_EQ(fs::file_size("big.bin"), 200'000u);
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"big.bin", "target.bin"}));  // no partial copy beside it

  // With no file of the name before, none is left.
  {
    FileSizeLimit limit(50'000);
    EXPECT_EQ(copy_file("big.bin", "new.bin", COPY_BUFFER_SIZE), 0);
  }
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"big.bin", "target.bin"}));
}

// A copy onto a symbolic link writes the file it leads to, through a
// temporary file beside that file; the link stays a link. The replaced
// file keeps its permissions.
TEST_F(DosOperations, ACopyOntoALinkReplacesTheFileItLeadsTo) {
  fs::create_directory("dotfiles");
  write_file("dotfiles/notes.txt", "old notes");
  // Owner-only rights differ from what a new file commonly gets, so a replacement that did not
  // carry them over would show.
  fs::permissions("dotfiles/notes.txt", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("dotfiles/notes.txt", "notes.txt");
  write_file("a.txt", "new notes");
  EXPECT_EQ(copy_file("a.txt", "notes.txt", COPY_BUFFER_SIZE), 1);
  EXPECT_TRUE(fs::is_symlink("notes.txt"));
  EXPECT_EQ(fs::read_symlink("notes.txt"), "dotfiles/notes.txt");
  EXPECT_EQ(read_file("dotfiles/notes.txt"), "new notes");
  EXPECT_EQ(fs::status("dotfiles/notes.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A single entry in the folder means the temporary file was renamed or removed, not left beside
  // the target.
  EXPECT_EQ(std::distance(fs::directory_iterator("dotfiles"), fs::directory_iterator()), 1);

  // A failed copy onto the link leaves both as they were.
  write_file("big.bin", std::string(200'000, 'x'));
  {
    FileSizeLimit limit(50'000);
    EXPECT_EQ(copy_file("big.bin", "notes.txt", COPY_BUFFER_SIZE), 0);
  }
  EXPECT_TRUE(fs::is_symlink("notes.txt"));
  EXPECT_EQ(read_file("dotfiles/notes.txt"), "new notes");
  EXPECT_EQ(std::distance(fs::directory_iterator("dotfiles"), fs::directory_iterator()), 1);
}

// Every write to `/dev/full` fails for want of room. Clearing up after that failure must remove
// neither the link nor the device it leads to.
TEST_F(DosOperations, AFailedCopyNeverDeletesADevice) {
  fs::create_symlink("/dev/full", "full");
  write_file("a.txt", std::string(100, 'x'));
  EXPECT_EQ(copy_file("a.txt", "full", COPY_BUFFER_SIZE), 0);  // no room on it, ever
  EXPECT_TRUE(fs::is_symlink("full"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(DosOperations, ABreakStopsALongCopyAndKeepsTheOldTarget) {
  // One mebibyte takes many blocks, so the break falls in the middle of the copy.
  const std::string bytes(1 << 20, 'k');
  write_file("long.bin", bytes);
  write_file("copy.bin", "there before");
  std::string box, message;
  std::uintmax_t partial = 0;
  {
    Feeder feeder({{nullptr, typed("long.bin")}, {nullptr, typed("copy.bin")}, noting(message, {KEY_ESC})},
                  [&] {
                    // Acts at the first wait only, so the box, the partial size and the break all
                    // belong to the first block.
                    if (!box.empty()) return;
                    box = whole_screen();
                    for (const std::string& name : folder_names())
                      if (name.rfind(".kesmo-copy-", 0) == 0) partial = fs::file_size(name);
                    test::sim().press_break();
                  });
    EXPECT_EQ(copy_command(), 0);
    EXPECT_FALSE(feeder.ran_out());
    EXPECT_EQ(feeder.copy_waits(), 1);  // stopped before the next block
  }
  EXPECT_TRUE(has(box, "From long.bin")) << box;
  EXPECT_TRUE(has(box, "To   copy.bin")) << box;
  // The temporary file already holds one whole block at the first wait: the block is written out
  // before the machine is looked at.
  EXPECT_EQ(partial, COPY_BUFFER_SIZE);
  EXPECT_TRUE(has(message, " Stopped.  No copy made. ")) << message;
  // The partial copy is gone; the file that was there before is whole.
  EXPECT_EQ(read_file("copy.bin"), "there before");
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"copy.bin", "long.bin"}));
  EXPECT_EQ(fs::file_size("long.bin"), bytes.size());
  EXPECT_EQ(read_break_state(), 0);  // answered by the message
}

// Five full blocks and one of a single byte make six waits, so the short last block gets its look
// too.
TEST_F(DosOperations, ACopyLooksAtTheMachineAfterEachBlock) {
  write_file("a.bin", std::string(5 * COPY_BUFFER_SIZE + 1, 'q'));
  Feeder feeder({{nullptr, typed("a.bin")}, {nullptr, typed("b.bin")}});
  EXPECT_EQ(copy_command(), 10);
  EXPECT_EQ(feeder.copy_waits(), 6);
  EXPECT_EQ(fs::file_size("b.bin"), 5 * COPY_BUFFER_SIZE + 1);
  EXPECT_FALSE(feeder.ran_out());
}

TEST_F(DosOperations, TheCopyBoxFitsTheLongerLine) {
  write_file("a", std::string(100'000, 'y'));
  write_file("a-much-longer-name.text", "z");
  struct Case {
    const char* to;
    // Columns of the two upper corners. The right one is the left plus the width: 31 + 18 = 49 and
    // 24 + 31 = 55.
    int left, right;
  };
  // "From a" and "To   b" are below 15: width 18, left (80 - 18) / 2.
  // "To   " and 23 characters: width 31, left 24.
  for (const Case c : {Case{"b", 31, 49}, Case{"a-much-longer-name.text", 24, 55}}) {
    std::string title, from;
    int corners[2] = {};
    {
      Feeder feeder({{nullptr, typed("a")}, {nullptr, typed(c.to)}, {nullptr, {KEY_ESC}}}, [&] {
        title = test::row(11);
        // The text starts two columns in from the border, on the row below the title. Six cells
        // are just enough for "From a".
        for (int k = 0; k < 6; ++k) from += static_cast<char>(test::sim().char_at(c.left + 2 + k, 12));
        corners[0] = test::sim().char_at(c.left, 11);
        corners[1] = test::sim().char_at(c.right, 11);
        // Stops the copy after its first block, so this runs once for each case. The third batch's
        // Esc answers the message that follows.
        test::sim().press_break();
      });
      EXPECT_EQ(copy_command(), 0);
      EXPECT_FALSE(feeder.ran_out());
    }
    EXPECT_EQ(corners[0], 0xC9) << title;  // the corners of the double border
    EXPECT_EQ(corners[1], 0xBB) << title;
    EXPECT_EQ(from, "From a");
    EXPECT_TRUE(has(title, " Copying ... ")) << title;
  }
}

// The four calls in order: a file, a link, a folder and a wildcard. The folder is entered and left
// with Esc, and "*" is refused as a name instead of being expanded, so both answer 0.
TEST_F(DosOperations, EraseTakesOnlyTheChosenName) {
  write_file("gone.txt", "x");
  write_file("kept.txt", "pointed at");
  fs::create_symlink("kept.txt", "link.txt");
  fs::create_directory("folder");
  std::string inside, refusal;
  {
    // A folder typed is only moved into: never erased.
    Feeder feeder({{nullptr, typed("gone.txt")},
                   {nullptr, typed("link.txt")},
                   {nullptr, typed("folder")},
                   noting(inside, {KEY_ESC}),
                   {nullptr, typed("*")},
                   noting(refusal, {KEY_ESC})});
    EXPECT_EQ(erase_command(), 10);
    EXPECT_EQ(erase_command(), 10);
    EXPECT_EQ(erase_command(), 0);
    EXPECT_EQ(erase_command(), 0);
    EXPECT_FALSE(feeder.ran_out());
  }
  EXPECT_FALSE(fs::exists("gone.txt"));
  // `symlink_status` asks about the link itself. A plain `exists` would follow it and could not
  // tell a missing link from a dangling one.
  EXPECT_FALSE(fs::exists(fs::symlink_status("link.txt")));
  EXPECT_EQ(read_file("kept.txt"), "pointed at");
  EXPECT_TRUE(fs::is_directory("folder"));
  EXPECT_TRUE(has(inside, "║ folder/ ")) << inside;
  EXPECT_TRUE(has(refusal, " No. ")) << refusal;
}

// The first call meets a taken name and is refused, the second renames, and the third is left with
// Esc in the dialog. `new.txt` must survive that last call under its name.
TEST_F(DosOperations, RenameNeverReplacesAnotherFile) {
  write_file("old.txt", "moving");
  write_file("taken.txt", "stays");
  std::string dialog, refusal;
  {
    Feeder feeder({{nullptr, typed("old.txt")},
                   noting(dialog, typed("taken.txt")),
                   noting(refusal, {KEY_ESC}),
                   {nullptr, typed("old.txt")},
                   {nullptr, typed("new.txt")},
                   {nullptr, typed("new.txt")},
                   {nullptr, {KEY_ESC}}});  // Esc in the dialog
    EXPECT_EQ(rename_command(), 0);
    EXPECT_EQ(rename_command(), 10);
    EXPECT_EQ(rename_command(), 0);
    EXPECT_FALSE(feeder.ran_out());
  }
  EXPECT_TRUE(has(dialog, " New name: ")) << dialog;
  EXPECT_TRUE(has(refusal, " Cannot rename. ")) << refusal;
  EXPECT_EQ(read_file("taken.txt"), "stays");
  EXPECT_FALSE(fs::exists("old.txt"));
  EXPECT_EQ(read_file("new.txt"), "moving");
}

// Text, border, intensity and cursor are all set to values that the shell's own screen changes or
// hides, so each has to be brought back for the checks at the end to pass.
TEST_F(DosOperations, TheShellRunsWithTheScreenSavedAndRestored) {
  set_colour_item(0);
  set_position(10, 5);
  put_string("practice text");
  set_border_colour(3);
  set_intensity_setting('b');
  show_cursor();
  set_position(12, 7);
  // The display must match the program's screen before it is noted, as the comparison at the end
  // is made after another refresh.
  refresh_screen();
  const std::string before = whole_screen();
  const std::uint8_t attribute = current_attribute();

  EXPECT_EQ(os_shell("KESMO"), 10);
  ASSERT_EQ(test::sim().shell_runs().size(), 1u);
  // The user's own shell, interactive: no command line of ours.
  EXPECT_EQ(test::sim().shell_runs()[0].program, "");
  EXPECT_EQ(test::sim().shell_runs()[0].command, "");

  // The display still shows what stood while the shell ran.
  EXPECT_EQ(test::row(0).substr(0, 45), "Please type EXIT to return to KESMO . . . .  ");
  EXPECT_EQ(test::sim().attr_at(0, 0), 14);
  EXPECT_EQ(test::sim().border(), 0);
  EXPECT_FALSE(test::sim().blinking());
  EXPECT_FALSE(has(whole_screen(), "practice text"));

  // The return from the shell restores the program's state but does not redraw. The refresh is
  // what brings the old screen back to the display.
  refresh_screen();
  EXPECT_EQ(whole_screen(), before);
  EXPECT_EQ(test::sim().border(), 3);
  EXPECT_TRUE(test::sim().blinking());
  EXPECT_EQ(test::sim().cursor_column(), 12);
  EXPECT_EQ(test::sim().cursor_row(), 7);
  EXPECT_EQ(current_attribute(), attribute);
}

TEST_F(DosOperations, OnlyAShellThatCannotStartIsRefused) {
  // A positive status comes from a shell that ran, so the call still answers 10. Only -1, no start
  // at all, brings the refusal.
  test::sim().set_shell_status(1);  // the user's last command failed: not ours to judge
  EXPECT_EQ(os_shell(nullptr), 10);
  EXPECT_EQ(test::row(0).substr(0, 32), "Please type EXIT to return . . .");

  test::sim().set_shell_status(-1);
  std::string refusal;
  {
    Feeder feeder({noting(refusal, {KEY_ESC})});
    EXPECT_EQ(os_shell("KESMO"), 0);
  }
  EXPECT_TRUE(has(refusal, " I'm sorry, Dave.  I can't do that. ")) << refusal;
}

// The keys kept for a repeat, up to the first zero or the end of the buffer, whichever comes
// first.
std::vector<std::uint16_t> again() {
  std::vector<std::uint16_t> out;
  for (int i = 0; i < AGAIN_BUFFER_SIZE && again_buffer()[i]; ++i) out.push_back(again_buffer()[i]);
  return out;
}

// After a run the operation's letter is dropped, so "udO" leaves 27, u and d. "udx" starts nothing
// and is kept whole. The count of shell runs is still 1 at the end, so neither "udx" nor the empty
// command started another.
TEST_F(DosOperations, TheMenuCommandRunsTheOperationAndStays) {
  set_replay_flag(false);
  EXPECT_EQ(execute_option_command("udO"), 0);
  EXPECT_EQ(test::sim().shell_runs().size(), 1u);
  // F2 reopens the DOS operations menu.
  EXPECT_EQ(again(), (std::vector<std::uint16_t>{27, 'u', 'd'}));

  EXPECT_EQ(execute_option_command("udx"), 0);
  EXPECT_EQ(again(), (std::vector<std::uint16_t>{27, 'u', 'd', 'x'}));
  EXPECT_EQ(dos_command("", "KESMO"), 0);
  EXPECT_EQ(test::sim().shell_runs().size(), 1u);
}

}  // namespace
}  // namespace kesmo
