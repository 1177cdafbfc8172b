#include "base/break_state.h"

#include <gtest/gtest.h>

#include "support/sim.h"

namespace kesmo {
namespace {

TEST(BreakState, SetClearAndQueryAnswerTheBitsBefore) {
  test::sim().reset();
  break_state(0);
  struct Step {
    int value;
    std::uint16_t before;
  };
  const Step steps[] = {
      {-1, 0},
      {BREAK_REQUESTED, 0},
      {BREAK_SEEN, 1},
      {-1, 5},
      {BREAK_CLEAR | BREAK_REQUESTED, 5},
      {BREAK_ABORT, 4},
      {BREAK_CLEAR, 6},  // the clear bit alone clears nothing
      {0, 6},
      {-1, 0},
  };
  for (const Step& s : steps) EXPECT_EQ(break_state(s.value), s.before) << "value " << s.value;
}

TEST(BreakState, AConsoleBreakIsSeenByTheNextReader) {
  test::sim().reset();
  break_state(0);
  test::sim().press_break();
  EXPECT_EQ(break_state(-1), BREAK_REQUESTED);
  EXPECT_EQ(break_state(BREAK_CLEAR | BREAK_REQUESTED), BREAK_REQUESTED);
  EXPECT_EQ(break_state(-1), 0);  // taken once, not again
  // A break before a clear is cleared with it.
  test::sim().press_break();
  EXPECT_EQ(break_state(0), BREAK_REQUESTED);
  EXPECT_EQ(break_state(-1), 0);
}

}  // namespace
}  // namespace kesmo
