/*
 * Tests the one key queue that program keys and console keys pass through, and the special keys
 * that act on the way out of it. Codes are added at the end or pushed back in front, and the
 * console is looked at only when the queue is empty. read_key_raw takes a code as it is, while
 * read_key also handles the hot key, the break key, the escape-all code and the ways out of the
 * program. Queue, hot key and break state are shared by the whole process, so the fixture clears
 * them around each test.
 */
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/break_state.h"
#include "support/sim.h"

namespace kesmo {
namespace {

class Keyboard : public ::testing::Test {
 protected:
  // keyboard_init does its work only once in a process, so from the second test on it clears
  // nothing and the rest is reset by hand. The queue is emptied with the raw read because read_key
  // leaves KEY_ESCAPE_ALL in place, and the loop would never end.
  void SetUp() override {
    test::sim().reset();
    keyboard_init();
    set_hot_key(0);
    set_hot_key_action(nullptr);
    while (key_queued()) read_key_raw();
    break_state(0);
  }
  // The leave action is not reset here, so a test that sets one has to remove it itself.
  void TearDown() override {
    set_hot_key(0);
    set_hot_key_action(nullptr);
    while (key_queued()) read_key_raw();
    test::sim().reset();
  }
  static std::vector<KeyCode> drain() {
    std::vector<KeyCode> out;
    while (key_queued()) out.push_back(read_key_raw());
    return out;
  }
};

TEST_F(Keyboard, QueueHoldsNinetyNineCodesAndRefusesMore) {
  // Go round the ring first so that the limit is checked across the wrap.
  for (int i = 0; i < 70; ++i) ASSERT_EQ(append_key('x'), 1);
  drain();
  std::vector<KeyCode> expected;
  // After 70 codes in and out, these 99 end at position 169, past the end of the ring. The codes
  // 200 to 298 all differ, so a lost or swapped one shows, and those above 255 show that a code is
  // wider than a byte.
  for (int i = 0; i < 99; ++i) {
    ASSERT_EQ(append_key(static_cast<KeyCode>(200 + i)), 1) << i;
    expected.push_back(static_cast<KeyCode>(200 + i));
  }
  EXPECT_EQ(append_key('z'), 0);
  EXPECT_EQ(push_back_key('z'), 0);
  EXPECT_EQ(drain(), expected);
}

TEST_F(Keyboard, PushBackGoesInFrontOfQueuedCodes) {
  append_key('a');
  append_key('b');
  EXPECT_EQ(push_back_key('p'), 1);
  // 0 is what the reads give for no key, so a queued 0 could not be told from an empty queue.
  EXPECT_EQ(push_back_key(0), 1);  // accepted, ignored
  EXPECT_EQ(append_key(0), 1);
  EXPECT_EQ(drain(), (std::vector<KeyCode>{'p', 'a', 'b'}));
}

TEST_F(Keyboard, KeyStringsAndCodeListsStopAtTheFirstRefusal) {
  EXPECT_EQ(append_keys("\x1b" "ob"), 1);
  // The 0 ends the list, so the n after it is not queued.
  const int codes[] = {KEY_F1, KEY_ESCAPE_ALL, 0, 'n'};
  EXPECT_EQ(append_key_codes(codes), 1);
  EXPECT_EQ(drain(), (std::vector<KeyCode>{27, 'o', 'b', KEY_F1, KEY_ESCAPE_ALL}));

  // Where char is signed this byte is negative, and without the unsigned step it would not read
  // back as 0xE1.
  const char high[] = {'\xe1', 0};  // bytes are taken unsigned
  append_keys(high);
  EXPECT_EQ(read_key_raw(), 0xE1);

  // With 97 queued there is room for a and b only. The call reports failure for c, but the two
  // already taken stay in the queue.
  for (int i = 0; i < 97; ++i) append_key('x');
  EXPECT_EQ(append_keys("abc"), 0);
  std::vector<KeyCode> got = drain();
  ASSERT_EQ(got.size(), 99u);
  EXPECT_EQ(got[97], 'a');
  EXPECT_EQ(got[98], 'b');
  for (int i = 0; i < 98; ++i) append_key('x');
  const int list[] = {'1', '2', -1};
  EXPECT_EQ(append_key_codes(list), 0);
  EXPECT_EQ(drain().back(), '1');
}

TEST_F(Keyboard, ConsoleKeysEnterOnlyAnEmptyQueue) {
  test::sim().queue_key('x');
  test::sim().queue_key('y');
  append_key('a');
  EXPECT_EQ(peek_key(), 'a');
  EXPECT_EQ(test::sim().keys_waiting(), 2u);  // type-ahead waits while program keys do
  EXPECT_EQ(read_key_raw(), 'a');
  EXPECT_FALSE(key_queued());  // no console read by key_queued
  // The first peek moves one console key into the queue, the second finds it there, so only y is
  // still waiting at the console.
  EXPECT_EQ(peek_key(), 'x');
  EXPECT_EQ(peek_key(), 'x');
  EXPECT_EQ(test::sim().keys_waiting(), 1u);
  EXPECT_EQ(read_key_if_ready(), 'x');
  EXPECT_EQ(read_key_if_ready(), 'y');
  EXPECT_EQ(read_key_if_ready(), 0);
}

TEST(ExtendedKey, ScanCodesMapToKeyCodes) {
  struct Case {
    std::uint8_t scan;
    KeyCode code;
  } const cases[] = {{83, KEY_DELETE}, {3, 128},           {59, KEY_F1},         {68, KEY_F10},
                     {45, KEY_ALT_X},  {115, KEY_CTRL_LEFT}, {113, KEY_ALT_F10}, {132, KEY_CTRL_PGUP},
                     {15, KEY_SHIFT_TAB}};
  for (const Case& c : cases) EXPECT_EQ(extended_key(c.scan), c.code) << int(c.scan);
}

TEST_F(Keyboard, EscapeAllReadsAsEscUntilTheRawReadTakesIt) {
  append_key(KEY_ESCAPE_ALL);
  append_key('q');
  // Each read gets an Esc and the code stays, so any number of nested readers can be closed by one
  // key.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(read_key(), KEY_ESC);
  EXPECT_EQ(peek_key(), KEY_ESCAPE_ALL);
  EXPECT_EQ(read_key_raw(), KEY_ESCAPE_ALL);
  EXPECT_EQ(read_key(), 'q');
}

TEST_F(Keyboard, ShiftEscLeavesEscapeAllWaiting) {
  test::sim().queue_key(KEY_ESC);
  EXPECT_EQ(read_key(), KEY_ESC);
  EXPECT_FALSE(key_queued());

  test::sim().hold(SHIFT_LEFT);
  test::sim().queue_key(KEY_ESC);
  EXPECT_EQ(shift_state(), SHIFT_LEFT);
  EXPECT_EQ(read_key(), KEY_ESC);
  // With Shift held, the Esc is delivered and the escape-all code is left behind it for the
  // readers that follow.
  EXPECT_EQ(peek_key(), KEY_ESCAPE_ALL);
  EXPECT_EQ(read_key(), KEY_ESC);
  EXPECT_EQ(read_key_raw(), KEY_ESCAPE_ALL);
}

TEST_F(Keyboard, ReadWaitsInIdleUntilAKeyComes) {
  auto& m = test::sim();
  // The hook is called once for each idle wait and supplies the key at the third, so a count of 3
  // shows that the read returned as soon as the key came.
  m.set_wait_hook([&m] {
    if (m.waits() == 3) m.queue_key('k');
  });
  EXPECT_EQ(read_key(), 'k');
  EXPECT_EQ(m.waits(), 3u);
}

int hot_key_runs = 0;
KeyCode key_seen_by_action = 0;

// The action is a plain function without captures, so it reports through the two globals above.
// The hot key is off while it reads, so pressing it again would not start the action inside
// itself.
void colour_editor_stand_in() {
  ++hot_key_runs;
  const int saved = set_hot_key(0);  // the editor reads keys of its own
  key_seen_by_action = read_key();
  set_hot_key(saved);
}

TEST_F(Keyboard, HotKeyRunsItsActionAndTheWaiterSeesNoKey) {
  hot_key_runs = 0;
  EXPECT_EQ(set_hot_key(KEY_ALT_F10), 0);
  // Setting returns the previous hot key; -1 only asks and changes nothing, as the same question
  // at the end of the test confirms.
  EXPECT_EQ(set_hot_key(-1), KEY_ALT_F10);
  // Without an action the hot key is an ordinary key.
  append_key(KEY_ALT_F10);
  EXPECT_EQ(read_key(), KEY_ALT_F10);

  set_hot_key_action(colour_editor_stand_in);
  auto& m = test::sim();
  m.queue_key(KEY_ALT_F10);
  m.queue_key(KEY_ESC);
  m.queue_key('a');
  // The action starts on Alt+F10 and reads the Esc itself, which leaves a as the first key the
  // waiting reader sees.
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(hot_key_runs, 1);
  EXPECT_EQ(key_seen_by_action, KEY_ESC);
  EXPECT_EQ(set_hot_key(-1), KEY_ALT_F10);
}

TEST_F(Keyboard, BreakBecomesAKeyAndCtrlCClearsIt) {
  auto& m = test::sim();
  m.press_break();
  // Peeking is enough to turn the request into a queued key. The request is cleared at that
  // moment, so one break gives one key.
  EXPECT_EQ(peek_key(), KEY_BREAK);
  EXPECT_EQ(read_break_state() & BREAK_REQUESTED, 0);
  EXPECT_EQ(read_key(), KEY_BREAK);

  // A break while program keys wait is kept until the queue is empty.
  append_key('a');
  m.press_break();
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(read_key(), KEY_BREAK);

  // Ctrl+C delivered as a key takes its break request with it.
  break_state(BREAK_REQUESTED);
  append_key(KEY_CTRL_C);
  EXPECT_EQ(read_key(), KEY_CTRL_C);
  EXPECT_EQ(read_break_state() & BREAK_REQUESTED, 0);
  EXPECT_EQ(peek_key(), 0);
}

std::vector<KeyCode> left_with;
// Pushes a way out back and reads it while the action is running. It has to come back as an
// ordinary key, or the action would call itself without end.
void note_leave(KeyCode key) {
  left_with.push_back(key);
  // A message of the way out reads its keys as usual, a way out among them.
  push_back_key(KEY_ALT_X);
  EXPECT_EQ(read_key(), KEY_ALT_X);
}

TEST_F(Keyboard, TheWaysOutGoToTheLeaveActionWhoeverReadsThem) {
  left_with.clear();
  set_leave_action(note_leave);
  append_key('a');
  append_key(KEY_ALT_X);
  append_key(KEY_CTRL_C);
  append_key(KEY_ESC);
  EXPECT_EQ(peek_key(), 'a');  // peeking leaves nothing
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(peek_key(), KEY_ALT_X);
  EXPECT_TRUE(left_with.empty());
  read_key();
  read_key_if_ready();
  EXPECT_EQ(left_with, (std::vector<KeyCode>{KEY_ALT_X, KEY_CTRL_C}));
  // Esc is still in front, so the two reads above took one way out each and did not go on to the
  // next key.
  EXPECT_EQ(read_key_raw(), KEY_ESC);

  // Without an action Ctrl+C is returned to the reader again. This also keeps the action from
  // reaching later tests.
  set_leave_action(nullptr);
  append_key(KEY_CTRL_C);
  EXPECT_EQ(read_key(), KEY_CTRL_C);
  EXPECT_EQ(left_with.size(), 2u);
}

TEST_F(Keyboard, InitRunsOnlyOnce) {
  append_key('a');
  break_state(BREAK_SEEN);
  // SetUp has called this already, so here it must leave both the queued key and the break state
  // alone.
  keyboard_init();
  EXPECT_EQ(read_key_if_ready(), 'a');
  EXPECT_EQ(read_break_state(), BREAK_SEEN);
  break_state(0);
}

}  // namespace
}  // namespace kesmo
