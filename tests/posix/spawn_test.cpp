/*
 * Exercises path lookup, the shell runner and the print spooler against real child processes, with
 * throwaway shell scripts taking the place of lp and the user's shell. A script finds its own
 * directory from $0 and leaves files there, which the test reads back to see the arguments and
 * bytes the child was given. Such a file is complete only once the child has ended, so run() or
 * end_job() has to come before read().
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/printer_spool.h"
#include "platform/posix/shell_runner.h"
#include "platform/posix/spawn.h"

namespace kesmo::posix {
namespace {

// A scratch directory with small scripts standing in for lp and a shell.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/kesmo-posix-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // The stream is a temporary that closes at the end of its statement. The script must not be open
  // for writing when it is run, or exec can fail with ETXTBSY.
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  // A missing file reads as an empty string, so comparing with non-empty text also shows that the
  // script ran.
  std::string read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) { return access((dir_ + "/" + name).c_str(), F_OK) == 0; }

  std::string dir_;
};

TEST_F(Scratch, FindOnPath) {
  EXPECT_FALSE(find_on_path("sh").empty());
  EXPECT_TRUE(find_on_path("kesmo-no-such-program").empty());
  EXPECT_TRUE(find_on_path("").empty());
  const std::string tool = script("tool", "exit 0");
  // A name with a slash is taken as a path and comes back unchanged.
  EXPECT_EQ(find_on_path(tool), tool);
  EXPECT_TRUE(find_on_path(dir_ + "/missing").empty());
  chmod(tool.c_str(), 0644);
  EXPECT_TRUE(find_on_path(tool).empty());  // not executable
}

TEST_F(Scratch, ShellRunsTheProgramWithItsCommandUninterpreted) {
  // printf repeats its format for each argument: the count comes first, then one argument per
  // line. Exit status 3 shows that the script's own status reaches the caller.
  const std::string shell = script("myshell", "cd \"$(dirname \"$0\")\" && printf '%s\\n' \"$#\" \"$@\" > args; exit 3");
  PosixShell runner;
  EXPECT_EQ(runner.run(shell, "echo hi; touch pwned"), 3);
  EXPECT_EQ(read("args"), "2\n-c\necho hi; touch pwned\n");
  EXPECT_FALSE(exists("pwned"));

  EXPECT_EQ(runner.run(shell, ""), 3);
  EXPECT_EQ(read("args"), "0\n");  // no arguments at all
}

TEST_F(Scratch, ShellStatusCodes) {
  PosixShell runner;
  EXPECT_EQ(runner.run("/bin/sh", "exit 0"), 0);
  EXPECT_EQ(runner.run("/bin/sh", "exit 7"), 7);
  // Death by a signal is reported as 128 plus its number, here 143 for SIGTERM.
  EXPECT_EQ(runner.run("/bin/sh", "kill -TERM $$"), 128 + 15);
  EXPECT_EQ(runner.run(dir_ + "/no-such-shell", ""), -1);
}

TEST_F(Scratch, ShellWithoutProgramTakesTheUsersShell) {
  const std::string shell = script("usershell", "cd \"$(dirname \"$0\")\" && echo ran > ran");
  const char* old = std::getenv("SHELL");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("SHELL", shell.c_str(), 1);
  PosixShell runner;
  EXPECT_EQ(runner.run("", ""), 0);
  EXPECT_EQ(read("ran"), "ran\n");
  if (old) {
    setenv("SHELL", saved.c_str(), 1);
  } else {
    unsetenv("SHELL");
  }
}

TEST_F(Scratch, ShellHooksSurroundTheChild) {
  std::vector<std::string> seen;
  PosixShell::Hooks hooks;
  hooks.before = [&] { seen.push_back("before"); };
  hooks.after = [&] { seen.push_back("after"); };
  // This hook does the waiting for the child, and the status it returns becomes the result of
  // run().
  hooks.wait = [&](pid_t pid) {
    seen.push_back("wait");
    return wait_child(pid);
  };
  PosixShell runner(hooks);
  EXPECT_EQ(runner.run("/bin/sh", "exit 4"), 4);
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "wait", "after"}));

  seen.clear();
  // A refusal gives the same -1 as a shell that cannot be started, and no other hook is called.
  hooks.may_run = [] { return false; };
  PosixShell refused(hooks);
  EXPECT_EQ(refused.run("/bin/sh", "exit 0"), -1);
  EXPECT_TRUE(seen.empty());
}

TEST_F(Scratch, PrinterPipesEachJobToTheSpooler) {
  // cat runs until end of file, so the script finishes only when end_job() closes the pipe. The
  // chatter must not end up in the job.
  const std::string lp = script("lp", "cd \"$(dirname \"$0\")\" && printf '%s|' \"$@\" > args && cat > job && echo chatter && echo noise >&2");
  PosixPrinter printer({lp, "-d", "office; rm -rf /"});
  EXPECT_TRUE(printer.ready());
  const std::uint8_t first[] = {'H', 'i', 0, 0x1B, '\r'};
  const std::uint8_t second[] = {'\n', 0xFF};
  EXPECT_TRUE(printer.write(first));
  EXPECT_TRUE(printer.ready());
  EXPECT_TRUE(printer.write(second));
  printer.end_job();
  EXPECT_EQ(printer.last_status(), 0);
  EXPECT_EQ(printer.problem(), "");
  // The length is given because the data holds a zero byte: five bytes from the first write and
  // two from the second.
  EXPECT_EQ(read("job"), std::string("Hi\0\x1B\r\n\xFF", 7));
  EXPECT_EQ(read("args"), "-d|office; rm -rf /|");

  const std::uint8_t again[] = {'2'};
  EXPECT_TRUE(printer.write(again));
  printer.end_job();
  // Each job starts a new lp, whose redirection truncates the file, so nothing of the first job
  // remains.
  EXPECT_EQ(read("job"), "2");
  printer.end_job();  // no job open: nothing
}

TEST_F(Scratch, ASpoolerThatGivesUpMakesThePrinterNotReady) {
  const std::string lp = script("lp", "exit 1");
  PosixPrinter printer({lp});
  const std::uint8_t byte[] = {'x'};
  printer.write(byte);  // may land in the pipe before the spooler is gone
  bool ready = true;
  // Polls for up to two seconds (200 times 10 ms), since the child ends in its own time.
  for (int i = 0; i < 200 && ready; ++i) {
    ready = printer.ready();
    if (ready) usleep(10'000);
  }
  EXPECT_FALSE(ready);
  // Its status is known once it has been seen to end; a pipe it left may
  // tell first.
  EXPECT_EQ(printer.problem().rfind("(" + lp + " refused the job", 0), 0u) << printer.problem();
  EXPECT_FALSE(printer.write(byte));
  printer.end_job();
  EXPECT_EQ(printer.last_status(), 1);
  EXPECT_EQ(printer.problem(), "(" + lp + " refused the job: exit status 1)");
  EXPECT_TRUE(printer.ready());  // a new job may try again
}

TEST_F(Scratch, ASpoolerThatTakesTheJobButFailsSaysSoAtItsEnd) {
  // The whole input is read before failing, so the writes succeed and only the exit status tells
  // of the refusal.
  const std::string lp = script("lp", "cat > /dev/null; exit 2");
  PosixPrinter printer({lp});
  const std::uint8_t bytes[] = {'x', 'y'};
  EXPECT_TRUE(printer.write(bytes));
  printer.end_job();
  EXPECT_EQ(printer.problem(), "(" + lp + " refused the job: exit status 2)");
  // The next job starts afresh.
  EXPECT_TRUE(printer.write(bytes));
  EXPECT_EQ(printer.problem(), "");
  printer.end_job();
}

TEST_F(Scratch, NoSpoolerNoPrinter) {
  // The missing program is noticed before anything is written.
  PosixPrinter printer({dir_ + "/no-lp"});
  EXPECT_FALSE(printer.ready());
  EXPECT_EQ(printer.problem(), "(" + dir_ + "/no-lp is not installed)");
  const std::uint8_t byte[] = {'x'};
  EXPECT_FALSE(printer.write(byte));
  printer.end_job();
}

}  // namespace
}  // namespace kesmo::posix
