#include "platform/term/term_input.h"

#include "platform/key_codes.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/key_codes.h"
#include "platform/monotonic.h"

namespace kesmo::term {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint32_t fine_ms(int ms) { return static_cast<std::uint32_t>(FINE_UNITS_PER_SECOND / 1000 * ms); }

// A terminal stand-in: the input reads from a pipe the test writes into.
class TermInputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    input_ = std::make_unique<TermInput>(fds_[0], KeyDialect::Xterm);
  }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // How long a wait took.
  milliseconds timed_wait(std::uint32_t units) {
    const auto start = Clock::now();
    input_->wait(units);
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  }

  int fds_[2] = {-1, -1};
  std::unique_ptr<TermInput> input_;
};

// The question at start: the kitty flags' answer before the device
// attributes means the terminal speaks the protocol; keys typed meanwhile
// are kept in their order.
TEST_F(TermInputTest, AsksWhetherTheTerminalSpeaksTheKittyProtocol) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  type("a\x1b[?0u\x1b[?62;22cb");
  EXPECT_TRUE(input_->ask_for_kitty_keys(out[1], 500'000'000));
  char asked[32] = {};
  ASSERT_GT(read(out[0], asked, sizeof asked - 1), 0);
  EXPECT_EQ(std::string(asked), KITTY_QUERY);
  EXPECT_EQ(input_->read_key(), 'a');
  EXPECT_EQ(input_->read_key(), 'b');
  type("\x1b[?6c");  // the Linux console, say: no kitty answer
  EXPECT_FALSE(input_->ask_for_kitty_keys(out[1], 500'000'000));
  // No answer at all ends the wait at its time.
  const auto start = Clock::now();
  EXPECT_FALSE(input_->ask_for_kitty_keys(out[1], 50'000'000));
  EXPECT_GE(Clock::now() - start, milliseconds(45));
  close(out[0]);
  close(out[1]);
}

// With the protocol on, the modifier keys come as timed edges, as in the
// window: a Shift pressed to type a capital is no keying, and keys held as
// the window loses the keyboard come up.
TEST_F(TermInputTest, KittyKeysComeAsEdges) {
  input_->use_kitty_keys();
  EXPECT_TRUE(input_->has_line_edges());
  platform::LineEdge e;
  type("\x1b[57447;2u");
  EXPECT_EQ(input_->read_key(), 0);
  ASSERT_TRUE(input_->take_line_edge(e));
  EXPECT_EQ(e.line, platform::LINE_RIGHT_SHIFT);
  EXPECT_TRUE(e.active);
  EXPECT_EQ(input_->shift_state(), platform::LINE_RIGHT_SHIFT);
  type("\x1b[97:65;2;65u\x1b[97:65;2:3u\x1b[57447;1:3u");
  EXPECT_EQ(input_->read_key(), 'A');
  ASSERT_TRUE(input_->take_line_edge(e));
  EXPECT_EQ(e.line, platform::LINE_RIGHT_SHIFT);
  EXPECT_FALSE(e.active);
  EXPECT_TRUE(e.typed);
  EXPECT_FALSE(input_->take_line_edge(e));  // the real release brings none
  type("\x1b[57442;5u\x1b[O");
  std::uint16_t pressed = 0, released = 0;
  while (input_->take_line_edge(e)) (e.active ? pressed : released) |= e.line;
  EXPECT_EQ(pressed, platform::LINE_LEFT_CTRL | platform::LINE_CTRL);
  EXPECT_EQ(released, platform::LINE_LEFT_CTRL | platform::LINE_CTRL);
  EXPECT_EQ(input_->shift_state(), 0);
}

TEST_F(TermInputTest, KeysInTheOrderTyped) {
  type("\x1bOPa\x1b[1;5D\xc3\xa9");
  EXPECT_EQ(input_->read_key(), 187);
  EXPECT_EQ(input_->read_key(), 'a');
  EXPECT_EQ(input_->read_key(), 243);
  EXPECT_EQ(input_->read_key(), typed_character_key(130));
  EXPECT_EQ(input_->read_key(), 0);
  EXPECT_EQ(input_->shift_state(), 0);  // not a console: nobody can tell
}

TEST_F(TermInputTest, CtrlBackslashIsTheBreakKey) {
  type("a\x1c" "b");
  EXPECT_TRUE(input_->take_break());
  EXPECT_FALSE(input_->take_break());
  EXPECT_EQ(input_->read_key(), 'a');
  EXPECT_EQ(input_->read_key(), 'b');  // no key of its own
  EXPECT_EQ(input_->read_key(), 0);
}

TEST_F(TermInputTest, CtrlCIsAKeyOnly) {
  EXPECT_FALSE(input_->take_break());
  type("x\x03");
  // Not a break as well: the program would see 515 and then 3.
  EXPECT_FALSE(input_->take_break());
  EXPECT_EQ(input_->read_key(), 'x');
  EXPECT_EQ(input_->read_key(), 3);
  EXPECT_FALSE(input_->take_break());
}

TEST_F(TermInputTest, ALoneEscIsTheEscKeyAfterItsDelay) {
  const auto typed = Clock::now();  // the delay counts from the byte
  type("\x1b");
  EXPECT_EQ(input_->read_key(), 0);  // may still be the start of a sequence
  input_->wait(platform::WAIT_FOREVER);
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - typed);
  EXPECT_GE(took, milliseconds(ESC_DELAY * 1000 / FINE_UNITS_PER_SECOND));
  EXPECT_LT(took, milliseconds(1000));
  EXPECT_EQ(input_->read_key(), 27);
}

TEST_F(TermInputTest, ASequenceSplitAcrossReadsIsOneKey) {
  type("\x1b[1");
  EXPECT_EQ(input_->read_key(), 0);
  type(";5C");
  EXPECT_EQ(input_->read_key(), 244);
}

TEST_F(TermInputTest, WaitEndsWhenInputComes) {
  std::atomic<std::uint64_t> typing_ns{0};
  std::thread typist([this, &typing_ns] {
    std::this_thread::sleep_for(milliseconds(30));
    typing_ns = platform::monotonic_ns();
    type("k");
  });
  input_->wait(platform::WAIT_FOREVER);
  const std::uint64_t woke_ns = platform::monotonic_ns();
  typist.join();
  // Not before the key (however late either thread runs), and with it.
  EXPECT_NE(typing_ns.load(), 0u);
  EXPECT_GE(woke_ns, typing_ns.load());
  EXPECT_EQ(input_->read_key(), 'k');
}

TEST_F(TermInputTest, WaitNeverEndsEarlyWithoutInput) {
  for (int ms : {0, 1, 20}) {
    const auto start = platform::monotonic_ns();
    input_->wait(fine_ms(ms));
    EXPECT_GE(platform::monotonic_ns() - start, platform::ns_from_fine_units(fine_ms(ms))) << ms;
  }
}

TEST_F(TermInputTest, KeysLeftUnreadDoNotMakeWaitsSpin) {
  type("ab");
  // The first wait reports the new keys at once (long before its end,
  // however busy the machine).
  EXPECT_LT(timed_wait(fine_ms(2000)), milliseconds(1000));
  // A caller that does not read them is not woken again and again.
  EXPECT_GE(timed_wait(fine_ms(30)), milliseconds(29));
  // One read, one key still waiting: the next wait does not block.
  EXPECT_EQ(input_->read_key(), 'a');
  EXPECT_LT(timed_wait(fine_ms(2000)), milliseconds(1000));
  EXPECT_EQ(input_->read_key(), 'b');
  EXPECT_GE(timed_wait(fine_ms(30)), milliseconds(29));
}

// A terminal that is gone: the program is handed the keys that leave every
// menu and dialog and then save (Alt+X), then Esc for any message on the way
// out, without waiting. A program still not gone after that is ended.
TEST_F(TermInputTest, AHangUpLeavesThroughTheSavingExit) {
  int hang_ups = 0;
  input_->set_events({nullptr, nullptr, [&] { ++hang_ups; }});
  close(fds_[1]);
  fds_[1] = -1;
  EXPECT_EQ(input_->read_key(), KEY_ESCAPE_ALL);
  EXPECT_EQ(input_->read_key(), KEY_ALT_X);
  EXPECT_LT(timed_wait(platform::WAIT_FOREVER), milliseconds(5));
  for (int i = 0; i < TermInput::LEAVE_ESCAPES; ++i) ASSERT_EQ(input_->read_key(), KEY_ESC) << i;
  EXPECT_EQ(hang_ups, 0);
  EXPECT_GE(timed_wait(fine_ms(20)), milliseconds(19));
  input_->read_key();
  EXPECT_EQ(hang_ups, 1);
}

// Signal news as the handlers would leave it.
std::atomic<bool> resize_and_interrupt{false}, resumed{false}, leave{false};
int news_fd[2] = {-1, -1};
SignalNews take_news() {
  char drain[16];
  while (read(news_fd[0], drain, sizeof drain) > 0) {
  }
  SignalNews n;
  n.resize = n.interrupt = resize_and_interrupt.exchange(false);
  n.resumed = resumed.exchange(false);
  n.leave = leave.exchange(false);
  return n;
}

TEST_F(TermInputTest, SignalsWakeTheWaitAndArriveAsEvents) {
  ASSERT_EQ(pipe2(news_fd, O_NONBLOCK), 0);
  int resizes = 0, resumes = 0;
  input_->set_events({[&] { ++resizes; }, [&] { ++resumes; }, nullptr});
  input_->set_signal_source(take_news, news_fd[0]);

  std::thread signaller([] {
    std::this_thread::sleep_for(milliseconds(30));
    resize_and_interrupt = true;
    [[maybe_unused]] ssize_t n = write(news_fd[1], "x", 1);
  });
  const auto took = timed_wait(platform::WAIT_FOREVER);
  signaller.join();
  EXPECT_LT(took, milliseconds(1000));
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(resumes, 0);
  // SIGINT from outside is a break with no key.
  EXPECT_TRUE(input_->take_break());
  EXPECT_EQ(input_->read_key(), 0);

  // News is taken when the pipe says there is some, not by every read.
  resumed = true;
  [[maybe_unused]] ssize_t n = write(news_fd[1], "x", 1);
  EXPECT_LT(timed_wait(fine_ms(500)), milliseconds(100));
  EXPECT_EQ(resumes, 1);

  // SIGTERM or SIGHUP: keys typed before are dropped, and the program is
  // handed those that leave every menu and then save.
  type("ab");
  leave = true;
  n = write(news_fd[1], "x", 1);
  EXPECT_LT(timed_wait(fine_ms(500)), milliseconds(100));
  EXPECT_EQ(input_->read_key(), KEY_ESCAPE_ALL);
  EXPECT_EQ(input_->read_key(), KEY_ALT_X);
  EXPECT_EQ(input_->read_key(), KEY_ESC);
  close(news_fd[0]);
  close(news_fd[1]);
}

int takes = 0;
SignalNews counted_take() {
  ++takes;
  return take_news();
}

std::uint64_t thread_cpu_ns() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

// The main loop's 1 ms samples of a polled keying line: each is one sleep,
// with no empty reads of the pipe and no watching of the clock.
TEST_F(TermInputTest, MillisecondSamplesAreCheap) {
  ASSERT_EQ(pipe2(news_fd, O_NONBLOCK), 0);
  input_->set_signal_source(counted_take, news_fd[0]);
  input_->wait(fine_ms(1));
  takes = 0;
  const std::uint64_t cpu_before = thread_cpu_ns();
  for (int i = 0; i < 50; ++i) {
    input_->wait(fine_ms(1));
    input_->read_key();
    input_->take_break();
  }
  const std::uint64_t cpu = thread_cpu_ns() - cpu_before;
  EXPECT_EQ(takes, 0);
  // Watching the clock through each millisecond would cost 50 ms; the bound
  // is loose so that a slow (sanitized, loaded) build still passes.
  EXPECT_LT(cpu, 20'000'000u);
  [[maybe_unused]] ssize_t n = write(news_fd[1], "x", 1);
  EXPECT_LT(timed_wait(fine_ms(500)), milliseconds(100));
  EXPECT_EQ(takes, 1);
  close(news_fd[0]);
  close(news_fd[1]);
}

}  // namespace
}  // namespace kesmo::term
